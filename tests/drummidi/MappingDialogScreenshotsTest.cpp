// Screenshots of the drum mapping dialog, its questions and its name window in two themes.

#include "model/LyraxDrumThemes.h"
#include "tests/drummidi/MappingDialogTesting.h"
#include "tests/support/Screenshot.h"

namespace DrumMidi
{
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

namespace
{
    // Both passes of the test share one look and feel, and the last pass leaves it on the amberRed
    // theme, so this fixture adds a teardown that puts the theme back.
    class MappingDialogScreenshots : public test::MappingDialogTest
    {
    protected:
        // Runs after a failed ASSERT too, so a test that returns early in either theme still ends
        // on violetHotPink.
        void TearDown() override
        {
            test::MappingDialogTest::TearDown();
            lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
        }
    };
} // namespace

TEST_F (MappingDialogScreenshots, InTwoThemes)
{
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        const juce::String suffix = juce::String ("_") + theme->id;
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        store.Reload();
        // The theme id in the name keeps the two passes apart: both add to the same store, and the
        // name window below relies on this exact name being taken.
        const auto id = addPreset ((juce::String ("Studio ") + theme->id).toStdString(), 38, "Close mics");
        storeSelection (id);
        // Calling open() with a window present would keep that window, so it is destroyed first
        // and the dialog is built anew on the preset just selected.
        window.reset();
        open();
        pumpMessages (20);
        lyrax::test::saveScreenshot (editor(), "opening" + suffix);

        note ("snare").setValue (40, juce::sendNotificationSync);
        note ("ride").setValue (36, juce::sendNotificationSync);
        lyrax::test::saveScreenshot (editor(), "edited_rows" + suffix);

        window->closeButtonPressed();
        ASSERT_TRUE (editor().getMessageBox().isOpen());
        lyrax::test::saveScreenshot (*editor().getMessageBox().getAlertWindow(), "discard_question" + suffix);
        answer ("Keep Editing");

        failSelection = true;
        click ("mappingSave");
        ASSERT_TRUE (editor().isSelectionRetryPending());
        lyrax::test::saveScreenshot (editor(), "error_line" + suffix);
        // With storing possible again, the second click completes the pending activation, so the
        // name window opens on a dialog with no retry left over.
        failSelection = false;
        click ("mappingSave");

        // The name window with an error, and the overwrite question.
        click ("mappingNew");
        auto& nameWindow = *dynamic_cast<juce::DialogWindow*> (editor().getPresetNameWindow());
        // The true argument makes the field report its change. The report arrives as a message,
        // hence the pumping before Save is pressed.
        dynamic_cast<juce::TextEditor*> (test::findById (nameWindow, "mappingPresetName"))->setText (juce::String ("Studio ") + theme->id, true);
        pumpMessages (20);
        dynamic_cast<juce::Button*> (test::findById (nameWindow, "mappingConfirmSave"))->triggerClick();
        pumpMessages (30);
        // The overwrite question is reached as the current modal component, not through the
        // editor's own message box.
        auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (question, nullptr);
        lyrax::test::saveScreenshot (*question, "overwrite_question" + suffix);
        test::findButton (*question, "Cancel")->triggerClick();
        pumpMessages (30);

        failSelection = true;
        dynamic_cast<juce::TextEditor*> (test::findById (nameWindow, "mappingPresetName"))->setText ("Fresh name", true);
        pumpMessages (20);
        dynamic_cast<juce::Button*> (test::findById (nameWindow, "mappingConfirmSave"))->triggerClick();
        pumpMessages (30);
        lyrax::test::saveScreenshot (*nameWindow.getContentComponent(), "name_window_error" + suffix);
        failSelection = false;
        nameWindow.closeButtonPressed();
        pumpMessages (20);
    }
}
} // namespace DrumMidi
