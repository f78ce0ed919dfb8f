#!/usr/bin/python3
"""Train the drum network on the training shards (deterministic, checkpoints, resumes).

  train.py [--recipe shipped] [--seed N] [--steps N] [--unfreeze-bn] [--threads 4] [--run NAME]

The recipe (dm/recipes.py) names the network, the data and the training; --seed, --steps and
--unfreeze-bn override its own for experiments.

Checkpoints go to DATA_ROOT/runs/NAME/last.pt every few hundred steps; rerunning the same
command resumes from there.  The final weights are DATA_ROOT/runs/NAME/final.pt.
"""
import argparse
import glob
import math
import os
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import DATA_ROOT, SR, HOP, NUM_CLASSES, train_shards_dir  # noqa: E402
from dm.model import DrumNet, from_checkpoint, from_onnx  # noqa: E402
from dm.recipes import recipe, shard_parts, part_has_shard, SHIPPED  # noqa: E402

POS_WEIGHT = 4.0
NEIGHBOUR_WEIGHT = 0.5
# frequency masking of the training log-mel: up to MASKS masks of up to MASK_WIDTH mel bands
# each, per clip, filled with the clip's mean of each band, so that no single band decides
MASK_P = 0.5
MASKS = 2
MASK_WIDTH = 8


def load_shards(r):
    feats, labels = [], []
    base = 0
    paths = [path for part in shard_parts(r) for path in sorted(glob.glob(os.path.join(train_shards_dir(part), "shard-*.npz")))
             if part_has_shard(part, int(os.path.basename(path)[6:10]))]
    for path in paths:
        d = np.load(path)
        f = d["feats"]
        lab = d["labels"].copy()
        lab[:, 0] += base
        base += len(f)
        feats.append(f)
        labels.append(lab)
    feats = np.concatenate(feats)
    labels = np.concatenate(labels)
    per_clip = [[] for _ in range(len(feats))]
    for row in labels:
        per_clip[int(row[0])].append(row[1:])
    per_clip = [np.array(p, dtype=np.float32).reshape(-1, 3) for p in per_clip]
    return feats, per_clip


def targets(labels, frames, nearest):
    on = np.zeros((NUM_CLASSES, frames), dtype=np.float32)
    w = np.ones((NUM_CLASSES, frames), dtype=np.float32)
    vel = np.zeros((NUM_CLASSES, frames), dtype=np.float32)
    vw = np.zeros((NUM_CLASSES, frames), dtype=np.float32)
    for t, c, v in labels:
        # the frame the hit starts in, or (nearest) the frame whose start lies nearest the hit:
        # the decoder reports frame k at 512 k samples (plus a latency offset well under a
        # millisecond), so a hit then lands within half a frame of its time
        f = int(math.floor(t * SR / HOP + (0.5 if nearest else 0.0)))
        c = int(c)
        if f >= frames:
            continue
        for g, wt in ((f - 1, NEIGHBOUR_WEIGHT), (f + 1, NEIGHBOUR_WEIGHT)):
            if 0 <= g < frames and on[c, g] == 0:
                w[c, g] = min(w[c, g], wt)
                if vw[c, g] < wt:
                    vel[c, g] = v
                    vw[c, g] = wt
        on[c, f] = 1.0
        w[c, f] = POS_WEIGHT
        vel[c, f] = max(v, vel[c, f]) if vw[c, f] == 1.0 else v
        vw[c, f] = 1.0
    return on, w, vel, vw


def mask_bands(rng, x):
    """Frequency masking of a batch of log-mel clips (batch, bands, frames), in place."""
    bands = x.shape[1]
    for i in range(len(x)):
        if rng.random() >= MASK_P:
            continue
        for _ in range(rng.integers(1, MASKS + 1)):
            w = int(rng.integers(1, MASK_WIDTH + 1))
            b0 = int(rng.integers(0, bands - w + 1))
            x[i, b0:b0 + w] = x[i, b0:b0 + w].mean(axis=1, keepdims=True)
    return x


def freeze_batch_norms(model):
    """Keeps every batch norm at the statistics and weights it has: a short continuation on other
    data must not move what the later layers were trained on.  Call it after model.train()."""
    for mod in model.modules():
        if isinstance(mod, torch.nn.modules.batchnorm._BatchNorm):
            mod.eval()
            for p in mod.parameters():
                p.requires_grad_(False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--recipe", default=SHIPPED, help="a recipe of dm/recipes.py")
    ap.add_argument("--steps", type=int, default=None, help="instead of the recipe's")
    ap.add_argument("--seed", type=int, default=None, help="seed of the weights, the batch order and the masks, "
                                                           "instead of the recipe's")
    ap.add_argument("--unfreeze-bn", action="store_true", help="train the batch norms (statistics and weights) "
                                                               "even where the recipe freezes them")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--run", default="main")
    ap.add_argument("--init-onnx", default=None, help="start from the weights of an exported model instead of the "
                                                      "final weights of the recipe's base run")
    args = ap.parse_args()
    r = recipe(args.recipe)
    for key in ("steps", "seed"):
        if getattr(args, key) is not None:
            r[key] = getattr(args, key)
    if args.unfreeze_bn:
        r["freeze_bn"] = False
    a = argparse.Namespace(threads=args.threads, run=args.run, **r)
    print("recipe %s: %s" % (args.recipe, ", ".join("%s %s" % kv for kv in sorted(r.items()))), flush=True)
    torch.set_num_threads(a.threads)
    torch.manual_seed(a.seed)
    run_dir = os.path.join(DATA_ROOT, "runs", a.run)
    os.makedirs(run_dir, exist_ok=True)
    feats, labels = load_shards(r)
    n, _, frames = feats.shape
    steps_per_epoch = n // a.batch
    total = a.steps
    print("clips %d, frames %d, steps %d" % (n, frames, total), flush=True)
    model = DrumNet(ch=a.channels, stem=a.stem, context=a.context, slots=a.slots, read=a.read, pitch=a.pitch, context2=a.context2)
    if a.base is not None:
        # a recipe that continues another: start from that run's final weights (or from an
        # exported model of it)
        base = from_onnx(args.init_onnx) if args.init_onnx else \
            from_checkpoint(torch.load(os.path.join(DATA_ROOT, "runs", a.base, "final.pt")))
        assert base.config() == model.config(), "the base network differs from the recipe's"
        model.load_state_dict(base.state_dict())
        print("starting from %s" % (args.init_onnx or "run " + a.base), flush=True)
    opt = torch.optim.AdamW(model.parameters(), lr=a.lr, weight_decay=a.weight_decay)
    step = 0
    ckpt = os.path.join(run_dir, "last.pt")
    if os.path.exists(ckpt):
        st = torch.load(ckpt)
        model.load_state_dict(st["model"])
        opt.load_state_dict(st["opt"])
        step = st["step"]
        torch.set_rng_state(st["torch_rng"])
        print("resumed at step %d" % step, flush=True)
    warm = a.warm_steps

    def lr_at(s):
        if s < warm:
            return a.lr * (s + 1) / warm
        return a.lr * 0.5 * (1 + math.cos(math.pi * min(1.0, (s - warm) / max(1, total - warm))))

    model.train()
    if a.freeze_bn:
        freeze_batch_norms(model)
    t0 = time.time()
    run_loss = []
    while step < total:
        epoch = step // steps_per_epoch
        order = np.random.default_rng([a.seed, epoch]).permutation(n)
        k = step % steps_per_epoch
        idx = np.sort(order[k * a.batch:(k + 1) * a.batch])
        xb = feats[idx].astype(np.float32)
        if a.mask:
            mask_bands(np.random.default_rng([a.seed, 7, step]), xb)
        x = torch.from_numpy(xb)
        tg = [targets(labels[i], frames, a.label_frame == "nearest") for i in idx]
        on = torch.from_numpy(np.stack([t[0] for t in tg]))
        w = torch.from_numpy(np.stack([t[1] for t in tg]))
        vel = torch.from_numpy(np.stack([t[2] for t in tg]))
        vw = torch.from_numpy(np.stack([t[3] for t in tg]))
        for g in opt.param_groups:
            g["lr"] = lr_at(step)
        lo, lv = model.forward_logmel(x)
        l_on = (F.binary_cross_entropy_with_logits(lo, on, reduction="none") * w).mean()
        l_vel = ((torch.sigmoid(lv) - vel) ** 2 * vw).sum() / vw.sum().clamp(min=1.0)
        loss = l_on + l_vel
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        opt.step()
        step += 1
        run_loss.append((l_on.item(), l_vel.item()))
        if step % 100 == 0:
            m = np.mean(run_loss, axis=0)
            run_loss = []
            print("step %d/%d epoch %.2f onset %.4f vel %.4f lr %.2e %.1f s" % (
                step, total, step / steps_per_epoch, m[0], m[1], lr_at(step), time.time() - t0), flush=True)
        if step % 500 == 0 or step == total:
            tmp = ckpt + ".tmp"
            torch.save({"model": model.state_dict(), "opt": opt.state_dict(), "step": step,
                        "torch_rng": torch.get_rng_state(), **model.config()}, tmp)
            os.replace(tmp, ckpt)
    torch.save({"model": model.state_dict(), **model.config()}, os.path.join(run_dir, "final.pt"))
    print("done in %.1f s" % (time.time() - t0), flush=True)


if __name__ == "__main__":
    main()
