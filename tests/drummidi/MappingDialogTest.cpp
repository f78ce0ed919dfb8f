// The drum mapping dialog: opening, the catalogue, layout, edits, choosing, saving,
// importing and following changes made elsewhere.

#include "drummidi/BoundedJson.h"
#include "tests/drummidi/MappingDialogTesting.h"
#include "tests/support/Screenshot.h"

namespace DrumMidi
{
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;
using test::MappingDialogTest;

namespace
{
    // Reads the values from the note sliders themselves instead of the editor's draft, so a test
    // sees what the user sees. The result follows kClassKeys, the order that generalMidiNotes is
    // written in.
    std::vector<int> notesShown (MappingDialogTest& fixture, MappingEditorComponent& editor)
    {
        juce::ignoreUnused (fixture);
        std::vector<int> notes;
        for (const auto* key : kClassKeys)
            notes.push_back ((int) dynamic_cast<juce::Slider*> (test::findById (editor, juce::String ("mappingNote.") + key))->getValue());
        return notes;
    }

    // The label of the dialog that shows `text`, or null.
    juce::Label* labelIn (juce::Component& root, const juce::String& text)
    {
        // Looks at direct children and compares the whole text. Visibility plays no part, so a
        // hidden label is found too, and callers check isVisible() themselves.
        for (auto* child : root.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getText() == text)
                return l;
        return nullptr;
    }

    // Kick, snare, closed and open hi-hat, low, mid and high tom, crash, ride. The tests index
    // draft notes in the same order: 1 is the snare and 8 is the ride.
    const std::vector<int> generalMidiNotes { 36, 38, 42, 46, 43, 47, 50, 49, 51 };

    // A preset file's text with the given presets, all with General MIDI's notes.
    juce::String presetsFile (const juce::StringArray& names)
    {
        // Names go into the JSON unescaped, so they must hold no quotes or backslashes. The index
        // makes each id different within a file: three names give user.import0 to user.import2.
        juce::StringArray presets;
        for (int i = 0; i < names.size(); ++i)
            presets.add ("{\"id\": \"user.import" + juce::String (i) + "\", \"name\": \"" + names[i]
                         + "\", \"revision\": 1, \"notes\": {\"kick\": 36, \"snare\": 38, \"closed_hi_hat\": 42, \"open_hi_hat\": "
                           "46, \"low_tom\": 43, \"mid_tom\": 47, \"high_tom\": 50, \"crash\": 49, \"ride\": 51}}");
        // One name produces the single "preset" form and any other number the "presets" array, so
        // the import tests cover both shapes of file.
        if (names.size() == 1)
            return "{\"schemaVersion\": 1, \"preset\": " + presets[0] + "}";
        return "{\"schemaVersion\": 1, \"presets\": [" + presets.joinIntoString (", ") + "]}";
    }
} // namespace

// Covers the starting state that other tests build on: a built-in mapping, no message, nothing to
// save and a window that does not block the rest of the program.
TEST_F (MappingDialogTest, OpeningWithNothingStoredShowsGeneralMidi)
{
    open();
    auto& box = part<juce::ComboBox> ("mappingPresets");
    EXPECT_EQ (box.getText(), "General MIDI");
    // Combo box ids start at 1 because JUCE keeps 0 for "nothing selected".
    EXPECT_EQ (box.getSelectedId(), 1);
    // These eight are the built-in mappings. Tests that look at user presets therefore start at
    // item 8 or add to a catalogue size of 8.
    EXPECT_EQ (box.getNumItems(), 8);

    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
    EXPECT_FALSE (part<juce::Button> ("mappingEditDetails").isVisible());
    auto& saveButton = part<juce::Button> ("mappingSave");
    EXPECT_FALSE (saveButton.isEnabled());
    EXPECT_EQ (saveButton.getTooltip(), "Use New to save a custom copy of a built-in mapping.");
    EXPECT_EQ (notesShown (*this, editor()), generalMidiNotes);
    EXPECT_TRUE (editor().getStatusMessage().isEmpty());
    EXPECT_EQ (window->getName(), "Drum Mapping");
    EXPECT_EQ (editor().getWidth(), 440);
    EXPECT_EQ (editor().getHeight(), 576);
    EXPECT_FALSE (window->isCurrentlyModal());
}

TEST_F (MappingDialogTest, OpeningOnADeletedPresetShowsGeneralMidiAndTheWarningAsAnError)
{
    const auto id = addPreset ("Gone Kit");
    storeSelection (id);
    // The file goes while the stored selection still names its preset. The test does not reload
    // the store, so opening the dialog has to cope with the missing file by itself.
    ASSERT_TRUE (store.getState().files.at (id).deleteFile());

    open();
    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
    EXPECT_TRUE (editor().isStatusError());
    EXPECT_TRUE (editor().getStatusMessage().isNotEmpty());
    auto& message = part<juce::Label> ("mappingMessage");
    EXPECT_EQ (message.getText(), editor().getStatusMessage());
    // The error colour is a fixed one, unlike a warning about shared notes, which takes the
    // theme's accent.
    EXPECT_EQ (message.findColour (juce::Label::textColourId), juce::Colour (0xffff8b83));
    // Nothing has been edited here, so it is the message alone that enables Revert.
    EXPECT_TRUE (part<juce::Button> ("mappingRevert").isEnabled()) << "a message can be reverted away";
}

// The preset carries snare note 40 instead of General MIDI's 38, so the last check shows that the
// notes come from the preset and not from a fallback.
TEST_F (MappingDialogTest, OpeningOnACustomPreset)
{
    const auto id = addPreset ("Studio", 40, "Close mics");
    storeSelection (id);
    open();
    EXPECT_EQ (editor().getSavedMapping().id, id);
    EXPECT_EQ (part<juce::ComboBox> ("mappingPresets").getText(), "Studio");
    EXPECT_TRUE (part<juce::Button> ("mappingEditDetails").isVisible());
    EXPECT_FALSE (part<juce::Button> ("mappingSave").isEnabled());
    // The tooltip differs from the one for a built-in mapping although Save is disabled in both
    // cases: here it waits for a change, there the mapping cannot be overwritten.
    EXPECT_EQ (part<juce::Button> ("mappingSave").getTooltip(), "Save changes to this custom mapping.");
    EXPECT_EQ (note ("snare").getValue(), 40);
}

TEST_F (MappingDialogTest, LayoutAt440By576)
{
    open();
    struct Case
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    // The right-hand controls end at x = 422, which leaves the same 18 pixel margin as on the
    // left: 318 + 104, 357 + 65 and 276 + 146 all give 422 in a width of 440. Note rows are 34
    // pixels apart, so the ninth one, ride, sits at 148 + 34 * 8 = 420 and ends at 446, inside the
    // table's bottom edge at 450.
    const Case cases[] = {
        { "mappingPresets", { 18, 40, 220, 32 } },
        { "mappingNew", { 246, 40, 64, 32 } },
        { "mappingImport", { 318, 40, 104, 32 } },
        { "mappingEditDetails", { 261, 82, 96, 28 } },
        { "mappingRevert", { 357, 82, 65, 28 } },
        { "mappingMessage", { 18, 478, 404, 38 } },
        { "mappingClose", { 174, 524, 90, 34 } },
        { "mappingSave", { 276, 524, 146, 34 } },
        { "mappingNote.kick", { 210, 148, 108, 26 } },
        { "mappingNote.ride", { 210, 148 + 34 * 8, 108, 26 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (test::findById (editor(), c.id)->getBounds(), c.bounds) << c.id;
    EXPECT_EQ (editor().getTableBounds(), juce::Rectangle<int> (18, 118, 404, 332));
    EXPECT_EQ (editor().getFooterLineY(), 512);

    // The note inputs' names and tooltips, and a degenerate size.
    EXPECT_EQ (note ("open_hi_hat").getName(), "Open Hi-Hat");
    EXPECT_EQ (note ("open_hi_hat").getTooltip(), "Destination MIDI note for Open Hi-Hat (0-127).");
    // At 20 by 10 the margins alone are wider than the component. Taking the screenshot makes the
    // dialog paint at that size as well as lay itself out.
    editor().setSize (20, 10);
    lyrax::test::saveScreenshot (editor(), "degenerate_size");
    editor().setSize (440, 576);
}

TEST_F (MappingDialogTest, TheCatalogueListsBuiltInsThenPresetsByNameWithFilesForSharedNames)
{
    addPreset ("gamma");
    addPreset ("Kit");
    addPreset ("alpha");
    addPreset ("Beta");
    // A second "kit" that the store would refuse to save: written by hand.
    // A second "kit" and a lower-case "general midi", which the store would refuse to save:
    // written by hand, as another program might.
    test::writeTextFile (folder, "kit-2.json", test::handWrittenPresetFile ("user.kit2", "kit"));
    test::writeTextFile (folder, "gm.json", test::handWrittenPresetFile ("user.gm", "general midi"));
    // The two files were written without the store's knowledge, so it has to read the folder again
    // before the dialog opens.
    store.Reload();

    open();
    auto& box = part<juce::ComboBox> ("mappingPresets");
    juce::StringArray texts;
    // Skips the eight built-in mappings, which come first in the box whatever their names are.
    for (int i = 8; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    // The store chooses the file name when it saves a preset, so the expected text looks it up.
    // The comparison is case-sensitive, which keeps "Kit" apart from "kit"; an unknown name gives
    // an empty string.
    const auto fileOf = [this] (const std::string& name) {
        for (const auto& mapping : store.getState().mappings)
            if (mapping.name == name)
                return store.getState().files.at (mapping.id).getFileName();
        return juce::String();
    };
    // Sorting ignores case, so "alpha" comes before "Beta" and "gamma" before "Kit". Names count
    // as shared regardless of case too: "general midi" gets its file name because of the built-in
    // "General MIDI", and both kits get theirs because of each other.
    const juce::StringArray expected { "alpha", "Beta", "gamma", "general midi (" + fileOf ("general midi") + ")",
                                       "Kit (" + fileOf ("Kit") + ")", "kit (kit-2.json)" };
    EXPECT_EQ (texts, expected);
    EXPECT_EQ (box.getItemText (0), "General MIDI") << "the built-in keeps its plain name";
    lyrax::test::saveScreenshot (*window, "catalogue_opened");
}

TEST_F (MappingDialogTest, EditingABuiltInMarksTheRowAndKeepsSaveDisabled)
{
    open();
    // Searches afresh on each call, so a label whose text appears after an edit, such as "was 38",
    // can be found with the same helper.
    const auto labelWithText = [this] (const juce::String& text) { return labelIn (editor(), text); };
    // The label exists from the start and is merely hidden, so the pointer can be used before any
    // edit.
    EXPECT_FALSE (labelWithText ("Unsaved changes")->isVisible());
    note ("snare").setValue (40, juce::sendNotificationSync);

    EXPECT_TRUE (editor().HasUnsavedChanges());
    EXPECT_TRUE (labelWithText ("Unsaved changes")->isVisible());
    EXPECT_NE (labelWithText ("was 38"), nullptr);
    // The theme's accent is read from the editor, so the check does not depend on which theme is
    // applied. The kick serves as the untouched row that must not have it.
    const auto accent = editor().findColour (juce::TextButton::buttonOnColourId);
    EXPECT_EQ (note ("snare").findColour (juce::Slider::textBoxOutlineColourId), accent);
    EXPECT_NE (note ("kick").findColour (juce::Slider::textBoxOutlineColourId), accent);
    // A built-in mapping cannot be overwritten, so an edit enables Revert but not Save.
    EXPECT_FALSE (part<juce::Button> ("mappingSave").isEnabled());
    EXPECT_TRUE (part<juce::Button> ("mappingRevert").isEnabled());

    // Typed notes beyond the range are clamped and count as a change.
    note ("ride").setValue (300, juce::sendNotificationSync);
    // Index 8 is the ride. The value 300 ends as 127, the highest MIDI note.
    EXPECT_EQ (editor().getDraftNotes()[8], 127);
    lyrax::test::saveScreenshot (*window, "edited_rows");
}

TEST_F (MappingDialogTest, DuplicateNotesAreAWarningInTheAccent)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    // Moves the kick onto 38, the note the snare already has.
    note ("kick").setValue (38, juce::sendNotificationSync);
    auto& message = part<juce::Label> ("mappingMessage");
    EXPECT_EQ (message.getText(), "Multiple drums share a MIDI note.");
    // The accent, not the error colour, marks this as a warning: the mapping is unusual but valid.
    EXPECT_EQ (message.findColour (juce::Label::textColourId), editor().findColour (juce::TextButton::buttonOnColourId));
    EXPECT_TRUE (part<juce::Button> ("mappingSave").isEnabled()) << "saving stays possible";
}

TEST_F (MappingDialogTest, AChoiceWithUnsavedEditsAsksAndKeepEditingKeepsThem)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);

    // Names of built-in mappings are UTF-8 in a std::string, so they are converted explicitly to
    // match the text of the box.
    choose (juce::String::fromUTF8 (BuiltInMappings()[2].name.c_str()));
    ASSERT_TRUE (editor().getMessageBox().isOpen());
    EXPECT_TRUE (editor().isBusy());
    // While the question is open the dialog counts as busy and the box is locked, so a second
    // choice cannot be made before the first is answered.
    EXPECT_FALSE (part<juce::ComboBox> ("mappingPresets").isEnabled());
    EXPECT_EQ (part<juce::ComboBox> ("mappingPresets").getText(), "General MIDI") << "the box shows the edited mapping again";
    lyrax::test::saveScreenshot (*editor().getMessageBox().getAlertWindow(), "discard_question");

    answer ("Keep Editing");
    EXPECT_FALSE (editor().isBusy());
    EXPECT_EQ (editor().getDraftNotes()[1], 40);
    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
    // Opening on General MIDI by default stores no selection, and a refused choice must not store
    // one either.
    EXPECT_TRUE (storedSelection().isEmpty());
}

TEST_F (MappingDialogTest, AChoiceWithDiscardMakesTheChosenMappingActive)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    // A copy, because the chosen mapping is compared again after the dialog has switched to it.
    const auto chosen = BuiltInMappings()[2];
    choose (juce::String::fromUTF8 (chosen.name.c_str()));
    answer ("Discard");

    // The editor and the stored selection must both change: the first is what the user sees, the
    // second is what the next opening reads.
    EXPECT_EQ (editor().getSavedMapping().id, chosen.id);
    EXPECT_EQ (storedSelection(), juce::String (chosen.id));
    EXPECT_FALSE (editor().HasUnsavedChanges());
    EXPECT_EQ (part<juce::ComboBox> ("mappingPresets").getText(), juce::String::fromUTF8 (chosen.name.c_str()));

    // Choosing the entry already edited asks nothing.
    choose (juce::String::fromUTF8 (chosen.name.c_str()));
    EXPECT_FALSE (editor().getMessageBox().isOpen());
}

TEST_F (MappingDialogTest, AChoiceWhoseSelectionCannotBeStoredShowsTheError)
{
    open();
    failSelection = true;
    window.reset();
    open();
    choose (juce::String::fromUTF8 (BuiltInMappings()[3].name.c_str()));
    EXPECT_EQ (editor().getStatusMessage(), "Cannot save the selected drum mapping to application settings.");
    EXPECT_TRUE (editor().isStatusError());
    // The switch counts only once the selection is stored. When storing fails the dialog stays on
    // the mapping it had, so it does not show one that is not active.
    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
}

TEST_F (MappingDialogTest, SaveChangesStoresTheNotesInPlaceAndActivatesThem)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    click ("mappingSave");
    // The click is delivered as a message, so the test waits for the outcome instead of checking
    // straight away.
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().HasUnsavedChanges(); }));

    const auto* stored = MappingStore::find (store.getState(), id);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->notes[1], 40);
    // Saving in place keeps the id and raises the revision, here from 1 to 2. The dialog has to
    // take over the new revision as well, or its copy would differ from the stored preset.
    EXPECT_EQ (stored->revision, 2);
    EXPECT_EQ (editor().getSavedMapping().revision, 2);
    EXPECT_EQ (storedSelection(), juce::String (id));
    EXPECT_FALSE (part<juce::Button> ("mappingSave").isEnabled());
}

// Saving has two steps, first the preset in the store and then the selection in the settings. This
// test lets the first succeed and the second fail.
TEST_F (MappingDialogTest, ASaveWhoseActivationFailsCanBeRetried)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    failSelection = true;
    note ("snare").setValue (41, juce::sendNotificationSync);
    click ("mappingSave");
    ASSERT_TRUE (pumpUntil ([this] { return editor().isSelectionRetryPending(); }));

    // The note is stored although the dialog reports an error, so a retry has to do the second
    // step alone.
    EXPECT_EQ (MappingStore::find (store.getState(), id)->notes[1], 41) << "the preset was saved";
    EXPECT_EQ (editor().getStatusMessage(),
               "Mapping saved, but selection could not be saved: Cannot save the selected drum mapping to application settings.");
    EXPECT_TRUE (editor().isStatusError());
    auto& saveButton = part<juce::Button> ("mappingSave");
    // There are no new edits to save at this point; the pending retry is what keeps the button
    // enabled, and its tooltip says so.
    EXPECT_TRUE (saveButton.isEnabled());
    EXPECT_EQ (saveButton.getTooltip(), "Retry making this saved mapping active.");
    lyrax::test::saveScreenshot (*window, "error_line");

    // A store change while retrying only refreshes the box.
    addPreset ("Other");
    pumpMessages (50);
    // The refresh must not drop the pending retry, or the user would lose the way to activate the
    // saved mapping.
    EXPECT_TRUE (editor().isSelectionRetryPending());

    failSelection = false;
    saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().isSelectionRetryPending(); }));
    // Saving the preset a second time would have made this revision 3.
    EXPECT_EQ (MappingStore::find (store.getState(), id)->revision, 2) << "the retry saves nothing again";
    EXPECT_TRUE (editor().getStatusMessage().isEmpty());
}

TEST_F (MappingDialogTest, WarningsAreJoinedBySpacesOnOpeningAndByLinesAfterRevert)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    ASSERT_TRUE (store.getState().files.at (id).deleteFile());
    // Adds a second kind of trouble to the missing preset. A single warning would read the same
    // with either separator, so several are needed to tell the two joins apart.
    test::writeTextFile (folder, "broken.json", "{ not json");

    juce::StringArray warnings;
    // Collects the expected warnings from the function itself, so the test fixes how they are
    // joined and not how they are worded.
    GetSelectedMappingSnapshot (store, selection(), &warnings);
    ASSERT_FALSE (warnings.isEmpty());

    open();
    EXPECT_EQ (editor().getStatusMessage(), warnings.joinIntoString (" "));

    note ("snare").setValue (45, juce::sendNotificationSync);
    // Revert drops the edit and loads the active mapping again. The preset is still gone, so the
    // same warnings come back, this time one per line.
    click ("mappingRevert");
    EXPECT_FALSE (editor().HasUnsavedChanges());
    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
    EXPECT_EQ (editor().getStatusMessage(), warnings.joinIntoString ("\n"));
    EXPECT_TRUE (editor().isStatusError());
}

//==============================================================================
TEST_F (MappingDialogTest, ImportOfOnePresetMakesItActive)
{
    open();
    const auto file = test::writeTextFile (temporary.get(), "one.json", presetsFile ({ "Imported" }));
    // Hands over the file as the chooser would, without opening a system dialog. The result is
    // there when the call returns, so no messages need to be pumped.
    editor().importChosenFile (file);

    EXPECT_EQ (editor().getStatusMessage(), "Imported 1 custom mapping.");
    EXPECT_FALSE (editor().isStatusError());
    EXPECT_EQ (editor().getSavedMapping().name, "Imported");
    EXPECT_EQ (storedSelection(), juce::String (editor().getSavedMapping().id));
}

// With several presets there is no obvious one to activate, so the dialog keeps the current
// mapping and the message asks the user to choose.
TEST_F (MappingDialogTest, ImportOfThreePresetsKeepsTheActiveMapping)
{
    open();
    const auto file = test::writeTextFile (temporary.get(), "three.json", presetsFile ({ "One", "Two", "Three" }));
    editor().importChosenFile (file);

    EXPECT_EQ (editor().getStatusMessage(), "Imported 3 custom mappings. Choose one from Active mapping to use it.");
    EXPECT_EQ (editor().getSavedMapping().id, "builtin.general-midi");
    EXPECT_EQ (store.getState().mappings.size(), 3u);
    // Eight built-in mappings and the three imported ones.
    EXPECT_EQ (editor().getCatalog().size(), 11u);
}

TEST_F (MappingDialogTest, ImportFailuresEndAsErrors)
{
    open();
    const auto big = temporary.getChildFile ("big.json");
    {
        // The inner block closes the stream, so the whole file is on disk before it is imported.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        // One byte over the limit is the smallest size that has to be refused.
        out.writeRepeatedByte (' ', (size_t) BoundedJson::maxBytes + 1);
    }
    const auto broken = test::writeTextFile (temporary.get(), "broken.json", "{\"schemaVersion\": 1, \"preset\": ");
    // Forty opening brackets exceed the 32 levels. They are never closed, so the text is not valid
    // JSON either, but the depth is what must be reported.
    const auto deep = test::writeTextFile (temporary.get(), "deep.json", juce::String::repeatedString ("[", 40));

    struct Case
    {
        juce::File file;
        // Left empty where the wording comes from elsewhere, such as a parser; the test then asks
        // for some message, whatever it says.
        juce::String expected; // empty: any text
    };
    const Case cases[] = {
        { temporary.getChildFile ("gone.json"), "Cannot read the selected mapping file." },
        { big, "The mapping file is larger than 1 MiB." },
        { broken, {} },
        { deep, "The mapping file is nested deeper than 32 levels." },
        { temporary.get(), {} }, // a folder: opens, but reading fails
    };
    for (const auto& c : cases)
    {
        // Names the file in a failure message, since all five cases share the same checks.
        SCOPED_TRACE (c.file.getFileName());
        editor().importChosenFile (c.file);
        EXPECT_TRUE (editor().isStatusError());
        if (c.expected.isNotEmpty())
            EXPECT_EQ (editor().getStatusMessage(), c.expected);
        else
            EXPECT_TRUE (editor().getStatusMessage().isNotEmpty());
        // Checked after each case, so a refused file that still left a preset behind is caught at
        // the case that caused it.
        EXPECT_TRUE (store.getState().mappings.empty());
        // A failure has to end the busy state as well, or the dialog would stay locked after the
        // first bad file.
        EXPECT_FALSE (editor().isBusy());
    }
}

TEST_F (MappingDialogTest, ACancelledImportOnlyEndsTheBusyState)
{
    open();
    // Opens the chooser and returns at once; the dialog stays busy until a result is handed over.
    editor().chooseImportFile();
    EXPECT_TRUE (editor().isBusy());
    EXPECT_TRUE (editor().isImportChooserOpen());
    // An empty File is what a JUCE file chooser gives when the user cancels. It must not be
    // treated as a file that cannot be read, so no error appears.
    editor().importChosenFile (juce::File());
    EXPECT_FALSE (editor().isBusy());
    EXPECT_TRUE (editor().getStatusMessage().isEmpty());
    EXPECT_TRUE (part<juce::Button> ("mappingImport").isEnabled());
}

//==============================================================================
TEST_F (MappingDialogTest, AnotherProcessSavingWhileIdleShowsUpInTheBox)
{
    open();
    // A separate process writes to the same folder, so this process's store learns nothing of the
    // change through its own calls.
    test::ChildStore child ("save", folder);
    ASSERT_TRUE (child.started);
    // Waits for the child's report that the preset is saved, then for a good exit, so the reload
    // cannot come before the file is there.
    ASSERT_TRUE (child.readLineStartingWith ("SAVED").startsWith ("SAVED")) << child.output;
    ASSERT_TRUE (child.finishedWell()) << child.output;

    store.Reload(); // as any instance's next look at the folder does
    // Eight built-in mappings and the child's one. The store's change report arrives later as a
    // message, hence the wait.
    ASSERT_TRUE (pumpUntil ([this] { return editor().getCatalog().size() == 9; }));
    EXPECT_EQ (editor().getCatalog().back().name, "From child");
}

TEST_F (MappingDialogTest, ChangesWhileBusyAreHandledOnceAfterwards)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    // The edit makes the next choice raise the discard question, and the open question is what
    // keeps the dialog busy.
    note ("snare").setValue (44, juce::sendNotificationSync);
    choose ("General MIDI");
    ASSERT_TRUE (editor().isBusy());

    test::ChildStore child ("delete-all", folder);
    ASSERT_TRUE (child.finishedWell()) << child.output;
    store.Reload();
    // Gives the change report time to arrive while the question is open; without it the check
    // below would pass simply because nothing had been delivered yet.
    pumpMessages (50);
    EXPECT_TRUE (editor().getStatusMessage().isEmpty()) << "ignored while busy";

    // Answering ends the busy state, and the postponed change is handled then. The preset is gone
    // but edits exist, so the dialog warns and keeps the draft instead of loading another mapping.
    answer ("Keep Editing");
    EXPECT_EQ (editor().getStatusMessage(), "This preset changed elsewhere. Revert to load the saved mapping.");
    EXPECT_EQ (part<juce::ComboBox> ("mappingPresets").getText(), "Studio (unavailable)");
    EXPECT_EQ (editor().getDraftNotes()[1], 44) << "the edits stay";
}

TEST_F (MappingDialogTest, APresetDeletedElsewhereWhileIdleLoadsTheActiveMapping)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    test::ChildStore child ("delete-all", folder);
    ASSERT_TRUE (child.finishedWell()) << child.output;
    store.Reload();
    // With no edits to lose, the dialog switches without asking. The stored selection names a
    // preset that no longer exists, so the active mapping falls back to General MIDI.
    ASSERT_TRUE (pumpUntil ([this] { return editor().getSavedMapping().id == "builtin.general-midi"; }));
}

TEST_F (MappingDialogTest, TheActiveMappingChangedElsewhereWhileUnsaved)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    note ("snare").setValue (44, juce::sendNotificationSync);
    storeSelection (BuiltInMappings()[1].id); // another instance chose another mapping
    // Storing a selection changes no preset, so the store has nothing to report by itself. The
    // message is sent by hand to make the dialog compare its mapping with the active one.
    store.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([this] { return editor().getStatusMessage().isNotEmpty(); }));
    EXPECT_EQ (editor().getStatusMessage(), "The active mapping changed elsewhere. Save this draft to use it, or Revert.");
    // The newly chosen mapping is not loaded over the draft; the user decides between saving and
    // reverting.
    EXPECT_EQ (editor().getDraftNotes()[1], 44);
}

//==============================================================================
TEST_F (MappingDialogTest, MappingTwiceKeepsOneWindow)
{
    open();
    auto* first = window.get();
    open();
    EXPECT_EQ (window.get(), first);

    window->setVisible (false);
    open();
    // The address is not compared this time: after hiding, either the old window or a new one
    // would do, as long as one is visible.
    EXPECT_NE (window.get(), nullptr);
    EXPECT_TRUE (window->isVisible());
}

TEST_F (MappingDialogTest, ClosingWithUnsavedEditsAsks)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    window->closeButtonPressed();
    // Calling the title bar's handler directly opens the question before it returns. The Close
    // button further down goes through a click message, so that part has to wait.
    ASSERT_TRUE (editor().getMessageBox().isOpen());
    answer ("Keep Editing");
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (editor().getDraftNotes()[1], 40);

    click ("mappingClose");
    ASSERT_TRUE (pumpUntil ([this] { return editor().getMessageBox().isOpen(); }));
    answer ("Discard");
    // Discard must both hide the window and drop the edit, so nothing unsaved lingers in a hidden
    // dialog.
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (editor().HasUnsavedChanges());
}

TEST_F (MappingDialogTest, DestroyingTheDialogWithAQuestionOpenClosesIt)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    window->closeButtonPressed();
    // A SafePointer turns null when its component is deleted, so it can be checked after the
    // dialog that opened the alert is gone.
    juce::Component::SafePointer<juce::AlertWindow> alert (editor().getMessageBox().getAlertWindow());
    ASSERT_NE (alert, nullptr);
    window.reset();
    // The alert may be deleted a little later than the dialog, so messages run until the pointer
    // is null. An alert left open would have no dialog to give its answer to.
    EXPECT_TRUE (pumpUntil ([&alert] { return alert == nullptr; }));
}
} // namespace DrumMidi

namespace DrumMidi
{
TEST_F (MappingDialogTest, LongAndNonAsciiNamesAreShownWhole)
{
    // The bytes are UTF-8 and have to be marked as such, because a JUCE string made from a plain
    // char pointer expects ASCII.
    const auto unicode = juce::String (juce::CharPointer_UTF8 ("Schlagzeug \xc3\x9c \xe9\xbc\x93"));
    const auto id = addPreset (unicode.toStdString());
    // Eight times 19 characters less the trimmed last space gives a name of 151 characters.
    const auto longName = juce::String::repeatedString ("Very long kit name ", 8).trim();
    addPreset (longName.toStdString());
    storeSelection (id);
    open();

    auto& box = part<juce::ComboBox> ("mappingPresets");
    EXPECT_EQ (box.getText(), unicode);
    // User presets come last and are sorted by name, so the one starting with S is next to last
    // and the one starting with V is last. Comparing whole texts shows that neither was cut short.
    EXPECT_EQ (box.getItemText (box.getNumItems() - 2), unicode);
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), longName);
    lyrax::test::saveScreenshot (editor(), "non_ascii_name");
}
} // namespace DrumMidi
