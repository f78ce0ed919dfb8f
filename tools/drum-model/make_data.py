#!/usr/bin/python3
"""Make the data sets (deterministic for fixed seeds).

  make_data.py kits                         load and cache every kit, print the class mapping
  make_data.py accomp                       render the accompaniment pools
  make_data.py train [--recipe shipped] [--clips N]
                                            training shards of the recipe's features (log-mel,
                                            and the pitch bands when it has them) + labels (npz)
  make_data.py heldout                      validation and test clips: WAV + CSV per clip

Held-out clips are raw recordings as the plug-in would read them (mono, 44.1 kHz, float
WAV, not gated or normalised); each has a CSV beside it with the header
"time_s,class,velocity" and one written hit per line (class index in model row order,
velocity 0..1).
"""
import argparse
import os
import sys
from multiprocessing import Pool

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import DATA_ROOT, SR, HOP, prepare, write_wav, train_shards_dir  # noqa: E402
from dm import catalogue as K  # noqa: E402
from dm.samples import load_kit, describe  # noqa: E402
from dm.recipes import recipe, shard_parts, part_has_shard, SHIPPED  # noqa: E402

SEED = 20240517
CLIP_SECONDS = 8.0
SHARD = 250

_pool = None
_front = None
_crash_stack = False


def _init(kit_names, pitch, kit_weights, crash_stack, classes_out):
    global _pool, _front, _crash_stack
    import torch
    torch.set_num_threads(1)
    from dm.render import KitPool
    from dm.model import FrontEnd
    _pool = KitPool(kit_names, kit_weights, classes_out)
    _front = FrontEnd(pitch).eval()
    _crash_stack = crash_stack


def _train_shard(args):
    shard, out_dir = args
    path = os.path.join(out_dir, "shard-%04d.npz" % shard)
    if os.path.exists(path):
        return path
    import torch
    from dm.render import render_clip
    feats, labels = [], []
    frames = int(CLIP_SECONDS * SR) // HOP
    for i in range(shard * SHARD, (shard + 1) * SHARD):
        rng = np.random.default_rng([SEED, 1, i])
        x, lab, _ = render_clip(rng, _pool, CLIP_SECONDS, "train", "train", _crash_stack)
        x = prepare(x)[:frames * HOP]
        if len(x) < frames * HOP:
            x = np.pad(x, (0, frames * HOP - len(x)))
        with torch.no_grad():
            lm = _front(torch.from_numpy(x)[None])[0].numpy()
        feats.append(lm.astype(np.float16))
        lab = lab[lab[:, 0] < frames * HOP / SR]
        labels.append(np.concatenate([np.full((len(lab), 1), i - shard * SHARD), lab], axis=1))
    tmp = path + ".tmp.npz"
    np.savez(tmp, feats=np.stack(feats), labels=np.concatenate(labels).astype(np.float32))
    os.replace(tmp, path)
    return path


def make_train(clips, procs, r):
    shards = (clips + SHARD - 1) // SHARD
    for part in shard_parts(r):
        out_dir = train_shards_dir(part)
        os.makedirs(out_dir, exist_ok=True)
        todo = [(s, out_dir) for s in range(shards) if part_has_shard(part, s)]
        with Pool(procs, initializer=_init, initargs=(K.train_kits(part["recorded_kits"]), part["pitch"],
                                                      part["kit_weights"], part["crash_stack"],
                                                      part["kit_classes_out"])) as p:
            for i, path in enumerate(p.imap_unordered(_train_shard, todo)):
                print("shard %d/%d %s" % (i + 1, len(todo), os.path.relpath(path, DATA_ROOT)), flush=True)


# ---------------------------------------------------------------- held-out sets
HELDOUT = {
    # split: (kits, clips per kit, seconds per clip, seed id)
    "val": (K.VAL_KITS, 24, 20.0, 2),
    "test": (K.TEST_KITS, 40, 20.0, 3),
}


def _heldout_clip(args):
    split, kit, i, seconds, sid = args
    from dm.render import KitPool, render_clip
    out_dir = os.path.join(DATA_ROOT, split, kit)
    wav = os.path.join(out_dir, "%s-%03d.wav" % (kit, i))
    csv = wav[:-4] + ".csv"
    if os.path.exists(wav) and os.path.exists(csv):
        return wav
    if kit not in _HELD_POOLS:
        _HELD_POOLS[kit] = KitPool([kit])
    pool = _HELD_POOLS[kit]
    rng = np.random.default_rng([SEED, sid, K.KITS_ORDER.index(kit), i])
    x, lab, _ = render_clip(rng, pool, seconds, "eval", "eval")
    os.makedirs(out_dir, exist_ok=True)
    write_wav(wav + ".tmp.wav", x)
    os.replace(wav + ".tmp.wav", wav)
    with open(csv + ".tmp", "w") as f:
        f.write("time_s,class,velocity\n")
        for t, c, v in lab:
            f.write("%.6f,%d,%.4f\n" % (t, int(c), v))
    os.replace(csv + ".tmp", csv)
    return wav


_HELD_POOLS = {}


def make_heldout(procs):
    jobs = []
    for split, (kit_names, n, seconds, sid) in HELDOUT.items():
        for kit in kit_names:
            for i in range(n):
                jobs.append((split, kit, i, seconds, sid))
    with Pool(procs) as p:
        for k, _ in enumerate(p.imap_unordered(_heldout_clip, jobs, chunksize=4)):
            if (k + 1) % 40 == 0:
                print("held-out clips %d/%d" % (k + 1, len(jobs)), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("what", choices=["kits", "accomp", "train", "heldout"])
    ap.add_argument("--recipe", default=SHIPPED, help="a recipe of dm/recipes.py: its features and clip count")
    ap.add_argument("--clips", type=int, default=None, help="instead of the recipe's")
    ap.add_argument("--procs", type=int, default=4)
    a = ap.parse_args()
    if a.what == "kits":
        with Pool(a.procs) as p:
            loaded = p.map(load_kit, list(K.KITS))
        for n, kit in zip(K.KITS, loaded):
            split = "test" if n in K.TEST_KITS else "val" if n in K.VAL_KITS else "train"
            print("[%s] %s" % (split, describe(n, kit)))
    elif a.what == "accomp":
        from dm import accomp
        accomp.make("train", 32, [K.SF_FLUID, K.SF_MUSESCORE], 101, procs=a.procs)
        accomp.make("eval", 8, [K.SF_TIMGM], 202, procs=a.procs)
    elif a.what == "train":
        r = recipe(a.recipe)
        make_train(a.clips or r["clips"], a.procs, r)
    else:
        make_heldout(a.procs)


if __name__ == "__main__":
    main()
