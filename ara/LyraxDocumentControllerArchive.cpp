// The document archive: storing through LyraxAraPersistIO, reading an archive into the
// restored state that the merge applies when the host's editing cycle ends, and the
// cached region references that tie regions to the archived results.

#include "ara/LyraxDocumentController.h"

#include "ara/ArchiveText.h"
#include "ara/LyraxAraPersistIO.h"
#include "ara/PersistIO.h"
#include "platform/arakit/ArchiveInputStream.h"
#include "platform/arakit/ArchiveOutputStream.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/HostArchivingController.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RestoreObjectsFilter.h"

#include <optional>

namespace
{
// The deepest nesting of elements an archived track tree may have; the XML parser
// recurses once per level.
constexpr int deepestTrackTree = 32;

juce::int64 bytesLeft (juce::InputStream& input)
{
    return juce::jmax<juce::int64> (0, input.getTotalLength() - input.getPosition());
}

/** Why the archived XML must not reach the parser, or an empty string.

    The framework's parser expands the entities of a document type declaration without
    limit and recurses once per level of nesting, so the text is checked first, without
    recursion. Only the form that the framework's XML writer gives a track tree passes:
    an optional XML declaration, then elements with quoted attributes, only white space
    between them and no other markup (no declarations, comments, processing instructions
    or character data sections), the root a PitchViewer, nested at most
    `deepestTrackTree` levels. Inside that form the check and the parser agree on every
    element's depth. */
juce::String refusalOf (const juce::String& xml)
{
    const juce::String notATrackTree ("it is not in the form of a track tree");

    const auto isNameCharacter = [] (juce::juce_wchar c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    };

    auto text = xml.getCharPointer();
    const auto skipWhitespace = [&text] { text.incrementToEndOfWhitespace(); };
    const auto skipName = [&] {
        const auto start = text;
        while (isNameCharacter (*text))
            ++text;
        return juce::String (start, text);
    };

    skipWhitespace();
    if (text.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        const auto end = juce::CharacterFunctions::find (text, juce::CharPointer_ASCII ("?>"));
        if (end.isEmpty())
            return notATrackTree;
        text = end + 2;
    }

    int depth = 0;
    bool rootSeen = false;
    for (;;)
    {
        // Between elements only white space: character data may hold entities, which
        // the parser would read as markup of their own.
        skipWhitespace();
        if (text.isEmpty())
            return rootSeen && depth == 0 ? juce::String() : notATrackTree;

        if (text.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return "it declares a document type";
        if (*text != '<')
            return notATrackTree;
        ++text;

        if (*text == '/')
        {
            if (depth == 0)
                return notATrackTree;
            ++text;
            skipName();
            skipWhitespace();
            if (*text != '>')
                return notATrackTree;
            ++text;
            if (--depth == 0)
                return {}; // the parser stops after the root element
            continue;
        }

        const auto name = skipName();
        if (! juce::XmlElement::isValidXmlName (name))
            return notATrackTree;
        if (! rootSeen && name != "PitchViewer")
            return "its root element is not a track tree";
        rootSeen = true;

        for (;;)
        {
            skipWhitespace();
            if (*text == '/' && text[1] == '>')
            {
                text += 2;
                if (depth == 0)
                    return {};
                break;
            }
            if (*text == '>')
            {
                ++text;
                if (++depth > deepestTrackTree)
                    return "its elements are nested more than " + juce::String (deepestTrackTree) + " levels deep";
                break;
            }

            if (! juce::XmlElement::isValidXmlName (skipName()))
                return notATrackTree;
            skipWhitespace();
            if (*text != '=')
                return notATrackTree;
            ++text;
            skipWhitespace();
            const auto quote = *text;
            if (quote != '"' && quote != '\'')
                return notATrackTree;
            ++text;
            while (! text.isEmpty() && *text != quote)
                ++text;
            if (text.isEmpty())
                return notATrackTree;
            ++text;
        }
    }
}

/** The archived track tree, or an invalid tree when the text is refused or does not
    parse. */
juce::ValueTree parseTrackTree (const juce::String& xml)
{
    if (const auto refusal = refusalOf (xml); refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("The track tree of the ARA archive is not read: " + refusal + ".");
        return {};
    }
    return juce::ValueTree::fromXml (xml);
}

/** The rest of `id` after `oldPrefix`, put after `newPrefix`, when `id` begins with
    `oldPrefix` and "~"; nothing otherwise. */
std::optional<juce::String> reprefixed (const juce::String& id, const juce::String& oldPrefix, const juce::String& newPrefix)
{
    if (! id.startsWith (oldPrefix + "~"))
        return std::nullopt;
    return newPrefix + id.substring (oldPrefix.length());
}
} // namespace

//==============================================================================
// Storing

bool LyraxDocumentController::doStoreObjectsToStream (arakit::ArchiveOutputStream& output,
                                                      const arakit::StoreObjectsFilter* filter)
{
    try
    {
        return LyraxAraPersistIO::LyraxDoStoreObjectsToStream (*this, output, filter);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("ERROR Writing ARA saved data!");
        return false;
    }
}

void LyraxDocumentController::RememberCachedRegionReference (arakit::PlaybackRegion* region, const juce::String& archiveId,
                                                             const juce::String& trackIdentity)
{
    if (archiveId.isEmpty())
        cachedRegionReferences.erase (region);
    else
        cachedRegionReferences[region] = { archiveId, trackIdentity };
}

void LyraxDocumentController::willDestroyPlaybackRegion (arakit::PlaybackRegion* region)
{
    cachedRegionReferences.erase (region);
}

//==============================================================================
// Restoring

bool LyraxDocumentController::doRestoreObjectsFromStream (arakit::ArchiveInputStream& input,
                                                          const arakit::RestoreObjectsFilter* filter)
{
    bool complete = false;
    try
    {
        if (filter != nullptr)
        {
            complete = readArchive (input, *filter);
        }
        else if (auto* document = getDocument())
        {
            const arakit::RestoreObjectsFilter everything (*document);
            complete = readArchive (input, everything);
        }
    }
    catch (...)
    {
        // A failed allocation or any other exception: what was staged so far stays.
        complete = false;
    }

    if (auto* archiving = getHostArchivingController())
        archiving->notifyDocumentUnarchivingProgress (1.0f);

    if (! complete)
        juce::Logger::writeToLog ("Incomplete ARA archive; keeping successfully read data.");
    return true;
}

bool LyraxDocumentController::readArchive (arakit::ArchiveInputStream& archive, const arakit::RestoreObjectsFilter& filter)
{
    // The records are read through a stream that notices every short read: an archive
    // cut anywhere ends the restore, not only one cut inside a result block.
    LyraxAraPersistIO::ClipInput input (archive);

    // Version 0 (an empty archive reads so) and negative versions are never written.
    const auto version = input.readInt();
    if (version <= 0)
        return false;

    // Every string must be valid UTF-8; one that is not makes the archive damaged.
    const auto readText = [&input] (juce::String& text) { return ArchiveText::read (input, text); };

    std::optional<juce::String> xml;
    bool stageTrackTree = true;
    if (version == 3 || version == 4)
    {
        if (! readText (xml.emplace()))
            return false;
    }
    else if (version >= 5)
    {
        // The section is found by its bytes, not by what this restore asks for: the store
        // may have been asked otherwise. It is there when a flag 1 is followed by the
        // XML's "<"; otherwise these bytes begin the modification count.
        const auto start = archive.getPosition();
        const auto flag = archive.readInt();
        const auto next = archive.readByte();
        archive.setPosition (start);
        if (flag == 1 && next == '<')
        {
            input.readInt();
            if (! readText (xml.emplace()))
                return false;
            stageTrackTree = filter.shouldRestoreDocumentData();
        }
    }

    if (input.failed())
        return false;

    if (xml.has_value() && stageTrackTree)
    {
        auto tree = parseTrackTree (*xml);
        if (tree.isValid())
        {
            for (auto track : tree)
            {
                for (auto entry : track.getChildWithName ("araTrackRegions"))
                {
                    const auto id = entry.getProperty ("id").toString();
                    const auto modificationId = entry.hasProperty ("modification")
                                                    ? entry.getProperty ("modification").toString()
                                                    : UIDManager::LegacyId (id).upToLastOccurrenceOf ("~", false, false);

                    const auto* current = filter.getAudioModificationToRestoreStateWithID (modificationId);
                    if (current == nullptr)
                        continue;

                    const auto& currentId = current->getPersistentID();
                    if (const auto newId = reprefixed (id, modificationId, currentId))
                        entry.setProperty ("id", *newId, nullptr);
                    if (const auto newCachedId = reprefixed (entry.getProperty ("cachedId").toString(), modificationId, currentId))
                        entry.setProperty ("cachedId", *newCachedId, nullptr);
                    entry.setProperty ("modification", currentId, nullptr);
                }
            }
            restoredTrackTree = tree;
        }
    }

    // Every record is checked against the bytes left before it is looped over.
    const auto modificationCount = input.readInt64();
    const juce::int64 smallestModification = 1 + (version >= 4 ? 1 : 0) + 4;
    if (modificationCount < 0 || modificationCount > bytesLeft (input) / smallestModification)
        return false;

    const juce::int64 smallestClip = 3 + (version >= 8 ? 1 : 0) + PersistIO::smallestBlockSize (version);
    const float progressStep = modificationCount > 0 ? 1.0f / static_cast<float> (modificationCount) : 0.0f;
    auto* archiving = getHostArchivingController();

    for (juce::int64 i = 0; i < modificationCount; ++i)
    {
        if (input.failed() || archive.failed() || input.isExhausted())
            return false;

        juce::String archivedId, sourceId;
        if (! readText (archivedId) || (version >= 4 && ! readText (sourceId))) // the source's ID is not used
            return false;
        const auto* current = filter.getAudioModificationToRestoreStateWithID (archivedId);
        if (current != nullptr)
            restoredModificationIds[archivedId] = current->getPersistentID();

        const auto clipCount = input.readInt();
        if (clipCount < 0 || clipCount > bytesLeft (input) / smallestClip)
            return false;

        for (int clip = 0; clip < clipCount; ++clip)
        {
            if (input.failed() || archive.failed() || input.isExhausted())
                return false;

            juce::String regionName, clipId, trackName, identity; // the region's name is not used
            if (! readText (regionName) || ! readText (clipId) || ! readText (trackName)
                || (version >= 8 && ! readText (identity)))
                return false;
            if (version < 8)
            {
                identity = PitchModel::SanatizeRegionSeqName (trackName);
                if (identity.isEmpty())
                    identity = "no name";
            }

            LyraxAraPersistIO::ClipInput clipInput (archive);
            auto results = PersistIO::readAudioToPitchResults (clipInput, version);
            if (results == nullptr || clipInput.failed() || archive.failed())
                return false;

            if (current == nullptr)
                continue;
            if (const auto currentClipId = reprefixed (clipId, archivedId, current->getPersistentID()))
                SetPitchNoteResultsForClip (currentClipId->toStdString(), trackName.toStdString(), std::move (results),
                                            PitchModel::NoteResultsOrigin::Restored, identity);
        }

        if (archiving != nullptr)
            archiving->notifyDocumentUnarchivingProgress (static_cast<float> (i) * progressStep);
    }

    return ! (input.failed() || archive.failed());
}
