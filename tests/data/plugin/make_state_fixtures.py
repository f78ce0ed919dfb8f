#!/usr/bin/python3
"""Makes the saved-state fixtures of the plug-in tests.

state-v2-section1.bin: a plug-in state of format version 2 whose song timeline has
section version 1 (snapshots without samples and bits): two snapshots in 6/8 at 90 BPM,
the edited track "Drums" with no clips, and then thirteen values shaped like the track
settings of later versions, which a version-2 reader must leave unread.

Run from this folder: /usr/bin/python3 make_state_fixtures.py
"""
import struct


def string(text):
    return text.encode("utf-8") + b"\0"


def int32(value):
    return struct.pack("<i", value)


def double(value):
    return struct.pack("<d", value)


def snapshot_v1(seconds, ppq, bar_start, bar, bpm, numerator, denominator):
    return (double(seconds) + double(ppq) + double(bar_start) + int32(bar) + double(bpm)
            + int32(numerator) + int32(denominator))


ui = '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<pluginState>\r\n  <ui/>\r\n</pluginState>\r\n'
blob = string(ui)
blob += int32(2) + string("SongModel") + int32(1)
blob += int32(960) + double(0.0) + string("C") + string("C Ionion") + int32(0)
blob += int32(0)  # no key signatures
blob += int32(2)
blob += snapshot_v1(0.0, 0.0, 0.0, 1, 90.0, 6, 8)
blob += snapshot_v1(2.0, 3.0, 3.0, 2, 90.0, 6, 8)
blob += string("Drums") + int32(0)
# Not track settings in version 2: three bools, two strings, a float, three bools, four floats.
blob += bytes([1, 1, 1]) + string("kit") + string("derod") + struct.pack("<f", 0.9)
blob += bytes([1, 1, 1]) + struct.pack("<ffff", 0.123, 0.5, 0.25, -0.5)

with open("state-v2-section1.bin", "wb") as out:
    out.write(blob)
