"""Shared constants and the audio preparation that the plug-in applies before the model.

The preparation here mirrors the C++ path step by step: gate, loudness normalisation
to -27 dBFS RMS, zero padding to a multiple of 512.  Training audio goes through the
same steps so that the model sees exactly what it will see in the product.
"""
import os

import numpy as np

SR = 44100
HOP = 512

CLASSES = ["kick", "snare", "closed_hh", "open_hh", "low_tom", "mid_tom", "high_tom", "crash", "ride"]
KICK, SNARE, CHH, OHH, LTOM, MTOM, HTOM, CRASH, RIDE = range(9)
NUM_CLASSES = 9

# Decoder constants (row order as above).
DEFAULT_THRESHOLDS = np.array([0.9, 0.9, 0.9, 0.9, 0.9, 0.93, 0.93, 0.9, 0.9], dtype=np.float32)
PEAK_RADIUS = [2, 1, 1, 1, 2, 1, 1, 1, 2]
MIN_GAP_FRAMES = [0, 4, 4, 6, 0, 4, 4, 4, 4]
LATENCY_OFFSET = [1.567604875241102e-05, -1.5873015873069107e-04, -1.1621315192655857e-04,
                  -8.53577806125827e-05, -9.668331915957395e-06, -2.0391335033309588e-04,
                  -5.719276077087443e-04, -1.934501133948885e-05, -9.483478600913475e-05]

DATA_ROOT = os.environ.get("DRUM_MODEL_DATA", "/work/data/drum-model")
TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_ROOT = os.path.dirname(os.path.dirname(TOOL_DIR))


def train_shards_dir(pitch):
    """Where the training shards live; features with and without the pitch bands differ in
    their band count, so they keep apart."""
    return os.path.join(DATA_ROOT, "train-pitch" if pitch else "train")


def gate(x):
    """Silence everything outside the regions where something is played (in place)."""
    x = np.asarray(x, dtype=np.float32)
    n = len(x)
    if n == 0:
        return x
    peak = float(np.max(np.abs(x)))
    if not peak > 0:
        return x
    g = float(np.float32(peak * 0.001))
    nb = (n + HOP - 1) // HOP
    pad = np.zeros(nb * HOP, dtype=np.float32)
    pad[:n] = x
    sq = (pad.reshape(nb, HOP).astype(np.float32) ** 2).astype(np.float64).sum(axis=1)
    lens = np.full(nb, HOP, dtype=np.float64)
    lens[-1] = n - (nb - 1) * HOP
    power = sq / lens
    open_level = g * g
    close_level = (g / 2.0) ** 2
    active = np.zeros(nb, dtype=bool)
    is_open = False
    loud = 0
    quiet = 0
    run_start = 0
    for b in range(nb):
        p = power[b]
        if not is_open:
            if p >= open_level:
                if loud == 0:
                    run_start = b
                loud += 1
                if loud == 2:
                    active[max(run_start - 1, 0):b + 1] = True
                    is_open = True
                    loud = 0
                    quiet = 0
            else:
                loud = 0
        else:
            active[b] = True
            if p <= close_level:
                quiet += 1
                if quiet == 3:
                    is_open = False
                    quiet = 0
                    loud = 0
            else:
                quiet = 0
    # bridge gaps of one or two inactive blocks between active ones
    b = 0
    while b < nb:
        if not active[b]:
            e = b
            while e < nb and not active[e]:
                e += 1
            if b > 0 and e < nb and (e - b) <= 2:
                active[b:e] = True
            b = e
        else:
            b += 1
    for b in range(nb):
        if not active[b]:
            x[b * HOP:min((b + 1) * HOP, n)] = 0.0
    for b in range(nb):
        if not active[b]:
            continue
        s = b * HOP
        e = min(s + HOP, n)
        L = min(e - s, 128)
        ramp = (np.arange(L, dtype=np.float64) + 1.0) / (L + 1.0)
        if b > 0 and not active[b - 1]:
            x[s:s + L] = (x[s:s + L] * ramp).astype(np.float32)
        if b + 1 < nb and not active[b + 1]:
            x[e - L:e] = (x[e - L:e] * ramp[::-1]).astype(np.float32)
    return x


def loudness_normalise(x):
    """Bring the non-silent tenths of a second to -27 dBFS RMS (in place)."""
    n = len(x)
    if n == 0:
        return x
    w = 4410
    nw = (n + w - 1) // w
    total = 0.0
    count = 0
    x64 = x.astype(np.float64)
    for i in range(nw):
        seg = x64[i * w:(i + 1) * w]
        ms = float(np.mean(seg * seg))
        if np.sqrt(ms) >= 0.001:
            total += ms
            count += 1
    peak = float(np.max(np.abs(x)))
    if count == 0:
        return x
    gain_db = -20.0 * np.log10(np.sqrt(total / count)) - 27.0
    if gain_db > 0 and peak > 0:
        gain_db = min(gain_db, max(-20.0 * np.log10(peak) - 1.0, 0.0))
    x *= np.float32(10.0 ** (gain_db / 20.0))
    return x


def pad_to_hop(x):
    n = len(x)
    m = ((n + HOP - 1) // HOP) * HOP
    if m == n:
        return x
    out = np.zeros(m, dtype=np.float32)
    out[:n] = x
    return out


def prepare(x):
    """Mono 44.1 kHz audio -> the model input (gate, normalise, pad)."""
    x = np.array(x, dtype=np.float32, copy=True)
    gate(x)
    loudness_normalise(x)
    return pad_to_hop(x)


def read_audio(path):
    import soundfile as sf
    data, sr = sf.read(path, dtype="float32", always_2d=True)
    return data.mean(axis=1).astype(np.float32), sr


def write_wav(path, x, sr=SR):
    import soundfile as sf
    sf.write(path, np.asarray(x, dtype=np.float32), sr, subtype="FLOAT")
