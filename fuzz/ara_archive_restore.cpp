// An ARA document archive from outside, restored into a small document of the simulated
// host and merged at the end of the host's editing cycle, as when a project is opened;
// the document is then stored again. The first byte picks the host's restore filter.

#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "fuzz/FuzzSupport.h"
#include "platform/arakit/host/SimulatedHost.h"

namespace
{
using arakit::host::SimulatedHost;

arakit::AudioModification* addAudio (SimulatedHost& host, const juce::String& id)
{
    arakit::AudioSourceProperties source;
    source.persistentID = id;
    source.sampleRate = 100.0;
    auto* audioSource = host.addAudioSource (source, juce::AudioBuffer<float> (1, 1000));
    arakit::AudioModificationProperties modification;
    modification.persistentID = id;
    return host.addAudioModification (audioSource, modification);
}

arakit::RegionSequence* addTrack (SimulatedHost& host, const juce::String& name, int order)
{
    arakit::RegionSequenceProperties properties;
    properties.name = name;
    properties.orderIndex = order;
    return host.addRegionSequence (properties);
}

void addRegion (SimulatedHost& host, arakit::AudioModification* audio, arakit::RegionSequence* track, double start)
{
    arakit::PlaybackRegionProperties properties;
    properties.startInPlaybackTime = start;
    properties.durationInPlaybackTime = 2.0;
    properties.durationInModificationTime = 2.0;
    properties.regionSequence = track;
    host.addPlaybackRegion (audio, properties);
}

/** The objects of the archives of tools/make_archive_fixtures.py, with a duplicate and an
    unnamed track so that every rule of the clip assignment has something to decide. */
void makeDocument (SimulatedHost& host)
{
    auto* modA = addAudio (host, "mod-A");
    auto* modB = addAudio (host, "mod-B");
    auto* kick = addTrack (host, "Kick", 0);
    auto* kit = addTrack (host, "Kit|A", 1);
    auto* unnamed = addTrack (host, "", 2);
    addRegion (host, modA, kick, 1.0);
    addRegion (host, modA, kit, 4.5);
    addRegion (host, modA, unnamed, 4.5);
    addRegion (host, modB, kick, 1.0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();
    if (size == 0)
        return 0;

    static const auto& factory = createARAFactory();

    // A document kept open for the whole run holds what every document shares (the
    // samplers' decoded sounds), so that each input pays only for its own document.
    static auto* const keeper = new SimulatedHost (factory);
    juce::ignoreUnused (keeper);

    SimulatedHost host (factory);

    arakit::host::Archive archive;
    archive.data = juce::MemoryBlock (data + 1, size - 1);
    archive.archiveID = factory.getConfiguration().documentArchiveID;

    // A restore answers true whatever the archive holds.
    bool restored = true;
    host.beginEditing();
    makeDocument (host);
    switch (data[0] % 4)
    {
        case 0:
            restored = host.restoreArchive (archive);
            break;
        case 1:
            restored = host.restoreArchive (
                archive, SimulatedHost::RestoreRequest { true, { { "mod-A", "mod-B" }, { "mod-B", "mod-A" } } });
            break;
        case 2:
            restored = host.restoreArchive (archive, SimulatedHost::RestoreRequest { false, { { "mod-A", "mod-A" } } });
            break;
        default:
            // Two restores in one cycle add up.
            restored = host.restoreArchive (archive)
                       && host.restoreArchive (archive, SimulatedHost::RestoreRequest { true, { { "mod-B", "mod-B" } } });
            break;
    }
    host.endEditing();

    const bool storedAgain = host.storeArchive().succeeded;

    // A broken rule of the host, a refused restore or a failed store is a finding.
    if (! restored || ! storedAgain || ! host.getContractChecker().getViolations().empty())
        __builtin_trap();
    return 0;
}
