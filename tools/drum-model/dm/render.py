"""Render performances through kits, with augmentation.

`render_clip(rng, kits, seconds, mode)` returns (audio, labels): raw mono float32 audio at
44.1 kHz as a recording would arrive (not yet gated or normalised) and labels as an
(N, 3) array of (time s, class, velocity 0..1).  mode "train" mixes instruments of
several kits and augments strongly; "eval" plays one kit as it is with milder
augmentation.
"""
import os
import glob

import numpy as np
from scipy.signal import lfilter, fftconvolve

from .common import SR, NUM_CLASSES, KICK, SNARE, CHH, OHH, MTOM, HTOM, CRASH, RIDE, DATA_ROOT
from . import grooves
from .kits import trim_one_shot

_ACC_CACHE = {}


# ---------------------------------------------------------------- helpers
def _interp_resample(x, factor):
    """Play x `factor` times faster (pitch and speed together)."""
    if abs(factor - 1.0) < 1e-4:
        return x
    n = int(len(x) / factor)
    return np.interp(np.arange(n) * factor, np.arange(len(x)), x).astype(np.float32)


def _biquad_peak(f0, gain_db, q):
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / SR
    alpha = np.sin(w) / (2 * q)
    b = [1 + alpha * a, -2 * np.cos(w), 1 - alpha * a]
    aa = [1 + alpha / a, -2 * np.cos(w), 1 - alpha / a]
    return np.array(b) / aa[0], np.array(aa) / aa[0]


def _biquad_shelf(f0, gain_db, high):
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / SR
    alpha = np.sin(w) / 2 * np.sqrt(2)
    c = np.cos(w)
    sa = 2 * np.sqrt(a) * alpha
    if high:
        b = [a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - sa)]
        aa = [(a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa]
    else:
        b = [a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - sa)]
        aa = [(a + 1) + (a - 1) * c + sa, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - sa]
    return np.array(b) / aa[0], np.array(aa) / aa[0]


def _butterworth2(fc, high):
    """Second-order Butterworth low or high pass at fc (b, a)."""
    w = 2 * np.pi * fc / SR
    alpha = np.sin(w) / (2 * 0.7071)
    c = np.cos(w)
    b = [(1 + c) / 2, -(1 + c), (1 + c) / 2] if high else [(1 - c) / 2, 1 - c, (1 - c) / 2]
    aa = [1 + alpha, -2 * c, 1 - alpha]
    return np.array(b) / aa[0], np.array(aa) / aa[0]


def _lowpass(fc):
    return _butterworth2(fc, False)


def _highpass(fc):
    return _butterworth2(fc, True)


def _instrument_filter(rng):
    r = rng.random()
    if r < 0.4:
        return _lowpass(float(np.exp(rng.uniform(np.log(2500), np.log(12000)))))
    if r < 0.7:
        return _biquad_shelf(float(np.exp(rng.uniform(np.log(1000), np.log(6000)))), rng.uniform(-10, 6), True)
    return _biquad_peak(float(np.exp(rng.uniform(np.log(80), np.log(8000)))), rng.uniform(-10, 10),
                        rng.uniform(0.7, 3))


def _dull_filter(rng):
    """A dark cymbal: a steep low pass (two sections) at 1.8-5 kHz."""
    b, a = _lowpass(float(np.exp(rng.uniform(np.log(1800), np.log(5000)))))
    return [(b, a), (b, a)]


def _voice_shape(rng, c):
    """Attack and decay of one voice: (attack gain, attack time, hold, decay time); cymbals
    ring longer than drums."""
    lo, hi = (0.3, 2.0) if c in (CRASH, RIDE) else (0.05, 0.4)
    return (rng.uniform(-0.5, 2.0), rng.uniform(0.002, 0.012), rng.uniform(0.005, 0.03),
            float(np.exp(rng.uniform(np.log(lo), np.log(hi)))) if rng.random() < 0.6 else 0.0)


def _shape(x, shape):
    g, ta, hold, decay = shape
    t = np.arange(len(x), dtype=np.float32) / SR
    env = 1.0 + g * np.exp(-t / ta)
    if decay > 0:
        env = env * np.exp(-np.maximum(t - hold, 0) / decay)
    return (x * env).astype(np.float32)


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


def _unit(x):
    return x / (np.max(np.abs(x)) + 1e-12)


def synth_snare(rng):
    """A snare drum made here, as an instrument of four velocity layers with two takes each:
    shell modes with a falling pitch, a band of wire noise and a stick click; a harder hit
    is brighter and has more wire."""
    n = int(0.8 * SR)
    t = np.arange(n) / SR
    f0 = float(np.exp(rng.uniform(np.log(150), np.log(330))))
    modes = [(1.0, 1.0), (rng.uniform(1.45, 1.7), rng.uniform(0.2, 0.7)), (rng.uniform(2.0, 2.4), rng.uniform(0, 0.4))]
    drop = rng.uniform(0, 0.2)
    body_decay = float(np.exp(rng.uniform(np.log(0.02), np.log(0.12))))
    wire_decay = float(np.exp(rng.uniform(np.log(0.03), np.log(0.2))))
    wire_hp = float(np.exp(rng.uniform(np.log(500), np.log(3000))))
    wire_lp = float(np.exp(rng.uniform(np.log(4000), np.log(12000))))
    wire_mix = float(np.exp(rng.uniform(np.log(0.3), np.log(3.0))))
    click_mix = rng.uniform(0, 0.5)
    phase = 2 * np.pi * np.cumsum(f0 * (1 + drop * np.exp(-t / 0.015))) / SR
    wire_high = _highpass(wire_hp)
    edges = [0.0, 0.3, 0.55, 0.8, 1.0]
    layers = []
    for lo, hi in zip(edges[:-1], edges[1:]):
        v = (lo + hi) / 2
        wire_low = _lowpass(wire_lp * (0.6 + 0.4 * v))
        takes = []
        for _ in range(2):
            body = sum(a * np.sin(phase * r + rng.uniform(0, 2 * np.pi)) * np.exp(-t * (1 + 0.5 * k) / body_decay)
                       for k, (r, a) in enumerate(modes))
            w = lfilter(*wire_low, lfilter(*wire_high, rng.standard_normal(n)))
            w = _unit(w * np.exp(-t / wire_decay) * (1 - np.exp(-t / 0.003)))
            click = _unit(rng.standard_normal(n) * np.exp(-t / 0.001))
            x = _unit(_unit(body) + w * wire_mix * (0.6 + 0.6 * v) + click * click_mix * (0.5 + v))
            x = trim_one_shot(x.astype(np.float32))
            if x is not None:
                takes.append(x)
        layers.append((lo, hi, takes, 0.5, False))
    return layers


def random_eq(rng, x, strength=1.0):
    for _ in range(rng.integers(1, 4)):
        r = rng.random()
        if r < 0.5:
            b, a = _biquad_peak(float(np.exp(rng.uniform(np.log(60), np.log(12000)))),
                                rng.uniform(-9, 9) * strength, rng.uniform(0.5, 3))
        else:
            b, a = _biquad_shelf(float(np.exp(rng.uniform(np.log(80), np.log(8000)))),
                                 rng.uniform(-9, 9) * strength, r > 0.75)
        x = lfilter(b, a, x).astype(np.float32)
    return x


def room_ir(rng, rt60, seconds=None):
    n = int(SR * (seconds or min(rt60 * 1.2, 1.5)))
    t = np.arange(n) / SR
    ir = rng.standard_normal(n).astype(np.float32) * np.exp(-6.9 * t / rt60).astype(np.float32)
    # darker tail: one-pole low pass of varying strength
    ir = lfilter([1 - 0.6], [1, -0.6], ir).astype(np.float32)
    for _ in range(rng.integers(3, 8)):
        k = int(rng.uniform(0.003, 0.04) * SR)
        if k < n:
            ir[k] += rng.uniform(-0.8, 0.8) * np.sqrt(n / SR) * 0.3
    ir[:int(0.002 * SR)] = 0
    return ir / (np.sqrt(np.sum(ir ** 2)) + 1e-9)


def reverb(rng, x, wet_db, rt60):
    ir = room_ir(rng, rt60)
    w = fftconvolve(x, ir)[:len(x)].astype(np.float32)
    rms_x = np.sqrt(np.mean(x ** 2)) + 1e-9
    rms_w = np.sqrt(np.mean(w ** 2)) + 1e-9
    return x + w * (rms_x / rms_w) * 10 ** (wet_db / 20)


def compress(rng, x):
    thr = 10 ** (rng.uniform(-25, -8) / 20) * (np.max(np.abs(x)) + 1e-9)
    ratio = rng.uniform(2, 8)
    att = np.exp(-1 / (SR * rng.uniform(0.0005, 0.01)))
    rel = np.exp(-1 / (SR * rng.uniform(0.04, 0.25)))
    env = np.abs(x).astype(np.float64)
    # attack/release follower computed blockwise for speed (64-sample blocks)
    blk = 64
    nb = len(env) // blk + 1
    pk = np.zeros(nb)
    e = np.pad(env, (0, nb * blk - len(env))).reshape(nb, blk).max(axis=1)
    a_b = att ** blk
    r_b = rel ** blk
    lvl = 0.0
    for i in range(nb):
        coef = a_b if e[i] > lvl else r_b
        lvl = coef * lvl + (1 - coef) * e[i]
        pk[i] = lvl
    g = np.ones(nb)
    over = pk > thr
    g[over] = (thr * (pk[over] / thr) ** (1 / ratio)) / pk[over]
    gain = np.interp(np.arange(len(x)), np.arange(nb) * blk + blk / 2, g)
    return (x * gain).astype(np.float32)


def noise(rng, x, snr_db):
    n = rng.standard_normal(len(x)).astype(np.float32)
    if rng.random() < 0.5:  # pinkish
        n = lfilter([0.049922035, -0.095993537, 0.050612699, -0.004408786],
                    [1, -2.494956002, 2.017265875, -0.522189400], n).astype(np.float32)
    rx = np.sqrt(np.mean(x ** 2)) + 1e-9
    rn = np.sqrt(np.mean(n ** 2)) + 1e-9
    return x + n * (rx / rn) * 10 ** (-snr_db / 20)


def accompaniment(rng, split, n):
    files = _ACC_CACHE.get(split)
    if files is None:
        files = sorted(glob.glob(os.path.join(DATA_ROOT, "accomp", split, "*.npy")))
        _ACC_CACHE[split] = files
    if not files:
        return None
    a = np.load(files[rng.integers(len(files))], mmap_mode="r")
    if len(a) <= n:
        return np.pad(np.asarray(a, dtype=np.float32), (0, n - len(a)))
    s = rng.integers(0, len(a) - n)
    return np.asarray(a[s:s + n], dtype=np.float32)


def with_accompaniment(rng, x, split, lo_db, hi_db):
    """x with a stretch of non-drum audio underneath, lo_db..hi_db below x's RMS level."""
    a = accompaniment(rng, split, len(x))
    if a is None:
        return x
    rx = np.sqrt(np.mean(x ** 2)) + 1e-9
    ra = np.sqrt(np.mean(a ** 2)) + 1e-9
    return x + a * (rx / ra) * 10 ** (rng.uniform(lo_db, hi_db) / 20)


# ---------------------------------------------------------------- rendering
class KitPool:
    """Kits of one split, loaded once per process."""

    def __init__(self, names):
        from .kits import load_kit
        self.names = list(names)
        self.kits = {n: load_kit(n) for n in self.names}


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
# Share of training clips whose snare is made here rather than sampled.
SYNTH_SNARE_P = 0.15


def _choose_instruments(rng, pool, mode):
    """The clip's instruments per class.  Training borrows some classes from other training
    kits; the three toms always come from one kit so that their pitch order holds."""
    main = pool.names[rng.integers(len(pool.names))]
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


def render_clip(rng, pool, seconds, mode="train", accomp_split="train"):
    main, inst = _choose_instruments(rng, pool, mode)
    have = set(inst)
    hits = grooves.performance(rng, seconds, have)
    train = mode == "train"
    if train and KICK in have and SNARE in have and rng.random() < STACK_P:
        hits = _stack_on_snares(rng, hits, have)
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
    colour = {c: [_instrument_filter(rng)] for c in have if train and rng.random() < COLOUR_P}
    for c in (CRASH, RIDE):
        if train and c in have and rng.random() < DULL_P:
            colour[c] = _dull_filter(rng)
    shape = {c: _voice_shape(rng, c) for c in have if train and c not in HATS and rng.random() < SHAPE_P}
    cache = {}
    hat_hits = []
    labels = []
    for t, c, v, lab in hits:
        insts = inst[c]
        which = 0 if len(insts) == 1 or rng.random() < 0.75 else 1
        x, lay = _pick_sample(rng, insts[which], v)
        key = (id(x), c)
        if key not in cache:
            y = _interp_resample(x, pitch[c])
            for b, a in colour.get(c, []):
                y = lfilter(b, a, y).astype(np.float32)
            if c in shape:
                y = _shape(y, shape[c])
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
        x = _augment_train(rng, x, accomp_split)
        if rng.random() < 0.2:
            f = rng.uniform(0.94, 1.06)
            x = _interp_resample(x, f)
            labels[:, 0] /= f
            labels = labels[labels[:, 0] < len(x) / SR]
    else:
        x = _augment_eval(rng, x, accomp_split)
    gain_db = rng.uniform(-30, 0)
    peak = np.max(np.abs(x)) + 1e-9
    x = (x / peak * 10 ** (gain_db / 20)).astype(np.float32)
    return x, labels, main


def _augment_train(rng, x, accomp_split):
    if rng.random() < 0.6:
        x = random_eq(rng, x)
    if rng.random() < 0.5:
        x = reverb(rng, x, rng.uniform(-22, -3), rng.uniform(0.15, 1.3))
    if rng.random() < 0.3:
        x = compress(rng, x)
    if rng.random() < 0.08:
        drive = rng.uniform(1.5, 6)
        x = (np.tanh(x / (np.max(np.abs(x)) + 1e-9) * drive) / np.tanh(drive)).astype(np.float32)
    if rng.random() < 0.3:
        x = with_accompaniment(rng, x, accomp_split, -24, -8)
    if rng.random() < 0.4:
        x = noise(rng, x, rng.uniform(25, 60))
    if rng.random() < 0.12:
        b, a = _lowpass(rng.uniform(5000, 15000))
        x = lfilter(b, a, x).astype(np.float32)
    return x.astype(np.float32)


def _augment_eval(rng, x, accomp_split):
    if rng.random() < 0.4:
        x = random_eq(rng, x, 0.5)
    if rng.random() < 0.5:
        x = reverb(rng, x, rng.uniform(-22, -8), rng.uniform(0.2, 0.9))
    if rng.random() < 0.25:
        x = compress(rng, x)
    if rng.random() < 0.3:
        x = with_accompaniment(rng, x, accomp_split, -22, -12)
    if rng.random() < 0.3:
        x = noise(rng, x, rng.uniform(35, 60))
    return x.astype(np.float32)
