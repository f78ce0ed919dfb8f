"""Shared constants and the audio preparation that the plug-in applies before the model.

The preparation here mirrors the C++ path step by step: gate, loudness normalisation
to -27 dBFS RMS, zero padding to a multiple of 512.  Training audio goes through the
same steps so that the model sees exactly what it will see in the product.
"""
import json
import os

import numpy as np

SR = 44100
HOP = 512

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_ROOT = os.path.dirname(os.path.dirname(TOOL_DIR))

# The class table: the model's rows in order with the decoder's constants, shared with the
# plug-in (a C++ test checks that analysis/DrumTranscription.h holds the same).
CLASS_TABLE_PATH = os.path.join(REPO_ROOT, "resources", "model", "drum-classes.json")
with open(CLASS_TABLE_PATH) as _f:
    _TABLE = json.load(_f)

CLASSES = [c["id"] for c in _TABLE["classes"]]
NUM_CLASSES = len(CLASSES)
KICK, SNARE, CHH, OHH, LTOM, MTOM, HTOM, CRASH, RIDE = (CLASSES.index(n) for n in (
    "kick", "snare", "closed_hh", "open_hh", "low_tom", "mid_tom", "high_tom", "crash", "ride"))
MIDI_NOTES = [c["midi_note"] for c in _TABLE["classes"]]
# the defaults as the decimal values they stand for (the hi-hat arbitration's evidence) and
# as the single-precision thresholds a track decodes with
EVIDENCE_DEFAULTS = [float(c["default_threshold"]) for c in _TABLE["classes"]]
DEFAULT_THRESHOLDS = np.array(EVIDENCE_DEFAULTS, dtype=np.float32)
PEAK_RADIUS = [int(c["peak_radius"]) for c in _TABLE["classes"]]
MIN_GAP_FRAMES = [int(c["min_gap_frames"]) for c in _TABLE["classes"]]
LATENCY_OFFSET = [float(c["latency_offset"]) for c in _TABLE["classes"]]
THRESHOLD_RANGE = tuple(np.float32(t) for t in _TABLE["class_threshold_range"])


def _default_data_root():
    """Generated data lives outside the repository unless DRUM_MODEL_DATA says otherwise:
    in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), under lyrax/drum-model."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "lyrax", "drum-model")


DATA_ROOT = os.environ.get("DRUM_MODEL_DATA") or _default_data_root()


def train_shards_dir(r):
    """Where the training shards of recipe r live: features with and without the pitch bands
    differ in their band count, data with and without the recorded kits in their sound; a
    recipe whose data differs otherwise names its own folder."""
    if r.get("data"):
        return os.path.join(DATA_ROOT, r["data"])
    return os.path.join(DATA_ROOT, "train" + ("-pitch" if r["pitch"] else "") + ("-rec" if r["recorded_kits"] else ""))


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
