// Checks the exported model in ONNX Runtime (onnxruntime-node): the input/output contract,
// the smallest legal input, numerical agreement with a reference run, single-thread speed
// and peak memory.
//
//   NODE_PATH=<folder with node_modules> node ort_check.js MODEL.onnx [mode] [args]
//
// modes:
//   contract                 print names and shapes, run 2560 zeros
//   run IN.f32 OUT_PREFIX    run the samples of IN.f32 (raw float32), write OUT_PREFIX.onset.f32
//                            and OUT_PREFIX.velocity.f32 ([9, frames] row-major)
//   speed SECONDS            single-thread time for a clip of that length (median of 3 runs)
//   memory SECONDS           one single-thread run, then print the process's peak RSS
const ort = require('onnxruntime-node');
const fs = require('fs');

async function session(path, threads) {
  return ort.InferenceSession.create(path, {
    intraOpNumThreads: threads, interOpNumThreads: 1, executionMode: 'sequential',
    graphOptimizationLevel: 'all',
  });
}

function signal(n) {
  // decaying noise bursts every 0.25 s: drum-like, loudness in the normalised range
  const x = new Float32Array(n);
  let seed = 12345;
  for (let i = 0; i < n; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    const r = seed / 0x7fffffff - 0.5;
    const t = (i % 11025) / 44100;
    x[i] = 0.3 * r * Math.exp(-t * 30);
  }
  return x;
}

async function main() {
  const [model, mode = 'contract', a1, a2] = process.argv.slice(2);
  if (mode === 'contract') {
    const s = await session(model, 1);
    console.log('inputs', JSON.stringify(s.inputMetadata));
    console.log('outputs', JSON.stringify(s.outputMetadata));
    for (const n of [2560, 44544]) {
      const out = await s.run({ audio: new ort.Tensor('float32', new Float32Array(n), [n]) });
      console.log(n, 'samples -> onset', out.onset.dims.join('x'), 'velocity', out.velocity.dims.join('x'),
        'onset max', Math.max(...out.onset.data).toFixed(4));
    }
  } else if (mode === 'run') {
    const buf = fs.readFileSync(a1);
    const x = new Float32Array(buf.buffer, buf.byteOffset, buf.length / 4);
    const s = await session(model, 1);
    const out = await s.run({ audio: new ort.Tensor('float32', x, [x.length]) });
    fs.writeFileSync(a2 + '.onset.f32', Buffer.from(out.onset.data.buffer));
    fs.writeFileSync(a2 + '.velocity.f32', Buffer.from(out.velocity.data.buffer));
    console.log('dims', out.onset.dims.join('x'));
  } else if (mode === 'speed') {
    const secs = parseFloat(a1 || '60');
    const n = Math.round(secs * 44100 / 512) * 512;
    const x = signal(n);
    const s = await session(model, 1);
    await s.run({ audio: new ort.Tensor('float32', signal(44544), [44544]) });
    const times = [];
    for (let k = 0; k < 3; k++) {
      const c0 = process.cpuUsage();
      await s.run({ audio: new ort.Tensor('float32', x, [n]) });
      const c = process.cpuUsage(c0);
      times.push((c.user + c.system) / 1e6);
    }
    times.sort();
    console.log(JSON.stringify({ seconds: secs, cpu_seconds_median: times[1], cpu_seconds_per_minute: times[1] * 60 / secs }));
  } else if (mode === 'memory') {
    const secs = parseFloat(a1 || '600');
    const n = Math.round(secs * 44100 / 512) * 512;
    const before = process.resourceUsage().maxRSS;
    const s = await session(model, 1);
    const loaded = process.resourceUsage().maxRSS;
    const x = signal(n);
    const withInput = process.memoryUsage().rss;
    await s.run({ audio: new ort.Tensor('float32', x, [n]) });
    const peak = process.resourceUsage().maxRSS;
    console.log(JSON.stringify({ seconds: secs, rss_start_mb: before / 1024, rss_after_load_mb: loaded / 1024,
      rss_with_input_mb: withInput / 1048576, peak_rss_mb: peak / 1024, input_mb: n * 4 / 1048576 }));
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
