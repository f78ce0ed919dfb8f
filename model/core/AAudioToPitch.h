#pragma once

#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class APitchActivationsToNotes;
struct InstrumentProfile;

/** The base of an analysis's display geometry, and home of the analysis result record.

    The geometry tells the note editor how the activation images of an analysis are laid
    out (semitones, bins, hops) and makes the decoder for its pitched activation matrices.
    Message thread only.

    OutputResults is the result of one analysis of one clip, shared by std::shared_ptr
    between the results cache, the analysis tasks, the saved state and the note editor.
*/
class AAudioToPitch
{
public:
    struct OutputResults
    {
        /** Named activation matrices; the drum analysis stores "onset" and "velocity". */
        std::map<std::string, std::shared_ptr<Block2d<float>>> activations;
        std::shared_ptr<NoteEventList> notes;       ///< the visible notes
        std::shared_ptr<NoteEventList> hiddenNotes; ///< outside the clip's window or below the threshold
        float noteThreshold = 0.1f;                 ///< sensitivity (drums) or amplitude threshold
        bool reservedResultFlag = false;
        bool isDrumResult = false;
        int32_t reservedCount = 1;
        std::optional<std::array<float, 9>> classThresholdsUsed;
        double clipLengthSecs = 0.0;    ///< length of the analysed audio
        double timelineStartSecs = 0.0; ///< the clip on the host timeline
        double timelineEndSecs = 0.0;
        double audioStartSecs = 0.0; ///< the clip's window inside the analysed audio
        double audioEndSecs = 0.0;
        float extraValue = 0.0f;
        int32_t extraIndex = 0;
        uint32_t clipColour = 0xffffffffu; ///< ARGB
    };

    virtual ~AAudioToPitch() = default;

    /** Samples of padding the analysis puts before the audio. */
    virtual int GetNumSamplesAtStartToPad() const = 0;
    /** Hz of the audio the analysis reads. */
    virtual double GetAudioSampleRate() const = 0;
    /** Rows of an activation image with `binsPerSemitone` rows per semitone. */
    virtual int GetNumFrequencyBins (int binsPerSemitone) const = 0;
    virtual int GetNumSemitones() const = 0;
    /** Audio samples per activation frame. */
    virtual int GetHopSamples() const = 0;
    /** Hz of the lowest row. */
    virtual double GetBaseFreq() const = 0;
    /** Hz of row `bin` counted from the lowest, with `binsPerSemitone` rows per semitone. */
    virtual double GetFrequencyForBin (int binsPerSemitone, int bin) const = 0;
    /** Seconds per activation frame. */
    virtual double GetFrameDurationSecs() const = 0;
    /** Whether activation images run with frames down and bins across. */
    virtual bool AreSpectrogramsTransposed() const = 0;
    /** A new decoder for the pitched activation matrices of this analysis. */
    virtual std::shared_ptr<APitchActivationsToNotes> CreateActivationsToNotesAlgo() const = 0;
    /** Analyses `numSamples` mono samples at `sampleRate` into `results`; returns whether
        it produced results. */
    virtual bool Run (float* audio, int numSamples, double sampleRate, float sensitivity, InstrumentProfile* profile,
                      const std::wstring& path, OutputResults& results) = 0;

    /** Re-splits the notes of a result between `notes` and `hiddenNotes` for its current
        window: a note is visible when it overlaps the window (touching an edge is not
        overlapping). Notes hidden for their amplitude stay hidden. Message thread. */
    static void FilterEventsInSubSection (OutputResults* results);
};
