"""Python port of the plug-in's drum decoder, and the onset-matching metrics.

The decoder follows the C++ one step by step: per-class detection threshold from the
class threshold and the sensitivity, local-peak candidates, per-class minimum distance,
latency offsets, closed/open hi-hat arbitration, ghost-snare filter, clip-length cut.
"""
import math

import numpy as np
from scipy.ndimage import maximum_filter1d

from .common import (HOP, SR, NUM_CLASSES, SNARE, CHH, OHH, DEFAULT_THRESHOLDS, EVIDENCE_DEFAULTS, PEAK_RADIUS,
                     MIN_GAP_FRAMES, LATENCY_OFFSET, THRESHOLD_RANGE)

# A snare at or below this velocity (of 127) whose onset stays below GHOST_ONSET is dropped;
# the onset is compared in double precision, so a strength of 0.95f (just below 0.95) is
# dropped too.
GHOST_VELOCITY = 21
GHOST_ONSET = 0.95
LOWEST_DETECTION_THRESHOLD = 0.06
HATS = (CHH, OHH)


def detection_threshold(class_threshold, sensitivity):
    w = min(max(float(np.float32(class_threshold)), 1e-6), 0.999999)
    c = min(max(float(sensitivity), 0.0), 1.0)
    t = w * c / ((1 - c) * (1 - w) + w * c)
    t = max(min(t, 1.0), LOWEST_DETECTION_THRESHOLD)
    return np.float32(t)


def peak_candidates(row, threshold, radius):
    n = len(row)
    if n < 1:
        return []
    mx = maximum_filter1d(row, size=2 * radius + 1, mode="nearest")
    raw = np.nonzero((row >= threshold) & (row == mx))[0]
    out = []
    i = 0
    while i < len(raw):
        j = i
        while j + 1 < len(raw) and raw[j + 1] == raw[j] + 1:
            j += 1
        run = raw[i:j + 1]
        vals = row[run]
        best = run[vals == vals.max()]
        out.append(int(best[len(best) // 2]))
        i = j + 1
    return out


def _logit(p):
    p = min(max(p, 1e-6), 0.999999)
    return math.log(p / (1 - p))


def evidence_thresholds(class_thresholds):
    ev = list(EVIDENCE_DEFAULTS)
    for i in range(NUM_CLASSES):
        if np.float32(class_thresholds[i]) != np.float32(DEFAULT_THRESHOLDS[i]):
            ev[i] = float(np.float32(class_thresholds[i]))
    return ev


def hihat_arbitration(events, evidence):
    others = [e for e in events if e[0] not in HATS]
    hats = []
    for e in events:
        if e[0] in HATS:
            hats.append((_logit(float(e[3])) - _logit(evidence[e[0]]), e))
    hats.sort(key=lambda h: (-h[0], h[1][1], h[1][0]))
    passed = {}
    kept = []
    for _, e in hats:
        cls, f = e[0], e[1]
        other = OHH if cls == CHH else CHH
        if any(passed.get((other, g)) for g in (f - 1, f, f + 1)):
            continue
        passed[(cls, f)] = True
        kept.append(e)
    return others + kept


def decode(onset, velocity, sensitivity=0.5, class_thresholds=DEFAULT_THRESHOLDS, clip_seconds=0.0):
    """onset, velocity: float32 [classes, frames] in 0..1.  Returns the notes in the plug-in's
    order as [(time s (single precision), class, velocity, strength, frame)]."""
    onset = np.asarray(onset, dtype=np.float32)
    velocity = np.asarray(velocity, dtype=np.float32)
    if onset.shape[0] != NUM_CLASSES or velocity.shape[0] != NUM_CLASSES or onset.shape[1] != velocity.shape[1]:
        return []
    for t in class_thresholds:
        if not (THRESHOLD_RANGE[0] <= np.float32(t) <= THRESHOLD_RANGE[1]):
            return []
    n = onset.shape[1]
    events = []
    for i in range(NUM_CLASSES):
        thr = detection_threshold(class_thresholds[i], sensitivity)
        cands = peak_candidates(onset[i], thr, PEAK_RADIUS[i])
        cands.sort(key=lambda f: (-float(onset[i, f]), f))
        g = MIN_GAP_FRAMES[i]
        if g > 0:
            mask = np.zeros(n, dtype=bool)
            kept = []
            for f in cands:
                if mask[f]:
                    continue
                kept.append(f)
                mask[max(f - (g - 1), 0):min(f + (g - 1), n - 1) + 1] = True
        else:
            kept = cands
        for f in sorted(kept):
            t = max(f * HOP / SR + LATENCY_OFFSET[i], 0.0)
            events.append((i, f, t, onset[i, f]))
    events = hihat_arbitration(events, evidence_thresholds(class_thresholds))
    events.sort(key=lambda e: (e[2], e[0], e[1]))
    notes = []
    for cls, f, t, s in events:
        if clip_seconds > 0 and t >= clip_seconds:
            continue
        if cls == SNARE:
            v = math.floor(float(velocity[SNARE, f]) * 127 + 0.5)
            if v <= GHOST_VELOCITY and float(s) < GHOST_ONSET:
                continue
        notes.append((float(np.float32(t)), cls, float(velocity[cls, f]), float(s), int(f)))
    return notes


# ---------------------------------------------------------------- metrics
FOLD5 = {0: 0, 1: 1, 2: 3, 3: 3, 4: 2, 5: 2, 6: 2, 7: 4, 8: 4}
FOLD5_NAMES = ["kick", "snare", "toms", "hihat", "cymbals"]
FOLD3 = {0: 0, 1: 1, 2: 2, 3: 2}
FOLD3_NAMES = ["kick", "snare", "hihat"]


def match(ref_times, est_times, tol):
    """One-to-one matching of sorted onset lists within +-tol (greedy in time order, which is
    maximal for points on a line).  Returns the list of (ref index, est index) pairs."""
    pairs = []
    i = j = 0
    while i < len(ref_times) and j < len(est_times):
        d = est_times[j] - ref_times[i]
        if abs(d) <= tol:
            pairs.append((i, j))
            i += 1
            j += 1
        elif d < 0:
            j += 1
        else:
            i += 1
    return pairs


class Counts:
    def __init__(self, n):
        self.tp = np.zeros(n, dtype=np.int64)
        self.fp = np.zeros(n, dtype=np.int64)
        self.fn = np.zeros(n, dtype=np.int64)

    def add(self, ref, est, tol, fold=None, n=NUM_CLASSES, vel_err=None, onset_err=None):
        """ref: [(t, cls, vel)], est: [(t, cls, vel, strength, ...)]. onset_err: a list per class
        that gathers the onset errors (detected minus played, seconds) of the matched hits."""
        for c in range(n):
            if fold is None:
                r = [x for x in ref if int(x[1]) == c]
                e = [x for x in est if int(x[1]) == c]
            else:
                r = [x for x in ref if fold.get(int(x[1])) == c]
                e = [x for x in est if fold.get(int(x[1])) == c]
            r.sort(key=lambda x: x[0])
            e.sort(key=lambda x: x[0])
            pairs = match([x[0] for x in r], [x[0] for x in e], tol)
            self.tp[c] += len(pairs)
            self.fp[c] += len(e) - len(pairs)
            self.fn[c] += len(r) - len(pairs)
            if vel_err is not None:
                vel_err.extend(abs(e[j][2] - r[i][2]) for i, j in pairs)
            if onset_err is not None:
                onset_err[c].extend(e[j][0] - r[i][0] for i, j in pairs)

    @staticmethod
    def prf(tp, fp, fn):
        p = tp / (tp + fp) if tp + fp else 0.0
        r = tp / (tp + fn) if tp + fn else 0.0
        f = 2 * p * r / (p + r) if p + r else 0.0
        return p, r, f

    def per_class(self):
        return [self.prf(self.tp[c], self.fp[c], self.fn[c]) for c in range(len(self.tp))]

    def micro(self):
        return self.prf(self.tp.sum(), self.fp.sum(), self.fn.sum())
