// The ARA editor view against the simulated host: the track list, which region
// sequence is edited, host selections, clip IDs and what the host is told of note edits.

#include "ara/TrackName.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "model/GlobalState.h"
#include "model/core/NoteEventList.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/views/ara/AraEditorTestSupport.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    // Drives the view from both sides, by host edits and selections and by direct calls, and
    // compares the track selector, the edited sequence, the workspace rows and the calls the note
    // editor double recorded. Additions and renames are checked after their editing cycle has
    // ended, whereas a removed sequence must be gone from the view within the cycle. Tests share
    // the host's song, the open editors and three track pointers. Where a selection should be
    // followed, makeActive has to come before select, since the document's registry of active
    // editors decides who reacts.
    class AraEditorView : public ::testing::Test,
                          public AraEditorFixture
    {
    protected:
        /** Three tracks (order 0, 1, 2) with two clips each, from 0 s and 5 s, 4 s long. */
        void addThreeTracks()
        {
            // All clips play one modification of a 10 s source, so both spans, 0 to 4 s and 5 to 9
            // s, lie inside it and each track ends at 9 s. The first clip of a track takes the
            // track's name and the second has none.
            host->edit ([&] {
                drums = addTrack ("Drums", 0);
                bass = addTrack ("Bass", 1);
                keys = addTrack ("Keys", 2);
                auto* audio = addAudio ("a");
                for (auto* track : { drums, bass, keys })
                {
                    addRegion (audio, track, 0.0, 4.0, track->getName());
                    addRegion (audio, track, 5.0, 4.0);
                }
            });
        }

        // Builds the "track|ID" form under which layers and note results are kept; a layer adds a
        // suffix such as ":midi". It reads the region and its sequence, so call it before either
        // is removed.
        juce::String clipName (arakit::PlaybackRegion* region)
        {
            return lyrax::ara::TrackName (region->getRegionSequence()) + "|" + controller().GetPlaybackRegionUniqueID (region);
        }

        // The bare ID without the track, which is what the note editor is given when a clip is
        // opened.
        juce::String clipId (arakit::PlaybackRegion* region) { return controller().GetPlaybackRegionUniqueID (region); }

        // Sets the registry directly, so the tests do not depend on which window has the focus.
        void makeActive (TestAraEditor& editor) { controller().activeEditorRegistry.setActiveInternal (&editor); }

        // Leaves the time range unset; an empty list means that nothing of that kind is selected.
        arakit::ViewSelection selectionOf (std::vector<arakit::PlaybackRegion*> regions,
                                           std::vector<arakit::RegionSequence*> sequences = {})
        {
            arakit::ViewSelection selection;
            selection.playbackRegions = std::move (regions);
            selection.regionSequences = std::move (sequences);
            return selection;
        }

        // Owned by the host's document. A pointer is not cleared when its sequence is removed, so
        // it must not be used after that.
        arakit::RegionSequence* drums = nullptr;
        arakit::RegionSequence* bass = nullptr;
        arakit::RegionSequence* keys = nullptr;
    };
} // namespace

//==============================================================================
TEST_F (AraEditorView, LabelsTracksWhoseDisplayNamesMatchIgnoringCaseWithTheirPlaceInTheHost)
{
    arakit::RegionSequence* lower = nullptr;
    host->edit ([&] {
        addTrack ("Derod", 0);
        addTrack ("Other", 1);
        addTrack ("Derod", 2);
    });
    auto& view = openEditor().view();

    EXPECT_EQ (selectorLabels (view), juce::StringArray ({ "Derod (track 1)", "Other", "Derod (track 3)", "<None>" }));

    host->edit ([&] { lower = addTrack ("derod", 3); });

    EXPECT_EQ (selectorLabels (view),
               juce::StringArray ({ "Derod (track 1)", "Other", "Derod (track 3)", "derod (track 4)", "<None>" }));
    // Labels are for display, while trackNames holds the names used for editing. The lists run in
    // parallel, with four tracks and the closing entry for no track.
    EXPECT_EQ (view.m_toolbar.factory.trackSelector->trackNames.size(), 5u);
    EXPECT_EQ (view.m_toolbar.factory.trackSelector->trackNames[3], lyrax::ara::TrackName (lower));
}

// Covers an empty name, a bare "|", which is also the separator in clip names, a missing name, one
// of 1200 characters and one outside ASCII.
TEST_F (AraEditorView, ListsOnlyTheSequencesTheHostShowsAndNamesAwkwardHostNamesReadably)
{
    const juce::String longName = juce::String::repeatedString ("Long", 300);
    arakit::RegionSequence* hidden = nullptr;
    host->edit ([&] {
        addTrack (juce::String(), 0);
        addTrack (juce::String ("|"), 1);
        addTrack (std::nullopt, 2);
        addTrack (longName, 3);
        // The bytes are marked as UTF-8 because a juce::String made from a plain char pointer
        // expects ASCII.
        addTrack (juce::String (juce::CharPointer_UTF8 ("Schlagzeug \xc3\xbc \xe2\x99\xab")), 4);
        hidden = addTrack ("Hidden", 5);
    });
    auto& editor = openEditor();
    // Hiding goes through the editor view of one processor, so the editor has to be open first.
    hide (editor, { hidden });

    const auto labels = selectorLabels (editor.view());
    // Five shown tracks and the closing "<None>"; the hidden sequence has no entry.
    ASSERT_EQ (labels.size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (labels[i].isNotEmpty()) << "a placeholder for unnamed track " << i;
    EXPECT_EQ (labels[3], longName);
    EXPECT_EQ (labels[4], juce::String (juce::CharPointer_UTF8 ("Schlagzeug \xc3\xbc \xe2\x99\xab")));
    EXPECT_EQ (labels[5], "<None>");
    EXPECT_FALSE (labels.contains ("Hidden"));
}

// Two entries read "<None>" here, so they can be told apart by position but not by text.
TEST_F (AraEditorView, AHostTrackNamedNoneStaysEditableAndTheLastEntryEditsNoTrack)
{
    host->edit ([&] {
        addTrack ("<None>", 0);
        addTrack ("Bass", 1);
    });
    auto& editor = openEditor();
    auto& view = editor.view();
    auto& box = view.m_toolbar.factory.trackSelector->comboBox;

    // Item IDs start at 1 and follow the list: 1 is the host's "<None>", 2 is Bass and 3 is the
    // closing entry. The synchronous notification makes the view react before the call returns.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (view.m_editingTrack, "<None>");
    EXPECT_EQ (editor.noteEditor().track, "<None>");
    // A sequence behind the name proves that the host's track is edited and not the entry for no
    // track.
    EXPECT_NE (view.getEditedRegionSequence(), nullptr);

    box.setSelectedId (3, juce::sendNotificationSync);
    // No track is stored as an empty name; "<None>" is just the label shown for it.
    EXPECT_EQ (view.m_editingTrack, "");
    EXPECT_EQ (view.getEditedRegionSequence(), nullptr);
    EXPECT_EQ (selectedLabel (view), "<None>");
    EXPECT_TRUE (view.getWorkspace().getRegionSequenceViews().empty());
    EXPECT_EQ (editor.noteEditor().track, "");
}

// An addition gives an editor without a track something to edit, and that is the first in the
// list, not the sequence that was added.
TEST_F (AraEditorView, WithNoTrackEditedAnAddedSequenceEditsTheFirstListedTrack)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ({});

    arakit::RegionSequence* added = nullptr;
    host->edit ([&] { added = addTrack ("Added", 3); });

    EXPECT_EQ (view.m_editingTrack, "Drums");
    EXPECT_EQ (view.getEditedRegionSequence(), drums);

    // With a track edited the list is refilled and the edited track stays selected.
    view.EditTrack ("Bass");
    host->edit ([&] { addTrack ("Later", 4); });
    EXPECT_EQ (view.m_editingTrack, "Bass");
    EXPECT_EQ (selectedLabel (view), "Bass");
    // Drums, Bass, Keys, Added and Later, followed by "<None>".
    EXPECT_EQ (selectorLabels (view).size(), 6);
    juce::ignoreUnused (added);
}

// The sequence that matches ignoring case comes first in the document, so a search that ignored
// case from the start would return the wrong one.
TEST_F (AraEditorView, ResolvesTheEditedSequenceByExactNameBeforeIgnoringCase)
{
    host->edit ([&] {
        addTrack ("drums", 0);
        addTrack ("Drums", 1);
    });
    auto& view = openEditor().view();

    // Index 1 is "Drums", the second sequence added.
    const auto upper = lyrax::ara::TrackName (host->getDocument().getRegionSequences()[1]);
    view.EditTrack (upper);
    EXPECT_EQ (view.getEditedRegionSequence(), host->getDocument().getRegionSequences()[1]);

    // A name that only matches ignoring case still finds a sequence.
    view.EditTrack (upper.toUpperCase());
    EXPECT_NE (view.getEditedRegionSequence(), nullptr);
    EXPECT_EQ (lyrax::ara::TrackName (view.getEditedRegionSequence()).toUpperCase(), upper.toUpperCase());
}

TEST_F (AraEditorView, AdditionsInsideAnEditingCycleChangeNothingUntilItEndsThenRebuildOnce)
{
    addThreeTracks();
    auto& view = openEditor().view();
    view.EditTrack ("Drums");
    auto& workspace = view.getWorkspace();
    // Counted after EditTrack, so that the difference below comes from the cycle alone.
    const auto rebuilds = workspace.getRebuildCount();
    const auto labels = selectorLabels (view);

    // Adds 20 tracks with a clip each and 5 clips on the edited track, enough to show a rebuild
    // made per addition instead of once per cycle.
    host->edit ([&] {
        auto* audio = addAudio ("more");
        for (int i = 0; i < 20; ++i)
            addRegion (audio, addTrack ("New " + juce::String (i), 10 + i), 0.0, 1.0);
        for (int i = 0; i < 5; ++i)
            addRegion (audio, drums, 20.0 + i, 1.0);

        // Checked while the cycle is still open: neither rows nor selector may react to a song
        // that is half edited.
        EXPECT_EQ (workspace.getRebuildCount(), rebuilds);
        EXPECT_EQ (selectorLabels (view), labels);
    });

    EXPECT_EQ (workspace.getRebuildCount(), rebuilds + 1);
    EXPECT_EQ (selectorLabels (view).size(), labels.size() + 20);
    // The new tracks add entries to the selector but no rows, as the workspace shows the edited
    // sequence alone.
    ASSERT_EQ (workspace.getRegionSequenceViews().size(), 1u);
    // The clips added to Drums start at 20 to 24 s and last 1 s, so the last ends at 25 s; the
    // total range is expected to end one second later.
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getEnd(), 26.0);
}

// A removal cannot wait for the end of the cycle as additions do, because the views would be left
// holding a pointer to a sequence that is gone.
TEST_F (AraEditorView, TheEditedSequenceRemovedInsideACycleTakesItsHeaderAtOnceAndNothingReadsIt)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    // Bass has to be the edited track, since its header and row are the ones that must disappear.
    view.EditTrack ("Bass");
    auto& workspace = view.getWorkspace();
    ASSERT_EQ (workspace.getTrackHeaders().size(), 1u);

    host->edit ([&] {
        host->removeRegionSequence (bass);

        EXPECT_TRUE (workspace.getTrackHeaders().empty());
        EXPECT_TRUE (workspace.getRegionSequenceViews().empty());
        EXPECT_EQ (view.getEditedRegionSequence(), nullptr);
        // Painted while the host still edits: nothing of the removed sequence is read.
        juce::ignoreUnused (editor.createComponentSnapshot (editor.getLocalBounds()));
        // Without a row the waveform area keeps the height of one row instead of shrinking to
        // nothing.
        EXPECT_EQ (workspace.getWaveformsView().getHeight(), WaveformsView::rowHeight);
    });
    // Painted once more after the cycle, when the view has refilled its list.
    juce::ignoreUnused (editor.createComponentSnapshot (editor.getLocalBounds()));

    ASSERT_FALSE (editor.editedSequences.empty());
    // The shell is told as well, by a null sequence, so that it does not keep the removed one.
    EXPECT_EQ (editor.editedSequences.back(), nullptr);
    EXPECT_EQ (view.m_editingTrack, "Bass"); // still edited, without a sequence
    EXPECT_TRUE (workspace.getRegionSequenceViews().empty());
    EXPECT_FALSE (selectorLabels (view).contains ("Bass"));
}

// The header is built directly on the model without an editor, so no view can delete it when the
// sequence goes. Name, label and colour must therefore come from what the header itself has kept.
TEST_F (AraEditorView, AHeaderOutlivingItsSequenceKeepsWhatItShowed)
{
    // Colour parts run from 0 to 1 in the host's type, so 1, 0, 0 is expected back as 255, 0, 0.
    host->edit ([&] { drums = addTrack ("Drums", 0, arakit::Colour { 1.0f, 0.0f, 0.0f }); });
    auto header = std::make_unique<AudioTrackHeaderAra> (model(), drums);

    host->edit ([&] { host->removeRegionSequence (drums); });

    EXPECT_EQ (header->getRegionSequence(), nullptr);
    EXPECT_EQ (header->getTrackName(), "Drums");
    EXPECT_EQ (header->GetTrackLabelName(), "Drums");
    EXPECT_EQ (header->getTrackColor(), juce::Colour (255, 0, 0));
    // Painting goes through the kept values too and must not reach for the sequence.
    juce::ignoreUnused (header->createComponentSnapshot ({ 0, 0, 146, 80 }));
}

// The view and the play head must agree on the context at each stage: present at opening, removed,
// and replaced. The null has to be passed on as well, or the play head would go on holding a
// removed context.
TEST_F (AraEditorView, FollowsMusicalContextsAndTellsThePlayHeadEvenWhenNoneIsLeft)
{
    arakit::MusicalContext* context = nullptr;
    host->edit ([&] { context = host->addMusicalContext ({}); });
    host->edit ([&] { drums = addTrack ("Drums", 0); });
    auto& editor = openEditor();
    auto& view = editor.view();
    auto& playHead = *editors.back().playHead;

    EXPECT_EQ (view.getMusicalContext(), context);
    EXPECT_EQ (playHead.getMusicalContext(), context);

    host->edit ([&] {
        host->removeRegionSequence (drums);
        host->removeMusicalContext (context);
    });

    EXPECT_EQ (view.getMusicalContext(), nullptr);
    EXPECT_EQ (playHead.getMusicalContext(), nullptr);

    arakit::MusicalContext* next = nullptr;
    // No sequence is left at this point, so the new context is picked up from the document and not
    // by way of a track.
    host->edit ([&] { next = host->addMusicalContext ({}); });
    EXPECT_EQ (view.getMusicalContext(), next);
    EXPECT_EQ (playHead.getMusicalContext(), next);
}

//==============================================================================
TEST_F (AraEditorView, WithoutFollowingASelectedClipOpensWithoutATrackChange)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    // The choice is stored in the application settings, so the test sets it instead of relying on
    // what is there.
    view.FollowDawSelectedTrack (false, false);
    view.EditTrack ("Drums");
    makeActive (editor);

    auto* clip = drums->getPlaybackRegions()[1];
    select (editor, selectionOf ({ clip }));
    EXPECT_EQ (view.m_editingTrack, "Drums");
    // Compares the last recorded call, which carries the bare clip ID.
    EXPECT_EQ (editor.noteEditor().calls.back(), "EditClip " + clipId (clip).toStdString());

    // This clip belongs to a track that is not edited, and with following off it must not pull the
    // editor over to Bass.
    select (editor, selectionOf ({ bass->getPlaybackRegions()[0] }));
    EXPECT_EQ (view.m_editingTrack, "Drums");
}

TEST_F (AraEditorView, WhileFollowingASelectedClipOfAnotherTrackEditsThatTrackAndOpensTheClip)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ("Drums");
    // The second argument is false, so the present selection is not applied yet and the change
    // below comes from select.
    view.FollowDawSelectedTrack (true, false);
    makeActive (editor);

    auto* clip = keys->getPlaybackRegions()[1];
    select (editor, selectionOf ({ clip }));

    EXPECT_EQ (view.m_editingTrack, "Keys");
    EXPECT_EQ (view.getEditedRegionSequence(), keys);
    // Opening the clip must be the last call, after the change of track; the other way round the
    // new track would replace the clip just opened.
    EXPECT_EQ (editor.noteEditor().calls.back(), "EditClip " + clipId (clip).toStdString());
    EXPECT_EQ (selectedLabel (view), "Keys");
    EXPECT_TRUE (view.m_appSettings.properties->getBoolValue ("FollowDawSelection"));

    // A selected sequence wins over the clips, and a hidden one is edited without a row.
    hide (editor, { bass });
    // The clip lies on Keys and the sequence is Bass, so the result shows which of the two
    // decides.
    select (editor, selectionOf ({ clip }, { bass }));
    EXPECT_EQ (view.m_editingTrack, "Bass");
    // The track is edited by name, but a hidden sequence is not offered by the view, so there is
    // no sequence to return and no row.
    EXPECT_EQ (view.getEditedRegionSequence(), nullptr);
    EXPECT_TRUE (view.getWorkspace().getRegionSequenceViews().empty());
}

TEST_F (AraEditorView, OnlyTheActiveEditorOfTheDocumentFollowsTheHost)
{
    addThreeTracks();
    auto& first = openEditor (800, 600, juce::ValueTree ("pluginState"), 20, 20);
    auto& second = openEditor (800, 600, juce::ValueTree ("pluginState"), 60, 60);
    first.view().EditTrack ("Drums");
    second.view().EditTrack ("Bass");
    first.view().FollowDawSelectedTrack (true, false);
    second.view().FollowDawSelectedTrack (true, false);

    // Both editors are following and both get the same selection, so being active is the one thing
    // that sets them apart.
    makeActive (second);
    select (first, selectionOf ({ keys->getPlaybackRegions()[0] }));
    select (second, selectionOf ({ keys->getPlaybackRegions()[0] }));

    EXPECT_EQ (first.view().m_editingTrack, "Drums");
    EXPECT_EQ (second.view().m_editingTrack, "Keys");

    // Switching following on applies the host's selection at once, in the active editor only.
    makeActive (first);
    // With the second argument true the selection made earlier, which this editor passed over
    // while inactive, is taken up now without a new one from the host.
    first.view().FollowDawSelectedTrack (true, true);
    EXPECT_EQ (first.view().m_editingTrack, "Keys");
}

TEST_F (AraEditorView, TheHostsTimeSelectionBecomesTheHostSelectedRangeInEveryEditor)
{
    addThreeTracks();
    auto& editor = openEditor();
    makeActive (editor);

    // The host gives a start and a duration, the view keeps a start and an end: 2 and 3.5 become 2
    // to 5.5. A negative duration does not reach backwards but leaves an empty range at the start,
    // so 7 and -2 become 7 to 7.
    const struct
    {
        double start, duration;
        float expectedStart, expectedEnd;
    } cases[] = { { 2.0, 3.5, 2.0f, 5.5f }, { 7.0, -2.0, 7.0f, 7.0f }, { 0.0, 0.0, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        arakit::ViewSelection selection;
        selection.timeRange = arakit::TimeRange { c.start, c.duration };
        select (editor, selection);
        // The view's range is in float while the host's times are double, hence the comparison
        // with float tolerance.
        EXPECT_FLOAT_EQ (editor.view().m_viewModel.hostSelectedRange.getStart(), c.expectedStart);
        EXPECT_FLOAT_EQ (editor.view().m_viewModel.hostSelectedRange.getEnd(), c.expectedEnd);
    }
}

//==============================================================================
TEST_F (AraEditorView, AClipWhoseIdChangesKeepsItsLayersAndALayerUnderTheNewIdGivesWay)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ("Drums");
    auto& noteEditor = editor.noteEditor();

    auto* clip = drums->getPlaybackRegions()[0];
    // Taken before the move, because the name is built from the current ID and could not be had
    // afterwards.
    const auto oldName = clipName (clip);
    noteEditor.addLayer (oldName + ":midi");
    noteEditor.addLayer (oldName + ":spec");

    host->edit ([&] {
        auto properties = propertiesOf (clip);
        properties.startInPlaybackTime = 2.0; // a move gives the clip a new ID
        host->updatePlaybackRegionProperties (clip, properties);
    });

    // The track's clips were committed: the view brings the layer names in step.
    const auto newName = clipName (clip);
    // Added hidden, while the clip's own layer is shown, so the check on visibility further down
    // tells which of the two survived.
    noteEditor.addLayer (newName + ":midi", false); // a stale layer under the new ID
    view.onTrackClipsChanged();

    // Were the two names equal, the checks below would pass or fail for the wrong reason.
    ASSERT_NE (newName, oldName);
    EXPECT_TRUE (noteEditor.HasLayer (newName + ":midi"));
    EXPECT_TRUE (noteEditor.HasLayer (newName + ":spec"));
    EXPECT_FALSE (noteEditor.HasLayer (oldName + ":midi"));
    EXPECT_TRUE (noteEditor.layers[newName + ":midi"].shown) << "the clip's own layer took the new ID";

    const auto& calls = noteEditor.calls;
    // The find calls return the first match; both must exist before their positions can be
    // compared.
    const auto removal = std::find (calls.begin(), calls.end(), "RemoveLayer " + (newName + ":midi").toStdString());
    // rfind with position 0 tests whether the call begins with this text, whatever arguments
    // follow it.
    const auto rename = std::find_if (calls.begin(), calls.end(), [] (const auto& call) { return call.rfind ("onClipRenamed", 0) == 0; });
    ASSERT_NE (removal, calls.end());
    ASSERT_NE (rename, calls.end());
    // The order matters: a removal by name after the rename would delete the layer that had just
    // taken that name.
    EXPECT_LT (removal, rename);
}

// The layers start in the opposite state to the one expected, notes hidden and spectrogram shown,
// so that both checks need the view to act.
TEST_F (AraEditorView, AfterACommitStaleLayersGoAndVisibilityFollowsTheTrack)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ("Drums");
    auto& noteEditor = editor.noteEditor();

    auto* kept = drums->getPlaybackRegions()[0];
    auto* removed = drums->getPlaybackRegions()[1];
    const auto keptName = clipName (kept);
    // Read while the region still exists, since the name is built from the region and its
    // sequence.
    const auto removedName = clipName (removed);
    noteEditor.addLayer (keptName + ":midi", false);
    noteEditor.addLayer (keptName + ":spec", true);
    noteEditor.addLayer (removedName + ":midi");

    // Removes the clip but not its layer; clearing that away is left to the view.
    host->edit ([&] { host->removePlaybackRegion (removed); });
    view.onTrackClipsChanged();

    EXPECT_FALSE (noteEditor.HasLayer (removedName + ":midi"));
    EXPECT_TRUE (noteEditor.layers[keptName + ":midi"].shown);
    EXPECT_FALSE (noteEditor.layers[keptName + ":spec"].shown) << "the track does not show its spectrogram";
    // The note layer also gets the group index of its track, handed over as text.
    EXPECT_EQ (noteEditor.layers[keptName + ":midi"].groupIndex, juce::String (model().GetIndexOfGroup ("Drums")));
}

//==============================================================================
namespace
{
    /** Moves every note of a list by a fixed time; undoable. */
    class ShiftNotes : public juce::UndoableAction
    {
    public:
        // Shares ownership of the list, so the notes stay alive as long as the undo history holds
        // this action.
        ShiftNotes (std::shared_ptr<NoteEventList> notesToShift, float seconds)
            : notes (std::move (notesToShift)),
              shift (seconds)
        {
        }

        bool perform() override { return apply (shift); }
        // Shifting back by the same amount restores the times, so no copy of the old notes is
        // kept.
        bool undo() override { return apply (-shift); }

    private:
        bool apply (float seconds)
        {
            // The list is its own lock. It is held for the whole loop, so code that takes the same
            // lock cannot see some notes moved and others not.
            std::lock_guard<NoteEventList> lock (*notes);
            for (auto& note : notes->events)
            {
                // Start and end move together, which keeps the length of the note.
                note->startSecs += seconds;
                note->endSecs += seconds;
            }
            // UndoManager takes false as a failed action and would not keep it in its history.
            return true;
        }

        std::shared_ptr<NoteEventList> notes;
        float shift;
    };
} // namespace

// The notice must come after a shift, an undo and a redo alike. The undo that empties the history
// is the delicate one, since a view that looked at canUndo would miss that the notes had changed.
TEST_F (AraEditorView, EveryUndoManagerChangeTellsTheHostWhichClipsNotesChangedDownToNothingLeftToUndo)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ("Drums");

    auto* first = drums->getPlaybackRegions()[0];
    auto* second = drums->getPlaybackRegions()[1];
    const auto storeResults = [&] (arakit::PlaybackRegion* region) {
        auto results = makeDrumResults (kThreeHits);
        model().SetPitchNoteResultsForClip ({ controller().GetPlaybackRegionUniqueID (region).toStdString(), "Drums", 1,
                                              AnalysisKey::kNoteResults },
                                            results, PitchModel::NoteResultsOrigin::Analysed);
        // Read back by clip name, so the notes shifted later are those the model serves to the
        // view.
        return model().GetPitchNoteResultsForClip (clipName (region));
    };
    auto firstResults = storeResults (first);
    storeResults (second);
    // Leaving the track and coming back lets the view take it up again with the results now in the
    // model.
    view.EditTrack ({});
    view.EditTrack ("Drums");

    // Runs the host's model update, counts the content notices for one clip by its host reference,
    // and then clears the whole list. A later call thus counts what has come since, for whichever
    // clip it asks.
    const auto noticesFor = [&] (arakit::PlaybackRegion* region) {
        host->runModelUpdate();
        int count = 0;
        for (const auto& notice : host->getModelUpdates().getNotices())
            if (notice.kind == arakit::host::ModelUpdateNotice::Kind::playbackRegionContent && notice.object == region->getHostRef())
                ++count;
        host->getModelUpdates().clear();
        return count;
    };
    // Discards the notices caused by storing the results, so that counting starts from none.
    noticesFor (first);

    // With an empty list the shift would change nothing and no notice could be expected.
    ASSERT_FALSE (firstResults->notes->empty());
    auto& undo = view.m_undoManager;
    // Puts the shift into a transaction of its own, so that one undo takes back exactly this step.
    undo.beginNewTransaction();
    // The undo manager takes ownership of the action.
    undo.perform (new ShiftNotes (firstResults->notes, 1.0f));
    // UndoManager reports changes asynchronously; this delivers the message now instead of waiting
    // for the message loop.
    undo.dispatchPendingMessages();
    EXPECT_EQ (noticesFor (first), 1);

    undo.undo();
    undo.dispatchPendingMessages();
    // Confirms that the shift was the sole entry, which is the state this part of the test is
    // about.
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (noticesFor (first), 1) << "undone down to nothing, the host still hears of it";

    undo.redo();
    undo.dispatchPendingMessages();
    EXPECT_EQ (noticesFor (first), 1);

    // A change message that changed no notes tells the host nothing.
    undo.clearUndoHistory();
    undo.dispatchPendingMessages();
    EXPECT_EQ (noticesFor (first), 0);
    EXPECT_EQ (noticesFor (second), 0);
}

// The name is kept in several places: the view, the workspace, the note editor, its header, the
// selector and the saved state. One left with "Drums" would no longer find the track.
TEST_F (AraEditorView, FollowsAHostRenameOfTheEditedTrack)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    view.EditTrack ("Drums");

    auto properties = propertiesOf (drums);
    properties.name = juce::String ("Kit");
    host->edit ([&] { host->updateRegionSequenceProperties (drums, properties); });

    EXPECT_EQ (view.m_editingTrack, "Kit");
    EXPECT_EQ (view.getWorkspace().getEditingTrack(), "Kit");
    EXPECT_EQ (editor.noteEditor().track, "Kit");
    // The cast to a reference throws if the header is of another type, so a wrong double fails the
    // test at once.
    EXPECT_EQ (dynamic_cast<RecordingNoteEditorHeader&> (view.getWorkspace().getNoteEditorHeader()).track, "Kit");
    EXPECT_EQ (selectedLabel (view), "Kit");
    EXPECT_EQ (view.getEditedRegionSequence(), drums);
    EXPECT_EQ (view.getWorkspace().getRegionSequenceViews().size(), 1u);
    // No save was asked for, so the view itself must have written the new name into its state.
    EXPECT_EQ (view.m_uiState["editingTrack"].toString(), "Kit");
}

// Both editors show the same track while its song is being edited. Closing one must neither end
// the cycle nor keep the other from taking in changes made before and after the closing.
TEST_F (AraEditorView, AnEditorClosedInsideAnEditingCycleLeavesTheCycleToTheOthers)
{
    addThreeTracks();
    auto& first = openEditor();
    auto& second = openEditor();
    first.view().EditTrack ("Drums");
    second.view().EditTrack ("Drums");

    // Begins and ends the cycle by hand, which places the closing visibly between two removals.
    host->beginEditing();
    host->removePlaybackRegion (drums->getPlaybackRegions()[0]);
    closeEditor (first);
    // Removed after the first editor has closed, so this change can reach the second one alone.
    host->removeRegionSequence (bass);
    host->endEditing();

    EXPECT_EQ (second.view().m_editingTrack, "Drums");
    ASSERT_EQ (second.view().getWorkspace().getRegionSequenceViews().size(), 1u);
    // Of the clips at 0 to 4 s and 5 to 9 s the first is gone, so the row still ends at 9 s.
    EXPECT_EQ (second.view().getWorkspace().getRegionSequenceViews().begin()->second->getEndTime(), 9.0);
    EXPECT_FALSE (selectorLabels (second.view()).contains ("Bass"));
}

//==============================================================================
TEST_F (AraEditorView, EnablesTheWorkspacesEightChildrenTogether)
{
    addThreeTracks();
    auto& editor = openEditor();
    auto& view = editor.view();
    auto& workspace = view.getWorkspace();
    juce::Component* children[] = { &workspace.getBarTrack(), &workspace.getBarsHeader(), &workspace.getWaveformsView(),
                                    &workspace.getNoteEditor(), &workspace.getNoteEditorHeader(), &workspace.getOverlay(),
                                    &workspace.getHorizontalScrollbar(), &workspace.getVerticalScrollbar() };

    // Goes from off to on and back, so that both directions are seen and not just the initial
    // state.
    for (const auto hasLayers : { false, true, false })
    {
        // The second argument stays false, which shows that having layers is enough and that none
        // needs to be visible.
        view.OnEditorHasResults (hasLayers, false);
        for (auto* child : children)
            EXPECT_EQ (child->isEnabled(), hasLayers) << child->getName();
        // Row headers are outside the group: the track can still be handled while there are no
        // results.
        for (const auto& entry : workspace.getTrackHeaders())
            EXPECT_TRUE (entry.second->isEnabled()) << "row headers stay as they are";
    }
}
} // namespace lyrax::test
