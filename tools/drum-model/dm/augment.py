"""Augmentation of drum audio: filters and EQ, room reverb, compression, noise, accompaniment
underneath, timbre changes of single voices, and a snare drum made here."""
import glob
import os

import numpy as np
from scipy.signal import lfilter, fftconvolve

from .common import SR, CRASH, RIDE, DATA_ROOT
from .samples import trim_one_shot

_ACC_CACHE = {}


# ---------------------------------------------------------------- helpers
def interp_resample(x, factor):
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


def instrument_filter(rng):
    r = rng.random()
    if r < 0.4:
        return _lowpass(float(np.exp(rng.uniform(np.log(2500), np.log(12000)))))
    if r < 0.7:
        return _biquad_shelf(float(np.exp(rng.uniform(np.log(1000), np.log(6000)))), rng.uniform(-10, 6), True)
    return _biquad_peak(float(np.exp(rng.uniform(np.log(80), np.log(8000)))), rng.uniform(-10, 10),
                        rng.uniform(0.7, 3))


def dull_filter(rng):
    """A dark cymbal: a steep low pass (two sections) at 1.8-5 kHz."""
    b, a = _lowpass(float(np.exp(rng.uniform(np.log(1800), np.log(5000)))))
    return [(b, a), (b, a)]


def voice_shape(rng, c):
    """Attack and decay of one voice: (attack gain, attack time, hold, decay time); cymbals
    ring longer than drums."""
    lo, hi = (0.3, 2.0) if c in (CRASH, RIDE) else (0.05, 0.4)
    return (rng.uniform(-0.5, 2.0), rng.uniform(0.002, 0.012), rng.uniform(0.005, 0.03),
            float(np.exp(rng.uniform(np.log(lo), np.log(hi)))) if rng.random() < 0.6 else 0.0)


def shape_voice(x, shape):
    g, ta, hold, decay = shape
    t = np.arange(len(x), dtype=np.float32) / SR
    env = 1.0 + g * np.exp(-t / ta)
    if decay > 0:
        env = env * np.exp(-np.maximum(t - hold, 0) / decay)
    return (x * env).astype(np.float32)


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



# ---------------------------------------------------------------- whole clips
def augment_train(rng, x, accomp_split):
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


def augment_eval(rng, x, accomp_split):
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
