#!/usr/bin/python3
"""Writes the decoder's golden file, tests/data/drum-decoder/golden.json: activations made
here (seeded) and the notes that this tool's decoder port makes of them at several settings.
The C++ test DrumDecoderGolden decodes the same activations with DrumDecoder and expects the
same notes, so calibration and evaluation here score exactly what the plug-in reports.

It also writes tests/data/drum-model/long-groove.json: the notes that the shipped network,
run in one piece over the whole recording (in torch), makes of the example recording played
LONG_REPEATS times in a row (about a minute, three of the exported graph's chunks). The C++
test DrumModelEmbedded runs the same recording through the plug-in's pipeline with the
embedded graph, which runs the network chunk by chunk, and expects the same notes.

  /usr/bin/python3 tools/drum-model/golden.py

Two sets of activations: a groove-like one (peaks of every class over a low floor, with
plateaus, hits closer than a class's gap, closed and open hats on neighbouring frames, quiet
snares, values at the thresholds, hits near the clip's end) and a dense one (uniform noise,
so that nearly every frame is a candidate at a low sensitivity).
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dm.common import (REPO_ROOT, NUM_CLASSES, SNARE, CHH, OHH, DEFAULT_THRESHOLDS, MIDI_NOTES,  # noqa: E402
                       HOP, SR)
from dm.decoder import decode  # noqa: E402

OUT = os.path.join(REPO_ROOT, "tests", "data", "drum-decoder", "golden.json")
LONG_OUT = os.path.join(REPO_ROOT, "tests", "data", "drum-model", "long-groove.json")
LONG_REPEATS = 13


def grooved(rng, frames):
    on = (rng.random((NUM_CLASSES, frames)) * 0.05).astype(np.float32)
    vel = rng.uniform(0.05, 1.0, (NUM_CLASSES, frames)).astype(np.float32)
    for c in range(NUM_CLASSES):
        f = int(rng.integers(0, 4))
        while f < frames:
            top = np.float32(rng.choice([rng.uniform(0.5, 1.0), 0.9, 0.93, 0.95, 1.0]))
            on[c, f] = top
            if f > 0:
                on[c, f - 1] = max(on[c, f - 1], top * np.float32(rng.uniform(0.2, 0.7)))
            if f + 1 < frames:
                # now and then a plateau of two or three equal frames
                on[c, f + 1] = top if rng.random() < 0.15 else top * np.float32(rng.uniform(0.1, 0.9))
                if rng.random() < 0.05 and f + 2 < frames:
                    on[c, f + 2] = top
            f += int(rng.integers(2, 14))
    # closed and open hats on the same and on neighbouring frames
    for f in range(20, frames - 2, 37):
        on[CHH, f] = np.float32(rng.uniform(0.85, 1.0))
        on[OHH, f + int(rng.integers(0, 3))] = np.float32(rng.uniform(0.85, 1.0))
    # quiet snares, some sure enough to pass the ghost filter
    for f in range(7, frames, 29):
        vel[SNARE, f] = np.float32(rng.uniform(0.1, 0.2))
        on[SNARE, f] = np.float32(rng.choice([0.94, 0.95, 0.97]))
    return on, vel


def number(x):
    """The shortest text that reads back as the same single-precision value."""
    return np.format_float_positional(np.float32(x), unique=True, trim="-")


def matrix(m):
    return "[" + ",\n  ".join("[" + ",".join(number(v) for v in row) + "]" for row in m) + "]"


def main():
    rng = np.random.default_rng(20240611)
    # three decimals keep the file small (and make some ties)
    sets = [("groove", *(np.round(m, 3).astype(np.float32) for m in grooved(rng, 300)))]
    sets.append(("dense", *(np.round(rng.random((NUM_CLASSES, 120)), 3).astype(np.float32) for _ in range(2))))
    custom = DEFAULT_THRESHOLDS.copy()
    custom[[0, 2, 3, 7]] = np.float32([0.85, 0.8, 0.95, 0.7])
    invalid = DEFAULT_THRESHOLDS.copy()
    invalid[4] = np.float32(0.0009)
    groove_seconds = 300 * HOP / SR
    decodes = [
        ("groove", 0.5, DEFAULT_THRESHOLDS, 0.0),
        ("groove", 0.3, DEFAULT_THRESHOLDS, 0.0),
        ("groove", 0.8, DEFAULT_THRESHOLDS, groove_seconds - 0.1),
        ("groove", 0.5, custom, groove_seconds),
        ("groove", 0.5, invalid, 0.0),
        ("dense", 0.0, DEFAULT_THRESHOLDS, 0.0),
        ("dense", 0.5, custom, 0.0),
    ]
    by_name = {name: (on, vel) for name, on, vel in sets}
    parts = ['{\n "about": "Made by tools/drum-model/golden.py: activations and the notes the tool\'s decoder '
             'makes of them; each note is [frame, MIDI note, start seconds, velocity, strength]."']
    parts.append(' "activations": {\n' + ",\n".join(
        '  "%s": {"onset": %s,\n  "velocity": %s}' % (name, matrix(on), matrix(vel)) for name, on, vel in sets)
        + "\n }")
    cases = []
    for name, sensitivity, thresholds, seconds in decodes:
        on, vel = by_name[name]
        notes = decode(on, vel, sensitivity, thresholds, seconds)
        cases.append('  {"activations": "%s", "sensitivity": %s, "thresholds": [%s], "clip_seconds": %r,\n'
                     '   "notes": [%s]}' % (
                         name, number(sensitivity), ",".join(number(t) for t in thresholds), seconds,
                         ",\n    ".join("[%d,%d,%s,%s,%s]" % (n[4], MIDI_NOTES[n[1]], number(n[0]), number(n[2]),
                                                            number(n[3])) for n in notes)))
        print("%s at %.1f: %d notes" % (name, sensitivity, len(notes)))
    parts.append(' "decodes": [\n' + ",\n".join(cases) + "\n ]")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write(",\n".join(parts) + "\n}\n")
    json.load(open(OUT))
    print("wrote", OUT)


def long_groove():
    import torch
    from dm.common import read_audio, prepare
    from dm.model import from_onnx
    audio, rate = read_audio(os.path.join(REPO_ROOT, "resources", "examples", "drum-groove.wav"))
    assert rate == SR
    audio = np.tile(audio, LONG_REPEATS)
    net = from_onnx(os.path.join(REPO_ROOT, "resources", "model", "drums.onnx"), calibrated=True)
    with torch.no_grad():
        onset, velocity = net(torch.from_numpy(prepare(audio)))
    notes = decode(onset[0].numpy(), velocity[0].numpy(), 0.5, DEFAULT_THRESHOLDS, len(audio) / SR)
    os.makedirs(os.path.dirname(LONG_OUT), exist_ok=True)
    with open(LONG_OUT, "w") as f:
        f.write('{\n "about": "Made by tools/drum-model/golden.py: the notes of the shipped network run over the whole '
                'recording at once, for resources/examples/drum-groove.wav played %d times in a row; each note is '
                '[frame, MIDI note, start seconds, velocity, strength].",\n "repeats": %d,\n "notes": [\n  %s]\n}\n' % (
                    LONG_REPEATS, LONG_REPEATS, ",\n  ".join(
                        "[%d,%d,%s,%s,%s]" % (n[4], MIDI_NOTES[n[1]], number(n[0]), number(n[2]), number(n[3]))
                        for n in notes)))
    json.load(open(LONG_OUT))
    print("wrote %s (%d notes)" % (LONG_OUT, len(notes)))


if __name__ == "__main__":
    main()
    long_groove()
