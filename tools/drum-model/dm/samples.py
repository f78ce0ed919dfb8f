"""Loading the kits of the catalogue into one-shots, cached per kit.

A loaded kit is {class index: [instrument, ...]}; an instrument is a list of layers
(vmin, vmax, [one-shot arrays], gain, velocity_in_audio).  One-shots are mono float32
at 44.1 kHz, trimmed so that the first sample above 2 % of the peak sits at index 4.
"""
import hashlib
import os
import pickle
import struct
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np

from .common import SR, CLASSES, NUM_CLASSES, DATA_ROOT
from .catalogue import KITS, TEST_KITS, VAL_KITS
from .midi import write_midi, fluidsynth_render

ONSET_INDEX = 4
MAX_SAMPLE_SECONDS = 4.0
SF_VELOCITIES = [12, 22, 33, 44, 55, 66, 77, 88, 99, 110, 120, 127]


def _resample(x, sr):
    if sr == SR:
        return x
    from scipy.signal import resample_poly
    from math import gcd
    g = gcd(int(sr), SR)
    return resample_poly(x, SR // g, int(sr) // g).astype(np.float32)


def trim_one_shot(x):
    """Trim so the first sample above 2 % of the peak sits at ONSET_INDEX; cut the silent tail."""
    x = np.asarray(x, dtype=np.float32)
    peak = float(np.max(np.abs(x))) if len(x) else 0.0
    if peak <= 1e-6:
        return None
    idx = int(np.argmax(np.abs(x) > 0.02 * peak))
    start = idx - ONSET_INDEX
    if start < 0:
        x = np.concatenate([np.zeros(-start, dtype=np.float32), x])
        start = 0
    x = x[start:]
    # tail: last 10 ms block above -60 dB of the peak
    blk = 441
    nb = len(x) // blk
    if nb > 2:
        env = np.sqrt(np.mean(x[:nb * blk].reshape(nb, blk) ** 2, axis=1))
        above = np.nonzero(env > peak * 1e-3)[0]
        end = (above[-1] + 2) * blk if len(above) else len(x)
        x = x[:min(end, len(x))]
    x = x[:int(MAX_SAMPLE_SECONDS * SR)].copy()
    fade = min(441, len(x) // 4)
    if fade > 0:
        x[-fade:] *= np.linspace(1.0, 0.0, fade, dtype=np.float32)
    return x


def double_strike(x):
    """True when a one-shot holds a second attack after the first (some cymbal recordings do).

    Looks at the high-passed envelope (10 ms blocks): a rise of 10 dB or more above the lowest
    level since the first attack, at least 60 ms after it and within 20 dB of the peak."""
    hp = np.diff(x, prepend=x[:1])
    hop = 441
    nb = len(hp) // hop
    if nb < 8:
        return False
    env = np.sqrt(np.mean(hp[:nb * hop].reshape(nb, hop) ** 2, axis=1)) + 1e-12
    db = 20 * np.log10(env / env.max())
    pk = int(np.argmax(db > -6.0))
    running_min = db[pk]
    for i in range(pk + 1, nb):
        if i - pk >= 6 and db[i] > -20 and db[i] - running_min >= 10 and db[i] - db[max(i - 3, 0)] >= 8:
            return True
        running_min = min(running_min, db[i])
    return False


# ---------------------------------------------------------------- Hydrogen kits
def _h2_instruments(kit_dir):
    root = ET.parse(os.path.join(kit_dir, "drumkit.xml")).getroot()
    ns = root.tag[:root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    out = {}
    for ins in root.iter(ns + "instrument"):
        nm = ins.find(ns + "name")
        if nm is None or nm.text is None:
            continue
        vol = float(ins.findtext(ns + "volume") or 1.0)
        gain = float(ins.findtext(ns + "gain") or 1.0)
        layers = []
        for lay in ins.iter(ns + "layer"):
            fn = lay.findtext(ns + "filename")
            if not fn:
                continue
            layers.append((float(lay.findtext(ns + "min") or 0.0), float(lay.findtext(ns + "max") or 1.0),
                           fn, float(lay.findtext(ns + "gain") or 1.0), float(lay.findtext(ns + "pitch") or 0.0)))
        if not layers:
            fn = ins.findtext(ns + "filename")
            if fn:
                layers.append((0.0, 1.0, fn, 1.0, 0.0))
        out[nm.text] = (vol * gain, layers)
    return out


def _pitch(x, semitones):
    if semitones == 0:
        return x
    f = 2.0 ** (semitones / 12.0)
    n = int(len(x) / f)
    return np.interp(np.arange(n) * f, np.arange(len(x)), x).astype(np.float32)


def load_h2(spec, report=None):
    import soundfile as sf
    insts = _h2_instruments(spec["dir"])
    kit = {}
    for cls, entries in spec["map"].items():
        for name, semis in entries:
            if name not in insts:
                raise KeyError("%s: no instrument named %r" % (spec["dir"], name))
            g_ins, layers = insts[name]
            out_layers = []
            for vmin, vmax, fn, lgain, lpitch in layers:
                data, sr = sf.read(os.path.join(spec["dir"], fn), dtype="float32", always_2d=True)
                x = _pitch(_resample(data.mean(axis=1), sr), semis + lpitch)
                x = trim_one_shot(x)
                if x is None:
                    continue
                if double_strike(x):
                    if report is not None:
                        report.append("double strike left out: %s %s %s" % (spec["dir"], name, fn))
                    continue
                out_layers.append((vmin, vmax, [x], g_ins * lgain, False))
            if out_layers:
                kit.setdefault(cls, []).append(_merge_layers(out_layers))
                kit.setdefault("_names", {}).setdefault(cls, []).append((name, semis))
    return kit


def _merge_layers(layers):
    """Layers with the same velocity range become round-robin alternatives."""
    merged = {}
    for vmin, vmax, xs, g, via in layers:
        key = (round(vmin, 3), round(vmax, 3))
        if key in merged:
            merged[key][2].extend(xs)
        else:
            merged[key] = [vmin, vmax, list(xs), g, via]
    return [tuple(v) for v in sorted(merged.values(), key=lambda t: (t[0], t[1]))]


# ---------------------------------------------------------------- plain sample files
def read_gus_patch(path):
    """The first wave of a Gravis patch (.pat) as float32 and its rate: 16- or 8-bit,
    signed or unsigned, played once at its own pitch as a drum set plays it."""
    with open(path, "rb") as f:
        b = f.read()
    if b[:12] not in (b"GF1PATCH110\0", b"GF1PATCH100\0") or len(b) < 239 + 96:
        raise ValueError("%s: not a patch file" % path)
    h = b[239:239 + 96]
    length, = struct.unpack("<I", h[8:12])
    rate, = struct.unpack("<H", h[20:22])
    modes = h[55]
    data = b[239 + 96:239 + 96 + length]
    if modes & 1:
        x = np.frombuffer(data[:len(data) // 2 * 2], dtype="<u2" if modes & 2 else "<i2").astype(np.float32)
        x = x - 32768 if modes & 2 else x
        return x / 32768.0, rate
    x = np.frombuffer(data, dtype=np.uint8 if modes & 2 else np.int8).astype(np.float32)
    x = x - 128 if modes & 2 else x
    return x / 128.0, rate


def read_sample_file(path):
    """Mono float32 and rate of a sample file: .pat (Gravis patch), .raw (16-bit big-endian
    mono at 22050 Hz, as the synthesis toolkit ships them) or anything libsndfile reads."""
    if path.endswith(".pat"):
        return read_gus_patch(path)
    if path.endswith(".raw"):
        with open(path, "rb") as f:
            return np.frombuffer(f.read(), dtype=">i2").astype(np.float32) / 32768.0, 22050
    import soundfile as sf
    data, sr = sf.read(path, dtype="float32", always_2d=True)
    return data.mean(axis=1), sr


def load_files(spec, report=None):
    kit = {}
    for cls, entries in spec["map"].items():
        for name, semis, layers in entries:
            out_layers = []
            for vmin, vmax, names in layers:
                for fn in names:
                    x, sr = read_sample_file(os.path.join(spec["dir"], fn))
                    x = trim_one_shot(_pitch(_resample(x, sr), semis))
                    if x is None:
                        continue
                    if double_strike(x):
                        if report is not None:
                            report.append("double strike left out: %s %s" % (spec["dir"], fn))
                        continue
                    out_layers.append((vmin, vmax, [x], 1.0, False))
            if out_layers:
                kit.setdefault(cls, []).append(_merge_layers(out_layers))
                kit.setdefault("_names", {}).setdefault(cls, []).append((name, semis))
    return kit



# ---------------------------------------------------------------- recorded kits (close and room stems)
def trim_stems(close, room):
    """Both stems cut alike, as trim_one_shot cuts one: the first sample of the close stem above
    2 % of its peak at ONSET_INDEX (the hit's onset; the room microphones hear it later), the
    tail where the louder stem stays below -60 dB of its peak, at most MAX_SAMPLE_SECONDS.
    Returns a [2, n] array (close, room) or None for a silent hit."""
    peak = float(np.max(np.abs(close))) if len(close) else 0.0
    if peak <= 1e-6:
        return None
    start = int(np.argmax(np.abs(close) > 0.02 * peak)) - ONSET_INDEX
    x = np.stack([close, room]).astype(np.float32)
    if start < 0:
        x = np.pad(x, ((0, 0), (-start, 0)))
        start = 0
    x = x[:, start:]
    both = np.abs(x).max(axis=0)
    blk = 441
    nb = len(both) // blk
    if nb > 2:
        env = both[:nb * blk].reshape(nb, blk).max(axis=1)
        above = np.nonzero(env > both.max() * 1e-3)[0]
        end = (above[-1] + 2) * blk if len(above) else x.shape[1]
        x = x[:, :min(end, x.shape[1])]
    x = x[:, :int(MAX_SAMPLE_SECONDS * SR)].copy()
    fade = min(441, x.shape[1] // 4)
    if fade > 0:
        x[:, -fade:] *= np.linspace(1.0, 0.0, fade, dtype=np.float32)
    return x


def load_stems(spec, report=None):
    """A recorded kit: one instrument per kit piece and articulation of a class, its velocity
    layers from the manifest (layer l of n plays velocities (l - 1) / n .. l / n, recorded at
    l / n), its round robins as alternatives within a layer. A one-shot is a [2, n] array of
    the close and the room stem (zeros where the kit has no room stem)."""
    import csv
    import soundfile as sf
    with open(os.path.join(spec["dir"], "manifest.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    instruments = {}
    for row in rows:
        cls = spec["map"].get(row["class"])
        if cls is None:
            if report is not None:
                report.append("left out: %s (%s)" % (row["id"], row["class"]))
            continue
        close, sr = sf.read(os.path.join(spec["dir"], row["close"]), dtype="float32")
        room = sf.read(os.path.join(spec["dir"], row["room"]), dtype="float32")[0] if row["room"] else np.zeros_like(close)
        n = max(len(close), len(room))
        close, room = np.pad(close, (0, n - len(close))), np.pad(room, (0, n - len(room)))
        x = trim_stems(_resample(close, sr), _resample(room, sr))
        if x is None:
            continue
        if double_strike(x[0] + x[1]):
            if report is not None:
                report.append("double strike left out: %s" % row["id"])
            continue
        key = (cls, row["kit_piece"], row["articulation"], row["class"])
        layer, layers = int(row["velocity_layer"]), int(row["n_velocity_layers"])
        instruments.setdefault(key, []).append(((layer - 1) / layers, layer / layers, [x], layer / layers, True))
    kit = {}
    for key in sorted(instruments):
        cls = key[0]
        kit.setdefault(cls, []).append(_merge_layers(instruments[key]))
        kit.setdefault("_names", {}).setdefault(cls, []).append(("%s %s (%s)" % (key[1], key[2], key[3]), 0))
    return kit


# ---------------------------------------------------------------- sound fonts through fluidsynth
def load_sf(spec, report=None):
    import soundfile as sf
    chan = 9 if spec["bank"] == 128 else 0
    notes = sorted({n for entries in spec["map"].values() for n, _ in entries})
    slot = 3.5
    events = [(0.0, bytes([0xB0 | chan, 0x00, 0])), (0.0, bytes([0xC0 | chan, spec["program"]]))]
    order = []
    t = 0.5
    for n in notes:
        for v in SF_VELOCITIES:
            events.append((t, bytes([0x90 | chan, n, v])))
            events.append((t + slot - 0.3, bytes([0x80 | chan, n, 0])))
            order.append((n, v, t))
            t += slot
    with tempfile.TemporaryDirectory() as td:
        mid = os.path.join(td, "k.mid")
        wav = os.path.join(td, "k.wav")
        write_midi(mid, events)
        fluidsynth_render(spec["file"], mid, wav)
        data, sr = sf.read(wav, dtype="float32", always_2d=True)
    mono = data.mean(axis=1)
    by_note = {}
    for n, v, t0 in order:
        a = int(t0 * SR)
        # the onset trim removes the synthesiser's latency
        x = trim_one_shot(mono[a:a + int((slot - 0.05) * SR)])
        if x is None:
            continue
        if double_strike(x):
            if report is not None:
                report.append("double strike left out: %s note %d vel %d" % (spec["file"], n, v))
            continue
        by_note.setdefault(n, []).append((v, x))
    kit = {}
    for cls, entries in spec["map"].items():
        for n, semis in entries:
            if n not in by_note:
                continue
            vs = by_note[n]
            layers = []
            for i, (v, x) in enumerate(vs):
                lo = 0.0 if i == 0 else (vs[i - 1][0] + v) / 2 / 127.0
                hi = 1.0 if i == len(vs) - 1 else (v + vs[i + 1][0]) / 2 / 127.0
                layers.append((lo, hi, [_pitch(x, semis)], v / 127.0, True))
            kit.setdefault(cls, []).append(layers)
            kit.setdefault("_names", {}).setdefault(cls, []).append((n, semis))
    return kit


# ---------------------------------------------------------------- cache
def cache_path(name):
    spec = KITS[name]
    key = hashlib.sha1(repr(sorted((k, repr(v)) for k, v in spec.items())).encode()).hexdigest()[:10]
    return os.path.join(DATA_ROOT, "kits", "%s-%s.pkl" % (name, key))


def load_kit(name, report=None):
    path = cache_path(name)
    if os.path.exists(path):
        with open(path, "rb") as f:
            return pickle.load(f)
    spec = KITS[name]
    rep = []
    kit = {"h2": load_h2, "sf": load_sf, "files": load_files, "stems": load_stems}[spec["type"]](spec, rep)
    if report is not None:
        report.extend(rep)
    for line in rep:
        print("%s: %s" % (name, line), file=sys.stderr)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp%d" % os.getpid()
    with open(tmp, "wb") as f:
        pickle.dump(kit, f, protocol=4)
    os.replace(tmp, path)
    return kit


def describe(name, kit):
    lines = ["%s (%s, %s)" % (name, KITS[name]["source"], KITS[name]["licence"])]
    for c in range(NUM_CLASSES):
        insts = kit.get(c, [])
        desc = []
        for entry, inst in zip(kit.get("_names", {}).get(c, []), insts):
            n = sum(len(lay[2]) for lay in inst)
            desc.append("%s%s:%d" % (entry[0], "(%+g st)" % entry[1] if entry[1] else "", n))
        lines.append("   %-9s %s" % (CLASSES[c], ", ".join(desc) if desc else "-"))
    return "\n".join(lines)


if __name__ == "__main__":
    from multiprocessing import Pool
    names = list(KITS)
    with Pool(4) as p:
        kits = p.map(load_kit, names)
    if "--print" in sys.argv:
        for n, k in zip(names, kits):
            split = "test" if n in TEST_KITS else "val" if n in VAL_KITS else "train"
            print("[%s] %s" % (split, describe(n, k)))
