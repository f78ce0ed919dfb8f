#!/usr/bin/python3
"""Average the weights of networks that continue one network (a weight average of its fine-tunings).

  average.py --run NAME --runs RUN,RUN,... [--onnx MODEL --onnx-weight W]

Writes DATA_ROOT/runs/NAME/final.pt: the mean of the final weights of the named runs, or, with
--onnx, W times the raw network of that exported model plus (1 - W) times that mean.  export.py
--run NAME then calibrates and exports it like any trained run.

Only networks that share their starting point average into a working one: the continuations of
one network with its batch norms frozen (their statistics are the same in every run; the check
below refuses runs whose batch norm statistics differ).
"""
import argparse
import os
import sys

import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import DATA_ROOT  # noqa: E402
from dm.model import from_checkpoint, from_onnx  # noqa: E402


def average(states, weights):
    """The weighted sum of state dicts with the same keys; integer entries (counters) are taken
    from the first, batch norm statistics must agree in all."""
    out = {}
    for key, first in states[0].items():
        values = [s[key] for s in states]
        if key.endswith(("running_mean", "running_var")):
            if any(not torch.equal(first, v) for v in values[1:]):
                raise ValueError("the networks' batch norm statistics differ (%s): they do not continue "
                                 "one network with frozen batch norms" % key)
        if not first.is_floating_point():
            out[key] = first.clone()
            continue
        out[key] = sum(w * v for w, v in zip(weights, values))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True, help="where the average goes")
    ap.add_argument("--runs", required=True, help="comma-separated runs whose final weights are averaged")
    ap.add_argument("--onnx", default=None, help="an exported model whose raw network joins the average")
    ap.add_argument("--onnx-weight", type=float, default=0.5)
    a = ap.parse_args()
    runs = [r for r in a.runs.split(",") if r]
    nets = [from_checkpoint(torch.load(os.path.join(DATA_ROOT, "runs", r, "final.pt"))) for r in runs]
    weights = [1.0 / len(nets)] * len(nets)
    if a.onnx:
        nets.append(from_onnx(a.onnx))
        weights = [w * (1.0 - a.onnx_weight) for w in weights] + [a.onnx_weight]
    config = nets[0].config()
    for r, n in zip(runs + [a.onnx], nets):
        if n.config() != config:
            sys.exit("%s is another network than %s" % (r, runs[0]))
    state = average([n.state_dict() for n in nets], weights)
    run_dir = os.path.join(DATA_ROOT, "runs", a.run)
    os.makedirs(run_dir, exist_ok=True)
    torch.save({"model": state, **config}, os.path.join(run_dir, "final.pt"))
    print("averaged %s%s into run %s" % (", ".join(runs), " and %s (weight %.2f)" % (a.onnx, a.onnx_weight)
                                         if a.onnx else "", a.run))


if __name__ == "__main__":
    main()
