"""Non-drum music to lay under some clips: random chord progressions with bass, rendered
through fluidsynth from the General MIDI melodic programs (never the drum channel)."""
import os
import tempfile

import numpy as np

from .common import SR, DATA_ROOT
from .catalogue import SF_FLUID, SF_MUSESCORE, SF_TIMGM
from .midi import write_midi, fluidsynth_render

BASS = list(range(32, 40))
HARMONY = [0, 1, 2, 4, 5, 16, 17, 19, 24, 25, 26, 27, 29, 30, 48, 49, 50, 52, 61, 88, 89, 90, 91, 94]
LEAD = [56, 65, 66, 71, 73, 80, 81, 22, 11, 12, 13]


def piece(rng, seconds):
    tempo = rng.uniform(70, 170)
    beat = 60.0 / tempo
    key = int(rng.integers(0, 12))
    minor = rng.random() < 0.5
    scale = [0, 2, 3, 5, 7, 8, 10] if minor else [0, 2, 4, 5, 7, 9, 11]
    ev = []
    progs = [int(rng.choice(BASS)), int(rng.choice(HARMONY)), int(rng.choice(LEAD))]
    for ch, pr in enumerate(progs):
        ev.append((0.0, bytes([0xC0 | ch, pr])))
        ev.append((0.0, bytes([0xB0 | ch, 7, int(rng.integers(70, 115))])))
    t = 0.0
    use_lead = rng.random() < 0.5
    rhythmic = rng.random() < 0.5
    while t < seconds:
        deg = int(rng.integers(0, 7))
        root = 36 + key + scale[deg]
        chord = [48 + key + scale[(deg + k) % 7] + 12 * ((deg + k) // 7) for k in (0, 2, 4)]
        bar = 4 * beat
        for b in range(4):
            tb = t + b * beat
            if b % 2 == 0 or rng.random() < 0.4:
                ev.append((tb, bytes([0x90, root, int(rng.integers(60, 110))])))
                ev.append((tb + beat * 0.9, bytes([0x80, root, 0])))
        if rhythmic:
            for k in range(8):
                tk = t + k * beat / 2
                if rng.random() < 0.7:
                    for nn in chord:
                        ev.append((tk, bytes([0x91, nn, int(rng.integers(50, 100))])))
                        ev.append((tk + beat * 0.4, bytes([0x81, nn, 0])))
        else:
            for nn in chord:
                ev.append((t, bytes([0x91, nn, int(rng.integers(50, 100))])))
                ev.append((t + bar * 0.98, bytes([0x81, nn, 0])))
        if use_lead:
            tk = t
            while tk < t + bar:
                d = beat * float(rng.choice([0.5, 1, 1, 2]))
                nn = 60 + key + scale[int(rng.integers(0, 7))] + 12 * int(rng.integers(0, 2))
                ev.append((tk, bytes([0x92, nn, int(rng.integers(60, 110))])))
                ev.append((tk + d * 0.9, bytes([0x82, nn, 0])))
                tk += d
        t += bar
    return ev


def _render(job):
    path, ev, font, seconds = job
    import soundfile as sf
    with tempfile.TemporaryDirectory() as td:
        write_midi(os.path.join(td, "a.mid"), ev)
        fluidsynth_render(font, os.path.join(td, "a.mid"), os.path.join(td, "a.wav"))
        data, sr = sf.read(os.path.join(td, "a.wav"), dtype="float32", always_2d=True)
    x = data.mean(axis=1)[:int(seconds * SR)]
    np.save(path + ".tmp.npy", x.astype(np.float32))
    os.replace(path + ".tmp.npy", path)


def make(split, count, fonts, seed, seconds=30.0, procs=1):
    """Renders the pieces of a pool that are missing, on `procs` processes (every piece is
    written out from the one seed first, so the pool does not depend on the process count)."""
    out_dir = os.path.join(DATA_ROOT, "accomp", split)
    os.makedirs(out_dir, exist_ok=True)
    rng = np.random.default_rng(seed)
    jobs = []
    for i in range(count):
        path = os.path.join(out_dir, "%03d.npy" % i)
        ev = piece(rng, seconds)
        if not os.path.exists(path):
            jobs.append((path, ev, fonts[i % len(fonts)], seconds))
    from multiprocessing import Pool
    with Pool(procs) as p:
        p.map(_render, jobs, chunksize=1)


if __name__ == "__main__":
    make("train", 32, [SF_FLUID, SF_MUSESCORE], 101)
    make("eval", 8, [SF_TIMGM], 202)
