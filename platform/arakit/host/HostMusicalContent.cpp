/*
 * Serves the musical content of the simulated host as immutable snapshots, one per context, and
 * lets the plug-in read them through numbered readers. setContent builds a snapshot; opening a
 * reader stores a shared pointer to the one current at that moment, so replacing the content later
 * does not disturb readers already open. Calls from the plug-in pass through snapshotOf or
 * findReader, which check the thread and the reference before the maps are touched. Reader
 * references come from the shared object register, and the reader map has to stay in step with it.
 */
#include "platform/arakit/host/HostMusicalContent.h"

namespace arakit::host
{
// A kind is offered when its optional holds a list, even an empty one: such a list can be opened
// and has an event count of 0. Notes are never offered for a musical context.
bool HostMusicalContent::Snapshot::offers (ContentType type) const
{
    switch (type)
    {
        case ContentType::tempoEntries:
            return tempoEntries.has_value();
        case ContentType::barSignatures:
            return barSignatures.has_value();
        case ContentType::keySignatures:
            return keySignatures.has_value();
        case ContentType::notes:
            return false;
    }
    return false;
}

// Requires offers (type), because the optionals are dereferenced unchecked. Readers meet this,
// since they are opened only after that test and their snapshot never changes.
int HostMusicalContent::Snapshot::eventCount (ContentType type) const
{
    switch (type)
    {
        case ContentType::tempoEntries:
            return static_cast<int> (tempoEntries->size());
        case ContentType::barSignatures:
            return static_cast<int> (barSignatures->size());
        case ContentType::keySignatures:
            return static_cast<int> (keySignatures->size());
        case ContentType::notes:
            return 0;
    }
    return 0;
}

// The index must already lie within eventCount; getContentReaderDataForEvent tests it. The result
// points into the snapshot's own vector, so it stays valid while something still shares the
// snapshot, and the caller must cast it to the record type that belongs to the content type.
const void* HostMusicalContent::Snapshot::event (ContentType type, int index) const
{
    const auto i = static_cast<size_t> (index);
    switch (type)
    {
        case ContentType::tempoEntries:
            return &(*tempoEntries)[i];
        case ContentType::barSignatures:
            return &(*barSignatures)[i];
        case ContentType::keySignatures:
            return &(*keySignatures)[i];
        case ContentType::notes:
            return nullptr;
    }
    return nullptr;
}

HostMusicalContent::HostMusicalContent (ContractChecker& contractChecker, HostObjects& hostObjects)
    : checker (contractChecker),
      objects (hostObjects)
{
}

// Builds a complete new snapshot instead of editing the stored one, as open readers may still
// share the old one.
void HostMusicalContent::setContent (HostRef musicalContext, const MusicalContextContent& content)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->tempoEntries = content.tempoEntries;
    snapshot->barSignatures = content.barSignatures;
    snapshot->grade = content.grade;

    if (content.keySignatures.has_value())
    {
        // All names are stored before any record takes a c_str() pointer. A push_back that
        // reallocates the vector can move short strings, whose characters live inside the string
        // object, and would leave earlier pointers dangling.
        for (const auto& key : *content.keySignatures)
            snapshot->keyNames.push_back (key.name.toStdString());

        snapshot->keySignatures.emplace();
        for (size_t i = 0; i < content.keySignatures->size(); ++i)
        {
            const auto& key = (*content.keySignatures)[i];
            ContentKeySignature record {};
            record.root = key.root;
            // Turns the flags into bytes of 1 or 0. A major scale, true at 0, 2, 4, 5, 7, 9 and
            // 11, becomes 1 0 1 0 1 1 0 1 0 1 0 1.
            for (size_t semitone = 0; semitone < 12; ++semitone)
                record.intervals[semitone] = key.intervals[semitone] ? 1 : 0;
            record.name = snapshot->keyNames[i].c_str();
            record.position = key.quarterPosition;
            snapshot->keySignatures->push_back (record);
        }
    }

    contents[musicalContext] = std::move (snapshot);
}

// Call this after the plug-in has been told to destroy the context, so that it had its chance to
// close its readers; each one still in the map gets a report of its own.
void HostMusicalContent::contextDestroyed (HostRef musicalContext)
{
    for (const auto& [ref, reader] : readers)
        if (reader.context == musicalContext)
            checker.report ("Content reader " + juce::String (ref) + " outlived its musical context " + juce::String (musicalContext) + ".");

    contents.erase (musicalContext);
}

// Returns null both for a refused call and for a live context without stored content. The pointer
// is not an owner: it is good only until the context's content is replaced or erased, so callers
// use it at once.
const HostMusicalContent::Snapshot* HostMusicalContent::snapshotOf (HostRef musicalContext, const juce::String& call)
{
    if (! checker.checkMessageThread (call) || ! objects.checkLive (musicalContext, HostObjects::Kind::musicalContext, call))
        return nullptr;

    const auto it = contents.find (musicalContext);
    return it != contents.end() ? it->second.get() : nullptr;
}

bool HostMusicalContent::isMusicalContextContentAvailable (HostRef musicalContext, ContentType type)
{
    const auto* snapshot = snapshotOf (musicalContext, "isMusicalContextContentAvailable");
    return snapshot != nullptr && snapshot->offers (type);
}

ContentGrade HostMusicalContent::getMusicalContextContentGrade (HostRef musicalContext, ContentType type)
{
    const auto* snapshot = snapshotOf (musicalContext, "getMusicalContextContentGrade");
    // Content that is not offered has the grade initial, whatever grade the snapshot carries.
    return snapshot != nullptr && snapshot->offers (type) ? snapshot->grade : ContentGrade::initial;
}

HostRef HostMusicalContent::createMusicalContextContentReader (HostRef musicalContext, ContentType type, const TimeRange*)
{
    const auto* snapshot = snapshotOf (musicalContext, "createMusicalContextContentReader");
    if (snapshot == nullptr || ! snapshot->offers (type))
    {
        checker.report ("A content reader was opened over content that musical context " + juce::String (musicalContext)
                        + " does not offer.");
        return 0;
    }

    const auto ref = objects.add (HostObjects::Kind::contentReader);
    // The reader shares ownership of the snapshot, which keeps the records and key names it hands
    // out alive after a later setContent.
    readers[ref] = { musicalContext, type, contents.at (musicalContext) };
    return ref;
}

HostMusicalContent::Reader* HostMusicalContent::findReader (HostRef reader, const juce::String& call)
{
    if (! checker.checkMessageThread (call) || ! objects.checkLive (reader, HostObjects::Kind::contentReader, call))
        return nullptr;
    // at() relies on the map matching the register: a reader's entry is added right after its
    // reference is made and erased just before that reference is marked destroyed.
    return &readers.at (reader);
}

int HostMusicalContent::getContentReaderEventCount (HostRef reader)
{
    const auto* entry = findReader (reader, "getContentReaderEventCount");
    return entry != nullptr ? entry->snapshot->eventCount (entry->type) : 0;
}

const void* HostMusicalContent::getContentReaderDataForEvent (HostRef reader, int eventIndex)
{
    const auto* entry = findReader (reader, "getContentReaderDataForEvent");
    if (entry == nullptr)
        return nullptr;

    // With 3 events, indices 0 to 2 pass, while -1 and 3 are reported and give null.
    if (! juce::isPositiveAndBelow (eventIndex, entry->snapshot->eventCount (entry->type)))
    {
        checker.report ("getContentReaderDataForEvent asked for event " + juce::String (eventIndex) + " of "
                        + juce::String (entry->snapshot->eventCount (entry->type)) + ".");
        return nullptr;
    }
    return entry->snapshot->event (entry->type, eventIndex);
}

void HostMusicalContent::destroyContentReader (HostRef reader)
{
    if (findReader (reader, "destroyContentReader") == nullptr)
        return;

    // Erasing the entry drops this reader's share of the snapshot, so event pointers obtained
    // through it must no longer be used. The register keeps the reference as destroyed, which lets
    // a second destroy call be reported.
    readers.erase (reader);
    objects.markDestroyed (reader);
}
} // namespace arakit::host
