#pragma once

#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"

#include <map>
#include <memory>
#include <string>

/** The interface of a decoder that turns activation matrices into notes.

    A decoder is built with its settings, given the named matrices of an analysis
    result (shared, never changed), and asked for notes; each call of
    ConvertToNoteEvents makes a new list from the same inputs. One thread at a time
    uses a decoder; it takes no lock itself.

    A frame index f stands for the time f * hopSize / activationSampleRate seconds
    from the start of the analysed audio.
*/
class APitchActivationsToNotes
{
public:
    /** The decoder settings that the decoders and the instrument profiles share.
        Each decoder reads only some of the fields; the others are carried along. */
    struct Config
    {
        int lowestNote = 0;                 ///< lowest MIDI note of the decoder's range
        int highestNote = 0;                ///< highest MIDI note of the decoder's range
        bool reservedSwitch1 = false;       ///< read by no decoder
        bool showPitchBendsDefault = false; ///< read by no decoder; a profile's default for showing pitch bends
        float sensitivity = 0.0f;           ///< detection sensitivity 0 .. 1
        float frameThreshold = 0.0f;        ///< activation level at which a frame counts as sounding
        float reservedValue = 0.0f;         ///< read by no decoder
        int minNoteFrames = 0;              ///< minimum note length in frames
    };

    virtual ~APitchActivationsToNotes() = default;

    /** The number of frames of the onset matrix, 0 without one. */
    virtual int GetNumFrames() const = 0;

    /** Takes the matrices the decoder needs from the map (exact keys); a missing key
        leaves that matrix empty, releasing one held before. Other entries are ignored. */
    virtual void SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations) = 0;

    /** Takes over the fields of `config` that the decoder lets callers change. */
    virtual void SetParams (const Config& config) = 0;

    /** The decoder's own configuration. */
    virtual Config& GetParams() = 0;

    /** Decodes the held matrices into a new list, empty when they cannot be decoded. */
    virtual std::shared_ptr<NoteEventList> ConvertToNoteEvents() const = 0;

    int hopSize = 0;                   ///< samples per activation frame
    float activationSampleRate = 0.0f; ///< Hz at which frames are counted
    Config decoderConfig;

protected:
    APitchActivationsToNotes (int hop, float sampleRate, const Config& config)
        : hopSize (hop),
          activationSampleRate (sampleRate),
          decoderConfig (config)
    {
    }

    /** Finds `key` in the map; an empty pointer when it is missing. */
    static std::shared_ptr<Block2d<float>> findMatrix (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations,
                                                       const std::string& key)
    {
        const auto found = activations.find (key);
        return found != activations.end() ? found->second : nullptr;
    }

    /** Whether a matrix holds exactly the values its size promises. Matrices restored
        from saved state are outside input, so a short value vector must not be read. */
    static bool holdsAllValues (const Block2d<float>& matrix) noexcept
    {
        return matrix.numRows >= 0 && matrix.numCols >= 0
               && matrix.values.size() == static_cast<size_t> (matrix.numRows) * static_cast<size_t> (matrix.numCols);
    }
};
