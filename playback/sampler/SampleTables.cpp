/*
 * Builds the drum and piano tables from audio bytes embedded in the program. Two helpers fill in
 * the fields that rows of one kind share, so a row gives just its name, data and keys. The rows
 * point into the embedded data and copy no audio.
 */
#include "playback/sampler/SampleTables.h"

#include "LyraxBinaryData.h"

namespace SampleTables
{
namespace
{
    constexpr float drumAttack = 0.0f;
    // A release of 0 silences the envelope at once on note-off, so playing to the end rests on the
    // voice's one-shot flag, which makes it skip that note-off.
    constexpr float drumRelease = 0.0f; // hits play to the end of their sample
    constexpr float pianoAttack = 0.0f;
    constexpr float pianoRelease = 0.08f;

    // One number is root, lowest and highest key, so the key never transposes a hit.
    SampleDefinition drum (const char* name, const char* data, int size, int note)
    {
        return { name, data, size, note, note, note, drumAttack, drumRelease };
    }

    SampleDefinition piano (const char* name, const char* data, int size, int root, int lowest, int highest)
    {
        return { name, data, size, root, lowest, highest, pianoAttack, pianoRelease };
    }
} // namespace

const std::vector<SampleDefinition> DrumSampleDefs {
    drum ("kick", LyraxBinaryData::drum_kick_wav, LyraxBinaryData::drum_kick_wavSize, 36),
    drum ("snare", LyraxBinaryData::drum_snare_wav, LyraxBinaryData::drum_snare_wavSize, 38),
    drum ("c_hh", LyraxBinaryData::drum_c_hh_wav, LyraxBinaryData::drum_c_hh_wavSize, 42),
    drum ("o_hh", LyraxBinaryData::drum_o_hh_wav, LyraxBinaryData::drum_o_hh_wavSize, 46),
    drum ("ltom", LyraxBinaryData::drum_ltom_wav, LyraxBinaryData::drum_ltom_wavSize, 43),
    drum ("mtom", LyraxBinaryData::drum_mtom_wav, LyraxBinaryData::drum_mtom_wavSize, 47),
    drum ("htom", LyraxBinaryData::drum_htom_wav, LyraxBinaryData::drum_htom_wavSize, 50),
    drum ("crash", LyraxBinaryData::drum_crash_wav, LyraxBinaryData::drum_crash_wavSize, 49),
    drum ("ride", LyraxBinaryData::drum_ride_wav, LyraxBinaryData::drum_ride_wavSize, 51),
};

// The ranges join without gap or overlap: 21-42, 43-54, 55-66, 67-121. Key 60 plays F#4 (root 66)
// six semitones down.
const std::vector<SampleDefinition> PianoSampleDefs_QRN_FSharp_BinRes {
    piano ("F#5", LyraxBinaryData::piano_fsharp5_wav, LyraxBinaryData::piano_fsharp5_wavSize, 78, 67, 121),
    piano ("F#4", LyraxBinaryData::piano_fsharp4_wav, LyraxBinaryData::piano_fsharp4_wavSize, 66, 55, 66),
    piano ("F#3", LyraxBinaryData::piano_fsharp3_wav, LyraxBinaryData::piano_fsharp3_wavSize, 54, 43, 54),
    piano ("F#2", LyraxBinaryData::piano_fsharp2_wav, LyraxBinaryData::piano_fsharp2_wavSize, 42, 21, 42),
};
} // namespace SampleTables
