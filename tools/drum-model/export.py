#!/usr/bin/python3
"""Calibrate the trained network on the validation kits and export it to ONNX.

  export.py [--run NAME] [--out resources/model/drums.onnx]
  export.py --from-onnx MODEL [--keep-calibration] [--out ...]   (an exported network again)

The exported network reports one tom class per hit (`one_tom_per_hit`); the calibration is
fitted with it in place.

Calibration: each class's onset logit z goes through a monotone map sigmoid(a z + b) inside
the graph.  a is a Platt slope fitted on the validation peaks; b is chosen so that the
decoder's fixed threshold (0.9, or 0.93 for mid and high tom, at sensitivity 0.5) lands
where that class's F-measure on the validation kits is highest, decoded exactly as the
plug-in decodes.  The sensitivity knob then shifts every threshold around that point.

Timing: the network places a hit in the frame it starts in, so its notes would come on
average half a frame early; the decoder's latency offsets are fixed. The graph therefore
puts a little silence before the audio (dropping as much at its end): `fit_input_shift`
takes it from the validation kits, as the mean over the classes of the median onset error
of the matched hits, so that each class's hits land within a millisecond or so of their
time.

The exported graph runs the network over the recording in chunks (dm/model.py: ChunkedNet),
so that a long recording needs the memory of one chunk at a time; `check_chunked` holds its
notes against those of the network run over whole recordings of several minutes. It computes
its DFT kernels from Range/Cos/Sin nodes instead of storing them; ONNX Runtime folds them
into constants when the session is created.
"""
import argparse
import json
import math
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import DATA_ROOT, REPO_ROOT, DEFAULT_THRESHOLDS, PEAK_RADIUS, NUM_CLASSES, CLASSES  # noqa: E402
from dm.model import from_checkpoint, from_onnx, WIN_LO, WIN_HI, WIN_PITCH, PITCH_BINS  # noqa: E402
from dm.common import SR, HOP  # noqa: E402
from dm.decoder import decode, match, peak_candidates  # noqa: E402
from dm.evaluation import load_split, run_model  # noqa: E402


def load_model(run):
    st = torch.load(os.path.join(DATA_ROOT, "runs", run, "final.pt"))
    return from_checkpoint(st)


def _sig(x):
    return 1.0 / (1.0 + np.exp(-x))


def _platt_slope(clips, c):
    zs, ys = [], []
    for clip in clips:
        z = clip["logits"][c]
        cand = peak_candidates(_sig(z).astype(np.float32), np.float32(0.02), PEAK_RADIUS[c])
        ref = np.sort(clip["labels"][clip["labels"][:, 1] == c, 0])
        t = np.array(cand) * 512 / 44100.0
        pairs = match(list(ref), list(t), 0.05)
        hit = np.zeros(len(cand))
        for _, j in pairs:
            hit[j] = 1
        zs.extend(z[cand])
        ys.extend(hit)
    zs, ys = np.array(zs, dtype=np.float64), np.array(ys, dtype=np.float64)
    if len(zs) < 20 or ys.sum() < 5:
        return 1.0
    a, b = 1.0, 0.0
    for _ in range(50):
        p = _sig(a * zs + b)
        g = np.array([np.sum((p - ys) * zs), np.sum(p - ys)])
        w = p * (1 - p) + 1e-9
        h = np.array([[np.sum(w * zs * zs), np.sum(w * zs)], [np.sum(w * zs), np.sum(w)]]) + np.eye(2) * 1e-6
        a, b = np.array([a, b]) - np.linalg.solve(h, g)
    return float(np.clip(a, 0.25, 3.0))


def _calibrated(clip, scale, shift):
    return _sig(clip["logits"] * scale[:, None] + shift[:, None]).astype(np.float32)


def _class_f(clips, onsets, c):
    """F of class c, decoded as the plug-in does.  Rows of other classes are zeroed (they do
    not interact with class c), except the other hi-hat, which the arbitration needs."""
    keep = [2, 3] if c in (2, 3) else [c]
    tp = fp = fn = 0
    for clip, on in zip(clips, onsets):
        only = np.zeros_like(on)
        only[keep] = on[keep]
        est = [e for e in decode(only, clip["velocity"], 0.5, DEFAULT_THRESHOLDS, clip["seconds"]) if e[1] == c]
        ref = np.sort(clip["labels"][clip["labels"][:, 1] == c, 0])
        pairs = match(list(ref), [e[0] for e in est], 0.05)
        tp += len(pairs)
        fp += len(est) - len(pairs)
        fn += len(ref) - len(pairs)
    return 2 * tp / max(1, 2 * tp + fp + fn)


def fit_calibration(model, clips):
    run_model(model, clips, raw=True)
    scale = np.array([_platt_slope(clips, c) for c in range(NUM_CLASSES)])
    logit_t = np.log(DEFAULT_THRESHOLDS.astype(np.float64) / (1 - DEFAULT_THRESHOLDS.astype(np.float64)))
    theta = np.zeros(NUM_CLASSES)  # raw logit where the fixed threshold sits
    shift = logit_t - scale * theta
    grid = np.arange(-3.0, 8.01, 0.1)
    best_f = np.zeros(NUM_CLASSES)
    for rnd in range(2):
        for c in range(NUM_CLASSES):
            fs = []
            for th in grid:
                shift[c] = logit_t[c] - scale[c] * th
                onsets = [_calibrated(cl, scale, shift) for cl in clips]
                fs.append(_class_f(clips, onsets, c))
                if len(fs) > 15 and max(fs) > 0 and fs[-1] < max(fs) - 0.1:
                    fs.extend([0.0] * (len(grid) - len(fs)))
                    break
            fs = np.array(fs)
            # the middle of the best plateau (F within 0.002 of the maximum) is less noisy
            good = np.nonzero(fs >= fs.max() - 0.002)[0]
            th = grid[good[len(good) // 2]]
            theta[c] = th
            shift[c] = logit_t[c] - scale[c] * th
            best_f[c] = fs.max()
            print("round %d %-9s slope %.3f raw threshold %.3f (p %.3f) F %.4f" % (
                rnd, CLASSES[c], scale[c], th, _sig(th), fs.max()), flush=True)
    return scale, shift, theta, best_f


def fit_input_shift(model, clips):
    """Samples of silence to put before the audio (0 .. HOP - 1): minus the mean over the
    classes of the median onset error (detected minus played) at shift 0."""
    model.input_shift = 0
    run_model(model, clips)
    medians = []
    for c in range(NUM_CLASSES):
        errors = []
        for clip in clips:
            est = sorted(e[0] for e in decode(clip["onset"], clip["velocity"], 0.5, DEFAULT_THRESHOLDS, clip["seconds"])
                         if e[1] == c)
            ref = sorted(clip["labels"][clip["labels"][:, 1] == c, 0])
            errors.extend(est[j] - ref[i] for i, j in match(ref, est, 0.05))
        if errors:
            medians.append(float(np.median(errors)))
            print("%-9s median onset error at shift 0: %+.2f ms (%d hits)" % (CLASSES[c], medians[-1] * 1000, len(errors)))
    shift = int(np.clip(round(-np.mean(medians) * SR), 0, HOP - 1))
    print("input shift %d samples (%.2f ms)" % (shift, shift / SR * 1000), flush=True)
    return shift


# ---------------------------------------------------------------- ONNX
def _kernel_nodes(helper, TensorProto, out_name, win, bins, prefix, sine):
    """Nodes that compute windowed DFT kernels [K, 1, win] (cosine, or negated sine)."""
    n = np.arange(win)
    w = 0.5 - 0.5 * np.cos(2 * np.pi * n / win)
    norm = float(1.0 / np.sqrt(np.sum(w ** 2)))
    c = lambda name, arr: helper.make_node(  # noqa: E731
        "Constant", [], [prefix + name], value=helper.make_tensor(prefix + name + "_v", arr[0], arr[1], arr[2]))
    nodes = [
        c("zero", (TensorProto.INT64, [], [0])),
        c("win", (TensorProto.INT64, [], [win])),
        c("one", (TensorProto.INT64, [], [1])),
        c("bins", (TensorProto.INT64, [len(bins), 1], [int(b) for b in bins])),
        c("step", (TensorProto.FLOAT, [], [2 * math.pi / win])),
        c("half", (TensorProto.FLOAT, [], [0.5])),
        c("norm", (TensorProto.FLOAT, [], [norm])),
        c("ax1", (TensorProto.INT64, [1], [1])),
        helper.make_node("Range", [prefix + "zero", prefix + "win", prefix + "one"], [prefix + "n"]),
        helper.make_node("Mul", [prefix + "bins", prefix + "n"], [prefix + "kn"]),
        helper.make_node("Mod", [prefix + "kn", prefix + "win"], [prefix + "knm"]),
        helper.make_node("Cast", [prefix + "knm"], [prefix + "knf"], to=TensorProto.FLOAT),
        helper.make_node("Mul", [prefix + "knf", prefix + "step"], [prefix + "ang"]),
        helper.make_node("Cast", [prefix + "n"], [prefix + "nf"], to=TensorProto.FLOAT),
        helper.make_node("Mul", [prefix + "nf", prefix + "step"], [prefix + "wang"]),
        helper.make_node("Cos", [prefix + "wang"], [prefix + "wcos"]),
        helper.make_node("Mul", [prefix + "wcos", prefix + "half"], [prefix + "wh"]),
        helper.make_node("Sub", [prefix + "half", prefix + "wh"], [prefix + "hann"]),
        helper.make_node("Mul", [prefix + "hann", prefix + "norm"], [prefix + "w"]),
    ]
    if sine:
        nodes += [helper.make_node("Sin", [prefix + "ang"], [prefix + "sin"]),
                  helper.make_node("Neg", [prefix + "sin"], [prefix + "tri"])]
    else:
        nodes += [helper.make_node("Cos", [prefix + "ang"], [prefix + "tri"])]
    nodes += [helper.make_node("Mul", [prefix + "tri", prefix + "w"], [prefix + "k"]),
              helper.make_node("Unsqueeze", [prefix + "k", prefix + "ax1"], [out_name])]
    return nodes


def _fused_convs(model):
    """The input and block convolutions with their batch norms folded in, as the exporter
    writes them: name -> array."""
    out = {}
    convs = [("inp", model.inp, model.inp_bn)] + [("blocks.%d.conv" % i, b.conv, b.bn) for i, b in enumerate(model.blocks)]
    for name, conv, bn in convs:
        k = (bn.weight / torch.sqrt(bn.running_var + bn.eps)).detach()
        out[name + ".weight"] = (conv.weight.detach() * k[:, None, None]).numpy()
        out[name + ".bias"] = ((conv.bias.detach() - bn.running_mean) * k + bn.bias.detach()).numpy()
    return out


def _name_fused_convs(g, model):
    """The exporter stores the folded convolutions under numbers: name them after their
    convolution (what from_onnx reads), in the initializers and wherever the loops use them."""
    from onnx import numpy_helper
    fused = _fused_convs(model)
    names = {}
    for init in g.initializer:
        if not init.name.isdigit():
            continue
        arr = numpy_helper.to_array(init)
        name = next((k for k, v in fused.items() if v.shape == arr.shape and np.allclose(v, arr, rtol=1e-5, atol=1e-6)), None)
        if name is not None and name not in names.values():
            names[init.name] = name
            init.name = name
    missing = sorted(set(fused) - set(names.values()))
    assert not missing, "folded convolutions not found in the exported graph: %s" % missing

    def walk(graph):
        for node in graph.node:
            for i, name in enumerate(node.input):
                if name in names:
                    node.input[i] = names[name]
            for att in node.attribute:
                if att.type == att.GRAPH:
                    walk(att.g)

    walk(g)


def export_onnx(model, path):
    """Export as ChunkedNet (the network over the recording in chunks inside one graph)."""
    import onnx
    from onnx import helper, TensorProto, numpy_helper
    from dm.model import ChunkedNet
    tmp = path + ".tmp.onnx"
    dummy = torch.zeros(44544)
    chunked = torch.jit.script(ChunkedNet(model).eval())
    torch.onnx.export(chunked, (dummy,), tmp, input_names=["audio"], output_names=["onset", "velocity"],
                      dynamic_axes={"audio": {0: "samples"}, "onset": {2: "frames"}, "velocity": {2: "frames"}},
                      opset_version=17, do_constant_folding=True)
    m = onnx.load(tmp)
    os.remove(tmp)
    g = m.graph
    _name_fused_convs(g, model)
    # replace the stored DFT kernels by nodes that compute them
    fe = model.front
    from dm.model import _mel_filters
    k_lo, k_hi, _, _ = _mel_filters()
    kernels = ((fe.lo_cos, WIN_LO, k_lo, "dftlc_", False), (fe.lo_sin, WIN_LO, k_lo, "dftls_", True),
               (fe.hi_cos, WIN_HI, k_hi, "dfthc_", False), (fe.hi_sin, WIN_HI, k_hi, "dfths_", True))
    if fe.pitch:
        kernels += ((fe.pitch_cos, WIN_PITCH, PITCH_BINS, "dftpc_", False),
                    (fe.pitch_sin, WIN_PITCH, PITCH_BINS, "dftps_", True))
    replaced = 0
    for init in list(g.initializer):
        arr = numpy_helper.to_array(init)
        for ref, win, bins, pre, sine in kernels:
            ref = ref.numpy()
            if arr.shape == ref.shape and np.array_equal(arr, ref):
                name = init.name
                g.initializer.remove(init)
                for node in reversed(_kernel_nodes(helper, TensorProto, name, win, bins, pre, sine)):
                    g.node.insert(0, node)
                replaced += 1
                break
    assert replaced == len(kernels), "DFT kernels not found in the exported graph"
    for inp in list(g.input):
        if inp.name not in ("audio",):
            g.input.remove(inp)
    # pin the output shapes: [1, 9, frames]
    for out in g.output:
        dims = out.type.tensor_type.shape.dim
        while len(dims) < 3:
            dims.add()
        dims[0].Clear()
        dims[0].dim_value = 1
        dims[1].Clear()
        dims[1].dim_value = NUM_CLASSES
        dims[2].Clear()
        dims[2].dim_param = "frames"
    d0 = g.input[0].type.tensor_type.shape.dim[0]
    d0.Clear()
    d0.dim_param = "samples"
    m.ir_version = 8
    del m.opset_import[:]
    m.opset_import.append(helper.make_opsetid("", 17))
    m.producer_name = "lyrax-drum-model"
    # what rebuilding the network from this file needs besides the weights (dm/model.py: from_onnx)
    del m.metadata_props[:]
    for key, value in (("input_shift", model.input_shift), ("chunk_frames", chunked.chunk)):
        entry = m.metadata_props.add()
        entry.key, entry.value = key, str(value)
    onnx.checker.check_model(m, full_check=True)
    onnx.save(m, path)
    return os.path.getsize(path)


def check_chunked(model, clips):
    """The exported form against the network run over the whole recording: the validation
    clips of each kit joined into one recording of several minutes (many chunks), decoded
    as the plug-in decodes; the notes must be the same."""
    from dm.common import prepare
    from dm.model import ChunkedNet
    chunked = torch.jit.script(ChunkedNet(model).eval())
    for kit in sorted({c["kit"] for c in clips}):
        x = torch.from_numpy(prepare(np.concatenate([c["audio"] for c in clips if c["kit"] == kit])))
        seconds = len(x) / SR
        with torch.no_grad():
            whole = [t[0].numpy() for t in model(x)]
            parts = [t[0].numpy() for t in chunked(x)]
        notes = [decode(on, vel, 0.5, DEFAULT_THRESHOLDS, seconds) for on, vel in (whole, parts)]
        same = [(n[4], n[1]) for n in notes[0]] == [(n[4], n[1]) for n in notes[1]]
        # where two frames tie exactly (neighbouring frames of digital silence), the one-tom step
        # keeps either, so a few quiet tom values differ; everything else agrees to rounding
        print("%s: %.1f minutes, %d notes, %s; %d activations differ by more than 1e-4" % (
            kit, seconds / 60, len(notes[0]), "the same notes in chunks" if same else "OTHER NOTES IN CHUNKS",
            sum(int((np.abs(a - b) > 1e-4).sum()) for a, b in zip(whole, parts))), flush=True)
        assert same, "the chunked network makes other notes than the whole one"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", default="main")
    ap.add_argument("--out", default=os.path.join(REPO_ROOT, "resources", "model", "drums.onnx"))
    ap.add_argument("--from-onnx", default=None, help="export this exported model's network again (run NAME keeps "
                                                      "the results)")
    ap.add_argument("--keep-calibration", action="store_true", help="with --from-onnx: keep its calibration")
    a = ap.parse_args()
    torch.set_num_threads(int(os.environ.get("DRUM_MODEL_THREADS", "4")))
    clips = load_split("val")
    run_dir = os.path.join(DATA_ROOT, "runs", a.run)
    os.makedirs(run_dir, exist_ok=True)
    if a.from_onnx and a.keep_calibration:
        model = from_onnx(a.from_onnx, calibrated=True)
    else:
        model = from_onnx(a.from_onnx) if a.from_onnx else load_model(a.run)
        model.one_tom = True  # calibrated and shipped with one tom class per hit
        scale, shift, theta, best_f = fit_calibration(model, clips)
        model.cal_scale.copy_(torch.tensor(scale, dtype=torch.float32).view(1, -1, 1))
        model.cal_shift.copy_(torch.tensor(shift, dtype=torch.float32).view(1, -1, 1))
        cal = {"classes": CLASSES, "slope": scale.round(4).tolist(), "shift": shift.round(4).tolist(),
               "raw_threshold_probability": _sig(theta).round(4).tolist(), "validation_f_50ms": best_f.round(4).tolist()}
        with open(os.path.join(run_dir, "calibration.json"), "w") as f:
            json.dump(cal, f, indent=1)
    model.input_shift = fit_input_shift(model, clips)
    check_chunked(model, clips)
    torch.save({"model": model.state_dict(), **model.config()}, os.path.join(run_dir, "calibrated.pt"))
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    size = export_onnx(model, a.out)
    print("wrote %s (%d bytes)" % (a.out, size))


if __name__ == "__main__":
    main()
