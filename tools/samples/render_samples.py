#!/usr/bin/python3
"""Renders the sampler's embedded sounds: resources/samples/*.wav.

Nine drum hits (mono, 32-bit PCM, 44100 Hz, 0.8 to 2.0 s) and four piano notes at F#2,
F#3, F#4 and F#5 (stereo, 16-bit PCM, 44100 Hz, 5.0 s), played by the General MIDI sound
font FluidR3_GM (Debian package fluid-soundfont-gm, MIT licence) through fluidsynth with
reverb and chorus off: the drum kit of bank 128 for the hits, program 0 (the grand piano)
for the notes. Each sound starts at its first audible sample, ends where its tail has
faded below -60 dB of its peak (within the lengths above) with a short fade-out, and is
scaled by one gain per family, so the kit keeps its own balance and the loudest hit
peaks at -1 dBFS.

Run as root on Debian 12: /usr/bin/python3 tools/samples/render_samples.py
It installs fluidsynth and the sound font when they are missing. The output does not
depend on the machine: fluidsynth renders offline.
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
OUTPUT_DIR = os.path.join(ROOT, "resources", "samples")
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
PACKAGES = ["fluidsynth", "fluid-soundfont-gm"]

SAMPLE_RATE = 44100
TICKS_PER_QUARTER = 480  # at the default 120 BPM a tick lasts 1/960 s
PEAK = 10 ** (-1.0 / 20)  # -1 dBFS for the loudest sound of a family
SILENCE_DB = -60.0
ONSET_THRESHOLD = 1e-4    # of full scale: the first sample above it starts the sound

# (file name, General MIDI note) of the drum hits, played on channel 10.
DRUMS = [("drum_kick", 36), ("drum_snare", 38), ("drum_c_hh", 42), ("drum_o_hh", 46),
         ("drum_ltom", 43), ("drum_mtom", 47), ("drum_htom", 50), ("drum_crash", 49),
         ("drum_ride", 51)]
DRUM_VELOCITY = 110
DRUM_SECONDS = (0.8, 2.0)

# (file name, MIDI note) of the piano notes, played on channel 1 with program 0.
PIANO = [("piano_fsharp2", 42), ("piano_fsharp3", 54), ("piano_fsharp4", 66), ("piano_fsharp5", 78)]
PIANO_VELOCITY = 100
PIANO_HOLD_SECONDS = 4.4  # the key is released here; the release rings on
PIANO_SECONDS = 5.0

FADE_SECONDS = 0.05


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def one_note_midi(channel, program, note, velocity, hold_seconds):
    """A format-0 Standard MIDI File that plays one note from time 0 for hold_seconds."""
    hold_ticks = int(round(hold_seconds * TICKS_PER_QUARTER * 2))
    track = b""
    if program is not None:
        track += b"\x00" + bytes([0xC0 | channel, program])
    track += b"\x00" + bytes([0x90 | channel, note, velocity])
    track += variable_length(hold_ticks) + bytes([0x80 | channel, note, 0])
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
        sys.exit("render_samples: run as root to install " + " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=900", "update", "-q"], check=True, env=env)
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=900", "install", "-y", "-q", "--no-install-recommends"]
                   + missing, check=True, env=env)


def render(midi_bytes, work):
    """Stereo float samples of the MIDI file as fluidsynth plays it, shape (frames, 2)."""
    midi_path = os.path.join(work, "note.mid")
    wav_path = os.path.join(work, "note.wav")
    with open(midi_path, "wb") as f:
        f.write(midi_bytes)
    subprocess.run([shutil.which("fluidsynth") or "/usr/bin/fluidsynth", "-q", "-n", "-i",
                    "-R", "0", "-C", "0", "-g", "1.0", "-r", str(SAMPLE_RATE),
                    "-T", "wav", "-O", "s32", "-F", wav_path, SOUND_FONT, midi_path],
                   check=True, stdout=subprocess.DEVNULL)
    with wave.open(wav_path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 4 or rate != SAMPLE_RATE or channels != 2:
        sys.exit("render_samples: fluidsynth wrote an unexpected format")
    return np.frombuffer(frames, dtype="<i4").astype(np.float64).reshape(-1, 2) / 2147483648.0


def trim(audio, shortest, longest):
    """The sound from its first audible sample, cut where it has faded below SILENCE_DB
    of its peak (kept within shortest..longest seconds), with a linear fade-out."""
    level = np.abs(audio).max(axis=1)
    audible = np.nonzero(level > ONSET_THRESHOLD)[0]
    if len(audible) == 0:
        sys.exit("render_samples: fluidsynth rendered silence")
    audio = audio[audible[0]:]
    level = level[audible[0]:]
    loud = np.nonzero(level > level.max() * 10 ** (SILENCE_DB / 20))[0]
    length = int(np.clip(loud[-1] + 1, shortest * SAMPLE_RATE, longest * SAMPLE_RATE))
    audio = np.pad(audio, ((0, max(0, length - len(audio))), (0, 0)))[:length].copy()
    fade = int(FADE_SECONDS * SAMPLE_RATE)
    audio[-fade:] *= np.linspace(1.0, 0.0, fade)[:, None]
    return audio


def write_wav(path, audio, width):
    full_scale = float(2 ** (8 * width - 1) - 1)
    dtype = "<i2" if width == 2 else "<i4"
    samples = np.round(audio * full_scale).astype(dtype)
    with wave.open(path, "wb") as w:
        w.setnchannels(audio.shape[1])
        w.setsampwidth(width)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(samples.tobytes())


def main():
    ensure_packages()
    os.makedirs(OUTPUT_DIR, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        drums = {name: trim(render(one_note_midi(9, None, note, DRUM_VELOCITY, DRUM_SECONDS[1]), work)
                            .mean(axis=1, keepdims=True), *DRUM_SECONDS)
                 for name, note in DRUMS}
        piano = {name: trim(render(one_note_midi(0, 0, note, PIANO_VELOCITY, PIANO_HOLD_SECONDS), work),
                            PIANO_SECONDS, PIANO_SECONDS)
                 for name, note in PIANO}

    for family, width in ((drums, 4), (piano, 2)):
        gain = PEAK / max(np.abs(a).max() for a in family.values())
        for name, audio in family.items():
            path = os.path.join(OUTPUT_DIR, name + ".wav")
            write_wav(path, audio * gain, width)
            print(f"wrote {os.path.relpath(path, ROOT)}: {len(audio) / SAMPLE_RATE:.2f} s, "
                  f"{audio.shape[1]} channel(s), {8 * width}-bit, peak {20 * np.log10(np.abs(audio).max() * gain):.1f} dBFS")


if __name__ == "__main__":
    main()
