/*
 * Exercises the header beside the note editor against a real PitchModel, with a fake editor behind
 * it. HeaderFixture puts recorders in place of the file chooser and the drag launcher, so a test
 * sees what was asked for and answers when it likes, while saves still run through the real export
 * and are read back from disk. Knob changes are judged by the note threshold that reaches the
 * model, layout by exact bounds. The XDisplay tests open windows or alerts, many sending input
 * through the window's peer, and pump messages where an answer arrives later.
 */
#include "noteeditor/NoteEditorHeader.h"

#include "drummidi/MappingStore.h"
#include "model/AppSettings.h"
#include "model/LyraxDrumThemes.h"
#include "model/PlayHeadState.h"
#include "model/timeline/SongModelNonAra.h"
#include "noteeditor/TrackMidiExport.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/model/support/RecordingDocController.h"
#include "tests/noteeditor/FakeNoteEditor.h"
#include "tests/noteeditor/MidoReader.h"
#include "tests/noteeditor/XTestPointer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "ui/DefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
using lyrax::test::PeerInput;

/** A drag as the drag source hands it to the launcher. */
struct DragRequest
{
    // The files offered, as full paths.
    juce::StringArray files;
    // Whether the target may move the files instead of copying them.
    bool canMove;
    juce::Component* source;
    // Whether a callback came with the request; the function itself is not kept.
    bool hasCallback;
};

/** The drum track "Drums" with one clip of two hits, the models an export reads, a fake
    note editor that exports through them, and the header in a window. */
class HeaderFixture
{
public:
    // The order counts: the model gets its owner, its track and its clip before the header is
    // built on it, and both recorders are in place before a track is edited.
    HeaderFixture()
        : editor (settings)
    {
        PeerInput::parkPointer();
        model.setDocControllerCallbacks (&owner);
        model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);
        addClip();

        editor.track = "Drums";
        editor.drum = true;
        // Track, mode and clips are read when a save happens, not here, so a test can change them
        // on the fixture and the next save follows.
        editor.save = [this] (const juce::File& file) {
            return TrackMidiExport ({ editor.track, editor.ara, playHead, model, song, settings, store }).write (file);
        };

        header = std::make_unique<NoteEditorHeader> (&editor, model, keyboard);
        // Returns at once and keeps the answer for later, as a chooser does that the user has not
        // closed yet. A test plays the user by calling onChosen.
        header->launchChooser = [this] (const NoteEditorHeader::ChooserRequest& request, std::function<void (const juce::File&)> done) {
            chooserRequests.push_back (request);
            onChosen = std::move (done);
        };
        // Answers true, as though the drag had begun, without involving the system.
        header->getDragSource().launchDrag = [this] (const juce::StringArray& files, bool canMove, juce::Component* source,
                                                     std::function<void()> callback) {
            drags.push_back ({ files, canMove, source, callback != nullptr });
            return true;
        };
        // The fake editor does not know the header, so the hovered row reaches the piano through
        // this link.
        editor.onHoveredRowChanged = [this] { header->RepaintPiano(); };
        header->EditTrack ("Drums");
    }

    // Gives the track two hits of note 36, at 0.5 and 1.0 seconds and 0.1 seconds long. An
    // exported file shows them as four entries, two for each hit, which is the number the export
    // tests count.
    void addClip()
    {
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->isDrumResult = true;
        results->timelineEndSecs = 2.0;
        results->audioEndSecs = 2.0;
        results->clipLengthSecs = 2.0;
        results->notes = std::make_shared<NoteEventList>();
        for (const auto start : { 0.5f, 1.0f })
        {
            auto hit = std::make_unique<NoteEvent>();
            hit->note = 36;
            hit->startSecs = start;
            hit->endSecs = start + 0.1f;
            hit->velocity = 0.8f;
            results->notes->events.push_back (std::move (hit));
        }
        model.SetPitchNoteResultsForClip ({ "take", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                          PitchModel::NoteResultsOrigin::Restored);
        // Track and clip name joined by "|". The export finds its clips through this list, so a
        // test that clears it leaves nothing to export although the model still holds the notes.
        owner.clipNames["Drums"] = { "Drums|take" };
    }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    // Members are destroyed in reverse order, so the folder, declared before the settings and the
    // store that live in it, is still there when they go.
    lyrax::test::ScopedTemporaryFolder folder;
    AppSettings settings { folder.getChildFile ("settings.xml") };
    DrumMidi::MappingStore store { folder.getChildFile ("presets") };
    PitchModel model;
    lyrax::test::RecordingDocController owner;
    PlayHeadState playHead;
    SongModelNonAra song;
    juce::MidiKeyboardState keyboard;
    lyrax::test::FakeNoteEditor editor;
    // Declared after the models it refers to, so it goes before them; a pointer, so that a test
    // can destroy it early.
    std::unique_ptr<NoteEditorHeader> header;

    std::vector<NoteEditorHeader::ChooserRequest> chooserRequests;
    std::function<void (const juce::File&)> onChosen; // the open chooser's answer
    std::vector<DragRequest> drags;
};
} // namespace

//==============================================================================
TEST (NoteEditorHeader, LaysOutTheWorkedExamplesAndSwitchesToTheShortLayoutBelowTheRequiredHeight)
{
    HeaderFixture f;
    auto& h = *f.header;
    using R = juce::Rectangle<int>;

    // A drum track shows both drum buttons: 328 pixels are required.
    h.setSize (200, 400);
    // The piano takes the right 58 of the 200 pixels. The controls share the 142 that remain: 8 of
    // margin, 126 of width, 8 of margin.
    EXPECT_EQ (h.getPiano().getBounds(), R (142, 0, 58, 400));
    EXPECT_EQ (h.getInfoButton().getBounds(), R (117, 10, 16, 16));
    EXPECT_EQ (h.getExportLabel().getBounds(), R (8, 8, 108, 20));
    // Stacked from the top: the label ends at 28, and 8 further down this one starts at 36; it
    // ends at 62, and the save button follows after 6 at 68.
    EXPECT_EQ (h.getDragSource().getBounds(), R (8, 36, 126, 26));
    EXPECT_EQ (h.getSaveMidiButton().getBounds(), R (8, 68, 126, 26));
    EXPECT_EQ (h.getMappingButton().getBounds(), R (8, 114, 126, 26));
    EXPECT_EQ (h.getSeparatorY(), 152);
    // Centred in the column, (142 - 80) / 2 = 31, and 12 below the separator at 152.
    EXPECT_EQ (h.getSensitivityKnob().getBounds(), R (31, 164, 80, 114));
    EXPECT_EQ (h.getSensitivityLabel().getBounds(), R (31, 238, 80, 18));
    // Placed from the bottom: 358 + 34 = 392, which leaves 8 of the 400 pixels.
    EXPECT_EQ (h.getCompactDrumsButton().getBounds(), R (8, 358, 126, 34));
    EXPECT_EQ (h.getDragSource().getText(), "");
    EXPECT_EQ (h.getSaveMidiButton().getButtonText(), "Save MIDI");

    // Below 328, so the short layout applies: it puts the two export buttons side by side,
    // shortens their texts and drops the separator.
    h.setSize (200, 300);
    // Two halves of 61 with 4 between them fill the same 126 pixels: 8 + 61 + 4 = 73, where the
    // save button starts.
    EXPECT_EQ (h.getDragSource().getBounds(), R (8, 32, 61, 26));
    EXPECT_EQ (h.getSaveMidiButton().getBounds(), R (73, 32, 61, 26));
    EXPECT_EQ (h.getMappingButton().getBounds(), R (8, 64, 126, 26));
    // No separator in this layout.
    EXPECT_EQ (h.getSeparatorY(), -1);
    EXPECT_EQ (h.getSensitivityKnob().getBounds(), R (35, 96, 72, 106));
    EXPECT_EQ (h.getSensitivityLabel().getBounds(), R (0, 162, 142, 18));
    // Ends at 286, so 14 pixels are left below it here and not 8.
    EXPECT_EQ (h.getCompactDrumsButton().getBounds(), R (8, 252, 126, 34));
    EXPECT_EQ (h.getDragSource().getText(), "Drag");
    EXPECT_EQ (h.getSaveMidiButton().getButtonText(), "Save");

    // Required heights: 240 alone, 286 with "Mapping...", 282 with the toggle, 328 with both.
    struct Case
    {
        bool mapping, compact;
        int required;
    };
    // The mapping button costs 46 pixels and the toggle 42, so both together need 240 + 46 + 42 =
    // 328. Each limit is tried one pixel below and exactly on it.
    for (const auto c : { Case { false, false, 240 }, Case { true, false, 286 }, Case { false, true, 282 }, Case { true, true, 328 } })
    {
        h.getMappingButton().setVisible (c.mapping);
        h.getCompactDrumsButton().setVisible (c.compact);
        // A size change is what triggers a new layout, since setting the same size again does
        // nothing. The sizes in this loop all differ from the one before, so the visibility set
        // above takes effect.
        h.setSize (200, c.required - 1);
        EXPECT_EQ (h.getSaveMidiButton().getButtonText(), "Save") << c.required;
        h.setSize (200, c.required);
        EXPECT_EQ (h.getSaveMidiButton().getButtonText(), "Save MIDI") << c.required;
    }
}

TEST (NoteEditorHeader, APitchedTrackHidesTheDrumButtonsAndKnobsRangeAndDefaultFollowTheAlgorithm)
{
    HeaderFixture f;
    auto& knob = f.header->getSensitivityKnob();
    EXPECT_TRUE (f.header->getMappingButton().isVisible());
    EXPECT_TRUE (f.header->getCompactDrumsButton().isVisible());
    // The drum algorithm's range and default; the pitched one below has other values for all
    // three.
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.5);

    // The header asks the editor whether the track is a drum track, so this has to change before
    // the header hears of the new algorithm.
    f.editor.drum = false;
    f.model.setGroupPropertyString (0, "PitchAlgoName", "piano");
    f.header->onAlgorithmChanged ("Drums", "piano");
    EXPECT_FALSE (f.header->getMappingButton().isVisible());
    EXPECT_FALSE (f.header->getCompactDrumsButton().isVisible());
    EXPECT_EQ (knob.getMinimum(), 0.1);
    EXPECT_EQ (knob.getMaximum(), 0.95);
    // The default is stored as a float, and 0.6f widened to double is not the double 0.6, so the
    // expected value takes the same route.
    EXPECT_EQ (knob.getDoubleClickReturnValue(), static_cast<double> (0.6f));
    EXPECT_EQ (knob.getTooltip(), "Controls the sensitivity (or probability) for detecting a midi note (higher values produce "
                                  "fewer results).");
}

TEST (NoteEditorHeader, HidingTheEditedTracksMidiLayerDisablesTheExportAndTheKnob)
{
    HeaderFixture f;
    f.model.AddGroup ("Bass", "Bass", false, false, true, juce::Colours::blue);

    // Reads the three controls afresh at each call: drag source, save button, knob.
    const auto enabled = [&f] {
        return std::vector<bool> { f.header->getDragSource().isEnabled(), f.header->getSaveMidiButton().isEnabled(),
                                   f.header->getSensitivityKnob().isEnabled() };
    };
    // Track 1 is not the one being edited, so hiding its layer must leave the controls alone.
    f.model.SetLayerVisibility (1, PitchModel::LayerType::Midi, false);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ (enabled(), (std::vector<bool> { true, true, true }));
    f.model.SetLayerVisibility (0, PitchModel::LayerType::Midi, false);
    EXPECT_EQ (enabled(), (std::vector<bool> { false, false, false }));
    f.model.SetLayerVisibility (0, PitchModel::LayerType::Midi, true);
    EXPECT_EQ (enabled(), (std::vector<bool> { true, true, true }));
}

TEST (NoteEditorHeader, AKnobChangeWithoutHandEditsIsStoredAtOnceAlsoAfterARename)
{
    HeaderFixture f;
    auto& knob = f.header->getSensitivityKnob();
    // A synchronous notification calls the listeners before setValue returns, so the model can be
    // checked without pumping messages.
    knob.setValue (0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.7f);
    EXPECT_FALSE (f.header->getReplacementWarning().isOpen());

    f.model.setGroupPropertyString (0, "GroupName", "Kit");
    // The header finds its track in the model by name. Had it not been told of the new one, the
    // next knob change would still look for "Drums".
    f.header->onGroupRenamed ("Drums", "Kit");
    knob.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.4f);
}

TEST (NoteEditorHeaderXDisplay, AKnobChangeOverHandEditsAsksAndOnlyYesStoresIt)
{
    HeaderFixture f;
    f.header->setBounds (0, 0, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);
    // Hand edits are what a new transcription would overwrite, so the mark alone makes the header
    // ask.
    f.model.SetNotesEdited (0, true);
    auto& knob = f.header->getSensitivityKnob();

    // No comes first: it leaves the stored value at 0.5, so the round with Yes starts from the
    // same state.
    for (const auto answerYes : { false, true })
    {
        SCOPED_TRACE (answerYes ? "Yes" : "No");
        knob.setValue (0.8, juce::sendNotificationSync);
        // The knob shows the stored value while the question is open, so a No needs no repair; a
        // Yes sets it to the new value again.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.5); // put back at once
        ASSERT_TRUE (f.header->getReplacementWarning().isOpen());

        auto* alert = f.header->getReplacementWarning().getAlertWindow();
        EXPECT_EQ (alert->getName(), "Are you sure you want to generate new Notes for:\n    'Drums' ? ");
        lyrax::test::saveScreenshot (*alert, "replacement-question");

        // No by a click on its button, Yes by Return.
        PeerInput input (*alert);
        if (answerYes)
        {
            input.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            // The button is found by its text, so the test does not depend on the order of the
            // alert's children.
            juce::Button* no = nullptr;
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "No")
                    no = button;
            ASSERT_NE (no, nullptr);
            // The input goes to the alert's own window, so the button's bounds within the alert
            // are the right coordinates.
            input.click (no->getBounds().getCentre().toFloat());
        }
        // The alert closes through the message loop, so the result can be read only after pumping.
        ASSERT_TRUE (lyrax::test::pumpUntil ([&f] { return ! f.header->getReplacementWarning().isOpen(); }));

        EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), answerYes ? 0.8f : 0.5f);
        EXPECT_DOUBLE_EQ (knob.getValue(), answerYes ? 0.8 : 0.5);
    }
}

TEST (NoteEditorHeaderXDisplay, AnAnswerAfterTheHeaderOrTheTrackWentDoesNothing)
{
    HeaderFixture f;
    f.model.SetNotesEdited (0, true);

    // The track renamed while the question is open: Yes finds no track of the old name.
    f.header->getSensitivityKnob().setValue (0.8, juce::sendNotificationSync);
    ASSERT_TRUE (f.header->getReplacementWarning().isOpen());
    // The model alone is renamed; the header is not told, so the pending answer still carries the
    // old name.
    f.model.setGroupPropertyString (0, "GroupName", "Kit");
    // Ends the alert with the result of Yes, without a key or a click.
    f.header->getReplacementWarning().getAlertWindow()->exitModalState (1);
    // The answer is delivered through the message loop, not inside exitModalState.
    lyrax::test::pumpMessages (20);
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.5f);

    // The header gone: the question closes with it.
    f.model.setGroupPropertyString (0, "GroupName", "Drums");
    // The track has its old name back, so an answer that was still handled would find it. The
    // unchanged 0.5 at the end therefore shows that none was.
    f.header->getSensitivityKnob().setValue (0.8, juce::sendNotificationSync);
    ASSERT_TRUE (f.header->getReplacementWarning().isOpen());
    f.header.reset();
    lyrax::test::pumpMessages (20);
    // A question left open without its header would go on blocking input to other windows.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.5f);
}

TEST (NoteEditorHeaderXDisplay, TheKnobAnswersDragsDoubleClicksAltClicksAndTypedValues)
{
    HeaderFixture f;
    f.header->setBounds (0, 0, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);
    auto& knob = f.header->getSensitivityKnob();
    // Thirty pixels below the knob's top, on the dial and clear of the text box at its lower end,
    // which would take the click for itself.
    const auto dial = knob.getBounds().getCentre().toFloat().withY (static_cast<float> (knob.getY() + 30));

    {
        PeerInput input (*f.header);
        input.press (dial);
        input.dragTo (dial.translated (0.0f, -60.0f)); // upwards: higher
        input.release (dial.translated (0.0f, -60.0f));
    }
    // Just the direction is checked, as how far 60 pixels turn the knob is a matter of its drag
    // sensitivity.
    EXPECT_GT (f.model.GetNoteStart (0), 0.5f);

    {
        PeerInput input (*f.header);
        input.click (dial);
        input.click (dial); // the second click of a double-click
    }
    // The drag had raised the value, so 0.5 here comes from the double-click's return to the
    // default.
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.5f);

    // Moves away from the default first, or the Alt-click would have nothing to show.
    knob.setValue (0.9, juce::sendNotificationSync);
    {
        PeerInput input (*f.header);
        input.click (dial, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    }
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.5f);

    // The text box under the knob takes a typed value.
    juce::Label* box = nullptr;
    // The slider keeps its text box as a child label, with no accessor used here, so it is looked
    // up by type.
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    {
        PeerInput input (*f.header);
        // The box's bounds are relative to the knob, while the input is aimed at the header, so
        // the knob's position is added.
        input.click (box->getBounds().getCentre().toFloat() + knob.getPosition().toFloat()); // opens the editor
    }
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    // No notification for the text itself; the value is taken when the editor closes.
    box->getCurrentTextEditor()->setText ("0.25", false);
    box->hideEditor (false); // what Return and a click elsewhere end with
    EXPECT_FLOAT_EQ (f.model.GetNoteStart (0), 0.25f);
}

TEST (NoteEditorHeaderXDisplay, TheDrumButtonsOpenTheMappingDialogAndToggleCompactRows)
{
    HeaderFixture f;
    f.header->setBounds (0, 0, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);

    PeerInput input (*f.header);
    input.click (f.header->getCompactDrumsButton().getBounds().getCentre().toFloat());
    input.click (f.header->getCompactDrumsButton().getBounds().getCentre().toFloat());
    // The rows start compact: the first click asks for false, and the second, seeing the rows
    // changed, asks for true.
    EXPECT_EQ (f.editor.compactRequests, (std::vector<bool> { false, true }));

    input.click (f.header->getMappingButton().getBounds().getCentre().toFloat());
    ASSERT_NE (f.header->getMappingWindow(), nullptr);
    EXPECT_TRUE (f.header->getMappingWindow()->isVisible());
    EXPECT_EQ (f.header->getMappingWindow()->getName(), "Drum Mapping");
}

//==============================================================================
TEST (NoteEditorHeader, SaveMidiAsksInTheRememberedFolderAndWritesTheChosenFileAsItIs)
{
    HeaderFixture f;
    // The folder offered while none has been remembered yet.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    f.header->saveMidi();
    ASSERT_EQ (f.chooserRequests.size(), 1u);
    const auto& first = f.chooserRequests[0];
    EXPECT_EQ (first.title, "Select file to save midi to");
    EXPECT_EQ (first.startFile, documents.getChildFile ("Lyrax.midi"));
    EXPECT_EQ (first.patterns, "*.mid;*.midi");
    EXPECT_EQ (first.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting);

    // Cancelled: nothing written, the folder stays.
    f.onChosen (juce::File());
    // An empty File is the chooser's way of saying that it was cancelled.
    EXPECT_TRUE (f.editor.savedFiles.empty());
    EXPECT_EQ (f.settings.lastMidiFolder, documents);

    // Chosen without an extension: written under that very name.
    const auto chosen = f.folder.getChildFile ("songs").getChildFile ("take one");
    f.header->saveMidi();
    f.onChosen (chosen);
    ASSERT_TRUE (chosen.existsAsFile());
    const auto midi = lyrax::test::readWithMido (chosen);
    ASSERT_TRUE (midi.has_value());
    // The two hits of the fixture's clip, each read back as two entries.
    EXPECT_EQ (lyrax::test::notesOf (midi->tracks.at (1)).size(), 4u);

    f.header->saveMidi();
    // The folder of the last save is remembered, the name is not: the suggestion is "Lyrax.midi"
    // again.
    EXPECT_EQ (f.chooserRequests.back().startFile, chosen.getParentDirectory().getChildFile ("Lyrax.midi"));
}

TEST (NoteEditorHeader, InAraModeTheTracksNameBecomesALegalFileName)
{
    struct Case
    {
        juce::String track;
        juce::String expected;
    };
    // Illegal characters are removed, not replaced: "Kit/Room: 1" gives "KitRoom 1.midi". Nothing
    // is left of "/", so the default name steps in.
    const Case cases[] {
        { "Drums", "Drums.midi" },
        { "Kit/Room: 1", juce::File::createLegalFileName ("Kit/Room: 1") + ".midi" },
        { "/", "Lyrax.midi" },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each name, so the list of requests starts empty and the first entry is
        // the one to check.
        HeaderFixture f;
        f.editor.ara = true;
        // Changed on the editor after the header was set up, so the name must be read at the time
        // of the save.
        f.editor.track = c.track;
        f.header->saveMidi();
        ASSERT_EQ (f.chooserRequests.size(), 1u);
        EXPECT_EQ (f.chooserRequests[0].startFile.getFileName(), c.expected) << c.track;
        EXPECT_FALSE (f.chooserRequests[0].startFile.getFileName().containsChar ('/'));
    }
}

TEST (NoteEditorHeaderXDisplay, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    HeaderFixture f;
    const auto target = f.folder.getChildFile ("old.mid");
    ASSERT_TRUE (target.replaceWithText ("older bytes"));
    // The export finds no clip and fails, although the target itself could be written.
    f.owner.clipNames.clear(); // nothing to export

    lyrax::test::ScopedLogCapture log;
    f.header->saveMidi();
    f.onChosen (target);

    // The failure must show before the existing file is touched: a save that emptied it first
    // would lose the older bytes.
    EXPECT_EQ (target.loadFileAsString(), "older bytes");
    ASSERT_TRUE (f.header->getFailureMessage().isOpen());
    auto* alert = f.header->getFailureMessage().getAlertWindow();
    EXPECT_EQ (alert->getName(), "Save MIDI Failed");
    EXPECT_TRUE (alert->getDescription().contains (target.getFullPathName()));
    lyrax::test::saveScreenshot (*alert, "save-failed-alert");
}

//==============================================================================
TEST (NoteEditorHeaderXDisplay, APressOnTheDragSourceDragsTheFileItJustWrote)
{
    HeaderFixture f;
    f.header->setBounds (0, 0, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);
    const auto source = f.header->getDragSource().getBounds().getCentre().toFloat();

    {
        PeerInput input (*f.header);
        input.click (source);
        // Three pixels aside, still on the source. Neither click moves while the button is down:
        // the press alone writes the file and launches the drag.
        input.click (source.translated (3.0f, 0.0f));
    }

    ASSERT_EQ (f.drags.size(), 2u);
    for (const auto& drag : f.drags)
    {
        ASSERT_EQ (drag.files.size(), 1);
        // The path stays the same from one drag to the next, so repeated drags do not pile up
        // files.
        EXPECT_EQ (drag.files[0], f.drags[0].files[0]);
        // The target has to copy, as the header uses the file again for the next drag.
        EXPECT_FALSE (drag.canMove);
        EXPECT_EQ (drag.source, &f.header->getDragSource());
        EXPECT_FALSE (drag.hasCallback);
    }

    const juce::File file (f.drags[0].files[0]);
    EXPECT_EQ (file.getFileName(), "Lyrax_export.mid");
    // The second drag replaced the first one's file and left nothing else beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto midi = lyrax::test::readWithMido (file);
    ASSERT_TRUE (midi.has_value());
    EXPECT_EQ (lyrax::test::notesOf (midi->tracks.at (1)).size(), 4u);

    // The folder is the header's own: only its owner may enter it.
    struct stat info
    {};
    ASSERT_EQ (stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the bits for the file type and leaves the permissions: read, write and enter
    // for the owner, nothing for group and others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (NoteEditorHeaderXDisplay, NoDragStartsWhenNothingWasWrittenOrTheSourceIsDisabled)
{
    HeaderFixture f;
    f.header->setBounds (0, 0, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);
    const auto source = f.header->getDragSource().getBounds().getCentre().toFloat();

    // A file from an earlier drag is there, but this press writes nothing.
    {
        PeerInput input (*f.header);
        input.click (source);
    }
    ASSERT_EQ (f.drags.size(), 1u);
    // From here the export fails while the earlier file is still on disk; offering that one would
    // hand over outdated notes.
    f.owner.clipNames.clear();
    {
        PeerInput input (*f.header);
        input.click (source);
    }
    EXPECT_EQ (f.drags.size(), 1u);

    // The clip is back, so the hidden layer is the one reason left for the next press to start
    // nothing.
    f.owner.clipNames["Drums"] = { "Drums|take" };
    f.model.SetLayerVisibility (0, PitchModel::LayerType::Midi, false);
    {
        PeerInput input (*f.header);
        input.click (source);
    }
    EXPECT_EQ (f.drags.size(), 1u);
    // Three presses, two saves asked for: the first, and the one that failed. The disabled source
    // did not get as far as asking.
    EXPECT_EQ (f.editor.savedFiles.size(), 2u);
}

TEST (NoteEditorHeaderXDisplay, ARealDropDeliversTheFileTheDragWrote)
{
    namespace pointer = lyrax::test::XTestPointer;
    // This test moves the display's real pointer, not a simulated one, so it cannot run without
    // that support.
    ASSERT_TRUE (pointer::isAvailable());

    HeaderFixture f;
    // A freshly made source still carries its default launcher; taking that over undoes the
    // fixture's recorder.
    f.header->getDragSource().launchDrag = MidiDragSourceControl().launchDrag; // the system's drag and drop
    f.header->setBounds (100, 100, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);

    // The drop target: a window of another process at (600, 100), 200 x 200.
    const auto report = f.folder.getChildFile ("dropped.txt");
    juce::ChildProcess target;
    // No output stream is read from the process: it reports through the file, line by line.
    ASSERT_TRUE (target.start (juce::StringArray { LYRAX_XDND_DROP_TARGET, report.getFullPathName(), "600", "100" }, 0));
    // The target must be up before the drag starts, or the drop would land on nothing.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&report] { return report.loadFileAsString().startsWith ("ready"); }, 10000));

    const auto source = f.header->getDragSource().getScreenBounds().getCentre();
    pointer::moveTo (source.x, source.y);
    lyrax::test::pumpMessages (50);
    pointer::pressLeft();
    // The press alone writes the file, so waiting for it shows that the source has taken the press
    // before the pointer moves on.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&f] { return ! f.editor.savedFiles.empty(); }));

    // Over the target in steps, so that the drag follows real motion.
    for (int step = 1; step <= 10; ++step)
    {
        // Multiplying before dividing keeps the integer steps even and ends exactly on (700, 200),
        // the middle of the target. From x = 171, step 5 gives 171 + 529 * 5 / 10 = 435.
        pointer::moveTo (source.x + (700 - source.x) * step / 10, source.y + (200 - source.y) * step / 10);
        lyrax::test::pumpMessages (30);
    }
    pointer::releaseLeft();
    const auto done = lyrax::test::pumpUntil ([&report] { return report.loadFileAsString().contains ("done"); }, 10000);
    // Done before the assertion below, which may leave the test, so that the pointer does not stay
    // where later windows open.
    pointer::moveTo (1599, 999);
    ASSERT_TRUE (done) << report.loadFileAsString();
    target.waitForProcessToFinish (5000);

    const auto lines = juce::StringArray::fromLines (report.loadFileAsString().trim());
    const auto written = f.editor.savedFiles.front();
    // The whole report is compared, so a second file or a second drop would fail as well.
    EXPECT_EQ (lines.joinIntoString ("\n"), "ready\nfile://" + written.getFullPathName() + "\ndone");

    const auto midi = lyrax::test::readWithMido (written);
    ASSERT_TRUE (midi.has_value());
    EXPECT_EQ (lyrax::test::notesOf (midi->tracks.at (1)).size(), 4u);
}

TEST (NoteEditorHeaderXDisplay, ADragWithoutATemporaryFolderSaysSoAndStartsNothing)
{
    HeaderFixture f;
    // A plain file stands where a folder is needed, so nothing can be created below it, whatever
    // rights the user has.
    const auto blocker = f.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    // Copied into a String at once, since the pointer from getenv may no longer hold after setenv.
    const juce::String previous (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "");
    setenv ("TMPDIR", blocker.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);

    // Called directly, with no press and no window, because the failure comes before a drag could
    // start.
    const auto path = f.header->writeDragFile();

    // Put back before the first assertion, which could end the test and leave later ones with the
    // broken folder. A variable that was unset or empty is removed.
    if (previous.isEmpty())
        unsetenv ("TMPDIR");
    else
        setenv ("TMPDIR", previous.toRawUTF8(), 1);

    EXPECT_TRUE (path.isEmpty());
    // The failure comes before the editor is asked to save anything.
    EXPECT_TRUE (f.editor.savedFiles.empty());
    ASSERT_TRUE (f.header->getFailureMessage().isOpen());
    auto* alert = f.header->getFailureMessage().getAlertWindow();
    EXPECT_EQ (alert->getName(), "Midi Drag Failed");
    EXPECT_TRUE (alert->getDescription().endsWith ("Failed to create temporary midi file."));
    lyrax::test::saveScreenshot (*alert, "drag-failed-alert");
}

TEST (NoteEditorHeaderXDisplay, TheInfoButtonShowsTheViewerHelp)
{
    HeaderFixture f;
    f.header->setBounds (100, 100, 200, 400);
    f.header->addToDesktop (0);
    f.header->setVisible (true);
    {
        PeerInput input (*f.header);
        input.click (f.header->getInfoButton().getBounds().getCentre().toFloat());
    }

    juce::CallOutBox* callOut = nullptr;
    // The help opens in a window of its own on the desktop and not as a child of the header, and
    // may appear a little later, so the desktop's components are searched until it is there.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&callOut] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                callOut = box;
        return callOut != nullptr;
    }));
    lyrax::test::saveScreenshot (*callOut, "viewer-help");
    callOut->dismiss();
    // Lets the dismissed box close before the fixture and its header go.
    lyrax::test::pumpMessages (20);
}

TEST (NoteEditorHeader, TheViewerHelpListsTheNineItems)
{
    HeaderFixture f;
    const auto help = f.header->getViewerHelp();
    EXPECT_TRUE (help.getText().startsWith ("Use the following methods to scroll and zoom the Viewer:\n  + Pan: Ctrl + Shift + "
                                            "left-mouse-drag\n"));
    EXPECT_TRUE (help.getText().endsWith ("  + Constrain time when dragging: Ctrl/Command + drag notes"));
    // The titles are the bold parts of the text, so collecting the bold runs in order checks the
    // wording, the number and the sequence of the items together.
    std::vector<juce::String> boldRuns;
    for (int i = 0; i < help.getNumAttributes(); ++i)
    {
        // An attribute covers a range of characters and holds no text, so the words are cut out of
        // the full text.
        const auto& attribute = help.getAttribute (i);
        if (attribute.font.isBold())
            boldRuns.push_back (help.getText().substring (attribute.range.getStart(), attribute.range.getEnd()));
    }
    const std::vector<juce::String> titles { "Pan", "Scroll horizontally", "Zoom", "Zoom horizontally (time)", "Zoom vertically",
                                             "Zoom horizontally and vertically", "Zoom into a specific region",
                                             "Select MIDI row", "Constrain time when dragging" };
    EXPECT_EQ (boldRuns, titles);
}

TEST (NoteEditorHeaderXDisplay, Screenshots)
{
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        // A new fixture for each theme, because the steps below leave the track pitched and the
        // header resized.
        HeaderFixture f;
        f.lookAndFeel->lookAndFeel.applyTheme (*theme);
        f.header->setBounds (0, 0, 200, 400);
        f.header->addToDesktop (0);
        f.header->setVisible (true);
        const juce::String suffix = juce::String ("-") + theme->id;
        lyrax::test::saveScreenshot (*f.header, "drum-tall" + suffix);
        // Short for a drum track, which needs 328 pixels.
        f.header->setSize (200, 300);
        lyrax::test::saveScreenshot (*f.header, "drum-short" + suffix);

        f.model.SetLayerVisibility (0, PitchModel::LayerType::Midi, false);
        lyrax::test::saveScreenshot (*f.header, "disabled" + suffix);
        f.model.SetLayerVisibility (0, PitchModel::LayerType::Midi, true);

        f.editor.drum = false;
        // The fake editor does not announce that the track is now pitched, so the header is made
        // to look again before it is laid out.
        f.header->RepaintPiano();
        f.header->setSize (200, 400);
        lyrax::test::saveScreenshot (*f.header, "pitched-tall" + suffix);
        // Without the drum buttons 240 pixels are enough, so it takes less than that to get the
        // short layout.
        f.header->setSize (200, 230);
        lyrax::test::saveScreenshot (*f.header, "pitched-short" + suffix);
    }
    // The fixtures are gone with their loop, so the shared look and feel is fetched once more to
    // restore the usual theme.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
}
