// Scripted host scenarios against a controller that records every notification: the
// exact order of the calls, who hears them first, and the editing flag during each.

#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

using namespace arakit;
using namespace arakit::test;
using arakit::host::SimulatedHost;

namespace
{
// Runs edits through a simulated host and compares the lines its controller and listeners write
// into one shared transcript. A typical test calls buildGraph, which fills the object pointers and
// empties the transcript, then registers listeners, runs an edit cycle and compares the whole
// vector, so an extra, missing or misplaced call fails it. Listeners are heard only for the
// objects they were added to. A pointer must not be used once its object has been removed from the
// host.
class DocumentTranscript : public ::testing::Test
{
protected:
    DocumentTranscript()
    {
        // Recording starts here, once the host member exists and has its controller.
        controller().transcript = &transcript;
    }

    // The typed access relies on the factory below, which makes controllers of this very type.
    RecordingController& controller() { return host.getDocumentController<RecordingController>(); }

    /** A listener that writes into the same transcript, marked "listener: ". */
    RecordingListener& addListener()
    {
        // The model is given the listener's plain address, so each listener sits in its own
        // allocation and does not move when the vector grows. The caller still has to add the
        // returned listener to the objects it should hear.
        auto& listener = *listeners.emplace_back (std::make_unique<RecordingListener>());
        listener.transcript = &transcript;
        listener.prefix = "listener: ";
        // The listener takes the editing state from the controller, which is how its lines get the
        // same [editing] mark.
        listener.editingSource = &controller();
        return listener;
    }

    /** Builds the usual graph: context "Song", sequence "Drums", source "Kit" with
        modification "Kit mod" and region "Hit" on "Drums". */
    void buildGraph()
    {
        // The order follows the references: the sequence needs the context, the modification needs
        // the source, and the region needs both the modification and the sequence.
        host.edit ([&] {
            context = host.addMusicalContext ({ juce::String ("Song") });
            sequence = host.addRegionSequence ({ juce::String ("Drums"), 0, context });
            // The record leaves the sample count at 0 and the buffer supplies it. 4800 samples at
            // 48000 Hz last 0.1 s, which is the length the region uses.
            source = host.addAudioSource ({ juce::String ("Kit"), "source-1", 0, 48000.0 }, rampSamples (2, 4800));
            modification = host.addAudioModification (source, { juce::String ("Kit mod"), "modification-1" });
            region = host.addPlaybackRegion (modification, { 0.0, 0.1, 2.0, 0.1, sequence, juce::String ("Hit") });
        });
        // Drops the lines written while building, so a test compares only what it causes itself.
        transcript.clear();
    }

    // Declared before the host, which still notifies them while it closes the document.
    Factory factory = makeFactory<RecordingController>();
    Transcript transcript;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    // Uses the factory, so it has to be declared after it. Members are destroyed in reverse order,
    // which makes the host go first.
    SimulatedHost host { factory };

    // These stay null until buildGraph has run; tests that make their own objects leave them so.
    MusicalContext* context = nullptr;
    RegionSequence* sequence = nullptr;
    AudioSource* source = nullptr;
    AudioModification* modification = nullptr;
    PlaybackRegion* region = nullptr;
};
} // namespace

TEST_F (DocumentTranscript, BuildingAGraphTellsTheControllerFirstWithTheEditingFlagSetInside)
{
    // Added to the document alone, so only calls about the document get a listener line. Calls
    // about membership in a context, source, modification or sequence appear once, from the
    // controller.
    host.getDocument().addListener (&addListener());
    host.edit ([&] {
        auto* ctx = host.addMusicalContext ({ juce::String ("Live") });
        auto* seq = host.addRegionSequence ({ juce::String ("Perc"), 1, ctx });
        auto* src = host.addAudioSource ({ juce::String ("Loop"), "source-2" }, rampSamples (1, 100));
        auto* mod = host.addAudioModification (src, { juce::String ("Loop mod"), "modification-2" });
        host.addPlaybackRegion (mod, { 0.0, 0.001, 1.0, 0.001, seq, juce::String ("Clap") });
    });

    // The first and last pairs carry no [editing] mark: the flag is set only after
    // willBeginEditing has reached everyone and is cleared before didEndEditing goes out. A
    // sequence joins the document before its musical context, and a region joins its modification
    // before its sequence.
    const Transcript expected {
        "willBeginEditing",
        "listener: willBeginEditing",
        "didAddMusicalContextToDocument Live [editing]",
        "listener: didAddMusicalContextToDocument Live [editing]",
        "didAddRegionSequenceToDocument Perc [editing]",
        "listener: didAddRegionSequenceToDocument Perc [editing]",
        "didAddRegionSequenceToMusicalContext Live Perc [editing]",
        "didAddAudioSourceToDocument Loop [editing]",
        "listener: didAddAudioSourceToDocument Loop [editing]",
        "didAddAudioModificationToAudioSource Loop Loop mod [editing]",
        "didAddPlaybackRegionToAudioModification Loop mod Clap [editing]",
        "didAddPlaybackRegionToRegionSequence Perc Clap [editing]",
        "didEndEditing",
        "listener: didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    EXPECT_FALSE (controller().isHostEditingDocument());
}

TEST_F (DocumentTranscript, RemovingARegionLeavesRenderersThenSequenceThenModificationThenDestroysIt)
{
    TestProcessor processor;
    buildGraph();
    // Both renderers get the region below, so the removal has to take it out of each of them
    // before it touches the model.
    host.bind (processor, { true, true, false });
    host.addToPlaybackRenderer (processor, region);
    host.addToEditorRenderer (processor, region);
    // One listener is added to three objects but not to the document, which is why the begin and
    // end lines have no listener copy.
    auto& listener = addListener();
    sequence->addListener (&listener);
    modification->addListener (&listener);
    region->addListener (&listener);
    // Discards anything that binding the processor and filling the renderers has written.
    transcript.clear();

    host.edit ([&] { host.removePlaybackRegion (region); });

    // The region is let go from the outside in: renderers, sequence, modification, and only then
    // destruction. The name Hit can still be printed in the last line because willDestroy comes
    // while the object is alive.
    const Transcript expected {
        "willBeginEditing",
        "playback renderer: willRemovePlaybackRegion Hit [editing]",
        "playback renderer: didRemovePlaybackRegion Hit [editing]",
        "editor renderer: willRemovePlaybackRegion Hit",
        "editor renderer: didRemovePlaybackRegion Hit",
        "willRemovePlaybackRegionFromRegionSequence Drums Hit [editing]",
        "listener: willRemovePlaybackRegionFromRegionSequence Drums Hit [editing]",
        "willRemovePlaybackRegionFromAudioModification Kit mod Hit [editing]",
        "listener: willRemovePlaybackRegionFromAudioModification Kit mod Hit [editing]",
        "willDestroyPlaybackRegion Hit [editing]",
        "listener: willDestroyPlaybackRegion Hit [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    // The will calls only announce the removal; these lists show that it took place.
    EXPECT_TRUE (sequence->getPlaybackRegions().empty());
    EXPECT_TRUE (modification->getPlaybackRegions().empty());
    EXPECT_TRUE (processor.playback()->getPlaybackRegions().empty());
}

TEST_F (DocumentTranscript, RemovingASourceRemovesItsRegionsAndModificationsFirst)
{
    buildGraph();
    // Only the source is named here. Its modification and region go with it, without calls of
    // their own from the test.
    host.edit ([&] { host.removeAudioSource (source); });

    // Children leave before their parents: region, then modification, then source. Each is first
    // detached from its parent and then destroyed, so no call names an object whose parent is
    // already gone.
    const Transcript expected {
        "willBeginEditing",
        "willRemovePlaybackRegionFromRegionSequence Drums Hit [editing]",
        "willRemovePlaybackRegionFromAudioModification Kit mod Hit [editing]",
        "willDestroyPlaybackRegion Hit [editing]",
        "willRemoveAudioModificationFromAudioSource Kit Kit mod [editing]",
        "willDestroyAudioModification Kit mod [editing]",
        "willRemoveAudioSourceFromDocument Kit [editing]",
        "willDestroyAudioSource Kit [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    EXPECT_TRUE (host.getDocument().getAudioSources().empty());
}

TEST_F (DocumentTranscript, RemovingASequenceLeavesItsContextThenTheDocument)
{
    buildGraph();
    // Removing the sequence also removes the region on it, although the region's source and
    // modification stay in the document. The context follows in the same cycle, when no sequence
    // refers to it any more.
    host.edit ([&] {
        host.removeRegionSequence (sequence);
        host.removeMusicalContext (context);
    });

    // Leaving mirrors joining: the sequence leaves its context first and the document second,
    // while on adding it joined the document first.
    const Transcript expected {
        "willBeginEditing",
        "willRemovePlaybackRegionFromRegionSequence Drums Hit [editing]",
        "willRemovePlaybackRegionFromAudioModification Kit mod Hit [editing]",
        "willDestroyPlaybackRegion Hit [editing]",
        "willRemoveRegionSequenceFromMusicalContext Song Drums [editing]",
        "willRemoveRegionSequenceFromDocument Drums [editing]",
        "willDestroyRegionSequence Drums [editing]",
        "willRemoveMusicalContextFromDocument Song [editing]",
        "willDestroyMusicalContext Song [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
}

TEST_F (DocumentTranscript, NewPropertiesAreStoredBetweenWillAndDid)
{
    buildGraph();
    auto& listener = addListener();
    // The listener is added to four objects, but not to the modification or the document, so the
    // updates of those two appear without listener lines.
    source->addListener (&listener);
    sequence->addListener (&listener);
    region->addListener (&listener);
    context->addListener (&listener);

    // An update passes a complete record, so values that are meant to stay, such as the persistent
    // IDs and the region's sequence, are repeated.
    host.edit ([&] {
        host.updateRegionSequenceProperties (sequence, { juce::String ("Perc"), 0, context });
        host.updatePlaybackRegionProperties (region, { 0.0, 0.1, 3.0, 0.1, sequence, juce::String ("Snare") });
        // No buffer comes with an update, so the record itself has to state the 4800 samples and 2
        // channels the source was built with.
        host.updateAudioSourceProperties (source, { juce::String ("Kit 2"), "source-1", 4800, 48000.0, 2 });
        host.updateMusicalContextProperties (context, { juce::String ("Chorus") });
        host.updateAudioModificationProperties (modification, { juce::String ("Kit mod 2"), "modification-1" });
        // The document has had no name so far, which the recorder prints as a question mark.
        host.updateDocumentProperties ({ juce::String ("My song") });
    });

    // The recorder prints the object's current name, so "will" shows the old one.
    const Transcript expected {
        "willBeginEditing",
        "willUpdateRegionSequenceProperties Drums -> Perc [editing]",
        "listener: willUpdateRegionSequenceProperties Drums -> Perc [editing]",
        "didUpdateRegionSequenceProperties Perc [editing]",
        "listener: didUpdateRegionSequenceProperties Perc [editing]",
        "willUpdatePlaybackRegionProperties Hit -> Snare [editing]",
        "listener: willUpdatePlaybackRegionProperties Hit -> Snare [editing]",
        "didUpdatePlaybackRegionProperties Snare [editing]",
        "listener: didUpdatePlaybackRegionProperties Snare [editing]",
        "willUpdateAudioSourceProperties Kit -> Kit 2 [editing]",
        "listener: willUpdateAudioSourceProperties Kit -> Kit 2 [editing]",
        "didUpdateAudioSourceProperties Kit 2 [editing]",
        "listener: didUpdateAudioSourceProperties Kit 2 [editing]",
        "willUpdateMusicalContextProperties Song -> Chorus [editing]",
        "listener: willUpdateMusicalContextProperties Song -> Chorus [editing]",
        "didUpdateMusicalContextProperties Chorus [editing]",
        "listener: didUpdateMusicalContextProperties Chorus [editing]",
        "willUpdateAudioModificationProperties Kit mod -> Kit mod 2 [editing]",
        "didUpdateAudioModificationProperties Kit mod 2 [editing]",
        "willUpdateDocumentProperties ? -> My song [editing]",
        "didUpdateDocumentProperties My song [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    // 3.0 is the third number in the region's record, so the times were stored along with the
    // name.
    EXPECT_DOUBLE_EQ (region->getStartInPlaybackTime(), 3.0);
}

TEST_F (DocumentTranscript, ARecordWithoutNameOrColourFieldsKeepsThem)
{
    buildGraph();
    const Colour red { 1.0f, 0.0f, 0.0f };
    host.edit ([&] {
        host.updateRegionSequenceProperties (sequence, { juce::String ("Drums"), 0, context, red });
        // The last two flags say whether the record has a name field and a colour field at all.
        // With both false the empty values mean "not told" and the stored name and colour stay,
        // here Drums and red.
        RegionSequenceProperties oldHostRecord { std::nullopt, 0, context, std::nullopt, false, false };
        host.updateRegionSequenceProperties (sequence, oldHostRecord);

        // Here the name flag is true and the name empty, which means "has no name", so Hit is
        // erased. The colour flag is false, so the colour is left alone.
        PlaybackRegionProperties regionRecord { 0.0, 0.1, 2.0, 0.1, sequence, std::nullopt, std::nullopt, true, false };
        host.updatePlaybackRegionProperties (region, regionRecord);
    });

    EXPECT_EQ (nameOf (sequence), "Drums");
    ASSERT_TRUE (sequence->getColour().has_value());
    EXPECT_EQ (*sequence->getColour(), red);
    EXPECT_FALSE (region->getName().has_value()) << "a record with the name field and no name removes the name";
}

TEST_F (DocumentTranscript, MovingARegionOrASequenceChangesTheirParentsInsideTheUpdate)
{
    buildGraph();
    MusicalContext* other = nullptr;
    RegionSequence* perc = nullptr;
    // The targets of the moves are made in a cycle of their own, whose lines are cleared before
    // the part under test.
    host.edit ([&] {
        other = host.addMusicalContext ({ juce::String ("Bridge") });
        perc = host.addRegionSequence ({ juce::String ("Perc"), 1, context });
    });
    transcript.clear();

    host.edit ([&] {
        // The region moves to the new sequence first, so the second update moves a sequence that
        // already has a region on it.
        host.updatePlaybackRegionProperties (region, { 0.0, 0.1, 2.0, 0.1, perc, juce::String ("Hit") });
        host.updateRegionSequenceProperties (perc, { juce::String ("Perc"), 1, other });
    });

    // The parents change between will and did: the old one is left before the new one is joined.
    // The region keeps its modification, so no line mentions one.
    const Transcript expected {
        "willBeginEditing",
        "willUpdatePlaybackRegionProperties Hit -> Hit [editing]",
        "willRemovePlaybackRegionFromRegionSequence Drums Hit [editing]",
        "didAddPlaybackRegionToRegionSequence Perc Hit [editing]",
        "didUpdatePlaybackRegionProperties Hit [editing]",
        "willUpdateRegionSequenceProperties Perc -> Perc [editing]",
        "willRemoveRegionSequenceFromMusicalContext Song Perc [editing]",
        "didAddRegionSequenceToMusicalContext Bridge Perc [editing]",
        "didUpdateRegionSequenceProperties Perc [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    // A move has to keep both sides of the link in step: the child's pointer to its parent and the
    // child lists of the old and the new parent.
    EXPECT_EQ (region->getRegionSequence(), perc);
    EXPECT_EQ (perc->getPlaybackRegions(), std::vector<PlaybackRegion*> { region });
    EXPECT_TRUE (sequence->getPlaybackRegions().empty());
    EXPECT_EQ (other->getRegionSequences(), std::vector<RegionSequence*> { perc });
    EXPECT_EQ (context->getRegionSequences(), std::vector<RegionSequence*> { sequence });
}

TEST_F (DocumentTranscript, SampleAccessAndUndoFlagsChangeBetweenWillAndDid)
{
    buildGraph();
    // Sample access is switched outside an edit cycle, so these lines carry no [editing] mark and
    // no begin or end surrounds them.
    host.setSampleAccess (source, true);
    host.setSampleAccess (source, true); // no change: nothing is sent
    host.setSampleAccess (source, false);
    // The undo flags, in contrast, are changed inside an edit cycle.
    host.edit ([&] {
        host.deactivateAudioSourceForUndo (source, true);
        host.deactivateAudioModificationForUndo (modification, true);
    });

    // The word on or off is the requested value, and the part in brackets is the state read from
    // the object during the call. The will line therefore shows the old state and the did line the
    // new one.
    const Transcript expected {
        "willEnableAudioSourceSamplesAccess Kit on (access off)",
        "didEnableAudioSourceSamplesAccess Kit on (access on)",
        "willEnableAudioSourceSamplesAccess Kit off (access on)",
        "didEnableAudioSourceSamplesAccess Kit off (access off)",
        "willBeginEditing",
        "willDeactivateAudioSourceForUndoHistory Kit on (active) [editing]",
        "didDeactivateAudioSourceForUndoHistory Kit on (deactivated) [editing]",
        "willDeactivateAudioModificationForUndoHistory Kit mod on (active) [editing]",
        "didDeactivateAudioModificationForUndoHistory Kit mod on (deactivated) [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
}

TEST_F (DocumentTranscript, ContentUpdatesFromTheHostCarryTheirScopes)
{
    buildGraph();
    // The flags arrive unchanged at the controller. Both calls are made outside an edit cycle, so
    // the transcript holds nothing but the two updates.
    host.updateAudioSourceContent (source, ContentUpdateScopes (0x1e), rampSamples (2, 10));
    host.updateMusicalContextContent (context, {}, ContentUpdateScopes (0x13));

    const Transcript expected {
        "doUpdateAudioSourceContent Kit 0x1e",
        "doUpdateMusicalContextContent Song 0x13",
    };
    EXPECT_EQ (transcript, expected);
}

TEST_F (DocumentTranscript, SequencesAreSortedByOrderIndexAtTheEndOfTheCycleThatChangedIt)
{
    RegionSequence* a = nullptr;
    RegionSequence* b = nullptr;
    RegionSequence* c = nullptr;
    // The order indexes 0 and 2 leave a gap for the sequence added later.
    host.edit ([&] {
        a = host.addRegionSequence ({ juce::String ("A"), 0 });
        b = host.addRegionSequence ({ juce::String ("B"), 2 });
    });
    EXPECT_EQ (host.getDocument().getRegionSequences(), (std::vector<RegionSequence*> { a, b }));
    transcript.clear();

    // C is added after B but has index 1, so it must end up between A and B. The sort runs once
    // the edits of the cycle are done, which puts its line after the add and before didEndEditing.
    host.edit ([&] { c = host.addRegionSequence ({ juce::String ("C"), 1 }); });
    const Transcript expected {
        "willBeginEditing",
        "didAddRegionSequenceToDocument C [editing]",
        "didReorderRegionSequencesInDocument [editing]",
        "didEndEditing",
    };
    EXPECT_EQ (transcript, expected);
    EXPECT_EQ (host.getDocument().getRegionSequences(), (std::vector<RegionSequence*> { a, c, b }));

    transcript.clear();
    // A moves from index 0 to 3, behind C at 1 and B at 2.
    host.edit ([&] { host.updateRegionSequenceProperties (a, { juce::String ("A"), 3 }); });
    // The last line is didEndEditing, so the reorder has to be the one before it.
    EXPECT_EQ (transcript.at (transcript.size() - 2), "didReorderRegionSequencesInDocument [editing]");
    EXPECT_EQ (host.getDocument().getRegionSequences(), (std::vector<RegionSequence*> { c, b, a }));

    transcript.clear();
    // Only the name changes and the index stays 3, so there is nothing to sort.
    host.edit ([&] { host.updateRegionSequenceProperties (a, { juce::String ("A2"), 3 }); });
    EXPECT_EQ (std::count (transcript.begin(), transcript.end(), "didReorderRegionSequencesInDocument [editing]"), 0)
        << "an update that keeps the order sends no reorder";
}

TEST_F (DocumentTranscript, AListenerThatLeavesDuringANotificationIsNotCalledAgain)
{
    buildGraph();
    auto& first = addListener();
    auto& second = addListener();
    // A prefix of its own lets the lines of this listener be counted separately below.
    second.prefix = "second: ";

    // Removes another listener from inside a callback, while the sequence is still going through
    // its list. Both pointers have no initial value and must be set before the sequence can call
    // it.
    struct Leaver : public RegionSequenceListener
    {
        RegionSequence* sequence;
        RegionSequenceListener* other;
        void willUpdateRegionSequenceProperties (RegionSequence*, const RegionSequenceProperties&) override
        {
            sequence->removeListener (other);
        }
    } leaver;
    leaver.sequence = sequence;
    leaver.other = &second;

    // The order of adding matters: the leaver stands before the second listener and removes it
    // before its turn. Were the second one ahead, it would already have written its will line.
    sequence->addListener (&first);
    sequence->addListener (&leaver);
    sequence->addListener (&second);
    host.edit ([&] { host.updateRegionSequenceProperties (sequence, { juce::String ("Perc"), 0, context }); });

    // rfind with position 0 matches only at the start of the line, so this counts the lines with
    // the second listener's prefix.
    EXPECT_EQ (std::count_if (transcript.begin(), transcript.end(), [] (const std::string& l) { return l.rfind ("second: ", 0) == 0; }), 0);
    // The first listener still hears the did call exactly once, so the removal has not upset the
    // delivery to those that stay.
    EXPECT_EQ (std::count (transcript.begin(), transcript.end(), "listener: didUpdateRegionSequenceProperties Perc [editing]"), 1);
    // The leaver is local to this test while the sequence lives on in the host, which still sends
    // notifications when it closes. Without this line the sequence would keep a dangling pointer.
    sequence->removeListener (&leaver);
}
