/*
 * Checks how the processor saves its state to a blob and restores it, with and without ARA. Most
 * tests fill one Instance through fillSession, save it, perhaps damage the bytes, and restore them
 * into a fresh Instance whose state, renderer and pitch model are then compared. Others write a
 * blob by hand, in the order UI tree text, format version, timeline section, edited track, clips.
 * The doubles note their calls in a log, which also shows whether a non-ARA state was made at all.
 */
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraPersistIO.h"
#include "plugin/PluginStateXml.h"

#include "model/core/Identifiers.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"
#include "tests/plugin/ProcessorTestDoubles.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace lyrax::test;
using lyrax::NonAraPersistIO;

// Notes start at 0.1 s and follow every 0.25 s, each 0.05 s long, so three notes start at about
// 0.1, 0.35 and 0.6. The audio length comes from the timeline range: 0.5 to 2.5 gives 2.0.
std::shared_ptr<AAudioToPitch::OutputResults> resultsWithNotes (double start, double end, std::initializer_list<int> notes)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->timelineStartSecs = start;
    results->timelineEndSecs = end;
    results->audioEndSecs = end - start;
    results->clipLengthSecs = end - start;
    results->isDrumResult = true;
    results->notes = std::make_shared<NoteEventList>();
    results->hiddenNotes = std::make_shared<NoteEventList>();
    float time = 0.1f;
    for (const auto note : notes)
    {
        auto event = std::make_unique<NoteEvent>();
        event->note = note;
        event->startSecs = time;
        event->endSecs = time + 0.05f;
        event->velocity = 0.5f;
        results->notes->Insert (std::move (event));
        time += 0.25f;
    }
    return results;
}

/** A non-ARA processor over the doubles, with the state made at once. */
struct Instance
{
    Instance()
    {
        // Preparing creates the state and renderer, without which the accessors below would
        // dereference null.
        processor.prepareToPlay (48000.0, 256);
    }

    // The static casts hold because fakeNonAraStates makes only these doubles. Giving the
    // processor another factory would make them undefined behaviour.
    FakeNonAraState& state() { return *static_cast<FakeNonAraState*> (processor.nonAraState.get()); }
    FakeNonAraRenderer& renderer() { return *static_cast<FakeNonAraRenderer*> (processor.nonAraRenderer.get()); }
    PitchModel& model() { return state().pitchModel; }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    void restore (const juce::MemoryBlock& blob) { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }

    // The doubles keep a reference to this log, so it must be declared before the processor and
    // thereby outlive it.
    NonAraLog log;
    // Shared with the processor, so a test can make block writes fail after the session has been
    // filled.
    std::shared_ptr<FakeResultBlocks> blocks = std::make_shared<FakeResultBlocks>();
    LyraxPluginProcessor processor { fakeNonAraStates (log, blocks) };
};

/** A song timeline, an edited track "Drums" with an analysed and a new clip, and
    settings that differ from the defaults. */
void fillSession (Instance& instance)
{
    // The values agree with each other: at 100 BPM four quarter notes last 4 * 0.6 = 2.4 s, which
    // is 115200 samples at 48 kHz, and that is where bar 2 starts.
    std::vector<TransportSnapshot> snapshots (2);
    snapshots[0].timeSeconds = 0.0;
    snapshots[0].bpm = 100.0;
    snapshots[0].barNumber = 1;
    snapshots[0].validFlags = snapshots[0].hostFlags = 0x7f;
    snapshots[1].timeSeconds = 2.4;
    snapshots[1].ppqPosition = 4.0;
    snapshots[1].ppqBarStart = 4.0;
    snapshots[1].bpm = 100.0;
    snapshots[1].barNumber = 2;
    snapshots[1].timeSigNumerator = 3;
    snapshots[1].timeSamples = 115200;
    snapshots[1].validFlags = snapshots[1].hostFlags = 0x7f;
    SongDataModel::KeySignature key { 1.5, "Am", "Am", MusicU::Sharps };
    instance.state().songModel.RestoreState (snapshots, { key }, SongDataModel::DefaultKeySignature(), 480);

    // Saving follows the edited track, so without this name the clips and settings below would not
    // reach the blob.
    instance.renderer().setEditedTrackName ("Drums");
    instance.state().AddNewTrack ("Drums");
    // The last two arguments are start and length, not start and end: this clip runs from 0.5 to
    // 2.5 and the next from 3.0 to 4.5.
    instance.state().AddClipToTrack ("Drums", "take1.wav", 0.5, 2.0);
    instance.state().AddClipToTrack ("Drums", "take2.wav", 3.0, 1.5);
    // Only take1.wav gets results. Leaving take2.wav without them lets the round trip also cover a
    // clip that is not yet analysed.
    instance.state().SetPitchNoteResultsForClip ("Drums", "take1.wav", resultsWithNotes (0.5, 2.5, { 36, 38, 42 }),
                                                 PitchModel::NoteResultsOrigin::Analysed);

    auto& model = instance.model();
    const auto index = model.GetIndexOfGroup ("Drums");
    model.SetMidiVolume (index, 1.5f);
    model.SetAudioPlayPan (index, -0.25f);
    model.SetPlayMidi (index, true);
    model.SetLayerVisibility (index, PitchModel::LayerType::Spectrogram, true);
}

int noteCount (PitchModel& model, const juce::String& layerName)
{
    // Returns -1 when there are no results or no note list, which keeps that case apart from an
    // analysed clip with zero notes.
    const auto results = model.GetPitchNoteResultsForClip (layerName);
    return results != nullptr && results->notes != nullptr ? (int) results->notes->size() : -1;
}

TEST (PluginState, AnInstanceNeverPreparedOrRestoredLeavesTheDestinationAlone)
{
    NonAraLog log;
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
    // Four known bytes stand in the destination, so both clearing it and appending to it would
    // show up.
    juce::MemoryBlock blob ("keep", 4);
    processor.getStateInformation (blob);
    EXPECT_EQ (blob, juce::MemoryBlock ("keep", 4));
    EXPECT_EQ (log.statesMade, 0);
}

TEST (PluginState, ASessionRoundTripsIntoAFreshInstance)
{
    ScopedLogCapture logs;
    Instance first;
    fillSession (first);
    // The UI tree is saved separately from the non-ARA state, so it needs a value of its own to
    // prove that it travels too.
    first.processor.uiState.getChildWithName (Ids::ui).setProperty ("editorWidth", 900, nullptr);
    const auto blob = first.save();

    Instance second;
    second.restore (blob);

    auto& song = second.state().songModel;
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 480);
    ASSERT_EQ (song.GetKeySignatures().size(), 1u);
    EXPECT_EQ (song.GetKeySignatures()[0].keyName, "Am");
    ASSERT_EQ (song.GetSnapshots().size(), 2u);
    EXPECT_EQ (song.GetSnapshots()[1].timeSigNumerator, 3);
    EXPECT_EQ (song.GetSnapshots()[1].timeSamples, 115200);
    EXPECT_EQ (song.GetSnapshots()[1].hostFlags, 0x7fu);

    EXPECT_EQ (second.renderer().editedTrack, "Drums");
    // Compares the whole list, so the order of the clips must survive as well as their names.
    EXPECT_EQ (second.state().GetClipNamesForTrack ("Drums"),
               (std::vector<juce::String> { "Drums|take1.wav", "Drums|take2.wav" }));
    EXPECT_EQ (noteCount (second.model(), "Drums|take1.wav"), 3);
    EXPECT_EQ (second.model().GetPitchNoteResultsForClip ("Drums|take2.wav"), nullptr); // analysed again
    const auto times = second.state().GetAudioClipData ("Drums", "take2.wav");
    ASSERT_TRUE (times.has_value());
    EXPECT_EQ (times->start, 3.0);
    // The end is 3.0 + 1.5. Confusing length with end on either side of the round trip would
    // change it.
    EXPECT_EQ (times->end, 4.5);

    const auto group = second.model().getState().getChild (second.model().GetIndexOfGroup ("Drums"));
    EXPECT_FLOAT_EQ ((float) group[IDs::MidiVol], 1.5f);
    EXPECT_FLOAT_EQ ((float) group[IDs::AudioPlayPan], -0.25f);
    EXPECT_TRUE ((bool) group[IDs::PlayMidi]);
    EXPECT_TRUE ((bool) group[IDs::ShowSpectrogram]);
    EXPECT_EQ ((int) second.processor.uiState.getChildWithName (Ids::ui)["editorWidth"], 900);
    EXPECT_GE (second.log.refreshes, 1);
}

TEST (PluginState, RestoringTheSameBlobTwiceDuplicatesNothing)
{
    Instance first;
    fillSession (first);
    const auto blob = first.save();

    Instance second;
    second.restore (blob);
    // The second pass meets a track and clips that already exist, which is the case of a host that
    // restores a live instance.
    second.restore (blob);
    EXPECT_EQ (second.state().GetClipNamesForTrack ("Drums").size(), 2u);
    // The model's tree has one child for each group, so a second "Drums" group would make this 2.
    EXPECT_EQ (second.model().getState().getNumChildren(), 1);
    EXPECT_EQ (noteCount (second.model(), "Drums|take1.wav"), 3);
}

TEST (PluginState, WithoutAnEditedTrackTheBlobEndsAfterTheEmptyName)
{
    Instance first;
    fillSession (first);
    first.renderer().setEditedTrackName ({});
    const auto blob = first.save();

    // The empty name is the blob's last byte.
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 1], 0);
    // A name with letters would put its last letter here, just ahead of the terminator, so a
    // second zero byte shows that the name is empty.
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 2], 0);

    Instance second;
    second.restore (blob);
    EXPECT_EQ (second.state().songModel.GetSnapshots().size(), 2u);
    // The timeline lies before the name and is restored, while no group is added because nothing
    // names a track.
    EXPECT_EQ (second.model().getState().getNumChildren(), 0);
}

TEST (PluginState, AFailedBlockWriteEndsTheBlobWithALogLine)
{
    ScopedLogCapture logs;
    Instance instance;
    fillSession (instance);
    const auto whole = instance.save();

    // The counter is compared before it drops, so 1 lets the next block write succeed and makes
    // the one after it fail.
    instance.blocks->writesBeforeFailing = 1;
    const auto cut = instance.save();
    EXPECT_TRUE (logs.contains ("ERROR Writing ARA to persist data!"));
    EXPECT_LT (cut.getSize(), whole.getSize());

    // The restore ends at the missing block: the track stays, none of its clips.
    Instance second;
    second.restore (cut);
    EXPECT_EQ (second.state().GetClipNamesForTrack ("Drums").size(), 0u); // the clip loop ran out
    EXPECT_EQ (second.renderer().editedTrack, "Drums");
}

TEST (PluginState, AnEmptyBlobMakesTheStateAndRefreshesOnly)
{
    NonAraLog log;
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
    processor.setStateInformation (nullptr, 0);

    EXPECT_EQ (log.statesMade, 1);
    EXPECT_EQ (log.refreshes, 1);
    // The UI child that a new processor starts with must survive a restore that brings no tree.
    EXPECT_EQ (processor.uiState.getNumChildren(), 1);
    EXPECT_TRUE (log.calls.empty()); // restored before any prepare: not prepared yet
}

TEST (PluginState, AnAraBlobRestoresOnlyTheUiTreeInAnInstanceWithoutAra)
{
    NonAraLog log;
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
    juce::ValueTree tree (Ids::root);
    juce::ValueTree ui (Ids::ui);
    ui.setProperty ("editorHeight", 700, nullptr);
    tree.appendChild (ui, nullptr);
    juce::MemoryBlock blob;
    // This is the binary XML form, which starts with a magic number instead of UI text, and so
    // tells the reader which kind of blob it has.
    lyrax::PluginStateXml::writeBinary (tree, blob);

    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ ((int) processor.uiState.getChildWithName (Ids::ui)["editorHeight"], 700);
    // No state was made, so the blob never entered the non-ARA restore.
    EXPECT_EQ (log.statesMade, 0);
}

TEST (PluginState, ABoundInstanceWritesTheAraFormAndIgnoresANonAraBlob)
{
    auto factory = arakit::test::makeFactory<RecordingDocumentController>();
    arakit::host::SimulatedHost host { factory };

    Instance unbound;
    fillSession (unbound);
    const auto nonAraBlob = unbound.save();

    NonAraLog log;
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
    // Binding has to come before the state calls, because it decides which of the two forms the
    // processor reads and writes.
    host.bind (processor, { true, false, false });

    processor.setStateInformation (nonAraBlob.getData(), (int) nonAraBlob.getSize());
    EXPECT_EQ (log.statesMade, 0);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    EXPECT_TRUE (lyrax::PluginStateXml::isBinary (blob.getData(), (int) blob.getSize()));
    // The length field at byte 4 counts the text alone: the blob less 8 bytes of header and 1
    // terminating zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4), blob.getSize() - 9);
}

TEST (PluginState, ClipNamesThatAreNotPlainFileNamesAreSkippedWithALogLine)
{
    const char* names[] = { "../x.wav", "/tmp/x.wav", "a/b.wav", "a\\b.wav", ".", "..", "" };
    for (const auto* name : names)
    {
        // A fresh capture for each name, so that a log line from an earlier name cannot satisfy
        // the check for this one.
        ScopedLogCapture logs;
        Instance first;
        first.renderer().setEditedTrackName ("Drums");
        // Has to precede the direct writes to clips: the double takes a track that has an entry
        // there as known and would add no group to the model.
        first.state().AddNewTrack ("Drums");
        // Goes into the list directly, so the bad name reaches the blob without passing through
        // AddClipToTrack. The good clip after it shows that a skipped clip does not end the
        // restore.
        first.state().clips["Drums"].push_back ({ name, 0.0, 1.0 });
        first.state().clips["Drums"].push_back ({ "fine.wav", 1.0, 2.0 });
        const auto blob = first.save();

        Instance second;
        second.restore (blob);
        EXPECT_EQ (second.state().GetClipNamesForTrack ("Drums"), (std::vector<juce::String> { "Drums|fine.wav" }))
            << name;
        EXPECT_TRUE (logs.lines().joinIntoString ("\n").contains ("not a plain file name")) << name;
    }
}

TEST (PluginState, AVerticalBarIsRemovedFromTheRestoredTrackName)
{
    // Written field by field: empty UI text, format version, section name and version, track name,
    // clip count. The section has no content, so the reader must find the track name right after
    // the version it skips.
    juce::MemoryOutputStream out;
    out.writeString ({});
    out.writeInt (NonAraPersistIO::formatVersion);
    out.writeString ("SongModel");
    out.writeInt (99); // a section version this reader skips
    out.writeString ("Dr|ums");
    out.writeInt (0);

    Instance instance;
    instance.restore (out.getMemoryBlock());
    EXPECT_EQ (instance.renderer().editedTrack, "Drums");
    // The group is looked up without the bar. The bar separates track from clip in names such as
    // "Drums|take1.wav", so a track name containing one would be split in the wrong place.
    EXPECT_EQ (instance.model().GetIndexOfGroup ("Drums"), 0);
}

TEST (PluginState, AVersionTwoBlobWithASectionOneTimelineReadsAsWritten)
{
    // Made by tests/data/plugin/make_state_fixtures.py: two snapshots without samples and
    // bits, the track "Drums" without clips, then thirteen values that a version-2 reader
    // must not take as the track's settings.
    const auto file = lyrax::test::testDataFile ("plugin/state-v2-section1.bin");
    juce::MemoryBlock blob;
    ASSERT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();

    Instance instance;
    // The track is added before the restore so that its group already has a volume to compare with
    // afterwards.
    instance.state().AddNewTrack ("Drums");
    const auto index = instance.model().GetIndexOfGroup ("Drums");
    const auto volumeBefore = (float) instance.model().getState().getChild (index)[IDs::MidiVol];
    instance.restore (blob);

    auto& song = instance.state().songModel;
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 960);
    ASSERT_EQ (song.GetSnapshots().size(), 2u);
    for (const auto& snapshot : song.GetSnapshots())
    {
        EXPECT_EQ (snapshot.timeSamples, 0);
        // The fixture holds no flag bits, so the reader has to set some itself for the snapshots
        // to count as filled.
        EXPECT_NE (snapshot.validFlags, 0u);
    }
    EXPECT_DOUBLE_EQ (song.GetSnapshots()[1].bpm, 90.0);
    EXPECT_EQ (song.GetSnapshots()[1].timeSigNumerator, 6);
    EXPECT_EQ (song.GetSnapshots()[1].timeSigDenominator, 8);
    EXPECT_FLOAT_EQ ((float) instance.model().getState().getChild (index)[IDs::MidiVol], volumeBefore);
    EXPECT_EQ (instance.renderer().editedTrack, "Drums");
}

/** Each damaged blob leaves what was applied before it and never crashes. */
TEST (PluginState, DamagedBlobsEndTheRestoreWhereTheyBreak)
{
    ScopedLogCapture logs; // the block reader's complaints
    Instance source;
    fillSession (source);
    const auto good = source.save();

    // Every truncation of a good blob.
    for (size_t size = 0; size < good.getSize(); ++size)
    {
        Instance instance;
        instance.processor.setStateInformation (good.getData(), (int) size);
        EXPECT_LE (instance.state().GetClipNamesForTrack ("Drums").size(), 2u);
    }

    // Counts no blob of that size could hold, a negative clip count, and random bytes.
    const auto withCount = [] (int keyCount, int snapshotCount, int clipCount)
    {
        juce::MemoryOutputStream out;
        out.writeString ({});
        out.writeInt (NonAraPersistIO::formatVersion);
        out.writeString ("SongModel");
        out.writeInt (2);
        out.writeInt (960);
        out.writeDouble (0.0);
        out.writeString ("C");
        out.writeString ("C");
        out.writeInt (0);
        out.writeInt (keyCount);
        out.writeInt (snapshotCount);
        out.writeString ("Drums");
        out.writeInt (clipCount);
        return out.getMemoryBlock();
    };

    {
        Instance instance;
        // The restore has to stop at the key count. Had it read on to the track name, the model
        // would have a "Drums" group.
        instance.restore (withCount (0x7fffffff, 0, 0));
        EXPECT_EQ (instance.model().getState().getNumChildren(), 0); // ended in the timeline
    }
    {
        Instance instance;
        instance.restore (withCount (0, 2000000, 0));
        EXPECT_EQ (instance.model().getState().getNumChildren(), 0);
        EXPECT_TRUE (instance.state().songModel.GetSnapshots().empty());
    }
    // Covers a negative count, a believable one with no clip behind it, and one so large that four
    // times its value wraps to 0 in 32 bits.
    for (const auto clipCount : { -1, 1, 0x40000000 })
    {
        Instance instance;
        instance.restore (withCount (0, 0, clipCount));
        EXPECT_EQ (instance.model().GetIndexOfGroup ("Drums"), 0); // the track came before
        EXPECT_TRUE (instance.state().GetClipNamesForTrack ("Drums").empty());
        EXPECT_GE (instance.log.refreshes, 1);
    }

    // The fixed seed gives the same 200 blobs in every run, so a failure can be repeated.
    std::mt19937 random (28);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock noise ((size_t) (random() % 600));
        for (size_t b = 0; b < noise.getSize(); ++b)
            noise[b] = (char) (random() & 0xff);
        if (i % 2 == 0 && noise.getSize() > 8) // also past the UI tree and the version
        {
            // Byte 0 ends an empty UI text and bytes 1 to 4 are the little-endian version 7, so
            // the random bytes after them reach the later parts of the reader.
            noise[0] = 0;
            noise[1] = 7;
            noise[2] = noise[3] = noise[4] = 0;
        }
        Instance instance;
        // Nothing is expected of the result: the test passes if the restore returns.
        instance.restore (noise);
    }
}

TEST (PluginState, SettingsThatAreNotFiniteAreNotApplied)
{
    Instance first;
    fillSession (first);
    auto blob = first.save();

    // The last four floats are MIDI volume and pan, audio volume and pan.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    auto* end = static_cast<char*> (blob.getData()) + blob.getSize();
    // Counting back from the end, MIDI volume is at -16, MIDI pan at -12, audio volume at -8 and
    // audio pan at -4. A setting appended to the format would shift these offsets.
    std::memcpy (end - 16, &nan, 4);
    std::memcpy (end - 12, &inf, 4);

    Instance second;
    second.state().AddNewTrack ("Drums");
    const auto index = second.model().GetIndexOfGroup ("Drums");
    // A ValueTree refers to shared data, so this handle shows the values after the restore too.
    // The two floats below are copies and keep the old ones.
    const auto group = second.model().getState().getChild (index);
    const auto volumeBefore = (float) group[IDs::MidiVol];
    const auto panBefore = (float) group[IDs::MidiPan];
    second.restore (blob);

    EXPECT_FLOAT_EQ ((float) group[IDs::MidiVol], volumeBefore);
    EXPECT_FLOAT_EQ ((float) group[IDs::MidiPan], panBefore);
    EXPECT_FLOAT_EQ ((float) group[IDs::AudioPlayPan], -0.25f); // the finite ones still apply
    EXPECT_TRUE (std::isfinite ((float) group[IDs::MidiVol]));
}

TEST (PluginState, AUiTreeNestedTooDeeplyIsRefusedUnparsed)
{
    juce::String deep;
    // Forty levels exceed the reader's limit of 32, although the XML itself is well formed.
    for (int i = 0; i < 40; ++i)
        deep << "<a>";
    for (int i = 0; i < 40; ++i)
        deep << "</a>";

    juce::MemoryOutputStream out;
    out.writeString (deep);
    out.writeInt (0);

    Instance instance;
    // A deep copy is needed, since a plain ValueTree copy would share its data with uiState and
    // the comparison would hold whatever the restore did.
    const auto before = instance.processor.uiState.createCopy();
    instance.restore (out.getMemoryBlock());
    EXPECT_TRUE (instance.processor.uiState.isEquivalentTo (before));
}
} // namespace
