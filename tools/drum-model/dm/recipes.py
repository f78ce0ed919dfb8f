"""Named training recipes: the data, the network and the training of a model in one place.

`shipped` is the recipe of the base network of resources/model/drums.onnx; the model itself is
that network averaged with four continuations of it by `recorded-quarter` (the steps are in
tools/drum-model/build, which `make model` runs). An experiment adds a recipe of its own
(usually the shipped one with one change) and names it on the command line of make_data.py and
train.py.
"""
from .common import CHH, OHH

SHIPPED = "shipped"

RECIPES = {
    SHIPPED: {
        # data: training clips of 8 s, features with the pitch bands, the sample sets only
        # (not the recorded kits); a hit's label is the frame it starts in
        "clips": 24000,
        "pitch": True,
        "recorded_kits": False,
        "label_frame": "containing",
        # kits whose weight in leading a training clip differs from the catalogue's, and
        # whether loud kicks and snares are put under some crashes; a recipe that changes
        # either names its own folder of training shards ("data")
        "kit_weights": None,
        "crash_stack": False,
        "data": None,
        # classes of a kit left out of training ({kit name: [class, ...]}); the clips whose kit
        # lacks a class borrow it from another kit, as for any kit without that class
        "kit_classes_out": None,
        # training clips drawn from several shard folders instead of one: a list of parts, each
        # the entries above it sets ("data", "kit_weights", "crash_stack") and "shards",
        # "even" or "odd": the part makes and trains on that half of the shard numbers only, so
        # no two parts render a clip from the same seed
        "parts": None,
        # network: 128 channels, ten dilated blocks, a clip context with 16 attention pools
        # that every frame reads, before the sixth block and again before the ninth
        "channels": 128,
        "stem": "1d",
        "context": True,
        "slots": 16,
        "read": True,
        "context2": True,
        # training
        "steps": 12000,
        "batch": 8,
        "lr": 1.5e-3,
        "weight_decay": 1e-4,
        "mask": True,
        "seed": 1,
        "warm_steps": 300,
        # a recipe may continue the final weights of another's run (base: that run's name)
        "base": None,
        "freeze_bn": False,
    },
}

# The shipped network trained on: the recorded multi-microphone kits added to the training data
# (leading a good share of the clips), each hit labelled at the frame whose start lies nearest
# it. It continues the run "main" of the shipped recipe with a lower rate and frozen batch norms.
RECIPES["recorded"] = dict(RECIPES[SHIPPED], recorded_kits=True, label_frame="nearest", base="main", freeze_bn=True,
                           steps=4000, lr=5e-4, warm_steps=100, seed=2)

# The same, each hit labelled at the frame it starts in as in the shipped recipe (the export's
# input shift then moves the notes onto the nearest frame)
RECIPES["recorded-containing"] = dict(RECIPES["recorded"], label_frame="containing")

# The continuations above lost crashes under loud kicks and snares on the sample-set kits. The
# shipped recipe trained anew with the recorded kits, MuldjordKit leading half as many clips as in
# those, and loud kicks and snares put under crashes in half the training clips
RECIPES["recorded-full"] = dict(RECIPES[SHIPPED], recorded_kits=True, kit_weights={"rec-muldjord": 3.0},
                                crash_stack=True, data="train-pitch-rec-crash")


# Continuations of the shipped network at half the rate of the ones above, with its labels (the
# frame a hit starts in): the clips of `recorded-containing` and of `recorded-full` half and half,
# so that loud kicks and snares sit under crashes in a quarter of the clips, and MuldjordKit
# leads clips at a weight between those two recipes' (6 and 3). The shipped model averages four
# of them (seeds 2 to 5) with the network they continue.
_REC_PARTS = [dict(data="train-pitch-rec", kit_weights=None, crash_stack=False, shards="even"),
              dict(data="train-pitch-rec-crash", kit_weights={"rec-muldjord": 3.0}, crash_stack=True, shards="odd")]
RECIPES["recorded-quarter"] = dict(RECIPES["recorded-containing"], lr=2.5e-4, parts=_REC_PARTS)

# The same continuation on the clips of `recorded-full` alone: loud kicks and snares under crashes
# in half the clips, MuldjordKit at weight 3 (the full retrain with these clips won back the
# crashes under kicks that the continuations lose)
RECIPES["recorded-half"] = dict(RECIPES["recorded-quarter"], parts=None, data="train-pitch-rec-crash",
                                kit_weights={"rec-muldjord": 3.0}, crash_stack=True)

# The same without MuldjordKit's hi-hats (its other pieces kept): the continuations so far lost
# open-hat precision on the test kits, and its open hats are cut short
RECIPES["recorded-quarter-nohat"] = dict(
    RECIPES["recorded-quarter"], kit_classes_out={"rec-muldjord": [CHH, OHH]},
    parts=[dict(p, data=p["data"] + "-nomhat") for p in _REC_PARTS])


def recipe(name):
    """The recipe of that name (a copy, so callers may override entries)."""
    if name not in RECIPES:
        raise SystemExit("no recipe named %r (known: %s)" % (name, ", ".join(sorted(RECIPES))))
    return dict(RECIPES[name])


def shard_parts(r):
    """The shard folders of recipe r, each as the recipe with its part's entries."""
    return [dict(r, **part) for part in r["parts"]] if r.get("parts") else [dict(r, shards=None)]


def part_has_shard(part, shard):
    """Whether a part of shard_parts makes and trains on the shard of that number."""
    return part["shards"] is None or shard % 2 == (0 if part["shards"] == "even" else 1)
