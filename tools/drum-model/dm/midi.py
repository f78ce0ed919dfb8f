"""Standard MIDI files written from events, and their rendering through fluidsynth."""
import struct
import subprocess

from .common import SR


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, events, tpq=480, tempo_us=500000):
    """events: (time_seconds, bytes) pairs on one track."""
    sec_per_tick = tempo_us / 1e6 / tpq
    evs = sorted(events, key=lambda e: e[0])
    trk = bytearray()
    trk += b"\x00\xFF\x51\x03" + struct.pack(">I", tempo_us)[1:]
    last = 0
    for t, msg in evs:
        tick = int(round(t / sec_per_tick))
        trk += _vlq(tick - last) + msg
        last = tick
    trk += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(trk)) + trk)


def fluidsynth_render(sf_path, midi_path, wav_path, gain=0.5):
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", str(gain), "-r", str(SR), "-T", "wav", "-O", "float",
                    "-o", "synth.reverb.active=0", "-o", "synth.chorus.active=0",
                    "-o", "synth.polyphony=512", "-F", wav_path, sf_path, midi_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
