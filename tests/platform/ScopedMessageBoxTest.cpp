/*
 * Opens real alert windows through showScopedAsync and checks what reaches the callback: the
 * button's number after a click, and nothing when the holder is closed, destroyed or assigned
 * over. A click takes effect through the message loop, so a test triggers it, pumps until the
 * answer leaves its starting value of -1, and then compares. Where the window's own end matters, a
 * SafePointer follows it, as it turns null on deletion instead of dangling.
 */
#include "platform/ScopedMessageBox.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Looks at direct children only and returns the first button with exactly this text, or null. The
// window owns the button, so the pointer must not be used after the box has closed.
juce::Button* findButton (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

bool displayAvailable()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

class ScopedMessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no display
        // check of their own.
        if (! displayAvailable())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F (ScopedMessageBoxTest, AnswerReachesTheCallback)
{
    struct Case
    {
        const char* button;
        int expected;
    };
    for (const auto& c : { Case { "Yes", 1 }, Case { "No", 0 } })
    {
        // Neither button answers -1, so it can stand for "not called yet".
        int answer = -1;
        auto box = lyrax::showScopedAsync (lyrax::makeOptionsYesNo (juce::MessageBoxIconType::QuestionIcon, "Title", "Message"),
                                           [&] (int result) { answer = result; });
        // Must hold before the alert window is dereferenced in the next statement.
        ASSERT_TRUE (box.isOpen());
        auto* button = findButton (*box.getAlertWindow(), c.button);
        ASSERT_NE (button, nullptr);
        // The click is posted, not carried out here, so the answer comes only while messages are
        // pumped.
        button->triggerClick();
        EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return answer != -1; }, 2000));
        EXPECT_EQ (answer, c.expected) << c.button;
        EXPECT_FALSE (box.isOpen());
    }
}

// Relabelled as "Discard", the accepting button still answers 1.
TEST_F (ScopedMessageBoxTest, OkCancelAnswersOneAndZero)
{
    int answer = -1;
    auto box = lyrax::showScopedAsync (lyrax::makeOptionsOkCancel (juce::MessageBoxIconType::QuestionIcon, "Title", "Message",
                                                                   "Discard", "Keep Editing"),
                                       [&] (int result) { answer = result; });
    auto* discard = findButton (*box.getAlertWindow(), "Discard");
    ASSERT_NE (discard, nullptr);
    discard->triggerClick();
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return answer != -1; }, 2000));
    EXPECT_EQ (answer, 1);
}

TEST_F (ScopedMessageBoxTest, DestroyingTheHolderClosesWithoutCallingBack)
{
    bool called = false;
    juce::Component::SafePointer<juce::AlertWindow> window;
    {
        // The holder lives only in this block; its destructor is the step under test.
        auto box = lyrax::showScopedAsync (lyrax::makeOptionsYesNo (juce::MessageBoxIconType::InfoIcon, "T", "M"),
                                           [&] (int) { called = true; });
        window = box.getAlertWindow();
        ASSERT_NE (window, nullptr);
    }
    // Waits instead of checking at once, so the window may be deleted straight away or by a later
    // message.
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return window == nullptr; }, 2000));
    EXPECT_FALSE (called);
}

TEST_F (ScopedMessageBoxTest, ClosingOutlivesTheComponentTheAlertWasCentredOn)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setBounds (0, 0, 300, 200);
    parent->addToDesktop (0);

    bool called = false;
    auto box = lyrax::showScopedAsync (lyrax::makeOptionsYesNo (juce::MessageBoxIconType::InfoIcon, "T", "M", "Yes", "No",
                                                                parent.get()),
                                       [&] (int) { called = true; });
    juce::Component::SafePointer<juce::AlertWindow> window (box.getAlertWindow());
    ASSERT_NE (window, nullptr);

    // The holder and the component go first; a look-and-feel change before the message
    // loop runs again must not lay the alert out around the component that is gone.
    box.close();
    parent.reset();
    // Checked before any message is pumped: the window must be gone by now, or the look-and-feel
    // change below would still reach it.
    EXPECT_EQ (window, nullptr);
    // Setting the same object again is enough to send the change to the components on the desktop.
    juce::LookAndFeel::setDefaultLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    lyrax::test::pumpMessages (50);
    EXPECT_FALSE (called);
}

TEST_F (ScopedMessageBoxTest, AssigningANewBoxClosesTheOldOne)
{
    int firstCalls = 0, secondAnswer = -1;
    auto box = lyrax::showScopedAsync (lyrax::makeOptionsOk (juce::MessageBoxIconType::InfoIcon, "First", "M"),
                                       [&] (int) { ++firstCalls; });
    juce::Component::SafePointer<juce::AlertWindow> first (box.getAlertWindow());

    // The right side is evaluated first, so the second box is already shown when the assignment
    // replaces the first.
    box = lyrax::showScopedAsync (lyrax::makeOptionsYesNo (juce::MessageBoxIconType::InfoIcon, "Second", "M"),
                                  [&] (int result) { secondAnswer = result; });
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return first == nullptr; }, 2000));
    EXPECT_EQ (firstCalls, 0);
    ASSERT_TRUE (box.isOpen());

    box.close();
    EXPECT_FALSE (box.isOpen());
    lyrax::test::pumpMessages (50);
    // Still the starting value after 50 ms of messages: close dropped the callback.
    EXPECT_EQ (secondAnswer, -1);
}
