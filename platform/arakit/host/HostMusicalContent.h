#pragma once

#include "platform/arakit/ContentRecords.h"
#include "platform/arakit/HostContentAccessController.h"
#include "platform/arakit/host/HostObjects.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace arakit::host
{
/** A key of a musical context as the simulated host is given it. */
struct HostKeySignature
{
    int root = 0;                      // circle-of-fifths index (0 = C, 1 = G, -1 = F)
    std::array<bool, 12> intervals {}; // semitones 0 .. 11 above the root that the scale uses
    juce::String name;
    double quarterPosition = 0.0;
};

/** The content of one musical context. Each kind is offered only when present. */
struct MusicalContextContent
{
    std::optional<std::vector<ContentTempoEntry>> tempoEntries;
    std::optional<std::vector<ContentBarSignature>> barSignatures;
    std::optional<std::vector<HostKeySignature>> keySignatures;
    ContentGrade grade = ContentGrade::approved;
};

/** The simulated host's musical-context content and the readers the plug-in opens over
    it. A reader always delivers all events of its kind (hosts may ignore the range).
    It checks that every call comes on the message thread, that readers are opened only
    over offered content and are not used after they or their context were destroyed,
    and that no reader outlives its context. */
class HostMusicalContent : public HostContentAccessController
{
public:
    HostMusicalContent (ContractChecker& checker, HostObjects& objects);

    void setContent (HostRef musicalContext, const MusicalContextContent& content);
    void contextDestroyed (HostRef musicalContext);

    bool isMusicalContextContentAvailable (HostRef musicalContext, ContentType type) override;
    ContentGrade getMusicalContextContentGrade (HostRef musicalContext, ContentType type) override;
    HostRef createMusicalContextContentReader (HostRef musicalContext, ContentType type, const TimeRange* range) override;
    int getContentReaderEventCount (HostRef reader) override;
    const void* getContentReaderDataForEvent (HostRef reader, int eventIndex) override;
    void destroyContentReader (HostRef reader) override;

private:
    /** One context's content in the records hosts hand out; immutable once made. */
    struct Snapshot
    {
        std::optional<std::vector<ContentTempoEntry>> tempoEntries;
        std::optional<std::vector<ContentBarSignature>> barSignatures;
        std::vector<std::string> keyNames; // the key records point into these
        std::optional<std::vector<ContentKeySignature>> keySignatures;
        ContentGrade grade = ContentGrade::initial;

        bool offers (ContentType type) const;
        int eventCount (ContentType type) const;
        const void* event (ContentType type, int index) const;
    };

    struct Reader
    {
        HostRef context;
        ContentType type;
        std::shared_ptr<const Snapshot> snapshot;
    };

    const Snapshot* snapshotOf (HostRef musicalContext, const juce::String& call);
    Reader* findReader (HostRef reader, const juce::String& call);

    ContractChecker& checker;
    HostObjects& objects;
    std::map<HostRef, std::shared_ptr<const Snapshot>> contents;
    std::map<HostRef, Reader> readers;
};
} // namespace arakit::host
