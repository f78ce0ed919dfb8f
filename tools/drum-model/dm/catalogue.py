"""The kit catalogue: which instrument of which sound set plays which class, and which kits
train, validate and test.

Every mapping is written out by exact instrument name or MIDI note; nothing is guessed
from substrings.  `python3 -m dm.samples --print` prints every kit's mapping with the
sample counts so that it can be checked by eye.
"""
import os
import subprocess

from .common import KICK, SNARE, CHH, OHH, LTOM, MTOM, HTOM, CRASH, RIDE, TOOL_DIR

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


def _recorded_kits_dir():
    """The recorded multi-microphone kits: $DRUM_MODEL_KITS, else the folder shared/drumkits
    beside the main checkout of the repository (found through git, so that work trees find
    it too)."""
    if os.environ.get("DRUM_MODEL_KITS"):
        return os.environ["DRUM_MODEL_KITS"]
    try:
        common = subprocess.run(["git", "-C", TOOL_DIR, "rev-parse", "--path-format=absolute", "--git-common-dir"],
                                capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        common = os.path.join(TOOL_DIR, "..", "..", ".git")
    return os.path.normpath(os.path.join(common, "..", "..", "shared", "drumkits"))


RECORDED_DIR = _recorded_kits_dir()

# Labels of the recorded kits' manifests and the class each trains: chinas and splashes are
# crashes, the ride bell is a ride, the pedal hi-hat a closed hat and the side stick a snare.
# Toms go by the kit (`toms` of `stems`).
RECORDED_CLASSES = {
    "kick": KICK, "snare": SNARE, "sidestick": SNARE, "hihat_closed": CHH, "hihat_pedal": CHH, "hihat_open": OHH,
    "crash": CRASH, "china": CRASH, "splash": CRASH, "ride": RIDE, "ride_bell": RIDE,
}


def stems(name, toms, licence, weight):
    """A kit recorded as a close and a room stem per hit (manifest.tsv, one line per hit).
    toms: {manifest label: class}. weight: how much more often than a sample set it leads
    a training clip."""
    mapping = dict(RECORDED_CLASSES, **toms)
    return {"type": "stems", "dir": os.path.join(RECORDED_DIR, name), "map": mapping, "licence": licence,
            "source": "recorded kit %s" % name, "weight": weight}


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
    # ---- kits recorded through many microphones, as close and room stems ----
    # four toms: the floor tom is the low tom, the two middle rack toms take turns as mid tom
    "rec-muldjord": stems("muldjordkit", {"tom_floor": LTOM, "tom_low": MTOM, "tom_mid": MTOM, "tom_high": HTOM},
                          "CC-BY-4.0", 6.0),
    "rec-frankensnare": stems("frankensnare", {}, "CC0-1.0", 2.0),
    "rec-gogodze": stems("gogodze_phu_2", {"tom_low": LTOM, "tom_mid": MTOM, "tom_high": HTOM}, "CC0-1.0", 1.0),
    "rec-pearl": stems("pearl_master_studio", {"tom_low": LTOM, "tom_mid": MTOM, "tom_high": HTOM}, "CC-BY-3.0", 1.0),
}

# Whole kits held out of training.  The validation kits fit the calibration; the test kits are
# heard only by the evaluation.
# The recorded test kits: gogodze for its hi-hats (six states) and toms, pearl for its
# cymbals (crashes, splashes, rides; one hit each).
TEST_KITS = ["h2-forzee", "avl-red-zeppelin", "timgm-standard", "rec-gogodze", "rec-pearl"]
VAL_KITS = ["freepats", "h2-gmrock", "musescore-jazz"]
TRAIN_KITS = [k for k in KITS if k not in TEST_KITS and k not in VAL_KITS]
RECORDED_KITS = [k for k in KITS if KITS[k]["type"] == "stems"]


def train_kits(recorded):
    """The training kits of a recipe: with or without the recorded kits."""
    return [k for k in TRAIN_KITS if recorded or k not in RECORDED_KITS]
KITS_ORDER = list(KITS)
