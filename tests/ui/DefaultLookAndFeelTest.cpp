/*
 * Checks the life of a look-and-feel shared through juce::SharedResourcePointer: its holders use
 * one object, which is JUCE's default until the last of them goes.
 */
#include "ui/DefaultLookAndFeel.h"

#include "model/LyraxDrumThemes.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

TEST (DefaultLookAndFeel, IsSharedByItsHoldersAndInstalledWhileAnyLives)
{
    // On the heap, so that this holder can be released in the middle of the test.
    auto first = std::make_unique<juce::SharedResourcePointer<DefaultLookAndFeel>>();
    auto* lookAndFeel = &(*first)->lookAndFeel;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel);

    {
        juce::SharedResourcePointer<DefaultLookAndFeel> second;
        EXPECT_EQ (&second->lookAndFeel, lookAndFeel);
        // A theme other than the default, so that the last check can tell a fresh object from one
        // that survived.
        lookAndFeel->applyTheme (LyraxDrumThemes::amberRed);
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel) << "one holder is left";

    first.reset();
    EXPECT_EQ (dynamic_cast<LyraxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the last holder uninstalls it";

    // The next holder builds a fresh one with the default theme.
    juce::SharedResourcePointer<DefaultLookAndFeel> next;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &next->lookAndFeel);
    EXPECT_EQ (next->lookAndFeel.findColour (LyraxColourIds::accentColourId), juce::Colour (LyraxDrumThemes::violetHotPink.accent));
}
