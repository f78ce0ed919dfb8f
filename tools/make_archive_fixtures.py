#!/usr/bin/python3
"""Writes small ARA document archives of every version (1-8) and result blocks of every
block version, from the layout tables below, without the plug-in's own writer.

    /usr/bin/python3 tools/make_archive_fixtures.py tests/data/ara fuzz/corpus

The output is deterministic; the committed files are what this script writes. The tests
restore them (tests/ara); the fuzz targets start from the seeds written into the second
folder, when one is given: the blocks with their version as a leading byte
(ara_result_block/) and the archives with a leading byte that picks the restore filter,
0 for none and 2 for one that declines document data (ara_archive_restore/).

Files:
    block-v<N>.bin                 one result block as a container of version N writes it
                                   (N = 1..8), holding the matrices "note", "onset" and
                                   "velocity" in the encodings a version-N reader expects
    archive-v<N>.bin               an archive of version N (N = 1..8); from version 5 with
                                   the document section
    archive-v<N>-no-document.bin   the same without the document section (N = 5..8)

Every archive holds two audio modifications: "mod-A" of source "src-A" with two analysed
clips (CLIPS below) and "mod-B" of source "src-B" with none.
"""
import os
import struct
import sys

# ---------------------------------------------------------------------------------------
# Primitives: little-endian, strings as UTF-8 followed by one zero byte.


def i8(value):
    return struct.pack("<b", value)


def i32(value):
    return struct.pack("<i", value)


def u32(value):
    return struct.pack("<I", value)


def i64(value):
    return struct.pack("<q", value)


def f32(value):
    return struct.pack("<f", value)


def f64(value):
    return struct.pack("<d", value)


def boolean(value):
    return b"\x01" if value else b"\x00"


def string(text):
    return text.encode("utf-8") + b"\x00"


def to_byte(value):
    """A value clamped to 0..1, times 255, rounded half to even (Python's round)."""
    value = struct.unpack("<f", struct.pack("<f", value))[0]
    return round(min(max(value, 0.0), 1.0) * 255.0)


# ---------------------------------------------------------------------------------------
# Result block layout.

# Matrix encodings by the version the reader is given.
def is_float_encoded(name, version):
    if version < 5:
        return True
    if version < 7:
        return False
    return name in ("onset", "velocity")


# Fields after the two note lists: (name, encoder, first version holding it).
BLOCK_FIELDS = [
    ("sensitivity", f32, 1),
    ("clip_start", f64, 1),
    ("clip_end", f64, 1),
    ("clip_audio_start", f64, 1),
    ("clip_audio_end", f64, 1),
    ("spare_float", f32, 1),
    ("spare_integer", i32, 1),
    ("clip_colour", u32, 1),
    ("drum", boolean, 6),
    ("clip_length", f64, 6),
]

# One stored note: (name, encoder).
NOTE_FIELDS = [
    ("start", f32),
    ("end", f32),
    ("note", i8),
    ("velocity", f32),
    ("amplitude", f32),
]


def matrix_record(name, rows, version):
    data = b""
    for row in rows:
        for value in row:
            data += f32(value) if is_float_encoded(name, version) else bytes([to_byte(value)])
    return string(name) + i32(len(rows)) + i32(len(rows[0]) if rows else 0) + data


def note_list(notes):
    data = i64(len(notes))
    for note in notes:
        for field, encode in NOTE_FIELDS:
            data += encode(note[field])
    return data


def result_block(result, version):
    data = i32(len(result["matrices"]))
    for name in sorted(result["matrices"], key=lambda n: n.encode("utf-8")):
        data += matrix_record(name, result["matrices"][name], version)
    data += note_list(result["notes"]) + note_list(result["hidden"])
    for field, encode, first in BLOCK_FIELDS:
        if version >= first:
            data += encode(result[field])
    return data


# The result every block holds. Matrix values are multiples of 1/8 (exact as floats) and
# chosen so that bytes show the rounding: 0.5 -> 128, 0.25 -> 64 (63.75), -0.5 -> 0, 1.5 -> 255.
RESULT = {
    "matrices": {
        "note": [[0.0, 0.5, 1.5], [-0.5, 0.25, 1.0]],
        "onset": [[0.125, 0.75, 0.0], [1.0, 0.5, 0.375]],
        "velocity": [[0.25, 0.5, 0.625], [0.875, 1.0, 0.0]],
    },
    "notes": [
        {"start": 0.5, "end": 0.625, "note": 36, "velocity": 0.75, "amplitude": 0.5},
        {"start": 1.25, "end": 1.375, "note": 38, "velocity": 0.5, "amplitude": 1.0},
        {"start": 0.25, "end": 0.375, "note": 42, "velocity": 1.0, "amplitude": 0.25},
    ],
    "hidden": [
        {"start": 3.0, "end": 3.125, "note": -128, "velocity": 0.125, "amplitude": 0.0625},
    ],
    "sensitivity": 0.375,
    "clip_start": 1.0,
    "clip_end": 3.5,
    "clip_audio_start": 0.25,
    "clip_audio_end": 2.75,
    "spare_float": 0.0,
    "spare_integer": 0,
    "clip_colour": 0xFF336699,
    "drum": True,
    "clip_length": 10.0,
}

# ---------------------------------------------------------------------------------------
# Archive layout.

# What each version holds: the document section ("none", "string": the XML alone,
# "flagged": a flag 1 and the XML, present when document data is stored), the audio
# source ID of each modification, and the track identity of each clip.
VERSIONS = {
    1: {"document": "none", "source_id": False, "identity": False},
    2: {"document": "none", "source_id": False, "identity": False},
    3: {"document": "string", "source_id": False, "identity": False},
    4: {"document": "string", "source_id": True, "identity": False},
    5: {"document": "flagged", "source_id": True, "identity": False},
    6: {"document": "flagged", "source_id": True, "identity": False},
    7: {"document": "flagged", "source_id": True, "identity": False},
    8: {"document": "flagged", "source_id": True, "identity": True},
}

KICK_IDENTITY = "0123456789abcdef0123456789abcdef"
KIT_IDENTITY = "fedcba9876543210fedcba9876543210"

# Clips of "mod-A": region name, archive ID, track name, track identity.
CLIPS = [
    ("Verse", "mod-A~1.00", "Kick", "ara-track:" + KICK_IDENTITY),
    ("no name", "mod-A~4.50~lyrax-clip:1:2", "Kit|A", "ara-track:" + KIT_IDENTITY),
]

MODIFICATIONS = [
    ("mod-A", "src-A", CLIPS),
    ("mod-B", "src-B", []),
]


def document_xml(annotated):
    """The track tree as the framework's XML writer lays it out."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PitchViewer>"]
    if annotated:
        lines += [
            '  <PitchGroup GroupName="Kick" StemDisplayName="Kick" araTrackName="Kick"',
            '              araTrackIdentity="%s" araTrackOrder="0">' % KICK_IDENTITY,
            "    <araTrackRegions>",
            '      <region id="mod-A~1.00" modification="mod-A" cachedId="mod-A~1.00"',
            '              cachedTrack="ara-track:%s"/>' % KICK_IDENTITY,
            "    </araTrackRegions>",
            "  </PitchGroup>",
            '  <PitchGroup GroupName="KitA" StemDisplayName="KitA" araTrackName="KitA"',
            '              araTrackIdentity="%s" araTrackOrder="1">' % KIT_IDENTITY,
            "    <araTrackRegions>",
            '      <region id="mod-A~4.50~lyrax-clip:1:2" modification="mod-A"/>',
            "    </araTrackRegions>",
            "  </PitchGroup>",
        ]
    else:
        lines += [
            '  <PitchGroup GroupName="Kick" StemDisplayName="Kick"/>',
            '  <PitchGroup GroupName="KitA" StemDisplayName="KitA"/>',
        ]
    lines += ["</PitchViewer>", ""]
    return "\r\n".join(lines)


def archive(version, with_document=True):
    layout = VERSIONS[version]
    data = i32(version)
    if layout["document"] == "string":
        data += string(document_xml(False))
    elif layout["document"] == "flagged" and with_document:
        data += i32(1) + string(document_xml(True))
    data += i64(len(MODIFICATIONS))
    for modification, source, clips in MODIFICATIONS:
        data += string(modification)
        if layout["source_id"]:
            data += string(source)
        data += i32(len(clips))
        for region_name, archive_id, track_name, identity in clips:
            data += string(region_name) + string(archive_id) + string(track_name)
            if layout["identity"]:
                data += string(identity)
            data += result_block(RESULT, version)
    return data


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_archive_fixtures.py <fixture folder> [<fuzz corpus folder>]")

    def write(folder, name, data):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)

    fixtures = sys.argv[1]
    seeds = sys.argv[2] if len(sys.argv) == 3 else None
    for version in range(1, 9):
        block = result_block(RESULT, version)
        write(fixtures, "block-v%d.bin" % version, block)
        write(fixtures, "archive-v%d.bin" % version, archive(version))
        if seeds:
            write(os.path.join(seeds, "ara_result_block"), "block-v%d.bin" % version, bytes([version]) + block)
            write(os.path.join(seeds, "ara_archive_restore"), "archive-v%d.bin" % version, b"\x00" + archive(version))
        if VERSIONS[version]["document"] == "flagged":
            without = archive(version, with_document=False)
            write(fixtures, "archive-v%d-no-document.bin" % version, without)
            if seeds:
                write(os.path.join(seeds, "ara_archive_restore"), "archive-v%d-no-document.bin" % version, b"\x02" + without)


if __name__ == "__main__":
    main()
