#!/usr/bin/python3
"""Writes the small ONNX models that the analysis tests load, into tests/data/models.

Run with Debian's interpreter and python3-onnx:  /usr/bin/python3 tools/make_drum_fixture_models.py
The output is deterministic; the committed files are what this script writes.

The models that fulfil the drum model contract are pass-through networks, so that a test
can see exactly what the pipeline fed the network: for frame f of the input,
    onset[0, c, f]    = audio[512 f + c]        (c = 0..8)
    velocity[0, c, f] = audio[512 f + 9 + c]
The others break one rule of the contract each and exist for the contract check.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17
IR_VERSION = 8
HOP = 512
CLASSES = 9

FREE = None  # a free (symbolic) dimension


def dims(shape, prefix):
    """Shape entries: ints stay, FREE becomes a named symbolic dimension."""
    return [f"{prefix}{i}" if d is FREE else d for i, d in enumerate(shape)]


def tensor(name, shape, elem=TensorProto.FLOAT):
    return helper.make_tensor_value_info(name, elem, dims(shape, name + "_"))


def const_i64(name, values):
    return numpy_helper.from_array(np.asarray(values, dtype=np.int64), name)


def frames_by_classes(audio, frame, first, count, out, tag):
    """Nodes: audio [n] -> [1, n / frame, frame], slice columns first..first+count,
    transpose to [1, count, n / frame] named `out`."""
    return [
        helper.make_node("Reshape", [audio, "frame_shape"], [f"{tag}_frames"]),
        helper.make_node("Slice", [f"{tag}_frames", f"{tag}_start", f"{tag}_end", "axis2"], [f"{tag}_sliced"]),
        helper.make_node("Transpose", [f"{tag}_sliced"], [out], perm=[0, 2, 1]),
    ], [const_i64(f"{tag}_start", [first]), const_i64(f"{tag}_end", [first + count])]


def passthrough_graph(input_name="audio", input_shape=(FREE,), frame=HOP, classes=CLASSES,
                      frame_shape=None, outputs=(("onset", (1, CLASSES, FREE)), ("velocity", (1, CLASSES, FREE))),
                      extra_output=False, name="drum fixture"):
    """The pass-through network with the given signature. Output k reads the columns
    k * classes .. (k + 1) * classes - 1 of each frame."""
    nodes, inits = [], [const_i64("frame_shape", frame_shape or [1, -1, frame]), const_i64("axis2", [2])]
    for index, (out_name, _) in enumerate(outputs):
        n, i = frames_by_classes(input_name, frame, index * classes, classes, out_name, f"out{index}")
        nodes += n
        inits += i
    graph_outputs = [tensor(out_name, shape) for out_name, shape in outputs]
    if extra_output:
        nodes.append(helper.make_node("Identity", [input_name], ["extra"]))
        graph_outputs.append(tensor("extra", (FREE,)))
    return helper.make_graph(nodes, name, [tensor(input_name, input_shape)], graph_outputs, inits)


def slow_graph(layers=64, width=64):
    """Contract-conforming and slow: the audio goes through `layers` matrix products of
    width x width (one shared weight) with tanh before the pass-through read-out, so a
    long input keeps the run busy for many node steps (the terminate flag is checked
    between nodes)."""
    rng = np.random.default_rng(7)
    weight = (rng.standard_normal((width, width)) / np.sqrt(width)).astype(np.float32)
    nodes = [helper.make_node("Reshape", ["audio", "rows_shape"], ["h0"])]
    for layer in range(layers):
        nodes.append(helper.make_node("MatMul", [f"h{layer}", "weight"], [f"m{layer}"]))
        nodes.append(helper.make_node("Tanh", [f"m{layer}"], [f"h{layer + 1}"]))
    nodes.append(helper.make_node("Reshape", [f"h{layers}", "flat_shape"], ["mixed"]))
    inits = [const_i64("rows_shape", [-1, width]), const_i64("flat_shape", [-1]),
             numpy_helper.from_array(weight, "weight"), const_i64("frame_shape", [1, -1, HOP]),
             const_i64("axis2", [2])]
    outputs = []
    for index, out_name in enumerate(("onset", "velocity")):
        n, i = frames_by_classes("mixed", HOP, index * CLASSES, CLASSES, out_name, f"out{index}")
        nodes += n
        inits += i
        outputs.append(tensor(out_name, (1, CLASSES, FREE)))
    return helper.make_graph(nodes, "slow drum fixture", [tensor("audio", (FREE,))], outputs, inits)


def double_input_graph():
    """The pass-through network behind an input of doubles."""
    graph = passthrough_graph(input_name="audio_as_float")
    graph.node.insert(0, helper.make_node("Cast", ["audio"], ["audio_as_float"], to=TensorProto.FLOAT))
    del graph.input[:]
    graph.input.append(tensor("audio", (FREE,), TensorProto.DOUBLE))
    return graph


def sequence_output_graph():
    """"velocity" is a sequence of tensors rather than a tensor."""
    graph = passthrough_graph(outputs=(("onset", (1, CLASSES, FREE)), ("velocity_tensor", (1, CLASSES, FREE))))
    graph.node.append(helper.make_node("SequenceConstruct", ["velocity_tensor"], ["velocity"]))
    del graph.output[1:]
    graph.output.append(helper.make_value_info(
        "velocity", helper.make_sequence_type_proto(helper.make_tensor_type_proto(TensorProto.FLOAT, None))))
    return graph


FIXTURES = {
    # fulfil the contract
    "valid.onnx": lambda: passthrough_graph(),
    "valid_free_batch.onnx": lambda: passthrough_graph(
        outputs=(("onset", (FREE, CLASSES, FREE)), ("velocity", (FREE, CLASSES, FREE)))),
    "slow.onnx": slow_graph,
    # pass the contract check, but answer with half the frames when run
    "half_frames.onnx": lambda: passthrough_graph(frame=2 * HOP),
    # break it
    "input_named_input.onnx": lambda: passthrough_graph(input_name="input"),
    "fixed_input_length.onnx": lambda: passthrough_graph(input_shape=(44100,), frame=100),
    "double_input.onnx": double_input_graph,
    "outputs_swapped.onnx": lambda: passthrough_graph(
        outputs=(("velocity", (1, CLASSES, FREE)), ("onset", (1, CLASSES, FREE)))),
    "ten_classes.onnx": lambda: passthrough_graph(
        classes=10, outputs=(("onset", (1, 10, FREE)), ("velocity", (1, 10, FREE)))),
    "batch_of_two.onnx": lambda: passthrough_graph(
        frame_shape=[2, -1, HOP], outputs=(("onset", (2, CLASSES, FREE)), ("velocity", (2, CLASSES, FREE)))),
    "fixed_400_frames.onnx": lambda: passthrough_graph(
        frame_shape=[1, 400, -1], outputs=(("onset", (1, CLASSES, 400)), ("velocity", (1, CLASSES, 400)))),
    "third_output.onnx": lambda: passthrough_graph(extra_output=True),
    "sequence_output.onnx": sequence_output_graph,
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = os.path.join(root, "tests", "data", "models")
    os.makedirs(out_dir, exist_ok=True)
    for file_name, make_graph in FIXTURES.items():
        model = helper.make_model(make_graph(), producer_name="lyrax-fixtures",
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        model.ir_version = IR_VERSION
        onnx.checker.check_model(model, full_check=True)
        onnx.save(model, os.path.join(out_dir, file_name))
        print(f"wrote {file_name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
