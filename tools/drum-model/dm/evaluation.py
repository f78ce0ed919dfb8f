"""Evaluation on held-out clips through the same steps as the plug-in:
gate, loudness normalisation, padding, one model run over the whole clip, clamp to [0, 1],
decoder at the given sensitivity, one-to-one onset matching."""
import glob
import os

import numpy as np
import torch

from .common import CLASSES, NUM_CLASSES, DATA_ROOT, DEFAULT_THRESHOLDS, SR, prepare, read_audio
from .decoder import decode, Counts, FOLD5, FOLD5_NAMES, FOLD3, FOLD3_NAMES


def load_split(split):
    clips = []
    for wav in sorted(glob.glob(os.path.join(DATA_ROOT, split, "*", "*.wav"))):
        x, sr = read_audio(wav)
        assert sr == SR, wav
        lab = np.loadtxt(wav[:-4] + ".csv", delimiter=",", skiprows=1, ndmin=2)
        clips.append({"name": os.path.basename(wav)[:-4], "kit": os.path.basename(os.path.dirname(wav)),
                      "audio": x, "labels": lab.reshape(-1, 3)})
    return clips


def run_model(model, clips, raw=False):
    """Adds 'onset', 'velocity' (clamped float32 [classes, frames]) and 'seconds' to every clip.
    With raw=True also 'logits': the uncalibrated onset logits."""
    model.eval()
    with torch.no_grad():
        for c in clips:
            x = prepare(c["audio"])
            a = torch.from_numpy(x)
            if raw:
                lm = model.front(a.unsqueeze(0))
                on, vel = model.onset_logits(lm)
                c["logits"] = on[0].numpy()
                c["velocity"] = np.clip(torch.sigmoid(vel)[0].numpy(), 0, 1)
            onset, vel = model(a)
            c["onset"] = np.clip(onset[0].numpy(), 0.0, 1.0)
            c["velocity"] = np.clip(vel[0].numpy(), 0.0, 1.0)
            c["seconds"] = len(c["audio"]) / SR
    return clips


def score(clips, sensitivity=0.5, thresholds=DEFAULT_THRESHOLDS, onset_key="onset"):
    res = {}
    all50, all25 = Counts(NUM_CLASSES), Counts(NUM_CLASSES)
    f5_50, f5_25, f3_50, f3_25 = Counts(5), Counts(5), Counts(3), Counts(3)
    vel_err = []
    onset_err = [[] for _ in range(NUM_CLASSES)]
    per_kit = {}
    per_kit25 = {}
    for c in clips:
        est = decode(c[onset_key], c["velocity"], sensitivity, thresholds, c["seconds"])
        ref = [tuple(r) for r in c["labels"]]
        all50.add(ref, est, 0.05, vel_err=vel_err, onset_err=onset_err)
        all25.add(ref, est, 0.025)
        f5_50.add(ref, est, 0.05, FOLD5, 5)
        f5_25.add(ref, est, 0.025, FOLD5, 5)
        f3_50.add(ref, est, 0.05, FOLD3, 3)
        f3_25.add(ref, est, 0.025, FOLD3, 3)
        per_kit.setdefault(c["kit"], Counts(NUM_CLASSES)).add(ref, est, 0.05)
        per_kit25.setdefault(c["kit"], Counts(NUM_CLASSES)).add(ref, est, 0.025)

    def table(counts, names):
        out = {}
        for n, (p, r, f), tp, fp, fn in zip(names, counts.per_class(), counts.tp, counts.fp, counts.fn):
            out[n] = {"precision": round(p, 4), "recall": round(r, 4), "f": round(f, 4),
                      "refs": int(tp + fn), "hits": int(tp + fp)}
        p, r, f = counts.micro()
        out["micro"] = {"precision": round(p, 4), "recall": round(r, 4), "f": round(f, 4)}
        return out

    res["nine_classes_50ms"] = table(all50, CLASSES)
    res["nine_classes_25ms"] = table(all25, CLASSES)
    res["five_classes_50ms"] = table(f5_50, FOLD5_NAMES)
    res["five_classes_25ms"] = table(f5_25, FOLD5_NAMES)
    res["three_classes_50ms"] = table(f3_50, FOLD3_NAMES)
    res["three_classes_25ms"] = table(f3_25, FOLD3_NAMES)
    res["velocity_mean_abs_error"] = round(float(np.mean(vel_err)) if vel_err else 0.0, 4)
    res["per_kit_micro_f_50ms"] = {k: round(v.micro()[2], 4) for k, v in sorted(per_kit.items())}
    res["per_kit"] = {k: {"50ms": table(v, CLASSES), "25ms": table(per_kit25[k], CLASSES)}
                      for k, v in sorted(per_kit.items())}
    res["onset_error_ms"] = onset_error_table(onset_err)
    return res


def onset_error_table(onset_err):
    """Per class: the median and the 10th and 90th percentiles of the onset error of the hits
    matched at +-50 ms (detected minus played, milliseconds), and the share within +-6 ms."""
    out = {}
    for name, errs in zip(CLASSES, onset_err):
        e = np.array(errs) * 1000.0
        if len(e) == 0:
            continue
        out[name] = {"median": round(float(np.median(e)), 2), "p10": round(float(np.percentile(e, 10)), 2),
                     "p90": round(float(np.percentile(e, 90)), 2),
                     "within_6ms": round(float(np.mean(np.abs(e) <= 6.0)), 4), "hits": int(len(e))}
    return out


def format_report(res):
    lines = []
    for key, title in (("nine_classes", "nine classes"), ("five_classes", "five classes"),
                       ("three_classes", "three classes")):
        lines.append("%s:   %-22s %-22s" % (title, "+-50 ms  P     R     F", "+-25 ms  P     R     F"))
        a, b = res[key + "_50ms"], res[key + "_25ms"]
        for n in a:
            lines.append("  %-10s %6s  %.3f %.3f %.3f        %.3f %.3f %.3f" % (
                n, a[n].get("refs", ""), a[n]["precision"], a[n]["recall"], a[n]["f"],
                b[n]["precision"], b[n]["recall"], b[n]["f"]))
    lines.append("velocity mean absolute error: %.3f" % res["velocity_mean_abs_error"])
    lines.append("per kit micro F (+-50 ms): " + ", ".join("%s %.3f" % kv for kv in res["per_kit_micro_f_50ms"].items()))
    lines.append("onset error (ms, matched at +-50 ms):  median    p10    p90  within 6 ms")
    for n, e in res["onset_error_ms"].items():
        lines.append("  %-10s %6d hits %7.2f %6.2f %6.2f  %.3f" % (n, e["hits"], e["median"], e["p10"], e["p90"],
                                                                 e["within_6ms"]))
    return "\n".join(lines)
