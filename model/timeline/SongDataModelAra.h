#pragma once

#include "model/timeline/SongDataModel.h"
#include "model/timeline/TimeSnapperARAAdapter.h"
#include "platform/arakit/MusicalContextListener.h"

#include <memory>

namespace arakit
{
class TempoConverter;
}

/** The song timeline of ARA mode, read from the host's musical context that the editor
    view selects: tempo entries, bar signatures and key signatures.

    Conversions, bars, beats and the snap cell length are answered from the host's
    content through the ARA layer's converters; snapping uses the TimeSnapperARAAdapter
    read once per selection. Without a selected context the answers are the defaults: 0
    for the conversions, an unchanged range, no beats, a cell of 0.25 s and the key of C.
    Without tempo content the song runs at 120 BPM from time 0.

    Owned by the ARA document's per-document state; listens to the selected context until
    another is selected, the context is destroyed, or the timeline is destroyed.
    Message thread only.
*/
class SongDataModelAra : public SongDataModel, public arakit::MusicalContextListener
{
public:
    SongDataModelAra();
    ~SongDataModelAra() override;

    /** Follows a context (null allowed); selecting the current one again does nothing.
        Re-reads the keys, rebuilds the time snapper for a context and tells every
        listener onBeatsChanged. */
    void selectMusicalContext (arakit::MusicalContext* ctx);

    /** Re-reads keySignatures from the context's key-signature content and tells every
        listener onKeySignaturesChanged; without a context or key content the list holds
        the default key and nobody is told. */
    void getKeySignatureContent (arakit::MusicalContext* ctx);

    // arakit::MusicalContextListener
    void doUpdateMusicalContextContent (arakit::MusicalContext* ctx, arakit::ContentUpdateScopes scopes) override;
    void willDestroyMusicalContext (arakit::MusicalContext* ctx) override;

    // SongDataModel
    float GetSnappingDivisionLength (double seconds, SnappingValue v) override;
    std::pair<double, double> GetBeginEndBarTimes (double start, double end) override;
    void GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out) override;
    const KeySignature& GetKeySignatureAtTime (double seconds) override;
    arakit::MusicalContext* GetMusicalContext() override;
    bool WriteMidiWithMeta (const juce::File& file, juce::MidiMessageSequence& notes,
                            double start, double end, const MidiExportOptions& options) override;
    double secondsToQuarterNotes (double seconds) const override;
    double quarterNotesToSeconds (double quarterNotes) const override;

    /** The time snapper of the last context selected; null before the first. */
    const zelk::TimeSnapperARAAdapter* getTimeSnapper() const noexcept { return timeSnapper.get(); }

private:
    /** Whether the selected context offers both tempo and bar-signature content. */
    bool hasTempoAndBars() const;

    bool writeMidi (const juce::File& file, juce::MidiMessageSequence& notes,
                    double start, double end, const MidiExportOptions& options);

    arakit::MusicalContext* musicalContext = nullptr;
    std::unique_ptr<zelk::TimeSnapperARAAdapter> timeSnapper;
    const KeySignature defaultKeySignature = DefaultKeySignature();
};
