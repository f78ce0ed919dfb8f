"""Named training recipes: the data, the network and the training of a model in one place.

`shipped` is the recipe of resources/model/drums.onnx, which `make model` rebuilds. An
experiment adds a recipe of its own (usually the shipped one with one change) and names it
on the command line of make_data.py and train.py.
"""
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


def recipe(name):
    """The recipe of that name (a copy, so callers may override entries)."""
    if name not in RECIPES:
        raise SystemExit("no recipe named %r (known: %s)" % (name, ", ".join(sorted(RECIPES))))
    return dict(RECIPES[name])
