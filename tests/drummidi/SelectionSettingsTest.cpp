/*
 * Checks that the id and name of the chosen drum mapping are kept in the application settings. The
 * tests act on a SelectionSettings made over an AppSettings whose file lies in a temporary folder,
 * then look at the getters, at the file, or at a second AppSettings opened on the same path. The
 * last test adds a MappingStore, whose snapshot carries a changed name from the preset folder into
 * those settings.
 */
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "model/AppSettings.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
class SelectionSettingsOfAppSettings : public ::testing::Test
{
protected:
    juce::File settingsFile() const { return temporary.getChildFile ("LyraxDerod/Lyrax Dizud.settings.xml"); }

    // Every later save fails: the settings file's name is taken by a folder.
    void blockSaving() const
    {
        // The file has to go first, because a folder cannot be made under a name that a file
        // holds.
        ASSERT_TRUE (settingsFile().deleteFile());
        ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    }

    // Declaration order is initialisation order: settings needs the path from temporary, and
    // selection needs settings.
    lyrax::test::ScopedTemporaryFolder temporary;
    AppSettings settings { settingsFile() };
    SelectionSettings selection = SettingsFor (settings);
};

TEST_F (SelectionSettingsOfAppSettings, ReadsGeneralMidiWhenNothingIsStoredWithoutWriting)
{
    EXPECT_EQ (selection.selectedId(), "builtin.general-midi");
    EXPECT_EQ (selection.selectedName(), "General MIDI");
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SelectionSettingsOfAppSettings, StoresTheSelectedMappingInTheSettingsFile)
{
    const auto kit = test::userMapping ("user.kit", "Kit \xe2\x80\x93 rock");
    ASSERT_TRUE (selection.selectMapping (kit).wasOk());
    EXPECT_EQ (selection.selectedId(), "user.kit");
    EXPECT_EQ (selection.selectedName(), "Kit \xe2\x80\x93 rock");

    // A second AppSettings has to read the disk, so a name kept just in memory would fail here.
    AppSettings reader (settingsFile());
    EXPECT_EQ (SettingsFor (reader).selectedName(), "Kit \xe2\x80\x93 rock");
}

TEST_F (SelectionSettingsOfAppSettings, RefreshesTheNameOfTheSelectedMappingOnly)
{
    ASSERT_TRUE (selection.selectMapping (test::userMapping ("user.kit", "Kit")).wasOk());
    const auto saved = settingsFile().loadFileAsString();

    // user.other is not the selected id, so the call succeeds and leaves both name and file alone.
    EXPECT_TRUE (selection.refreshSelectedName (test::userMapping ("user.other", "Other")).wasOk());
    EXPECT_EQ (selection.selectedName(), "Kit");
    EXPECT_EQ (settingsFile().loadFileAsString(), saved) << "nothing written";

    EXPECT_TRUE (selection.refreshSelectedName (test::userMapping ("user.kit", "Kit renamed")).wasOk());
    EXPECT_EQ (selection.selectedId(), "user.kit");
    EXPECT_EQ (selection.selectedName(), "Kit renamed");
}

TEST_F (SelectionSettingsOfAppSettings, PassesOnAFailedSaveAndKeepsThePreviousSelection)
{
    ASSERT_TRUE (selection.selectMapping (test::userMapping ("user.kit", "Kit")).wasOk());
    blockSaving();

    const auto message = "Cannot save the selected drum mapping to application settings.";
    // Both calls fail in the save, and the getters below still give the old pair, not the values
    // that could not be stored.
    EXPECT_EQ (selection.selectMapping (BuiltInMappings()[1]).getErrorMessage(), message);
    EXPECT_EQ (selection.refreshSelectedName (test::userMapping ("user.kit", "Kit renamed")).getErrorMessage(), message);
    EXPECT_EQ (selection.selectedId(), "user.kit");
    EXPECT_EQ (selection.selectedName(), "Kit");
}

TEST_F (SelectionSettingsOfAppSettings, ASnapshotStoresTheCurrentNameOfAPresetRenamedElsewhere)
{
    const auto folder = temporary.getChildFile ("DrumMidiMappings");
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit"));
    MappingStore store (folder);
    ASSERT_TRUE (selection.selectMapping (*MappingStore::find (store.getState(), "user.kit")).wasOk());

    // Rewritten behind the store's back: the snapshot has to pick up the new text without a Reload
    // and pass the name on to the settings.
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit two", 2));
    juce::StringArray warnings;
    EXPECT_EQ (GetSelectedMappingSnapshot (store, selection, &warnings).name, "Kit two");
    EXPECT_TRUE (warnings.isEmpty());

    AppSettings reader (settingsFile());
    EXPECT_EQ (SettingsFor (reader).selectedName(), "Kit two");
}
} // namespace DrumMidi
