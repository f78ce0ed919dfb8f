#!/usr/bin/python3
"""Evaluate the calibrated network on the held-out test kits, the way the plug-in runs it.

  evaluate.py [--run NAME] [--split test] [--json resources/model/drums-eval.json]
              [--onnx MODEL --node-path DIR]   (run the exported model in ONNX Runtime instead)

Prints per-class and micro precision/recall/F at +-50 ms and +-25 ms (one-to-one onset
match), the same folded to five and three classes, the mean absolute velocity error, and
F around the default sensitivity; writes the figures as JSON.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import DATA_ROOT, REPO_ROOT, SR, HOP, NUM_CLASSES, MIDI_NOTES, DEFAULT_THRESHOLDS, prepare, read_audio  # noqa: E402
from dm.decoder import decode  # noqa: E402
from dm.model import from_checkpoint, from_onnx  # noqa: E402
from dm.evaluation import load_split, run_model, score, format_report  # noqa: E402
from dm import catalogue as K  # noqa: E402


def run_onnx(model_path, node_path, clips):
    here = os.path.dirname(os.path.abspath(__file__))
    env = dict(os.environ, NODE_PATH=node_path)
    with tempfile.TemporaryDirectory() as td:
        for c in clips:
            x = prepare(c["audio"])
            x.tofile(os.path.join(td, "in.f32"))
            subprocess.run(["node", os.path.join(here, "ort_check.js"), model_path, "run",
                            os.path.join(td, "in.f32"), os.path.join(td, "out")], check=True, env=env,
                           stdout=subprocess.DEVNULL)
            frames = len(x) // 512
            c["onset"] = np.clip(np.fromfile(os.path.join(td, "out.onset.f32"), dtype=np.float32).reshape(NUM_CLASSES, frames), 0, 1)
            c["velocity"] = np.clip(np.fromfile(os.path.join(td, "out.velocity.f32"), dtype=np.float32).reshape(NUM_CLASSES, frames), 0, 1)
            c["seconds"] = len(c["audio"]) / SR
    return clips


def example_hits(model):
    """The example recording as the transcribe tool's test judges it: the played hits found at
    their note within one frame of their time, and the notes made."""
    x, sr = read_audio(os.path.join(REPO_ROOT, "resources", "examples", "drum-groove.wav"))
    assert sr == SR
    clip = run_model(model, [{"audio": x}])[0]
    found = [(t, MIDI_NOTES[c]) for t, c, _, _, _ in decode(clip["onset"], clip["velocity"], 0.5,
                                                            DEFAULT_THRESHOLDS, clip["seconds"])]
    played = np.loadtxt(os.path.join(REPO_ROOT, "resources", "examples", "drum-groove.hits.csv"), delimiter=",",
                        skiprows=1, ndmin=2)
    missed = [(float(t), int(n)) for t, n, _ in played
              if not any(m == n and abs(f - t) < HOP / SR for f, m in found)]
    return {"played": len(played), "matched": len(played) - len(missed), "notes": len(found), "missed": missed}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", default="main")
    ap.add_argument("--split", default="test")
    ap.add_argument("--json", default=None)
    ap.add_argument("--onnx", default=None)
    ap.add_argument("--model", default=None, help="an exported model, rebuilt and run in torch (faster than --onnx)")
    ap.add_argument("--node-path", default=os.environ.get("NODE_PATH", ""))
    ap.add_argument("--extra", default=None, help="JSON file whose keys are merged into the output")
    ap.add_argument("--example", action="store_true", help="also run the model in torch on the example recording "
                                                          "and count its hits as the transcribe tool's test does")
    a = ap.parse_args()
    torch.set_num_threads(int(os.environ.get("DRUM_MODEL_THREADS", "4")))
    clips = load_split(a.split)
    if a.onnx:
        run_onnx(a.onnx, a.node_path, clips)
        source = os.path.basename(a.onnx)
    elif a.model:
        run_model(from_onnx(a.model, calibrated=True), clips)
        source = "%s (torch)" % os.path.basename(a.model)
    else:
        st = torch.load(os.path.join(DATA_ROOT, "runs", a.run, "calibrated.pt"))
        model = from_checkpoint(st)
        run_model(model, clips)
        source = "run %s (torch)" % a.run
    if a.example:
        model = from_onnx(a.model, calibrated=True) if a.model else \
            from_checkpoint(torch.load(os.path.join(DATA_ROOT, "runs", a.run, "calibrated.pt")))
        ex = example_hits(model)
        print("example recording: %(matched)d of %(played)d played hits at their notes, %(notes)d notes; missed: "
              % ex + (", ".join("%d at %.3f s" % (n, t) for t, n in ex["missed"]) or "none"))
    res = score(clips, 0.5)
    if a.example:
        res["example_recording"] = ex
    print("%s split, %d clips, %.1f minutes, %s" % (a.split, len(clips),
                                                    sum(len(c["audio"]) for c in clips) / SR / 60, source))
    print(format_report(res))
    sens = {}
    for s in (0.3, 0.4, 0.5, 0.6, 0.7):
        sens["%.1f" % s] = score(clips, s)["nine_classes_50ms"]["micro"]["f"] if s != 0.5 else \
            res["nine_classes_50ms"]["micro"]["f"]
    print("micro F (+-50 ms) by sensitivity: " + ", ".join("%s: %.3f" % kv for kv in sens.items()))
    res["micro_f_50ms_by_sensitivity"] = sens
    kits = sorted({c["kit"] for c in clips})
    res["held_out_kits"] = {k: {"source": K.KITS[k]["source"], "licence": K.KITS[k]["licence"]} for k in kits}
    res["clips"] = len(clips)
    res["minutes"] = round(sum(len(c["audio"]) for c in clips) / SR / 60, 2)
    res["decoder"] = "sensitivity 0.5, thresholds 0.9 (0.93 mid and high tom)"
    if a.extra and os.path.exists(a.extra):
        with open(a.extra) as f:
            res.update(json.load(f))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(res, f, indent=1)
            f.write("\n")
        print("wrote", a.json)


if __name__ == "__main__":
    main()
