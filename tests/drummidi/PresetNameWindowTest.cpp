// The preset name window of the drum mapping dialog: its Save rule, saving with and
// without the overwrite question, failures and closing.

#include "tests/drummidi/MappingDialogTesting.h"
#include "tests/support/Screenshot.h"

namespace DrumMidi
{
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

namespace
{
    // The helpers look the window and its fields up anew on each call, so the tests hold no
    // references to children of a window that may be gone.
    class PresetNameWindowTest : public test::MappingDialogTest
    {
    protected:
        // Needs a name window to exist, as the result of the cast is dereferenced unchecked. It
        // may be hidden: after a save it is still found here.
        juce::DialogWindow& nameWindow() { return *dynamic_cast<juce::DialogWindow*> (editor().getPresetNameWindow()); }

        // Finds a component of the name window by its id. Both the id and the type must match,
        // because the result of the cast is dereferenced.
        template <typename Type>
        Type& field (const juce::String& id)
        {
            return *dynamic_cast<Type*> (test::findById (nameWindow(), id));
        }

        juce::TextEditor& nameField() { return field<juce::TextEditor> ("mappingPresetName"); }
        juce::TextEditor& descriptionField() { return field<juce::TextEditor> ("mappingPresetDescription"); }
        juce::Button& saveButton() { return field<juce::Button> ("mappingConfirmSave"); }

        // Types into a field as the user does: the field's change callback runs.
        static void type (juce::TextEditor& editor, const juce::String& text)
        {
            editor.setText (text, true);
            pumpMessages (20); // the field reports the change asynchronously
        }

        // Null when nothing is modal and also when the modal component is no alert, such as the
        // name window itself.
        juce::AlertWindow* modalAlert() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

        // Finds the message by elimination: the first label with a text other than the two
        // captions. A caption changed in the window must be changed here too, or it would be taken
        // for an error.
        juce::String errorText()
        {
            for (auto* child : nameWindow().getContentComponent()->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty()
                                                                      && label->getText() != "Preset name"
                                                                      && label->getText() != "Description (optional)")
                    return label->getText();
            return {};
        }
    };
} // namespace

TEST_F (PresetNameWindowTest, NewOnABuiltInStartsEmptyAndSavesANewActivePreset)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    click ("mappingNew");
    ASSERT_NE (editor().getPresetNameWindow(), nullptr);
    // The editor is busy from the opening of the name window until it is closed or the save is
    // done; the tests use this to wait for the end of a save.
    EXPECT_TRUE (editor().isBusy());
    EXPECT_EQ (nameWindow().getName(), "New Drum Mapping");
    EXPECT_TRUE (nameWindow().isCurrentlyModal());
    EXPECT_EQ (nameWindow().getContentComponent()->getWidth(), 430);
    EXPECT_EQ (nameWindow().getContentComponent()->getHeight(), 286);
    EXPECT_TRUE (nameField().isEmpty());
    EXPECT_TRUE (descriptionField().isEmpty());
    EXPECT_FALSE (saveButton().isEnabled());

    type (nameField(), "  My Kit  ");
    EXPECT_TRUE (saveButton().isEnabled());
    // triggerClick only posts the click, so the message loop has to run before the save begins.
    saveButton().triggerClick();
    pumpMessages (30);
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().isBusy(); }));

    EXPECT_FALSE (nameWindow().isVisible());
    EXPECT_EQ (editor().getSavedMapping().name, "My Kit");
    // Index 1 is the snare, edited to 40 before New was clicked: the new preset takes the notes as
    // edited, not those of the built-in.
    EXPECT_EQ (editor().getSavedMapping().notes[1], 40);
    EXPECT_FALSE (editor().getSavedMapping().builtIn);
    EXPECT_EQ (storedSelection(), juce::String (editor().getSavedMapping().id));
}

// Save needs a name that is not blank and at least one difference from the loaded preset.
TEST_F (PresetNameWindowTest, TheSaveRuleForTheDetailsOfAnUnchangedPreset)
{
    const auto id = addPreset ("Studio", 38, "Close mics");
    // Stored before open, so that the dialog comes up with this preset loaded.
    storeSelection (id);
    open();
    click ("mappingEditDetails");
    EXPECT_EQ (nameWindow().getName(), "Save Drum Mapping");
    EXPECT_EQ (nameField().getText(), "Studio");
    EXPECT_EQ (descriptionField().getText(), "Close mics");

    struct Case
    {
        const char* name;
        const char* description;
        bool enabled;
    };
    // Outer spaces are no difference, but letter case is: "Studio  " keeps Save disabled and
    // "studio" enables it. A blank name disables Save even when the description has changed.
    const Case cases[] = {
        { "Studio", "Close mics", false },
        { "Studio  ", "Close mics ", false },
        { "studio", "Close mics", true },
        { "Studio", "Room mics", true },
        { "   ", "Room mics", false },
        { "Studio 2", "Close mics", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.description);
        type (nameField(), c.name);
        type (descriptionField(), c.description);
        // Checked only after both fields are set, since in between they hold a mix of two rows.
        EXPECT_EQ (saveButton().isEnabled(), c.enabled);
    }
    nameWindow().closeButtonPressed();
    EXPECT_FALSE (editor().isBusy());
}

// Edited notes count as a difference, so Save is enabled with name and description untouched, but
// they do not make up for an empty name.
TEST_F (PresetNameWindowTest, EditedNotesEnableSaveWithTheSameName)
{
    const auto id = addPreset ("Studio");
    storeSelection (id);
    open();
    note ("snare").setValue (41, juce::sendNotificationSync);
    click ("mappingEditDetails");
    EXPECT_TRUE (saveButton().isEnabled());
    type (nameField(), "");
    EXPECT_FALSE (saveButton().isEnabled());
    nameWindow().closeButtonPressed();
}

// "taken" collides with the preset "Taken" although the case differs, so the question appears
// instead of a second preset.
TEST_F (PresetNameWindowTest, ANameInUseAsksAndCancelReturnsToTheWindow)
{
    addPreset ("Taken");
    open();
    click ("mappingNew");
    type (nameField(), "taken");
    saveButton().triggerClick();
    pumpMessages (30);

    auto* alert = modalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Overwrite drum mapping?");
    // The fields are disabled while the question is open, so the name cannot change under it.
    EXPECT_FALSE (nameWindow().getContentComponent()->isEnabled());
    lyrax::test::saveScreenshot (*alert, "overwrite_question");

    test::findButton (*alert, "Cancel")->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return nameWindow().getContentComponent()->isEnabled(); }));
    EXPECT_TRUE (nameWindow().isVisible());
    EXPECT_EQ (store.getState().mappings.size(), 1u);

    saveButton().triggerClick();
    pumpMessages (30);
    // Looked up again, as this is a new alert and the pointer to the cancelled one must not be
    // used.
    alert = modalAlert();
    ASSERT_NE (alert, nullptr);
    test::findButton (*alert, "Overwrite")->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().isBusy(); }));
    ASSERT_EQ (store.getState().mappings.size(), 1u) << "the file was replaced";
    EXPECT_EQ (store.getState().mappings[0].name, "taken");
}

// The confirmation holds only for the file as it was when the question was asked.
TEST_F (PresetNameWindowTest, AConflictThatChangesWhileTheQuestionIsOpenFailsAndAsksAgain)
{
    const auto id = addPreset ("Taken");
    open();
    click ("mappingNew");
    type (nameField(), "Taken");
    saveButton().triggerClick();
    pumpMessages (30);
    auto* alert = modalAlert();
    ASSERT_NE (alert, nullptr);

    // Another instance edits the file while the question is open.
    const auto file = store.getState().files.at (id);
    // The file keeps its id and name but now has revision 7, so it is no longer the one the user
    // was asked about.
    ASSERT_TRUE (file.replaceWithText (test::handWrittenPresetFile (id, "Taken", 7)));

    test::findButton (*alert, "Overwrite")->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return errorText().isNotEmpty(); }));
    EXPECT_EQ (errorText(), "The destination mapping changed. Save again to confirm the current file.");
    EXPECT_TRUE (nameWindow().isVisible());
    // The name window must become modal again once the alert is gone, so that the user can correct
    // or retry.
    EXPECT_TRUE (nameWindow().isCurrentlyModal());
    lyrax::test::saveScreenshot (nameWindow(), "name_window_error");

    // The added space changes the text but not the trimmed name; even such an edit clears the
    // message.
    type (nameField(), "Taken ");
    EXPECT_TRUE (errorText().isEmpty()) << "the next edit clears the message";
    nameWindow().closeButtonPressed();
}

TEST_F (PresetNameWindowTest, CallbacksOfAClosedEditorDoNothing)
{
    open();
    click ("mappingNew");
    type (nameField(), "Orphan");
    // The editor goes while its name window is open: the window goes with it.
    juce::Component::SafePointer<juce::Component> named (editor().getPresetNameWindow());
    // Destroys the dialog and the editor in it. The SafePointer turns null only when its component
    // is deleted, so the next check tells a deleted name window from a hidden one.
    window.reset();
    EXPECT_EQ (named, nullptr);
    EXPECT_TRUE (store.getState().mappings.empty());
}

TEST_F (PresetNameWindowTest, TheCloseButtonWhileTheNameWindowIsOpenBringsItForward)
{
    open();
    click ("mappingNew");
    // Closes the dialog itself, not the name window: this is refused while the editor is busy, and
    // both windows stay.
    window->closeButtonPressed();
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (nameWindow().isVisible());
    EXPECT_TRUE (editor().isBusy());
    nameWindow().closeButtonPressed();
    EXPECT_FALSE (editor().isBusy());
}
} // namespace DrumMidi
