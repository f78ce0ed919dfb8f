#!/usr/bin/python3
"""Renders the example drum recording of `make demo`: resources/examples/drum-groove.wav.

Two bars of a rock groove at 120 BPM with a tom fill, ending on a crash, played by the
drum kit of the General MIDI sound font FluidR3_GM (Debian package fluid-soundfont-gm,
MIT licence) through fluidsynth, mixed to mono 16-bit at 44100 Hz. The hits it plays are
written beside the recording as drum-groove.hits.csv (seconds, General MIDI note,
velocity), so the demo's output can be compared with what was played.

Run as root on Debian 12: /usr/bin/python3 tools/example/render_example_groove.py
It installs fluidsynth and the sound font when they are missing. The output does not
depend on the machine: fluidsynth renders offline, without reverb or chorus.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTPUT = os.path.join(ROOT, "resources", "examples", "drum-groove.wav")
HITS = os.path.join(ROOT, "resources", "examples", "drum-groove.hits.csv")
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
PACKAGES = ["fluidsynth", "fluid-soundfont-gm"]

SAMPLE_RATE = 44100
BPM = 120.0
TICKS_PER_QUARTER = 480
TAIL_SECONDS = 0.6  # lets the last crash ring out
PEAK = 0.5          # about -6 dBFS

KICK, SNARE, CLOSED_HAT, OPEN_HAT = 36, 38, 42, 46
LOW_TOM, MID_TOM, HIGH_TOM, CRASH, RIDE = 43, 47, 50, 49, 51


def groove():
    """(position in sixteenths, note, velocity) of every hit."""
    hits = []
    # Bar 1: crash on one, closed hi-hat eighths with an open one at the end, kick on
    # 1, 2-and and 3, snare on 2 and 4.
    hits += [(0, CRASH, 110), (0, KICK, 115)]
    hits += [(s, CLOSED_HAT, 95 if s % 4 == 0 else 70) for s in range(2, 14, 2)]
    hits += [(14, OPEN_HAT, 90), (6, KICK, 100), (8, KICK, 110), (4, SNARE, 112), (12, SNARE, 115)]
    # Bar 2: ride quarters over kick and snare, then a sixteenth-note fill down the toms.
    hits += [(16 + s, RIDE, 100 if s == 0 else 85) for s in (0, 4)]
    hits += [(16, KICK, 112), (20, SNARE, 110), (22, KICK, 100)]
    hits += [(24, HIGH_TOM, 105), (25, HIGH_TOM, 95), (26, MID_TOM, 105), (27, MID_TOM, 95),
             (28, LOW_TOM, 110), (29, LOW_TOM, 100), (30, SNARE, 100), (31, SNARE, 105)]
    # Bar 3, beat 1: crash and kick to close.
    hits += [(32, CRASH, 120), (32, KICK, 120)]
    return sorted(hits)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(hits):
    """A format-0 Standard MIDI File of the hits on channel 10, each lasting a sixteenth."""
    ticks_per_sixteenth = TICKS_PER_QUARTER // 4
    events = []
    for position, note, velocity in hits:
        start = position * ticks_per_sixteenth
        events.append((start, 1, bytes([0x99, note, velocity])))
        events.append((start + ticks_per_sixteenth, 0, bytes([0x89, note, 0])))
    events.sort(key=lambda e: (e[0], e[1]))

    tempo = round(60000000 / BPM)
    track = b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big") + b"\x00\xff\x58\x04\x04\x02\x18\x08"
    last = 0
    for tick, _, data in events:
        track += variable_length(tick - last) + data
        last = tick
    track += b"\x00\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def ensure_packages():
    missing = [p for p in PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True)
               .stdout.find("install ok installed") < 0]
    if not missing:
        return
    if os.geteuid() != 0:
        sys.exit("render_example_groove: run as root to install " + " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=900", "update", "-q"], check=True, env=env)
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=900", "install", "-y", "-q", "--no-install-recommends"]
                   + missing, check=True, env=env)


def render(midi_path, wav_path):
    subprocess.run([shutil.which("fluidsynth") or "/usr/bin/fluidsynth", "-q", "-n", "-i",
                    "-R", "0", "-C", "0", "-g", "1.0", "-r", str(SAMPLE_RATE),
                    "-T", "wav", "-O", "s16", "-F", wav_path, SOUND_FONT, midi_path],
                   check=True, stdout=subprocess.DEVNULL)


def to_mono_clip(rendered_path, seconds):
    with wave.open(rendered_path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2 or rate != SAMPLE_RATE:
        sys.exit("render_example_groove: fluidsynth wrote an unexpected format")
    audio = np.frombuffer(frames, dtype="<i2").astype(np.float64).reshape(-1, channels).mean(axis=1)
    length = int(round(seconds * SAMPLE_RATE))
    audio = np.pad(audio, (0, max(0, length - len(audio))))[:length]
    fade = int(0.2 * SAMPLE_RATE)
    audio[-fade:] *= np.linspace(1.0, 0.0, fade)
    audio *= PEAK * 32767.0 / max(1.0, np.abs(audio).max())
    return np.round(audio).astype("<i2")


def main():
    ensure_packages()
    hits = groove()
    seconds_per_sixteenth = 60.0 / BPM / 4
    length = (max(h[0] for h in hits) * seconds_per_sixteenth) + TAIL_SECONDS

    with tempfile.TemporaryDirectory() as work:
        midi_path = os.path.join(work, "groove.mid")
        rendered_path = os.path.join(work, "rendered.wav")
        with open(midi_path, "wb") as f:
            f.write(midi_file(hits))
        render(midi_path, rendered_path)
        samples = to_mono_clip(rendered_path, length)

    with wave.open(OUTPUT, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(samples.tobytes())

    with open(HITS, "w") as f:
        f.write("seconds,note,velocity\n")
        for position, note, velocity in hits:
            f.write(f"{position * seconds_per_sixteenth:.4f},{note},{velocity}\n")

    print(f"wrote {os.path.relpath(OUTPUT, ROOT)}: {len(samples) / SAMPLE_RATE:.2f} s, "
          f"{os.path.getsize(OUTPUT) // 1024} KB, {len(hits)} hits")


if __name__ == "__main__":
    main()
