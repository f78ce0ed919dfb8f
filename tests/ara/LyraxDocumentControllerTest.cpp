/*
 * These tests check the document controller as the host, the audio thread and the editor see it. A
 * fake host drives the document through editing cycles, and the tests then look at the processing
 * lock, the track selected for audition, the notices sent back to the host, the clip names and the
 * waveform readers. Much of this hangs on the editing cycle: the lock is held for its length,
 * track changes made inside it send no notices, and readers are in place once it has ended. The
 * factory's fixed identity is tested first, without a document.
 */
#include "model/timeline/SongDataModelAra.h"
#include "plugin/AraDisplayTransport.h"
#include "tests/ara/support/AraDocumentFixture.h"

#include <gtest/gtest.h>

#include <thread>

using lyrax::test::AraDocumentFixture;
using ModelUpdateNotice = arakit::host::ModelUpdateNotice;

namespace
{
class LyraxDocumentControllerTest : public AraDocumentFixture
{
protected:
    // What a renderer's try-read gets from another thread; it must return at once.
    bool tryReadFromAnotherThread()
    {
        bool locked = false;
        // The attempt is made on a second thread because that is where a renderer runs, and the
        // thread holding the lock might get a different answer. The lock object is a temporary, so
        // a successful read is given up again before the join returns.
        std::thread ([&] { locked = controller().getProcessingLock().isLocked(); }).join();
        return locked;
    }
};

// Tries the processing lock from another thread whenever the source's sample access is
// about to change and once it has changed (the controller hears both first).
struct LockProbe : arakit::AudioSourceListener
{
    // Must be set before the probe is added as a listener, since calling an empty function throws.
    std::function<bool()> tryRead;
    std::vector<std::string> seen;

    void willEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool enable) override
    {
        // Records the state during the change as text, which lets one comparison cover both the
        // order of the callbacks and the lock at each of them.
        seen.push_back (std::string (enable ? "will grant " : "will withdraw ") + (tryRead() ? "readable" : "locked"));
    }

    void didEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool enable) override
    {
        seen.push_back (std::string (enable ? "granted " : "withdrawn ") + (tryRead() ? "readable" : "locked"));
    }
};
} // namespace

TEST (LyraxAraFactory, IsMadeOnceWithOneOlderArchiveAndNotesAsItsOnlyContent)
{
    const auto& factory = createARAFactory();
    // The same address twice shows that the factory is one object and not built anew for each
    // call.
    EXPECT_EQ (&factory, &createARAFactory());

    const auto& configuration = factory.getConfiguration();
    // The prefix is taken from the factory's own ID, and the checks below then require the archive
    // IDs to share it.
    const juce::String prefix = configuration.factoryID.upToFirstOccurrenceOf (".LyraxDerod.", false, false);
    EXPECT_TRUE (prefix.isNotEmpty());
    EXPECT_EQ (configuration.factoryID, prefix + ".LyraxDerod.arafactory.1.0.1");
    EXPECT_EQ (configuration.documentArchiveID, prefix + ".LyraxDerod.aradocumentarchive.1.0.1");
    // Documents saved under 1.0.0 stay loadable through this entry; dropping it would tell hosts
    // that those archives are not compatible.
    EXPECT_EQ (configuration.compatibleDocumentArchiveIDs, juce::StringArray (prefix + ".LyraxDerod.aradocumentarchive.1.0.0"));
    EXPECT_EQ (configuration.plugInName, "Lyrax Dizud");
    EXPECT_EQ (configuration.manufacturerName, "Tembrel Sound");
    EXPECT_EQ (configuration.version, "1.0.00");
    EXPECT_TRUE (configuration.informationURL.startsWith ("https://"));
    EXPECT_EQ (configuration.analyzeableContentTypes, std::vector<arakit::ContentType> { arakit::ContentType::notes });
    EXPECT_EQ (configuration.supportedPlaybackTransformationFlags, 0u);
    EXPECT_EQ (configuration.lowestSupportedApiGeneration, 3);
    EXPECT_EQ (configuration.highestSupportedApiGeneration, 5);
    EXPECT_FALSE (configuration.supportsStoringAudioFileChunks);
}

TEST_F (LyraxDocumentControllerTest, IsTheDocumentsStateWithAnAraSongModelAndOwnsItsPitchModel)
{
    auto& state = static_cast<GlobalState&> (controller());
    EXPECT_NE (dynamic_cast<SongDataModelAra*> (state.songModel.get()), nullptr);
    // The callback pointer is compared after a cast to the interface, because a base class
    // subobject may lie at another address than the controller itself.
    EXPECT_EQ (model().getDocControllerCallbacks(), static_cast<PitchModelDocControllerCallbacks*> (&controller()));
    EXPECT_TRUE (model().getListeners().contains (&controller()));
    ASSERT_NE (controller().displayTransport, nullptr);
    // The writer is a stub that returns no value; what counts is whether a registration is handed
    // out. The next test makes the same call after closing and expects null.
    EXPECT_NE (controller().displayTransport->registerWriter ([] (std::uint64_t) { return std::optional<bool>(); }), nullptr)
        << "the transport is open while the document lives";
}

TEST_F (LyraxDocumentControllerTest, ClosingTheDocumentClosesItsTransportAndEndsItsLog)
{
    // Both are copied now because the controller is gone after the reset below. The transport is
    // shared, so this copy keeps the object alive and its closed state can still be asked for.
    const auto transport = controller().displayTransport;
    const auto log = controller().logger.getFile();

    // Other tests' logs go, so that closing prunes none of the folder.
    for (const auto& file : log.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
        if (file != log)
            file.deleteFile();

    // The fixture's recorder listens to the model and has to be taken off while the model still
    // exists.
    model().removeListener (&recorder);
    host.reset();

    EXPECT_EQ (transport->registerWriter ([] (std::uint64_t) { return std::optional<bool>(); }), nullptr);
    // Trailing line breaks are trimmed, so the closing message must be the last thing logged.
    EXPECT_TRUE (log.loadFileAsString().trimEnd().endsWith ("Ara DocController closing"));
}

TEST_F (LyraxDocumentControllerTest, TheProcessingLockIsWrittenOnlyWhileTheHostEdits)
{
    EXPECT_TRUE (tryReadFromAnotherThread());

    host->beginEditing();
    EXPECT_FALSE (tryReadFromAnotherThread());
    host->endEditing();

    EXPECT_TRUE (tryReadFromAnotherThread());
}

TEST_F (LyraxDocumentControllerTest, SampleAccessChangesHoldTheLockOnlyOutsideAnEditingCycle)
{
    arakit::AudioSource* source = nullptr;
    host->edit ([&] { source = &addAudio ("m1")->getAudioSource(); });

    LockProbe probe;
    probe.tryRead = [this] { return tryReadFromAnotherThread(); };
    source->addListener (&probe);

    // Outside a cycle the controller takes the lock for the change itself: it is held when
    // listeners hear that access will change and free again by the time they hear that it has
    // changed.
    host->setSampleAccess (source, true);
    host->setSampleAccess (source, false);
    EXPECT_EQ (probe.seen, (std::vector<std::string> { "will grant locked", "granted readable", "will withdraw locked", "withdrawn readable" }));

    // Inside a cycle the lock is the cycle's; it is free again exactly when the cycle ends.
    host->edit ([&] {
        // The probe still listens here, but its record was compared above; from now on the state
        // after the cycle is what counts.
        host->setSampleAccess (source, true);
        host->setSampleAccess (source, false);
    });
    EXPECT_TRUE (tryReadFromAnotherThread());

    // Unlike the cycle before, this one ends with access still granted, so the lock must come free
    // without a matching withdrawal.
    host->beginEditing();
    host->setSampleAccess (source, true);
    host->endEditing();
    EXPECT_TRUE (tryReadFromAnotherThread());

    // The probe is a local and the source outlives it, so it has to be unregistered before the
    // test returns.
    source->removeListener (&probe);
}

TEST_F (LyraxDocumentControllerTest, AClickSelectsTheTrackForAuditionAndSilencesTheKeyboardOnlyWhenTheSelectionChanges)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] { kit = addTrack (juce::String ("Kit")); });
    auto& keyboard = controller().keyboardState;

    keyboard.noteOn (10, 36, 1.0f);
    // Nothing was selected before, so this click is a change and ends the held note.
    controller().OnClickInEditorWithTrack ("kit");
    EXPECT_EQ (controller().getAuditionRegionSequence(), kit) << "found ignoring case";
    EXPECT_FALSE (keyboard.isNoteOn (10, 36));

    keyboard.noteOn (10, 38, 1.0f);
    controller().OnClickInEditorWithTrack ("Kit");
    EXPECT_TRUE (keyboard.isNoteOn (10, 38)) << "a click in the selected track changes nothing";

    // This document has no track of that name. The selection becomes empty, which counts as a
    // change and silences the keyboard as well.
    controller().OnClickInEditorWithTrack ("Bass");
    EXPECT_EQ (controller().getAuditionRegionSequence(), nullptr);
    EXPECT_FALSE (keyboard.isNoteOn (10, 38));

    controller().OnClickInEditorWithTrack ("Kit");
    // Removal has to clear the selection, or the controller would keep a pointer to a track that
    // is gone.
    host->edit ([&] { host->removeRegionSequence (kit); });
    EXPECT_EQ (controller().getAuditionRegionSequence(), nullptr) << "a removed track is no longer selected";
}

TEST_F (LyraxDocumentControllerTest, TrackStateChangesReachTheHostAsContentChangesOfTheTracksRegions)
{
    arakit::PlaybackRegion *first = nullptr, *second = nullptr, *other = nullptr;
    host->edit ([&] {
        auto* kit = addTrack (juce::String ("Kit"));
        first = addRegion (addAudio ("m1"), kit, 0.0);
        second = addRegion (addAudio ("m2"), kit, 2.0);
        other = addRegion (addAudio ("m3"), addTrack (juce::String ("Bass")), 0.0);
    });
    // The track is addressed by its index in the model, looked up once the cycle has ended and the
    // track is there.
    const int kit = model().GetIndexOfGroup ("Kit");

    struct Case
    {
        const char* change;
        std::function<void()> apply;
        std::uint32_t scopes;
    };
    // The cases run in order on one document, each on the state left by those before. The two play
    // switches are inverted from their current value, so those calls are real changes whatever the
    // default. Hiding a layer is the one case that expects the lowest scope bit as well: 0x1f
    // instead of 0x1e.
    const Case cases[] = {
        { "audio play", [&] { model().SetPlayAudio (kit, ! model().IsPlayAudioEnabled (kit)); }, 0x1e },
        { "MIDI play", [&] { model().SetPlayMidi (kit, ! model().IsPlayMidiEnabled (kit)); }, 0x1e },
        { "audio volume", [&] { model().SetAudioPlayVolume (kit, 0.5f); }, 0x1e },
        { "audio pan", [&] { model().SetAudioPlayPan (kit, -0.5f); }, 0x1e },
        { "MIDI volume", [&] { model().SetMidiVolume (kit, 0.5f); }, 0x1e },
        { "MIDI pan", [&] { model().SetMidiPan (kit, 0.5f); }, 0x1e },
        { "layer shown", [&] { model().SetLayerVisibility (kit, PitchModel::LayerType::Midi, false); }, 0x1f },
        { "named in another case", [&] { controller().notifyTrackStateChanged ("KIT", true); }, 0x1e },
    };

    auto& updates = host->getModelUpdates();
    for (const auto& c : cases)
    {
        // Clears what building the document or the previous case has sent, so that the list holds
        // this change alone.
        updates.clear();
        c.apply();
        host->runModelUpdate();

        // Each region of the track: its modification, then the region.
        std::vector<std::pair<arakit::HostRef, std::uint32_t>> heard;
        for (const auto& notice : updates.getNotices())
            heard.emplace_back (notice.object, notice.scopes.getFlags());
        // The comparison covers order and number, so a notice for the region on the other track,
        // or one sent twice, would fail it.
        const std::vector<std::pair<arakit::HostRef, std::uint32_t>> expected {
            { first->getAudioModification().getHostRef(), c.scopes },
            { first->getHostRef(), c.scopes },
            { second->getAudioModification().getHostRef(), c.scopes },
            { second->getHostRef(), c.scopes },
        };
        EXPECT_EQ (heard, expected) << c.change;
    }
    juce::ignoreUnused (other);

    updates.clear();
    // The update runs after the cycle has ended and still brings nothing, so such a change is
    // dropped rather than put off until later.
    host->edit ([&] { model().SetMidiVolume (kit, 0.25f); });
    host->runModelUpdate();
    EXPECT_TRUE (updates.getNotices().empty()) << "nothing is sent for a change while the host edits";
}

TEST_F (LyraxDocumentControllerTest, ClipNamesOfATrackListEachLayerNameOnce)
{
    host->edit ([&] {
        auto* kit = addTrack (juce::String ("Kit"));
        auto* m1 = addAudio ("m1");
        // A clip name is built from track, audio and start time with two decimals: 1.0 and 1.001
        // both become "Kit|m1~1.00", which is then listed once.
        addRegion (m1, kit, 1.0);
        addRegion (m1, kit, 1.001); // the same clip ID
        addRegion (addAudio ("m2"), kit, 3.0);
        addRegion (addAudio ("m3"), addTrack (juce::String ("kit")), 3.0);
    });

    // The second track differs from the first in case alone. Since lookup ignores case, it gets a
    // suffix that keeps the two apart, and "KIT" below finds the first track without the clip of
    // the second.
    const auto kitSuffixed = trackNames()[1];
    EXPECT_TRUE (kitSuffixed.startsWith ("kit [ARA "));
    EXPECT_EQ (controller().onGetClipNamesForTrack ("KIT"), (std::vector<juce::String> { "Kit|m1~1.00", "Kit|m2~3.00" }));
    EXPECT_EQ (controller().onGetClipNamesForTrack (kitSuffixed), std::vector<juce::String> { kitSuffixed + "|m3~3.00" });
    EXPECT_TRUE (controller().onGetClipNamesForTrack ("Drums").empty());
}

TEST_F (LyraxDocumentControllerTest, TheEndOfAnEditingCycleGivesTheWaveformsOfReadableSourcesTheirReader)
{
    arakit::AudioSource *readable = nullptr, *closed = nullptr;
    host->edit ([&] {
        readable = &addAudio ("m1")->getAudioSource();
        closed = &addAudio ("m2")->getAudioSource();
        // Access is granted inside the cycle, so the reader is expected from the end of the cycle;
        // the other source never gets access and stays without one.
        host->setSampleAccess (readable, true);
    });

    auto& waveforms = controller().waveformCache;
    EXPECT_TRUE (waveforms.getOrCreateWaveform (readable)->hasReader());
    EXPECT_FALSE (waveforms.getOrCreateWaveform (closed)->hasReader());
}
