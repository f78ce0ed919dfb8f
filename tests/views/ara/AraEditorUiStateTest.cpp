// The ARA editor's UI state: what it writes, and how reopening finds the edited track
// again after renames, duplicates, reordering and tracks made later, from damaged trees
// as well. Trees travel through the binary XML the processor saves them as.

#include "ara/LyraxAraRegionSequence.h"
#include "ara/TrackName.h"
#include "model/GlobalState.h"
#include "tests/views/ara/AraEditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lyrax::test
{
namespace
{
    // Checks what an editor stores about its edited track and how a new editor reads such a tree
    // back. A tree is either saved by one editor or built by hand, sometimes altered, and then
    // handed to an editor that restores from it while it opens. The host's song, the list of open
    // editors and the three track pointers are the state the steps of a test share. Tracks must be
    // in the song before an editor opens if the restore is to find them, and an editor left open
    // affects the choice of the next one.
    class AraEditorUiState : public ::testing::Test,
                             public AraEditorFixture
    {
    protected:
        void addTracks()
        {
            // The add helpers work inside an editing cycle, so the tracks and their clips are made
            // in one edit call.
            host->edit ([&] {
                drums = addTrack ("Drums", 0);
                bass = addTrack ("Bass", 1);
                keys = addTrack ("Keys", 2);
                // One source of 60 s serves all three tracks. Their clips run from 0 to 40 s, so
                // the song reaches well past the times restored in these tests, which go up to 10
                // s.
                auto* audio = addAudio ("a", 60.0);
                for (auto* track : { drums, bass, keys })
                    addRegion (audio, track, 0.0, 40.0);
            });
        }

        /** The tree as the processor stores it and the host gives it back. */
        static juce::ValueTree throughProcessorBlob (const juce::ValueTree& tree)
        {
            // After this trip the properties come back as text, since XML attributes carry no
            // types: an order of 2 returns as "2". The tree must be valid, because createXml gives
            // null for an invalid one.
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
            // getXmlFromBinary gives null for data it does not recognise; the caller then gets an
            // invalid tree.
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
            return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        }

        /** Opens an editor on the tree, returns what it edits, and closes it again. */
        juce::String reopenEditing (const juce::ValueTree& tree)
        {
            // The round trip also gives the editor a tree of its own, so what it saves on closing
            // does not reach the caller's tree. The track name is copied out before the editor
            // goes.
            auto& editor = openEditor (1000, 700, throughProcessorBlob (tree));
            const auto track = editor.view().m_editingTrack;
            closeEditor (editor);
            return track;
        }

        // The sequence must be a LyraxAraRegionSequence, as the result of the cast is used without
        // a check.
        static juce::String identityOf (arakit::RegionSequence* sequence)
        {
            return dynamic_cast<LyraxAraRegionSequence*> (sequence)->getTrackIdentity();
        }

        // The host's document owns the sequences; these pointers are null until a test or
        // addTracks sets them.
        arakit::RegionSequence* drums = nullptr;
        arakit::RegionSequence* bass = nullptr;
        arakit::RegionSequence* keys = nullptr;
    };
} // namespace

// "bass" and "Bass" differ in case alone, so the edited track counts as a duplicate but not as an
// exact one.
TEST_F (AraEditorUiState, WritesTheEditedSequencesIdentityLabelOrderAndDuplicates)
{
    host->edit ([&] {
        drums = addTrack ("Drums", 0);
        bass = addTrack ("bass", 1);
        keys = addTrack ("Bass", 2);
        addRegion (addAudio ("a"), keys, 0.0, 4.0);
    });
    auto& editor = openEditor();
    // The name comes from TrackName instead of a literal, because two tracks match "Bass" when
    // case is ignored.
    editor.view().EditTrack (lyrax::ara::TrackName (keys));
    editor.view().SaveUiToState();
    // A ValueTree is a handle to shared data, so this copy also shows what the second save below
    // writes, as long as saving changes the tree in place.
    const auto tree = editor.view().m_uiState;

    EXPECT_EQ (tree["editingRegionID"].toString(),
               controller().GetPlaybackRegionArchiveID (keys->getPlaybackRegions().front()));
    EXPECT_EQ (tree["editingTrackIdentity"].toString(), identityOf (keys));
    EXPECT_TRUE (static_cast<bool> (tree["editingTrackDuplicate"]));
    EXPECT_FALSE (static_cast<bool> (tree["editingTrackExactDuplicate"]));
    EXPECT_EQ (tree["editingTrackLabel"].toString(), "Bass");
    EXPECT_EQ (static_cast<int> (tree["editingTrackOrder"]), 2);

    // Editing no track must overwrite the old entries with empty texts and an order of -1; entries
    // left from "Bass" would bring that track back on reopening.
    editor.view().EditTrack ({});
    editor.view().SaveUiToState();
    EXPECT_EQ (tree["editingRegionID"].toString(), "");
    EXPECT_EQ (tree["editingTrackIdentity"].toString(), "");
    EXPECT_EQ (static_cast<int> (tree["editingTrackOrder"]), -1);
}

TEST_F (AraEditorUiState, ReopensTheSavedTrackFromWhatStillMatches)
{
    addTracks();
    juce::ValueTree saved;
    {
        auto& editor = openEditor();
        editor.view().EditTrack ("Bass");
        editor.view().SaveUiToState();
        // A deep copy, so that the save on closing cannot change it.
        saved = editor.view().m_uiState.createCopy();
        closeEditor (editor);
    }

    // Each case spoils some of the saved clues and names the track still found. "Drums", the first
    // free track, is the result when nothing matches. Label and order must agree: "Keys" with
    // order 2 finds Keys, but with order 1, the place of Bass, it finds nothing and Drums is
    // edited. Numbers and words of the wrong kind must lead to the same fallback.
    const struct
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change;
        juce::String expected;
    } cases[] = {
        { "as saved", [] (juce::ValueTree&) {}, "Bass" },
        { "identity alone", [] (juce::ValueTree& t) { t.removeProperty ("editingTrack", nullptr); t.removeProperty ("editingRegionID", nullptr); }, "Bass" },
        { "the name alone", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", "0123", nullptr); t.removeProperty ("editingRegionID", nullptr); t.removeProperty ("editingTrackOrder", nullptr); }, "Bass" },
        { "the name ignoring case", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", "", nullptr); t.setProperty ("editingTrack", "KEYS", nullptr); t.setProperty ("editingRegionID", "", nullptr); t.removeProperty ("editingTrackOrder", nullptr); }, "Keys" },
        { "label and order", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", "none", nullptr); t.setProperty ("editingTrack", "Gone", nullptr); t.setProperty ("editingRegionID", "", nullptr); t.setProperty ("editingTrackLabel", "Keys", nullptr); t.setProperty ("editingTrackOrder", 2, nullptr); }, "Keys" },
        { "label at another order", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", "none", nullptr); t.setProperty ("editingTrack", "Gone", nullptr); t.setProperty ("editingRegionID", "", nullptr); t.setProperty ("editingTrackLabel", "Keys", nullptr); t.setProperty ("editingTrackOrder", 1, nullptr); }, "Drums" },
        { "a huge order index", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", "x", nullptr); t.setProperty ("editingTrack", "Gone", nullptr); t.setProperty ("editingRegionID", "", nullptr); t.setProperty ("editingTrackOrder", "99999999999999999999", nullptr); }, "Drums" },
        { "wrong types", [] (juce::ValueTree& t) { t.setProperty ("editingTrackIdentity", 12, nullptr); t.setProperty ("editingTrack", 3.5, nullptr); t.setProperty ("editingTrackDuplicate", "perhaps", nullptr); t.setProperty ("editingTrackOrder", "abc", nullptr); t.setProperty ("editingRegionID", "", nullptr); }, "Drums" },
        { "no ARA keys", [] (juce::ValueTree& t) { t = juce::ValueTree ("pluginState"); }, "Drums" },
    };

    for (const auto& c : cases)
    {
        // Cases remove and overwrite properties, so each starts from a fresh copy.
        auto tree = saved.createCopy();
        c.change (tree);
        // The editor is closed again within the call; left open, it would hold its track and shift
        // the fallback of later cases away from Drums.
        EXPECT_EQ (reopenEditing (tree), c.expected) << c.what;
    }
}

// After the update no track is called "Keys" and none has that label at order 2, so neither the
// saved name nor label and order can lead back to it.
TEST_F (AraEditorUiState, ATrackRenamedOrMovedInTheHostIsFoundByItsIdentity)
{
    addTracks();
    juce::ValueTree saved;
    {
        auto& editor = openEditor();
        editor.view().EditTrack ("Keys");
        editor.view().SaveUiToState();
        saved = editor.view().m_uiState.createCopy();
        closeEditor (editor);
    }

    // Starts from the current properties so that the update changes the name and the order alone.
    auto properties = propertiesOf (keys);
    properties.name = juce::String ("Drums");
    properties.orderIndex = 0;
    host->edit ([&] { host->updateRegionSequenceProperties (keys, properties); });

    // "Drums" is now the host's name for two tracks, so the expected name is asked of the sequence
    // itself.
    EXPECT_EQ (reopenEditing (saved), lyrax::ara::TrackName (keys));
}

// A saved identity without a track is kept as pending: the view edits something else meanwhile,
// but must not replace the identity with that track's own when it saves.
TEST_F (AraEditorUiState, AnIdentityThatMatchesNothingYetSurvivesSavesUntilTheHostMakesItsTrack)
{
    addTracks();
    juce::ValueTree tree ("pluginState");
    tree.setProperty ("editingTrackIdentity", "0123456789abcdef0123456789abcdef", nullptr);

    auto& editor = openEditor (1000, 700, tree);
    auto& view = editor.view();
    EXPECT_EQ (view.m_editingTrack, "Drums") << "meanwhile another choice";
    view.SaveUiToState();
    // Had the save written the identity of Drums here, the track made below could not be
    // recognised.
    EXPECT_EQ (view.m_uiState["editingTrackIdentity"].toString(), "0123456789abcdef0123456789abcdef");

    // The host makes the track later; the next commit of the edited track's clips finds it.
    arakit::RegionSequence* later = nullptr;
    host->edit ([&] {
        later = addTrack ("Later", 3);
        // Set ahead of the rename, so the identity is in place whenever the commit is reported.
        dynamic_cast<LyraxAraRegionSequence*> (later)->setTrackIdentity ("0123456789abcdef0123456789abcdef");
        auto properties = propertiesOf (drums);
        properties.name = juce::String ("Drums renamed"); // the controller reports a commit of the track's clips
        host->updateRegionSequenceProperties (drums, properties);
    });

    // The view leaves Drums by itself for the track it was waiting for.
    EXPECT_EQ (view.m_editingTrack, lyrax::ara::TrackName (later));
    EXPECT_EQ (view.getEditedRegionSequence(), later);
    view.SaveUiToState();
    EXPECT_EQ (view.m_uiState["editingTrackIdentity"].toString(), "0123456789abcdef0123456789abcdef");

    // A user's choice ends the wait for a saved identity.
    juce::ValueTree other ("pluginState");
    other.setProperty ("editingTrackIdentity", "ffffffffffffffffffffffffffffffff", nullptr);
    auto& second = openEditor (1000, 700, other);
    // This call counts as a user's choice, so the save below writes the identity of Keys and drops
    // the pending one.
    second.view().EditTrack ("Keys");
    second.view().SaveUiToState();
    EXPECT_EQ (second.view().m_uiState["editingTrackIdentity"].toString(), identityOf (keys));
}

// With no saved track the order of choice is the host's selected track if no open editor has it,
// then the first track that is free.
TEST_F (AraEditorUiState, WithoutASavedTrackTheHostsSelectionOrAFreeTrackIsEdited)
{
    addTracks();
    auto& first = openEditor();
    EXPECT_EQ (first.view().m_editingTrack, "Drums");

    auto& second = openEditor();
    EXPECT_EQ (second.view().m_editingTrack, "Bass") << "a track no open editor edits";

    // The host's selected track, unless an open editor edits it already.
    arakit::ViewSelection selection;
    selection.regionSequences = { keys };
    // The second editor was opened last, so its processor is the one at the back of the list.
    host->selectInEditorView (*editors.back().processor, selection);
    // Restoring is run again by hand, because the selection came after the editor had opened.
    second.view().RestoreUiFromState();
    EXPECT_EQ (second.view().m_editingTrack, "Keys");

    selection.regionSequences = { drums };
    host->selectInEditorView (*editors.back().processor, selection);
    second.view().EditTrack ({});
    // Emptied so that no entry about Keys remains, which would be found before the host's
    // selection is considered.
    second.view().m_uiState.removeAllProperties (nullptr);
    second.view().RestoreUiFromState();
    EXPECT_EQ (second.view().m_editingTrack, "Bass") << "Drums is taken by the first editor";
}

TEST_F (AraEditorUiState, RangesReadMissingOrUnparsablePartsAsZero)
{
    // An end before the start is raised to the start, so "4|1.5" gives 4 to 4. "2" has no end,
    // which reads as 0 and is raised to 2. Values that are not finite count as 0, and a third part
    // is ignored.
    const struct
    {
        const char* text;
        juce::Range<double> expected;
    } cases[] = { { "1.5|4", { 1.5, 4.0 } }, { "4|1.5", { 4.0, 4.0 } }, { "2", { 2.0, 2.0 } }, { "", { 0.0, 0.0 } }, { "x|y", { 0.0, 0.0 } }, { "|3", { 0.0, 3.0 } }, { "nan|inf", { 0.0, 0.0 } }, { "1|2|3", { 1.0, 2.0 } } };

    for (const auto& c : cases)
        EXPECT_EQ (LyraxAraEditorView::rangeFromVar (juce::String (c.text)), c.expected) << c.text;
}

// Ranges that are empty or too short give way to defaults: a loop of 0 to 4 s, a visible time of 0
// to 10 s and the note range 0 to 783. The saved time range "3|3.5", half a second long, is
// already too short.
TEST_F (AraEditorUiState, RestoresTheLoopAndTheVisibleRangesWithTheirDefaults)
{
    addTracks();
    const struct
    {
        const char* what;
        const char* loop;
        const char* visibleTime;
        const char* visibleNotes;
        // Holds a start and a duration, so { 3.0, 2.5 } stands for 3 to 5.5 s. It takes the place
        // of the empty saved loop "5|5".
        std::optional<arakit::TimeRange> hostRange;
        juce::Range<float> expectedLoop;
        juce::Range<double> expectedTime, expectedNotes;
    } cases[] = {
        { "as saved", "2|6", "1|9", "100|400", std::nullopt, { 2.0f, 6.0f }, { 1.0, 9.0 }, { 100.0, 400.0 } },
        { "short and empty", "", "3|3.5", "", std::nullopt, { 0.0f, 4.0f }, { 0.0, 10.0 }, { 0.0, 783.0 } },
        { "the host's time selection", "5|5", "", "x", arakit::TimeRange { 3.0, 2.5 }, { 3.0f, 5.5f }, { 0.0, 10.0 }, { 0.0, 783.0 } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("pluginState");
        tree.setProperty ("editingTrack", "Bass", nullptr);
        tree.setProperty ("isLoop", true, nullptr);
        tree.setProperty ("loopRange", c.loop, nullptr);
        tree.setProperty ("visTime", c.visibleTime, nullptr);
        tree.setProperty ("visNote", c.visibleNotes, nullptr);

        auto& editor = openEditor (1000, 700, tree);
        // The selection needs the processor that openEditor makes, so it comes after the first
        // restore and a second one has to take it up.
        if (c.hostRange.has_value())
        {
            arakit::ViewSelection selection;
            selection.timeRange = c.hostRange;
            host->selectInEditorView (*editors.back().processor, selection);
            editor.view().RestoreUiFromState();
        }

        auto& playHead = *editors.back().playHead;
        EXPECT_EQ (playHead.loopRange.load(), c.expectedLoop) << c.what;
        EXPECT_EQ (editor.view().m_viewModel.visibleRange, c.expectedTime) << c.what;
        EXPECT_EQ (editor.noteEditor().verticalRange, c.expectedNotes) << c.what;
        closeEditor (editor);
    }
}
} // namespace lyrax::test
