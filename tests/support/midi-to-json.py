#!/usr/bin/python3
"""Prints a Standard MIDI File as JSON, read with mido (Debian's python3-mido).

    midi-to-json.py FILE

Output: {"type": <file format>, "ticksPerBeat": <resolution>, "tracks": [[event, ...], ...]}
where each event is mido's dictionary of the message with "time" replaced by "tick", its
absolute time in ticks. Channels are mido's, counted from 0 (channel 10 is 9). Text meta
events (track names and the like) carry their bytes decoded as UTF-8.
Exits with 1 and a message on standard error when mido cannot read the file.
"""

import json
import sys

import mido


def event_of(message, tick):
    event = message.dict()
    del event["time"]
    event["tick"] = tick
    for key in ("name", "text"):
        # mido decodes meta text as Latin-1; take the bytes back and read them as UTF-8.
        if message.is_meta and isinstance(event.get(key), str):
            event[key] = event[key].encode("latin-1").decode("utf-8", errors="replace")
    return event


def main():
    if len(sys.argv) != 2:
        print("usage: midi-to-json.py FILE", file=sys.stderr)
        return 2
    try:
        midi = mido.MidiFile(sys.argv[1])
    except Exception as error:  # any failure to read is the answer
        print("mido could not read %s: %s" % (sys.argv[1], error), file=sys.stderr)
        return 1

    tracks = []
    for track in midi.tracks:
        tick = 0
        events = []
        for message in track:
            tick += message.time
            events.append(event_of(message, tick))
        tracks.append(events)

    json.dump({"type": midi.type, "ticksPerBeat": midi.ticks_per_beat, "tracks": tracks}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
