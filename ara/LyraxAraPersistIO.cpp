/*
 * Writes the document archive in one forward pass. The entry point wraps storeObjects so that the
 * host hears the final progress on every exit. storeObjects chooses the modifications, has
 * annotatedTrackTree build the XML for the document data, and then writes each modification with
 * the results the controller holds for its regions. The track tree is annotated on a copy, so
 * storing leaves the PitchModel's own state untouched. The controller's cached region references
 * are read while the tree is built and replaced only after the last write, so that order must
 * stay.
 */
#include "ara/LyraxAraPersistIO.h"

#include "ara/LyraxAraRegionSequence.h"
#include "ara/LyraxDocumentController.h"
#include "ara/PersistIO.h"
#include "ara/TrackName.h"
#include "platform/arakit/ArchiveOutputStream.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/HostArchivingController.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"
#include "platform/arakit/StoreObjectsFilter.h"

#include <set>
#include <vector>

namespace
{
juce::String trackIdentityOf (const arakit::RegionSequence* sequence)
{
    // A null sequence and one of another class both make the cast yield null, and so give an empty
    // identity.
    const auto* own = dynamic_cast<const LyraxAraRegionSequence*> (sequence);
    return own != nullptr ? own->getTrackIdentity() : juce::String();
}

/** The PitchModel's track tree with, on the track of every region sequence, the host
    track's display name, identity and order and the archive IDs of its regions. */
juce::ValueTree annotatedTrackTree (LyraxDocumentController& controller,
                                    const std::set<const arakit::AudioModification*>& storedModifications)
{
    auto copy = controller.pitchModel.getState().createCopy();
    const auto* document = controller.getDocument();
    if (document == nullptr)
        return copy;

    for (const auto* sequence : document->getRegionSequences())
    {
        // The index is looked up in the live model but applied to the copy, which works because
        // the copy has the same children in the same order. A sequence without a group of its own
        // gives a negative index and is left out of the annotations.
        const auto index = controller.pitchModel.GetIndexOfGroup (lyrax::ara::TrackName (sequence));
        if (index < 0)
            continue;

        const auto identity = trackIdentityOf (sequence);
        auto track = copy.getChild (index);
        track.setProperty ("araTrackName", lyrax::ara::DisplayName (sequence), nullptr);
        track.setProperty ("araTrackIdentity", identity, nullptr);
        track.setProperty ("araTrackOrder", sequence->getOrderIndex(), nullptr);

        juce::ValueTree regions ("araTrackRegions");
        for (auto* region : sequence->getPlaybackRegions())
        {
            const auto archiveId = controller.GetPlaybackRegionArchiveID (region);
            const auto& modification = region->getAudioModification();

            juce::ValueTree entry ("region");
            entry.setProperty ("id", archiveId, nullptr);
            entry.setProperty ("modification", modification.getPersistentID(), nullptr);

            // A modification in this store has its results written to this same archive, so the
            // reference names the region's current archive ID and identity. If such a region has
            // no results, the entry carries no cachedId at all and does not fall back to an older
            // reference.
            if (storedModifications.count (&modification) > 0)
            {
                if (controller.getResultsForPlaybackRegion (region) != nullptr)
                {
                    entry.setProperty ("cachedId", archiveId, nullptr);
                    entry.setProperty ("cachedTrack", LyraxAraPersistIO::trackIdentityPrefix + identity, nullptr);
                }
            }
            else if (const auto cached = controller.cachedRegionReferences.find (region);
                     cached != controller.cachedRegionReferences.end())
            {
                // A partial store: the references of the last complete one still name the
                // results that an earlier archive holds for this region.
                entry.setProperty ("cachedId", cached->second.archiveId, nullptr);
                entry.setProperty ("cachedTrack", cached->second.trackIdentity, nullptr);
            }
            regions.appendChild (entry, nullptr);
        }
        track.appendChild (regions, nullptr);
    }
    return copy;
}

/** The sequence's host name for the archive; its track name when that leaves nothing. */
juce::String archivedTrackName (const arakit::RegionSequence* sequence)
{
    const auto hostName = sequence != nullptr ? sequence->getName().value_or (juce::String()) : juce::String();
    // Sanitising only decides whether the host's name is usable; a usable name is archived exactly
    // as the host gave it. A null sequence counts as an empty name and takes the TrackName path
    // too.
    if (PitchModel::SanatizeRegionSeqName (hostName).isEmpty())
        return lyrax::ara::TrackName (sequence);
    return hostName;
}

// A region's new reference, held back until the whole store has succeeded.
struct RememberedReference
{
    arakit::PlaybackRegion* region;
    juce::String archiveId;
    juce::String trackIdentity;
};

bool storeObjects (LyraxDocumentController& controller, arakit::ArchiveOutputStream& output,
                   const arakit::StoreObjectsFilter* filter, arakit::HostArchivingController* archiving)
{
    if (! output.writeInt (LyraxAraPersistIO::archiveVersion))
        return false;

    std::vector<arakit::AudioModification*> modifications;
    // With a filter, its own list decides what is stored; without one, every modification of every
    // source is taken, source by source. Without a filter and without a document the list stays
    // empty and the archive carries a count of 0.
    if (filter != nullptr)
        modifications = filter->getAudioModificationsToStore();
    else if (const auto* document = controller.getDocument())
        for (auto* source : document->getAudioSources())
            for (auto* modification : source->getAudioModifications())
                modifications.push_back (modification);

    if (filter == nullptr || filter->shouldStoreDocumentData())
    {
        if (! output.writeInt (1))
            return false;
        // An invalid state fails the store, so no archive is reported as complete without a usable
        // track tree.
        if (! controller.pitchModel.getState().isValid())
            return false;

        // Built from the same list that is written below, so the tree gives fresh references only
        // to regions whose modification really goes into this archive.
        const std::set<const arakit::AudioModification*> stored (modifications.begin(), modifications.end());
        if (! output.writeString (annotatedTrackTree (controller, stored).toXmlString()))
            return false;
    }

    const auto count = static_cast<juce::int64> (modifications.size());
    if (! output.writeInt64 (count))
        return false;

    // The check avoids a division by zero when there is nothing to store. With 4 modifications the
    // step is 0.25 and the loop reports 0, 0.25, 0.5 and 0.75; the closing 1.0 comes from
    // FinalProgress.
    const float progressStep = count > 0 ? 1.0f / static_cast<float> (count) : 0.0f;
    std::vector<RememberedReference> remembered;

    for (size_t i = 0; i < modifications.size(); ++i)
    {
        const auto* modification = modifications[i];
        if (! output.writeString (modification->getPersistentID())
            || ! output.writeString (modification->getAudioSource().getPersistentID()))
            return false;

        // The number of analysed clips is written before their blocks, so the regions are sorted
        // into two lists first. Holding the results as shared pointers keeps them alive until they
        // are written, and count and blocks cannot disagree.
        std::vector<std::pair<arakit::PlaybackRegion*, std::shared_ptr<AAudioToPitch::OutputResults>>> analysed;
        std::vector<arakit::PlaybackRegion*> unanalysed;
        for (auto* region : modification->getPlaybackRegions())
        {
            if (auto results = controller.getResultsForPlaybackRegion (region))
                analysed.emplace_back (region, std::move (results));
            else
                unanalysed.push_back (region);
        }

        if (! output.writeInt (static_cast<int> (analysed.size())))
            return false;

        for (const auto& [region, results] : analysed)
        {
            const auto* sequence = region->getRegionSequence();
            const auto archiveId = controller.GetPlaybackRegionArchiveID (region);
            const auto identity = LyraxAraPersistIO::trackIdentityPrefix + trackIdentityOf (sequence);

            if (! output.writeString (region->getName().value_or ("no name")) || ! output.writeString (archiveId)
                || ! output.writeString (archivedTrackName (sequence)) || ! output.writeString (identity))
                return false;

            if (! PersistIO::writeAudioToPitchData (output, results.get(), false))
            {
                juce::Logger::writeToLog ("ERROR Writing ARA to persist data!");
                return false;
            }
            remembered.push_back ({ region, archiveId, identity });
        }

        // A region without results loses the reference an earlier store gave it.
        for (auto* region : unanalysed)
            remembered.push_back ({ region, {}, {} });

        if (archiving != nullptr)
            archiving->notifyDocumentArchivingProgress (static_cast<float> (i) * progressStep);
    }

    // Updating the references in one go at the end keeps a later partial store from naming results
    // that never reached a complete archive. After a failed store the old references still stand.
    for (const auto& entry : remembered)
        controller.RememberCachedRegionReference (entry.region, entry.archiveId, entry.trackIdentity);
    return true;
}
} // namespace

bool LyraxAraPersistIO::LyraxDoStoreObjectsToStream (LyraxDocumentController& controller,
                                                     arakit::ArchiveOutputStream& output,
                                                     const arakit::StoreObjectsFilter* filter)
{
    // The host hears that the store ended however it ends, an exception included.
    struct FinalProgress
    {
        arakit::HostArchivingController* archiving;
        ~FinalProgress()
        {
            if (archiving != nullptr)
                archiving->notifyDocumentArchivingProgress (1.0f);
        }
    } finalProgress { controller.getHostArchivingController() };

    // The guard is destroyed after storeObjects has returned, so 1.0 follows the last progress
    // step. Both use the one archiving pointer fetched above, which may be null.
    return storeObjects (controller, output, filter, finalProgress.archiving);
}
