#include "model/ActiveEditorRegistry.h"

#include "tests/support/MessagePump.h"
#include "tests/support/StubAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A processor with nothing to do; editors need one.
class FakeProcessor : public lyrax::test::StubAudioProcessor
{
public:
    bool hasEditor() const override { return true; }
};

// An editor in a window of its own, with a field that can take keyboard focus.
class FakeEditor : public juce::AudioProcessorEditor
{
public:
    FakeEditor (FakeProcessor& owner, int x)
        : juce::AudioProcessorEditor (owner)
    {
        field.setWantsKeyboardFocus (true);
        addAndMakeVisible (field);
        setBounds (x, 50, 200, 120);
    }

    void resized() override { field.setBounds (10, 10, 100, 30); }

    void openWindow()
    {
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        lyrax::test::pumpMessages (50);
    }

    // Focus as the user gives it: by clicking into the field.
    void focusField() { field.grabKeyboardFocus(); }

    // Focus as the window system gives it, without any component asking for it.
    void focusWindowOnly()
    {
        if (auto* peer = getPeer())
            peer->grabFocus();
    }

    bool windowHasFocus() const
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->isFocused();
    }

    juce::Component field;
};

struct RecordingListener : ActiveEditorRegistry::Listener
{
    void ActiveEditorChanged (juce::AudioProcessorEditor* editor) override { heard.push_back (editor); }
    std::vector<juce::AudioProcessorEditor*> heard;
};

class ActiveEditorRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { registry.addListener (&listener); }

    // Editors leave the registry before they are destroyed.
    void TearDown() override
    {
        registry.removeListener (&listener);
        registry.unregisterEditor (&second);
        registry.unregisterEditor (&first);
    }

    // Both editors in windows of their own and registered, `active` made active.
    void openBothWith (FakeEditor& active)
    {
        first.openWindow();
        second.openWindow();
        registry.registerEditor (&first);
        registry.registerEditor (&second);
        registry.setActive (&active);
    }

    FakeProcessor processor;
    FakeEditor first { processor, 50 };
    FakeEditor second { processor, 400 };
    ActiveEditorRegistry registry;
    RecordingListener listener;
};
} // namespace

TEST_F (ActiveEditorRegistryTest, AnEditorWithoutFocusIsRegisteredButNotActiveUntilItIsMadeActive)
{
    registry.registerEditor (&first);
    EXPECT_EQ (registry.getActiveEditor(), nullptr);

    registry.setActive (&first.field); // a component inside the editor
    registry.setActive (&first);       // the same editor again: no repeat
    juce::Component outsider;
    registry.setActive (&outsider); // outside every registered editor: no change
    registry.setActive (&second);   // not registered: no change

    EXPECT_EQ (registry.getActiveEditor(), &first);
    EXPECT_EQ (listener.heard, (std::vector<juce::AudioProcessorEditor*> { &first }));
}

TEST_F (ActiveEditorRegistryTest, ClickingIntoAnotherEditorMakesItActiveAndKeepingFocusRepeatsNothing)
{
    openBothWith (second);

    first.focusField();
    ASSERT_TRUE (first.windowHasFocus()) << "the test display must hand out focus";
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return registry.getActiveEditor() == &first; }));

    lyrax::test::pumpMessages (300); // several polls while the focus stays
    EXPECT_EQ (listener.heard, (std::vector<juce::AudioProcessorEditor*> { &second, &first }));
}

TEST_F (ActiveEditorRegistryTest, AWindowThatGainsFocusOtherwiseIsFoundByThePoll)
{
    openBothWith (first);

    second.focusWindowOnly();
    ASSERT_TRUE (second.windowHasFocus());
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &second.field);
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return registry.getActiveEditor() == &second; }));
}

TEST_F (ActiveEditorRegistryTest, AnEditorWhoseWindowHasFocusIsActiveAsSoonAsItRegisters)
{
    first.openWindow();
    first.focusField();
    ASSERT_TRUE (first.windowHasFocus());

    registry.registerEditor (&first);
    EXPECT_EQ (registry.getActiveEditor(), &first);
}

TEST_F (ActiveEditorRegistryTest, ClosingTheActiveEditorHandsOverToTheFirstRemainingOne)
{
    FakeEditor third { processor, 750 };
    registry.registerEditor (&first);
    registry.registerEditor (&second);
    registry.registerEditor (&third);
    registry.setActive (&third);

    registry.unregisterEditor (&third);
    EXPECT_EQ (registry.getActiveEditor(), &first);

    registry.unregisterEditor (&second); // not active: nothing is heard
    registry.unregisterEditor (&first);
    EXPECT_EQ (registry.getActiveEditor(), nullptr);

    EXPECT_EQ (listener.heard, (std::vector<juce::AudioProcessorEditor*> { &third, nullptr, &first, nullptr }));
}

TEST (ActiveEditorRegistry, AnActiveEditorThatIsDeletedReadsAsNone)
{
    FakeProcessor processor;
    auto doomed = std::make_unique<FakeEditor> (processor, 50);

    // The registry goes before any poll could look at the deleted editor's entry.
    ActiveEditorRegistry registry;
    registry.registerEditor (doomed.get());
    registry.setActive (doomed.get());
    ASSERT_EQ (registry.getActiveEditor(), doomed.get());

    doomed.reset();
    EXPECT_EQ (registry.getActiveEditor(), nullptr);
}

TEST_F (ActiveEditorRegistryTest, EachDocumentKeepsItsOwnActiveEditor)
{
    FakeProcessor otherProcessor;
    FakeEditor otherDocumentsEditor { otherProcessor, 750 };
    ActiveEditorRegistry otherRegistry;

    first.openWindow();
    otherDocumentsEditor.openWindow();
    registry.registerEditor (&first);
    registry.setActive (&first);
    otherRegistry.registerEditor (&otherDocumentsEditor);

    otherDocumentsEditor.focusField();
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return otherRegistry.getActiveEditor() == &otherDocumentsEditor; }));
    lyrax::test::pumpMessages (200);
    EXPECT_EQ (registry.getActiveEditor(), &first);

    otherRegistry.unregisterEditor (&otherDocumentsEditor);
}
