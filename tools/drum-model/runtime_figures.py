#!/usr/bin/python3
"""Size, parameters, format and ONNX Runtime speed/memory of an exported model, as JSON.

  NODE_PATH=... runtime_figures.py MODEL.onnx
"""
import json
import os
import subprocess
import sys

import numpy as np
import onnx
from onnx import numpy_helper


def main():
    path = sys.argv[1]
    m = onnx.load(path)
    meta = {p.key: p.value for p in m.metadata_props}
    params = sum(int(np.prod(numpy_helper.to_array(t).shape)) for t in m.graph.initializer)
    for n in m.graph.node:
        if n.op_type == "Constant":
            for att in n.attribute:
                if att.name == "value":
                    params += int(np.prod(numpy_helper.to_array(att.t).shape))
    here = os.path.dirname(os.path.abspath(__file__))

    def node(*args):
        out = subprocess.run(["node", os.path.join(here, "ort_check.js"), path] + list(args), check=True,
                             capture_output=True, text=True).stdout
        return json.loads(out.strip().splitlines()[-1])

    speed = node("speed", "60")
    mem10 = node("memory", "600")
    mem1 = node("memory", "60")
    res = {"model": {
        "file": os.path.basename(path),
        "bytes": os.path.getsize(path),
        "stored_values": params,
        "ir_version": m.ir_version,
        "opset": [o.version for o in m.opset_import if o.domain in ("", "ai.onnx")][0],
        "input": "audio float32 [samples]",
        "outputs": "onset, velocity float32 [1, 9, samples / 512]",
    }, "runtime": {
        "onnxruntime": "1.30.0 (onnxruntime-node), one intra-op thread",
        "cpu_seconds_per_minute_of_audio": round(speed["cpu_seconds_per_minute"], 3),
        "peak_rss_mb_10_minutes": round(mem10["peak_rss_mb"], 1),
        "peak_rss_mb_1_minute": round(mem1["peak_rss_mb"], 1),
        "rss_before_run_mb_10_minutes": round(mem10["rss_with_input_mb"], 1),
        "note": "peak RSS of the whole node process: runtime, model, the input buffer and the run" +
                ("; the graph runs the network over the recording in chunks of %s frames" % meta["chunk_frames"]
                 if "chunk_frames" in meta else ""),
    }, "input_shift_samples": int(meta.get("input_shift", 0))}
    print(json.dumps(res, indent=1))


if __name__ == "__main__":
    main()
