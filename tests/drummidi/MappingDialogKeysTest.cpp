// The drum mapping dialog driven by real keys and clicks through the window's peer.

#include "tests/drummidi/MappingDialogTesting.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"

#include <typeinfo>

namespace DrumMidi
{
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

namespace
{
    class MappingDialogXDisplay : public test::MappingDialogTest
    {
    protected:
        void SetUp() override { PeerInput::parkPointer(); }

        juce::Point<float> centreOf (juce::Component& component)
        {
            return window->getLocalArea (&component, component.getLocalBounds()).getCentre().toFloat();
        }

        // Gives `component` the keyboard focus once the window system has settled: a window
        // that opens or closes can move the focus a moment later, as its focus events arrive.
        static bool focusSteadily (juce::Component& component)
        {
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                if (! PeerInput::giveKeyboardFocus (component))
                    continue;
                pumpMessages (50);
                if (component.hasKeyboardFocus (false))
                    return true;
            }
            return false;
        }

        // Presses a key into `component`. Windows of other test programs on the same display
        // may take the focus whenever messages run, so the focus is checked (and given back)
        // right before the key, which reaches the focused component at once.
        static bool pressInto (PeerInput& input, juce::Component& component, const juce::KeyPress& key)
        {
            if (! component.hasKeyboardFocus (false) && ! focusSteadily (component))
                return false;
            input.pressKey (key);
            return true;
        }

        // Types as a person does: the field's asynchronous change reports arrive between keys.
        static bool typeText (PeerInput& input, juce::Component& component, const juce::String& text)
        {
            for (auto c : text)
            {
                if (! pressInto (input, component, juce::KeyPress ((int) c, 0, c)))
                    return false;
                pumpMessages (10);
            }
            return true;
        }

        juce::DialogWindow& nameWindow() { return *dynamic_cast<juce::DialogWindow*> (editor().getPresetNameWindow()); }
    };
} // namespace

TEST_F (MappingDialogXDisplay, TypingIntoTheSnareBoxMarksTheDialogUnsavedBeforeTheCommit)
{
    open();
    auto& snare = note ("snare");
    auto* box = snare.getTextBox();
    ASSERT_NE (box, nullptr);
    PeerInput input (*window);
    input.click (centreOf (*box));
    ASSERT_TRUE (pumpUntil ([box] { return box->getCurrentTextEditor() != nullptr; }));
    auto& unsaved = *dynamic_cast<juce::Component*> (box->getCurrentTextEditor());
    ASSERT_TRUE (focusSteadily (unsaved));

    int edits = 0;
    snare.onTextEdited = [&edits, this] {
        ++edits;
        editor().updateState();
    };
    ASSERT_TRUE (typeText (input, unsaved, "40"));
    EXPECT_EQ (edits, 2) << "one call per keystroke";
    EXPECT_TRUE (editor().HasUnsavedChanges());
    EXPECT_EQ (editor().getDraftNotes()[1], 38) << "not committed yet";

    ASSERT_TRUE (pressInto (input, unsaved, juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_TRUE (pressInto (input, unsaved, juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_TRUE (typeText (input, unsaved, "38"));
    EXPECT_EQ (edits, 6);
    EXPECT_FALSE (editor().HasUnsavedChanges()) << "back at the saved note";

    ASSERT_TRUE (pressInto (input, unsaved, juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_TRUE (typeText (input, unsaved, "9"));
    ASSERT_TRUE (pressInto (input, unsaved, juce::KeyPress (juce::KeyPress::returnKey)));
    // The committed note recolours the slider's outline, and a slider makes its text box
    // anew on a colour change: ask the slider for the box it has now.
    ASSERT_TRUE (pumpUntil ([&snare] {
        auto* current = snare.getTextBox();
        return current != nullptr && current->getCurrentTextEditor() == nullptr;
    }));
    EXPECT_EQ (edits, 6 + 2 + 1) << "and once more when the box closes";
    EXPECT_EQ (editor().getDraftNotes()[1], 39);
    EXPECT_TRUE (editor().HasUnsavedChanges());
}

TEST_F (MappingDialogXDisplay, EscapeHidesTheWindowWithoutAskingAndMappingOpensAFreshOne)
{
    open();
    note ("snare").setValue (40, juce::sendNotificationSync);
    PeerInput input (*window);
    ASSERT_TRUE (pressInto (input, part<juce::Button> ("mappingClose"), juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (editor().getMessageBox().isOpen());

    open();
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (editor().getDraftNotes()[1], 38) << "a fresh dialog on the active mapping";
}

TEST_F (MappingDialogXDisplay, TheBoxMenuOpensWithAClickAndPicksWithKeys)
{
    open();
    auto& box = part<juce::ComboBox> ("mappingPresets");
    PeerInput input (*window);
    input.click (centreOf (box));
    ASSERT_TRUE (pumpUntil ([&box] { return box.isPopupActive(); }));

    // The menu (on the desktop or inside the window, as the look and feel places it) has
    // the keyboard: move down one item and pick it.
    std::function<juce::Component*(juce::Component&)> findMenu = [&findMenu] (juce::Component& root) -> juce::Component* {
        if (juce::String (typeid (root).name()).contains ("MenuWindow"))
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = findMenu (*child))
                return found;
        return nullptr;
    };
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&menu, &findMenu] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents() && menu == nullptr; ++i)
            menu = findMenu (*desktop.getComponent (i));
        return menu != nullptr;
    })) << "the box opens its menu a moment after the click";
    lyrax::test::saveScreenshot (*menu, "mapping_menu");
    PeerInput menuInput (*menu);
    menuInput.pressKey (juce::KeyPress (juce::KeyPress::downKey));
    menuInput.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([this] { return editor().getSavedMapping().id != "builtin.general-midi"; }));
    EXPECT_EQ (storedSelection(), juce::String (editor().getSavedMapping().id));
}

TEST_F (MappingDialogXDisplay, ReturnAndEscapeInTheNameWindowFields)
{
    open();
    click ("mappingNew");
    auto& name = *dynamic_cast<juce::TextEditor*> (test::findById (nameWindow(), "mappingPresetName"));
    auto& description = *dynamic_cast<juce::TextEditor*> (test::findById (nameWindow(), "mappingPresetDescription"));
    PeerInput input (nameWindow());

    ASSERT_TRUE (pressInto (input, name, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (nameWindow().isVisible()) << "Return does nothing while Save is disabled";

    ASSERT_TRUE (typeText (input, description, "ab"));
    ASSERT_TRUE (pressInto (input, description, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (typeText (input, description, "c"));
    EXPECT_EQ (description.getText(), "ab\nc");
    ASSERT_TRUE (pressInto (input, description, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (nameWindow().isVisible()) << "Escape in the description does nothing";

    ASSERT_TRUE (pressInto (input, name, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (nameWindow().isVisible());
    EXPECT_FALSE (editor().isBusy());

    // Again, saving with Return.
    click ("mappingNew");
    PeerInput again (nameWindow());
    auto& newName = *dynamic_cast<juce::TextEditor*> (test::findById (nameWindow(), "mappingPresetName"));
    ASSERT_TRUE (typeText (again, newName, "Keys"));
    // The field reports its text asynchronously; Save is enabled once the report arrives.
    auto& save = *test::findById (nameWindow(), "mappingConfirmSave");
    ASSERT_TRUE (pumpUntil ([&save] { return save.isEnabled(); }));
    ASSERT_TRUE (pressInto (again, newName, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().isBusy(); }));
    EXPECT_EQ (editor().getSavedMapping().name, "Keys");

    // Escape with the Cancel button focused closes too.
    click ("mappingEditDetails");
    PeerInput third (nameWindow());
    ASSERT_TRUE (pressInto (third, *test::findById (nameWindow(), "mappingCancelSave"), juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (nameWindow().isVisible());
    EXPECT_FALSE (editor().isBusy());
}

} // namespace DrumMidi
