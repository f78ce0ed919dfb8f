/*
 * Checks that the two product data paths resolve to fixed places beneath the test home's .config
 * folder, and that working them out does not create the product folder on disk.
 */
#include "platform/ProductFolders.h"

#include <gtest/gtest.h>

TEST (ProductFolders, LieInTheUserApplicationDataFolderOfTheTestHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (home.getFullPathName().contains ("lyrax-test-home-")) << "tests must never see the real HOME";

    EXPECT_EQ (lyrax::productDataRoot(), home.getChildFile (".config/ZodivodOruri"));
    EXPECT_EQ (lyrax::productDataFolder(), home.getChildFile (".config/ZodivodOruri/LyraxDerod"));
    EXPECT_FALSE (lyrax::productDataFolder().exists()) << "asking for the folder must not create it";
}
