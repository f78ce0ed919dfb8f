#!/usr/bin/python3
"""Writes a stand-in drum model for benchmarks: random weights, but the shape and the cost
of a real drum transcription network, and the drum model contract (input "audio" [n],
outputs "onset" and "velocity" [1, 9, n / 512]). Its activations mean nothing.

    /usr/bin/python3 tools/make_drum_standin_model.py OUTPUT.onnx

The network: a spectral front end of strided convolutions (a 2048-sample and a 512-sample
window, hop 512) whose squared pairs are summed into 80 bands, log-compressed, with their
positive difference in time; a convolution to 128 channels; ten residual blocks of a
dilated 3-tap and a 1-tap convolution; sigmoid heads. About 1 M multiply-adds per frame.
Not committed: pass its path to build/bench/bench_drum_transcription while no real model is
embedded.
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HOP = 512
CLASSES = 9
BANDS_LO, BANDS_HI = 10, 70
BINS_LO, BINS_HI = 37, 180
WIN_LO, WIN_HI = 2048, 512
CHANNELS = 128
DILATIONS = (1, 2, 4, 8, 16, 1, 2, 4, 8, 16)


def main(path):
    rng = np.random.default_rng(2024)
    inits, nodes = [], []

    def weight(name, shape, scale):
        inits.append(numpy_helper.from_array((rng.standard_normal(shape) * scale).astype(np.float32), name))
        return name

    def const(name, values, dtype=np.int64):
        inits.append(numpy_helper.from_array(np.asarray(values, dtype=dtype), name))
        return name

    def node(op, inputs, output, **attrs):
        nodes.append(helper.make_node(op, inputs, [output], **attrs))
        return output

    x = node("Unsqueeze", ["audio", const("axes01", [0, 1])], "x")

    def power(prefix, source, window, bins, pads):
        w = weight(f"{prefix}_dft", (2 * bins, 1, window), 1.0 / np.sqrt(window))
        spec = node("Conv", [source, w], f"{prefix}_spec", strides=[HOP], pads=pads)
        re = node("Slice", [spec, const(f"{prefix}_s0", [0]), const(f"{prefix}_e0", [bins]), const(f"{prefix}_ax", [1])], f"{prefix}_re")
        im = node("Slice", [spec, const(f"{prefix}_s1", [bins]), const(f"{prefix}_e1", [2 * bins]), f"{prefix}_ax"], f"{prefix}_im")
        re2 = node("Mul", [re, re], f"{prefix}_re2")
        im2 = node("Mul", [im, im], f"{prefix}_im2")
        return node("Add", [re2, im2], f"{prefix}_power")

    p_lo = power("lo", x, WIN_LO, BINS_LO, [(WIN_LO - HOP) // 2] * 2)
    p_hi = power("hi", x, WIN_HI, BINS_HI, [0, 0])
    mel_lo = node("MatMul", [weight("mel_lo", (BANDS_LO, BINS_LO), 0.1), p_lo], "mel_lo_out")
    mel_hi = node("MatMul", [weight("mel_hi", (BANDS_HI, BINS_HI), 0.1), p_hi], "mel_hi_out")
    mel = node("Concat", [mel_lo, mel_hi], "mel", axis=1)
    eps = const("eps", [1e-9], np.float32)
    logmel = node("Log", [node("Add", [mel, eps], "mel_eps")], "logmel")
    m = node("Add", [node("Mul", [logmel, weight("norm_scale", (1, 80, 1), 0.1)], "m_scaled"),
                     weight("norm_shift", (1, 80, 1), 0.1)], "m")

    later = node("Slice", [m, const("t1", [1]), const("tend", [2**62]), const("ax2", [2])], "m_later")
    earlier = node("Slice", [m, const("t0", [0]), const("tlast", [-1]), "ax2"], "m_earlier")
    diff = node("Relu", [node("Sub", [later, earlier], "m_diff")], "d_pos")
    d = node("Pad", [diff, const("diff_pads", [0, 0, 1, 0, 0, 0])], "d")
    h = node("Relu", [node("Conv", [node("Concat", [m, d], "md", axis=1), weight("inp_w", (CHANNELS, 160, 3), 0.05),
                                    weight("inp_b", (CHANNELS,), 0.01)], "inp", pads=[1, 1])], "h0")

    for i, dilation in enumerate(DILATIONS):
        conv = node("Conv", [h, weight(f"b{i}_w", (CHANNELS, CHANNELS, 3), 0.03), weight(f"b{i}_b", (CHANNELS,), 0.01)],
                    f"b{i}_conv", pads=[dilation, dilation], dilations=[dilation])
        mix = node("Conv", [node("Relu", [conv], f"b{i}_relu"), weight(f"b{i}_mw", (CHANNELS, CHANNELS, 1), 0.05),
                            weight(f"b{i}_mb", (CHANNELS,), 0.01)], f"b{i}_mix")
        h = node("Add", [h, mix], f"h{i + 1}")

    h = node("Relu", [h], "h_out")
    for head in ("onset", "velocity"):
        logits = node("Conv", [h, weight(f"{head}_w", (CLASSES, CHANNELS, 1), 0.05), weight(f"{head}_b", (CLASSES,), 0.1)],
                      f"{head}_logits")
        node("Sigmoid", [logits], head)

    def value(name, shape):
        return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)

    graph = helper.make_graph(nodes, "drum stand-in", [value("audio", ["samples"])],
                              [value("onset", [1, CLASSES, "frames"]), value("velocity", [1, CLASSES, "frames"])], inits)
    model = helper.make_model(graph, producer_name="lyrax-standin", opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
