"""Render performances through kits, with augmentation.

`render_clip(rng, kits, seconds, mode)` returns (audio, labels): raw mono float32 audio at
44.1 kHz as a recording would arrive (not yet gated or normalised) and labels as an
(N, 3) array of (time s, class, velocity 0..1).  mode "train" mixes instruments of
several kits and augments strongly; "eval" plays one kit as it is with milder
augmentation.
"""
import numpy as np
from scipy.signal import lfilter

from .common import SR, NUM_CLASSES, KICK, SNARE, CHH, OHH, MTOM, HTOM, CRASH, RIDE
from . import grooves
from .augment import (augment_train, augment_eval, synth_snare, interp_resample, instrument_filter, dull_filter,
                      voice_shape, shape_voice)


def _stack_on_snares(rng, hits, have):
    """A kick, and sometimes a closed hi-hat, under some loud snare hits that have none."""
    kicks = [h[0] for h in hits if h[1] == KICK]
    hats = [h[0] for h in hits if h[1] in (CHH, OHH)]
    extra = []
    for t, c, v, lab in hits:
        if c != SNARE or not lab or v < 0.5 or rng.random() < 0.5:
            continue
        if not any(abs(k - t) < 0.06 for k in kicks):
            extra.append([max(0.0, t + rng.normal(0, 0.004)), KICK, float(np.clip(v + rng.normal(0, 0.1), 0.3, 1.0)), True])
        if CHH in have and rng.random() < 0.5 and not any(abs(k - t) < 0.06 for k in hats):
            extra.append([max(0.0, t + rng.normal(0, 0.004)), CHH, float(rng.uniform(0.3, 0.9)), True])
    return sorted(hits + extra, key=lambda h: (h[0], h[1]))


def _stack_under_crashes(rng, hits):
    """A loud kick, and sometimes a loud snare, under some crash hits that have none, so that
    crashes are heard masked by the drums they are usually struck with."""
    under = {KICK: [h[0] for h in hits if h[1] == KICK], SNARE: [h[0] for h in hits if h[1] == SNARE]}
    extra = []
    for t, c, v, lab in hits:
        if c != CRASH or not lab or rng.random() < 0.4:
            continue
        for d, p in ((KICK, 1.0), (SNARE, 0.35)):
            if rng.random() < p and not any(abs(k - t) < 0.06 for k in under[d]):
                extra.append([max(0.0, t + rng.normal(0, 0.004)), d, float(rng.uniform(0.6, 1.0)), True])
    return sorted(hits + extra, key=lambda h: (h[0], h[1]))


# ---------------------------------------------------------------- rendering
class KitPool:
    """Kits of one split, loaded once per process, with the weight by which each leads a
    training clip (the recorded kits more often than the sample sets)."""

    def __init__(self, names, weights=None, classes_out=None):
        """weights: {kit name: weight} in place of the catalogue's for those kits;
        classes_out: {kit name: [class, ...]} left out of those kits."""
        from .samples import load_kit
        from .catalogue import KITS
        self.names = list(names)
        self.kits = {n: load_kit(n) for n in self.names}
        for n, out in (classes_out or {}).items():
            if n in self.kits:
                self.kits[n] = {c: v for c, v in self.kits[n].items() if c not in out}
        chosen = dict({n: KITS[n].get("weight", 1.0) for n in self.names}, **(weights or {}))
        weights = np.array([chosen[n] for n in self.names], dtype=np.float64)
        self.cumulative = np.cumsum(weights / weights.sum())

    def pick(self, rng):
        """A kit name drawn by weight."""
        return self.names[min(int(np.searchsorted(self.cumulative, rng.random(), side="right")), len(self.names) - 1)]


TOMS = (4, 5, 6)
HATS = (CHH, OHH)
# Share of training clips played on a four-piece kit: floor tom (low) and one rack tom, which
# is the mid tom, as four-piece kits are labelled.
FOUR_PIECE_P = 0.2
# Timbre variety of single voices in training (other drums, cymbals and microphones; the
# hi-hat keeps its own sound so that closed and open stay apart): the share of voices tuned
# on their own, coloured, darkened (cymbals), reshaped, and of clips with extra kicks and
# hats under loud snares.
VOICE_PITCH_P = 0.4
COLOUR_P = 0.45
DULL_P = 0.2
SHAPE_P = 0.3
STACK_P = 0.35
# Share of training clips with loud kicks and snares put under crashes (recipes that ask for it).
CRASH_STACK_P = 0.5
# Share of training clips whose snare is made here rather than sampled.
SYNTH_SNARE_P = 0.15


class StemBlend:
    """One microphone set-up per rendering for the recorded kits: a hit is close * g_close +
    room * g_room, each gain drawn from -12..+6 dB (the room left out of one rendering in five),
    the close gain varied by a little per class (one drum's microphone set hotter than
    another's). Drawn at the first recorded hit, so renderings of sample sets stay as they were."""

    def __init__(self):
        self.room = None
        self.close = None
        self.per_class = {}

    def mix(self, rng, c, x):
        if self.close is None:
            self.close = rng.uniform(-12, 6)
            self.room = rng.uniform(-12, 6) if rng.random() >= 0.2 else None
        if c not in self.per_class:
            self.per_class[c] = rng.normal(0, 2.0)
        y = x[0] * np.float32(10 ** ((self.close + self.per_class[c]) / 20))
        if self.room is not None:
            y = y + x[1] * np.float32(10 ** (self.room / 20))
        return y.astype(np.float32)


def _choose_instruments(rng, pool, mode):
    """The clip's instruments per class.  Training borrows some classes from other training
    kits; the three toms always come from one kit so that their pitch order holds."""
    main = pool.pick(rng) if mode == "train" else pool.names[rng.integers(len(pool.names))]
    kit = pool.kits[main]
    src_of = {}
    for c in range(NUM_CLASSES):
        if c in TOMS and c != TOMS[0]:
            src_of[c] = src_of[TOMS[0]]
            continue
        src = kit
        missing = c not in kit if c not in TOMS else not all(t in kit for t in TOMS)
        if mode == "train" and (missing or rng.random() < 0.2):
            if c in TOMS:
                cands = [n for n in pool.names if all(t in pool.kits[n] for t in TOMS)]
            else:
                cands = [n for n in pool.names if c in pool.kits[n]]
            if missing and rng.random() < 0.25:
                cands = []
            if cands:
                src = pool.kits[cands[rng.integers(len(cands))]]
        src_of[c] = src
    chosen = {}
    for c in range(NUM_CLASSES):
        src = src_of[c]
        if c not in src:
            continue
        insts = src[c]
        k = 1 if (mode == "eval" or rng.random() < 0.7) else 2
        idx = rng.choice(len(insts), size=min(k, len(insts)), replace=False)
        chosen[c] = [insts[i] for i in idx]
    if mode == "train" and HTOM in chosen and MTOM in chosen and rng.random() < FOUR_PIECE_P:
        high = chosen.pop(HTOM)
        if rng.random() < 0.5:
            chosen[MTOM] = high
    if mode == "train" and SNARE in chosen and rng.random() < SYNTH_SNARE_P:
        chosen[SNARE] = [synth_snare(rng)]
    return main, chosen


def _pick_sample(rng, inst, v):
    matches = [l for l in inst if l[0] <= v <= l[1] + 1e-6]
    if not matches:
        matches = [min(inst, key=lambda l: min(abs(l[0] - v), abs(l[1] - v)))]
    lay = matches[rng.integers(len(matches))]
    x = lay[2][rng.integers(len(lay[2]))]
    return x, lay


def render_clip(rng, pool, seconds, mode="train", accomp_split="train", crash_stack=False):
    main, inst = _choose_instruments(rng, pool, mode)
    have = set(inst)
    hits = grooves.performance(rng, seconds, have)
    train = mode == "train"
    if train and KICK in have and SNARE in have and rng.random() < STACK_P:
        hits = _stack_on_snares(rng, hits, have)
    if train and crash_stack and CRASH in have and KICK in have and SNARE in have and rng.random() < CRASH_STACK_P:
        hits = _stack_under_crashes(rng, hits)
    n = int(seconds * SR)
    out = np.zeros(n + SR * 5, dtype=np.float32)
    # level against velocity: held-out kits play as their own sampler does (Hydrogen scales
    # a layer linearly with velocity; sound fonts come rendered per velocity), training
    # varies the curve
    gamma = rng.uniform(0.8, 1.6) if train else 1.0
    class_gain = {c: 10 ** ((rng.normal(0, 3.0) if train else rng.normal(0, 1.5)) / 20) for c in have}
    # pitch and speed of the one-shots: a shift for the whole kit, a little more per class;
    # the toms move together so that their order stays
    if train and rng.random() < 0.6:
        kit_shift = float(np.clip(rng.normal(0, 0.8), -2, 2))
        tom_shift = rng.normal(0, 0.4)
        pitch = {c: 2 ** ((kit_shift + (tom_shift if c in TOMS else rng.normal(0, 0.4))) / 12) for c in have}
    else:
        pitch = {c: 1.0 for c in have}
    # every other voice but the hi-hat tuned on its own over a wide range (kick a little less)
    if train:
        for c in have:
            if c not in TOMS and c not in HATS and rng.random() < VOICE_PITCH_P:
                span = 2.0 if c == KICK else 3.0
                pitch[c] *= 2 ** (rng.uniform(-span, span) / 12)
    # a tom's class is its place among the kit's toms, not its pitch: retune the toms as a set
    # over a wide range, each a little on its own (less than half the smallest gap between two
    # toms of one kit, so that their order holds)
    if train and rng.random() < 0.7:
        tom_set = float(np.clip(rng.normal(0, 2.0), -4, 4))
        for c in TOMS:
            if c in pitch:
                pitch[c] *= 2 ** ((tom_set + rng.uniform(-0.6, 0.6)) / 12)
    # per-instrument colour (other cymbals, drums and microphones): training only
    colour = {c: [instrument_filter(rng)] for c in have if train and rng.random() < COLOUR_P}
    for c in (CRASH, RIDE):
        if train and c in have and rng.random() < DULL_P:
            colour[c] = dull_filter(rng)
    shape = {c: voice_shape(rng, c) for c in have if train and c not in HATS and rng.random() < SHAPE_P}
    stem_blend = StemBlend()
    cache = {}
    hat_hits = []
    labels = []
    for t, c, v, lab in hits:
        insts = inst[c]
        which = 0 if len(insts) == 1 or rng.random() < 0.75 else 1
        x, lay = _pick_sample(rng, insts[which], v)
        key = (id(x), c)
        if key not in cache:
            y = x if x.ndim == 1 else stem_blend.mix(rng, c, x)
            y = interp_resample(y, pitch[c])
            for b, a in colour.get(c, []):
                y = lfilter(b, a, y).astype(np.float32)
            if c in shape:
                y = shape_voice(y, shape[c])
            cache[key] = y
        x = cache[key]
        if lay[4]:
            # rendered at the layer's own velocity: correct to the played one
            amp = (v / max(lay[3], 1e-3)) ** (gamma * 0.5 if train else 1.0)
        else:
            amp = lay[3] * v ** gamma
        amp *= class_gain[c] * (10 ** (rng.normal(0, 0.05)))
        s = int(round(t * SR))
        if s >= n:
            continue
        seg = x[:len(out) - s] * amp
        out[s:s + len(seg)] += seg
        if c in (CHH, OHH):
            hat_hits.append((s, c, len(seg), seg))
        if lab:
            labels.append((t, c, v))
    # an open hi-hat rings until the next hi-hat closes it
    for i, (s, c, ln, seg) in enumerate(hat_hits):
        if c != OHH or i + 1 >= len(hat_hits):
            continue
        s2 = hat_hits[i + 1][0] + int(rng.uniform(0.0, 0.012) * SR)
        if s2 >= s + ln:
            continue
        fade = int(0.012 * SR)
        k0 = s2 - s
        tail = seg[k0:]
        ramp = np.ones(len(tail), dtype=np.float32)
        m = min(fade, len(tail))
        ramp[:m] = np.linspace(1, 0, m)
        ramp[m:] = 0
        out[s2:s2 + len(tail)] -= tail * (1 - ramp)
    x = out[:n]
    labels = np.array(labels, dtype=np.float64).reshape(-1, 3)
    if train:
        x = augment_train(rng, x, accomp_split)
        if rng.random() < 0.2:
            f = rng.uniform(0.94, 1.06)
            x = interp_resample(x, f)
            labels[:, 0] /= f
            labels = labels[labels[:, 0] < len(x) / SR]
    else:
        x = augment_eval(rng, x, accomp_split)
    gain_db = rng.uniform(-30, 0)
    peak = np.max(np.abs(x)) + 1e-9
    x = (x / peak * 10 ** (gain_db / 20)).astype(np.float32)
    return x, labels, main


