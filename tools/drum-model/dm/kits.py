"""Drum kits: which instrument of which sound set plays which of the nine classes.

Every mapping is written out by exact instrument name or MIDI note; nothing is guessed
from substrings.  `python3 -m dm.kits --print` prints every kit's mapping with the
sample counts so that it can be checked by eye.

A loaded kit is {class index: [instrument, ...]}; an instrument is a list of layers
(vmin, vmax, [one-shot arrays], gain, velocity_in_audio).  One-shots are mono float32
at 44.1 kHz, trimmed so that the first sample above 2 % of the peak sits at index 4.
"""
import hashlib
import os
import pickle
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np

from .common import (SR, CLASSES, KICK, SNARE, CHH, OHH, LTOM, MTOM, HTOM, CRASH, RIDE, DATA_ROOT)

H2_DIR = "/usr/share/hydrogen/data/drumkits"
SF_FLUID = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SF_MUSESCORE = "/usr/share/sounds/sf3/MuseScore_General_Full.sf3"
SF_TIMGM = "/usr/share/sounds/sf2/TimGM6mb.sf2"
SF_AVL_BP = "/usr/share/sounds/sf2/Black_Pearl_4_LV2.sf2"
SF_AVL_RZ = "/usr/share/sounds/sf2/Red_Zeppelin_4_LV2.sf2"
SF_OPL3 = "/usr/share/sounds/sf2/OPL-3_FM_128M.sf2"
FREEPATS_DIR = "/usr/share/midi/freepats/Drum_000"
SONIC_PI_DIR = "/usr/share/sonic-pi/samples"
LMMS_DIR = "/usr/share/lmms/samples/drums"
STK_DIR = "/usr/share/stk/rawwaves"
EXADRUMS_DIR = "/usr/share/exadrums"

ONSET_INDEX = 4
MAX_SAMPLE_SECONDS = 4.0

# General MIDI percussion notes per class.  Side stick, claps, cowbell and the like stay out.
GM_MAP = {
    KICK: [(35, 0), (36, 0)],
    SNARE: [(38, 0), (40, 0)],
    CHH: [(42, 0), (44, 0)],
    OHH: [(46, 0)],
    LTOM: [(41, 0), (43, 0)],
    MTOM: [(45, 0), (47, 0)],
    HTOM: [(48, 0), (50, 0)],
    CRASH: [(49, 0), (57, 0), (55, 0), (52, 0)],
    RIDE: [(51, 0), (59, 0), (53, 0)],
}

# The two recorded four-piece kits in sound-font form: their rack tom sits on notes 45/47,
# which General MIDI calls low and low-mid tom, so it is the mid tom; the floor tom is the
# low tom.
AVL_MAP = {
    KICK: [(36, 0)],
    SNARE: [(38, 0), (40, 0)],
    CHH: [(42, 0), (44, 0)],
    OHH: [(46, 0)],
    LTOM: [(41, 0), (43, 0)],
    MTOM: [(45, 0), (47, 0)],
    CRASH: [(49, 0), (57, 0), (55, 0)],
    RIDE: [(51, 0), (53, 0), (59, 0)],
}
# Training copies add a high tom made from the rack tom a few semitones higher.
AVL_MAP_TRAIN = dict(AVL_MAP)
AVL_MAP_TRAIN[HTOM] = [(45, 3.5), (47, 3.5)]


def h2(name, mapping, licence):
    return {"type": "h2", "dir": os.path.join(H2_DIR, name), "map": mapping, "licence": licence,
            "source": "hydrogen-drumkits" if name not in ("GMRockKit", "TR808EmulationKit") else "hydrogen-data"}


def sf(path, bank, program, mapping, licence, source):
    return {"type": "sf", "file": path, "bank": bank, "program": program, "map": mapping,
            "licence": licence, "source": source}


def files(directory, mapping, licence, source):
    """A kit of plain sample files.  mapping: {class: [(name, semitones, layers)]} with
    layers [(vmin, vmax, [file, ...])]; files in one layer are round-robin alternatives."""
    return {"type": "files", "dir": directory, "map": mapping, "licence": licence, "source": source}


def one(file_name):
    """An instrument of one sample file."""
    return (file_name, 0, [(0.0, 1.0, [file_name])])


def soft_hard(name, soft, hard, split=0.55):
    return (name, 0, [(0.0, split, [soft]), (split, 1.0, [hard])])


def freepats_map():
    """General MIDI notes to the Drum_000 patch files (named NNN_Name.pat)."""
    by_note = {}
    if os.path.isdir(FREEPATS_DIR):
        for fn in sorted(os.listdir(FREEPATS_DIR)):
            if fn.endswith(".pat") and fn[:3].isdigit():
                by_note.setdefault(int(fn[:3]), fn)
    return {cls: [(by_note[n], semis, [(0.0, 1.0, [by_note[n]])]) for n, semis in entries if n in by_note]
            for cls, entries in GM_MAP.items()}


KITS = {
    # ---- Hydrogen kits (recorded and electronic) ----
    "h2-bja-pacific": h2("BJA_Pacific", {
        KICK: [("BassDrum", 0)], SNARE: [("Snare", 0), ("Snare Dry", 0)],
        CHH: [("Hi Hat Closed", 0)], OHH: [("Hi Hat Opened", 0)],
        LTOM: [("Floor Tom", 0)], MTOM: [("Tom", -3.0)], HTOM: [("Tom", 0)],
        CRASH: [("Crash Left", 0), ("Crash Right", 0)],
        RIDE: [("Ride", 0), ("Ride 2", 0), ("Ride Bell", 0)]}, "CC-BY-SA-3.0"),
    "h2-colombo": h2("ColomboAcousticDrumkit", {
        KICK: [("BassDrum", 0)], SNARE: [("Snare1", 0), ("redo super opaco", 0), ("Snare Rock", 0)],
        CHH: [("Closed HH", 0)], OHH: [("Open HH", 0), ("Pedal HH", 0)],
        LTOM: [("Tom Low", 0)], MTOM: [("Tom Mid", 0)], HTOM: [("Tom Hi", 0)],
        CRASH: [("crash16inch", 0), ("crash20inch--2", 0)],
        RIDE: [("ride-crash20inch", 0), ("ride-cup", 0)]}, "GPL (hydrogen-drumkits)"),
    "h2-electric-empire": h2("ElectricEmpireKit", {
        KICK: [(n, 0) for n in ("Kick Lite 1", "Kick Lite 2", "Kick Low 1", "Kick Low 2", "Kick Nz", "Kick Old",
                                "Kick Power", "Kick Ring", "Kick Stomp", "Kick Dist", "Kick Hard 1", "Kick Hard 2")],
        SNARE: [(n, 0) for n in ("Snare 1", "Snare 2", "Snare 3", "Snare Low", "Snare Ring")],
        CHH: [("Hat Closed Bs", 0), ("Hat Closed Dirty", 0)],
        OHH: [("Hat Op Dirty", 0), ("Hat Op Phaser", 0)]}, "GPL"),
    "h2-hard-electro": h2("HardElectro1", {
        KICK: [("Kick 1", 0), ("Kick 2", 0), ("Kick 3", 0)], SNARE: [("Snare", 0)],
        CHH: [("Closed HH 1", 0), ("Closed HH 2", 0), ("Closed HH 3", 0), ("Closed HH 4", 0)],
        OHH: [("Open HH", 0)]}, "GPL"),
    "h2-millo-v1": h2("Millo-Drums_v.1", {
        KICK: [("Kick", 0)], SNARE: [("Snare Jazz", 0), ("Snare Rock", 0)],
        CHH: [("Closed HH", 0), ("Pedal HH", 0)], OHH: [("Open HH", 0)],
        LTOM: [("Tom Low", 0)], MTOM: [("Tom Mid", 0)], HTOM: [("Tom Hi", 0)],
        CRASH: [("Crash", 0), ("Crash Jazz", 0)], RIDE: [("Ride Jazz", 0), ("Ride Rock", 0)]}, "GPL (hydrogen-drumkits)"),
    "h2-millo-ml2": h2("Millo_MultiLayered2", {
        KICK: [("Kick", 0)], SNARE: [("Snare Jazz", 0), ("Snare Rock", 0)],
        CHH: [("Closed HH", 0), ("Pedal HH", 0)], OHH: [("Open HH", 0)],
        LTOM: [("Tom Low", 0)], MTOM: [("Tom Hi", -3.0)], HTOM: [("Tom Hi", 0)],
        CRASH: [("Crash", 0)], RIDE: [("Ride Jazz", 0)]}, "GPL (hydrogen-drumkits)"),
    "h2-millo-ml3": h2("Millo_MultiLayered3", {
        KICK: [("Kick", 0)], SNARE: [("Snare Rock", 0)],
        CHH: [("Closed HH", 0), ("Pedal HH", 0)], OHH: [("Open HH", 0)],
        LTOM: [("Tom Low", 0)], MTOM: [("Tom Mid", 0)], HTOM: [("Tom Hi", 0)],
        CRASH: [("Crash", 0)], RIDE: [("Ride Jazz", 0)]}, "GPL (hydrogen-drumkits)"),
    "h2-tr808": h2("TR808EmulationKit", {
        KICK: [("Kick Long", 0), ("Kick Short", 0)], SNARE: [("Snare 1", 0), ("Snare 2", 0)],
        CHH: [("Closed Hat", 0), ("Pedal Hat", 0)], OHH: [("Open Hat", 0)],
        LTOM: [("Tom Low", 0)], MTOM: [("Tom Mid", 0)], HTOM: [("Tom Hi", 0)],
        CRASH: [("Cymbal", 0)]}, "GPL"),
    "h2-black-pearl": h2("The Black Pearl 1.0", {
        KICK: [("Pearl Kick", 0)], SNARE: [("Pearl Snare", 0), ("Pearl Snare Rimshot", 0)],
        CHH: [("Sabian Hat Closed", 0), ("Sabian Hat Pedal", 0)],
        OHH: [("Sabian Hat Open", 0), ("Sabian Hat Semi-Open", 0)],
        LTOM: [("Pearl Tom Floor", 0)], MTOM: [("Pearl Tom 2", 0)], HTOM: [("Pearl Tom 1", 0)],
        CRASH: [("Sabian Crash", 0), ("Zildjian Splash", 0)],
        RIDE: [("Paiste Ride", 0), ("Paiste Bell", 0)]}, "GPL"),
    "h2-varibreaks": h2("VariBreaks", {
        KICK: [("VariBreaks Kick 1", 0), ("VariBreaks Kick 2", 0), ("VariBreaks Kick 3", 0)],
        SNARE: [("VariBreaks Snare 1", 0), ("VariBreaks Snare 2", 0), ("VariBreaks Snare 3", 0)],
        CHH: [("VariBreaks Hat 1 Cl", 0), ("VariBreaks Hat 1 Pd", 0), ("VariBreaks Hat 2 Cl", 0),
              ("VariBreaks Hat 3 Cl", 0)],
        OHH: [("VariBreaks Hat 1 Op", 0)],
        LTOM: [("VariBreaks Tom Low", 0)], MTOM: [("VariBreaks Tom Mid", 0)], HTOM: [("VariBreaks Tom Hi", 0)]},
        "GPL"),
    "h2-gmrock": h2("GMRockKit", {
        KICK: [("Kick", 0)], SNARE: [("Snare", 0), ("Snare Rimshot", 0)],
        CHH: [("Hat Closed", 0), ("Hat Pedal", 0)], OHH: [("Hat Open", 0), ("Hat Semi-Open", 0)],
        LTOM: [("Floor Tom", 0)], MTOM: [("Tom 2", 0)], HTOM: [("Tom 1", 0)],
        CRASH: [("Crash", 0), ("Splash", 0)], RIDE: [("Ride", 0), ("Ride 2", 0), ("Bell", 0)]}, "GPL"),
    "h2-forzee": h2("ForzeeStereo", {
        KICK: [('Kick (Tama Superstar 22")', 0)],
        SNARE: [(n + " (Pearl Free Floating Maple 14x3.5)", 0) for n in ("Snare", "Snare Rimshot", "Snare 2",
                                                                         "Snare 2 Rimshot")],
        CHH: [('Hi-Hat Closed (Paiste Alpha Metal edge 14")', 0), ('Hi-Hat Pedal (Paiste Alpha Metal edge 14")', 0)],
        OHH: [('Hi-Hat Open (Paiste Alpha Metal edge 14")', 0), ('Hi-Hat Semiopen (Paiste Alpha Metal edge 14")', 0)],
        LTOM: [('Tom Low (Tama Superstar 16")', 0)], MTOM: [('Tom Mid (Tama Superstar 13")', 0)],
        HTOM: [('Tom High (Tama Superstar 12")', 0)],
        CRASH: [('Crash (Paiste Rude Thin 18")', 0), ('Crash/Ride (Paiste Rude Crash/Ride 18")', 0),
                ('China (Paiste Alpha 18")', 0), ('Splash (Paiste Rude 10")', 0)],
        RIDE: [('Ride (Custom, Zagrebin 22")', 0), ('Ride Bow (Custom, Zagrebin 22")', 0),
               ('Ride Bell (Custom, Zagrebin 22")', 0), ('Crash/Ride Bow (Paiste Rude Crash/Ride 18")', 0),
               ('Crash/Ride Bell (Paiste Rude Crash/Ride 18")', 0)]}, "GPL-2"),
    # ---- General MIDI sound fonts ----
    **{"fluid-%s" % n.lower().replace(" ", ""): sf(SF_FLUID, 128, p, GM_MAP, "MIT", "fluid-soundfont-gm")
       for n, p in (("Standard", 0), ("Room", 8), ("Power", 16), ("Electronic", 24), ("TR808", 25),
                    ("Jazz", 32), ("Brush", 40))},
    **{"musescore-%s" % n.lower().replace(" ", ""): sf(SF_MUSESCORE, 128, p, GM_MAP, "MIT",
                                                       "musescore-general-soundfont")
       for n, p in (("Standard", 0), ("Room", 8), ("Power", 16), ("Electronic", 24), ("TR808", 25),
                    ("Jazz", 32), ("Brush", 40))},
    "timgm-standard": sf(SF_TIMGM, 128, 0, GM_MAP, "GPL-2", "timgm6mb-soundfont"),
    "avl-black-pearl": sf(SF_AVL_BP, 0, 0, AVL_MAP_TRAIN, "CC-BY-SA-3.0", "avldrums.lv2-soundfont"),
    "avl-red-zeppelin": sf(SF_AVL_RZ, 0, 0, AVL_MAP, "CC-BY-SA-3.0", "avldrums.lv2-soundfont"),
    # ---- sample sets of other programs ----
    "freepats": files(FREEPATS_DIR, freepats_map(), "GPL-2+ with a composition exception", "freepats"),
    "sonic-pi-acoustic": files(SONIC_PI_DIR, {
        KICK: [soft_hard("bass", "drum_bass_soft.flac", "drum_bass_hard.flac"), one("drum_heavy_kick.flac")],
        SNARE: [soft_hard("snare", "drum_snare_soft.flac", "drum_snare_hard.flac")],
        CHH: [one("drum_cymbal_closed.flac"), one("drum_cymbal_pedal.flac")],
        OHH: [one("drum_cymbal_open.flac")],
        LTOM: [soft_hard("tom lo", "drum_tom_lo_soft.flac", "drum_tom_lo_hard.flac")],
        MTOM: [soft_hard("tom mid", "drum_tom_mid_soft.flac", "drum_tom_mid_hard.flac")],
        HTOM: [soft_hard("tom hi", "drum_tom_hi_soft.flac", "drum_tom_hi_hard.flac")],
        CRASH: [soft_hard("cymbal", "drum_cymbal_soft.flac", "drum_cymbal_hard.flac"),
                soft_hard("splash", "drum_splash_soft.flac", "drum_splash_hard.flac")]}, "CC0", "sonic-pi-samples"),
    "sonic-pi-electronic": files(SONIC_PI_DIR, {
        KICK: [one("elec_hollow_kick.flac"), one("elec_soft_kick.flac")],
        SNARE: [one(n) for n in ("elec_snare.flac", "elec_hi_snare.flac", "elec_mid_snare.flac", "elec_lo_snare.flac",
                                 "elec_filt_snare.flac")],
        CRASH: [one("elec_cymbal.flac")]}, "CC0", "sonic-pi-samples"),
    "lmms": files(LMMS_DIR, {
        KICK: [one(n + ".ogg") for n in ("bassdrum01", "bassdrum02", "bassdrum03", "bassdrum04", "bassdrum_acoustic01",
                                         "bassdrum_acoustic02", "kick01", "kick02", "kick03", "kick_hard01",
                                         "kick_soft01", "kick_soft02", "kick_long01", "kick_hiphop01")],
        SNARE: [one(n + ".ogg") for n in ("snare01", "snare02", "snare03", "snare04", "snare05", "snare06", "snare07",
                                          "snare_acoustic01", "snare_electro01", "snare_harsh01", "snare_hiphop01",
                                          "snare_hiphop02", "snare_muffled01", "snare_muffled02", "snare_short01")],
        CHH: [one(n + ".ogg") for n in ("hihat_closed01", "hihat_closed02", "hihat_closed03", "hihat_closed04",
                                        "hihat_closed05", "hihat_foot_pedal01")],
        OHH: [one(n + ".ogg") for n in ("hihat_opened01", "hihat_opened02", "hihat_opened03")],
        LTOM: [one("tom_low01.ogg")], MTOM: [one("tom_mid01.ogg")], HTOM: [one("tom_hi01.ogg")],
        CRASH: [one("crash01.ogg"), one("crash02.ogg")], RIDE: [one("ride01.ogg"), one("ride02.ogg")]},
        "GPL-2+", "lmms-common"),
    "stk": files(STK_DIR, {
        KICK: [one("bassdrum.raw")], SNARE: [one("snardrum.raw")], CHH: [one("hihatcym.raw")],
        LTOM: [one("tomlowdr.raw")], MTOM: [one("tommiddr.raw")], HTOM: [one("tomhidrm.raw")],
        CRASH: [one("crashcym.raw")], RIDE: [one("ridecymb.raw")]}, "STK licence (permissive)", "stk"),
    "exadrums": files(EXADRUMS_DIR, {
        KICK: [one("BD_Acou_01.wav")], SNARE: [one("Snr_Acou_01.wav")], CHH: [one("HiHat.wav")],
        LTOM: [one("Tom03.wav")], MTOM: [("Tom01.wav", -3.0, [(0.0, 1.0, ["Tom01.wav"])])], HTOM: [one("Tom01.wav")],
        CRASH: [one("Crash_High.wav")], RIDE: [one("RideEdge.wav"), one("RideBell.wav")]}, "BSD-3-Clause", "exadrums"),
    "opl3-fm": sf(SF_OPL3, 128, 0, GM_MAP, "CC-BY-SA-4.0", "opl3-soundfont"),
}

# Whole kits held out of training.  The validation kits fit the calibration; the test kits are
# heard only by the evaluation.
TEST_KITS = ["h2-forzee", "avl-red-zeppelin", "timgm-standard"]
VAL_KITS = ["freepats", "h2-gmrock", "musescore-jazz"]
TRAIN_KITS = [k for k in KITS if k not in TEST_KITS and k not in VAL_KITS]
KITS_ORDER = list(KITS)

SF_VELOCITIES = [12, 22, 33, 44, 55, 66, 77, 88, 99, 110, 120, 127]


# ---------------------------------------------------------------- sample preparation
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


# ---------------------------------------------------------------- sound fonts through fluidsynth
def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, events, tpq=480, tempo_us=500000):
    """events: (time_seconds, bytes) pairs on one track."""
    sec_per_tick = tempo_us / 1e6 / tpq
    evs = sorted(events, key=lambda e: e[0])
    trk = bytearray()
    trk += b"\x00\xFF\x51\x03" + struct.pack(">I", tempo_us)[1:]
    last = 0
    for t, msg in evs:
        tick = int(round(t / sec_per_tick))
        trk += _vlq(tick - last) + msg
        last = tick
    trk += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(trk)) + trk)


def fluidsynth_render(sf_path, midi_path, wav_path, gain=0.5):
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", str(gain), "-r", str(SR), "-T", "wav", "-O", "float",
                    "-o", "synth.reverb.active=0", "-o", "synth.chorus.active=0",
                    "-o", "synth.polyphony=512", "-F", wav_path, sf_path, midi_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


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
    kit = {"h2": load_h2, "sf": load_sf, "files": load_files}[spec["type"]](spec, rep)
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
    for c in range(9):
        insts = kit.get(c, [])
        desc = []
        for entry, inst in zip(kit.get("_names", {}).get(c, []), insts):
            n = sum(len(l[2]) for l in inst)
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
