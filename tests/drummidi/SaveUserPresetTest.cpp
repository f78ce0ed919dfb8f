/*
 * Tests how one user preset is saved: which id and revision it gets, when the save is refused, and
 * when it may replace a file. A test takes a copy of a preset, edits it and saves it with the
 * unedited record as the basis; the id that was written comes back in savedId and is looked up in
 * the store's state. Changes by another process are imitated by writing a file and reloading.
 * Overwriting takes two steps: findSaveConflict describes the file in the way, and handing that
 * description to the save confirms it.
 */
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
class SaveUserPreset : public test::PresetFolderTest
{
protected:
    // Empties savedId first, so that an id from an earlier save cannot pass for the result of this
    // one. The basis is the record as it was loaded, or null for no comparison; confirmed is null
    // as long as no overwrite was agreed to.
    juce::Result save (const Mapping& mapping, const Mapping* basis, bool saveAsNew,
                       const MappingStore::SaveConflict* confirmed = nullptr)
    {
        savedId.clear();
        return store->SaveUserPreset (mapping, savedId, basis, confirmed, saveAsNew);
    }

    // Falls back to a built-in after a failed lookup, so that the test reports the missing id
    // instead of dereferencing null. The reference points into the store's state, so copy the
    // record before a later save or reload.
    const Mapping& preset (const std::string& id) const
    {
        const auto* found = MappingStore::find (store->getState(), id);
        EXPECT_NE (found, nullptr) << id;
        return found != nullptr ? *found : BuiltInMappings().front();
    }

    // Writes a preset file by hand and reloads, as another process would.
    void writeElsewhere (const juce::String& fileName, const juce::String& text)
    {
        test::writeTextFile (folder, fileName, text);
        store->Reload();
    }

    // Members of the base class are constructed first, so folder is already set here.
    std::unique_ptr<MappingStore> store = std::make_unique<MappingStore> (folder);
    std::string savedId;
};

TEST_F (SaveUserPreset, FromABuiltInMakesANewUserPresetThatRemembersItsSource)
{
    auto edited = BuiltInMappings()[1];
    edited.name = "  My BFD  ";
    edited.notes[0] = 35;

    // saveAsNew is false, and still a new preset is made, because a built-in cannot be saved in
    // place.
    ASSERT_TRUE (save (edited, &BuiltInMappings()[1], false).wasOk());
    // Each question mark stands for exactly one character, so this checks the length of the id as
    // well as its prefix.
    EXPECT_TRUE (juce::String (savedId).matchesWildcard ("user.????????????????????????????????", false)) << savedId;

    const auto& saved = preset (savedId);
    EXPECT_EQ (saved.name, "My BFD");
    EXPECT_EQ (saved.revision, 1);
    EXPECT_FALSE (saved.builtIn);
    EXPECT_EQ (saved.sourcePresetId, "builtin.bfd3");
    EXPECT_EQ (saved.notes[0], 35);
    EXPECT_TRUE (folder.getChildFile ("My BFD.json").existsAsFile());
    EXPECT_EQ (BuiltInMappings()[1].notes[0], 24) << "the built-in never changes";
}

TEST_F (SaveUserPreset, InPlaceKeepsTheIdRaisesTheRevisionAndKeepsTheOrder)
{
    writeElsewhere ("A.json", test::handWrittenPresetFile ("user.a", "A"));
    writeElsewhere ("B.json", test::handWrittenPresetFile ("user.b", "B", 5));
    writeElsewhere ("C.json", test::handWrittenPresetFile ("user.c", "C"));

    auto edited = preset ("user.b");
    // Copied before the edit: the basis has to be the record as loaded, or the comparison with the
    // stored one would fail.
    const auto loaded = edited;
    edited.notes[8] = 59;
    ASSERT_TRUE (save (edited, &loaded, false).wasOk());
    EXPECT_EQ (savedId, "user.b");
    // The revision goes up by one with each save in place: 5 becomes 6 here, and 7 after the
    // rename below.
    EXPECT_EQ (preset ("user.b").revision, 6);
    EXPECT_EQ (preset ("user.b").notes[8], 59);
    EXPECT_TRUE (preset ("user.b").sourcePresetId.empty());
    // The saved preset stands between two others, so moving it to either end would show.
    EXPECT_EQ (test::idsOf (store->getState()), (std::vector<std::string> { "user.a", "user.b", "user.c" }));

    auto renamed = preset ("user.b");
    const auto loadedAgain = renamed;
    renamed.name = "Bravo";
    ASSERT_TRUE (save (renamed, &loadedAgain, false).wasOk());
    // A rename writes the new file and removes the old one; with both left, two files would hold
    // the id user.b.
    EXPECT_FALSE (folder.getChildFile ("B.json").exists());
    EXPECT_TRUE (folder.getChildFile ("Bravo.json").existsAsFile());
    EXPECT_EQ (preset ("user.b").revision, 7);
}

TEST_F (SaveUserPreset, AsNewFromAUserPresetLeavesTheSourceAlone)
{
    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 3));
    // The text is laid out differently from what the store writes, so even a rewrite with equal
    // contents would be noticed.
    const auto sourceBytes = folder.getChildFile ("Kit.json").loadFileAsString();

    auto copy = preset ("user.k");
    const auto loaded = copy;
    copy.name = "Kit copy";
    ASSERT_TRUE (save (copy, &loaded, true).wasOk());

    EXPECT_NE (savedId, "user.k");
    EXPECT_EQ (preset (savedId).sourcePresetId, "user.k");
    // A copy starts again at 1, although its source is at revision 3.
    EXPECT_EQ (preset (savedId).revision, 1);
    EXPECT_EQ (folder.getChildFile ("Kit.json").loadFileAsString(), sourceBytes);
}

TEST_F (SaveUserPreset, RefusesWhenTheSourceVanishedOrChangedElsewhere)
{
    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 3));
    const auto loaded = preset ("user.k");
    auto edited = loaded;
    edited.notes[0] = 35;

    // The flag claims a built-in, but user.k is a user preset; the save is refused as if the
    // source were gone.
    auto flagged = edited;
    flagged.builtIn = true;
    EXPECT_EQ (save (flagged, &loaded, false).getErrorMessage(), "The source preset is unavailable. Revert before saving.");

    // Edited by hand without a change of revision: only the comparison with the basis sees it.
    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 3).replace ("\"kick\": 36", "\"kick\": 37"));
    EXPECT_EQ (save (edited, &loaded, false).getErrorMessage(), "This preset changed elsewhere. Revert to load it before saving.");
    EXPECT_TRUE (save (edited, nullptr, false).wasOk()) << "no basis, no comparison";

    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 9));
    // With no basis the revisions are still compared: the edited record has 3, the file 9.
    EXPECT_EQ (save (edited, nullptr, false).getErrorMessage(), "This preset changed elsewhere. Revert to load it before saving.");

    // There is no reload after the deletion, so the refusal shows that the save itself looks at
    // the folder again.
    ASSERT_TRUE (folder.getChildFile ("Kit.json").deleteFile());
    EXPECT_EQ (save (edited, nullptr, false).getErrorMessage(), "The source preset is unavailable. Revert before saving.");
}

TEST_F (SaveUserPreset, OverwritesAnExistingFileOnlyOnceTheUserConfirmedIt)
{
    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 3));
    writeElsewhere ("Rock.json", test::handWrittenPresetFile ("user.r", "Rock", 2));
    // Valid JSON but no preset: the file blocks its name without any preset owning it.
    writeElsewhere ("Jazz.json", "{ \"hand\": \"written\" }");

    auto edited = preset ("user.k");
    const auto loaded = edited;
    edited.name = "Rock";
    edited.notes[0] = 35;

    EXPECT_EQ (save (edited, &loaded, false).getErrorMessage(),
               "A mapping already exists: Rock.json. Confirm overwrite before saving.");

    // Asked with the same record and the same saveAsNew value as the save it is meant to confirm.
    const auto conflict = store->findSaveConflict (store->getState(), edited, false);
    ASSERT_TRUE (conflict.has_value());
    ASSERT_TRUE (save (edited, &loaded, false, &*conflict).wasOk());
    EXPECT_EQ (savedId, "user.r") << "the preset that owns the file keeps its id";
    // Revision 2 of the replaced preset is raised to 3; the edited record's own revision plays no
    // part.
    EXPECT_EQ (preset ("user.r").revision, 3);
    EXPECT_EQ (preset ("user.r").notes[0], 35);
    EXPECT_EQ (preset ("user.k").revision, 3) << "the source stays";

    // A file that no preset owns: the built-in's copy is added over it.
    auto fromBuiltIn = BuiltInMappings().front();
    fromBuiltIn.name = "Jazz";
    const auto jazzConflict = store->findSaveConflict (store->getState(), fromBuiltIn, true);
    ASSERT_TRUE (jazzConflict.has_value());
    ASSERT_TRUE (save (fromBuiltIn, nullptr, true, &*jazzConflict).wasOk());
    EXPECT_EQ (preset (savedId).name, "Jazz");
    EXPECT_EQ (preset (savedId).sourcePresetId, "builtin.general-midi");
    EXPECT_EQ (store->getState().files.at (savedId), folder.getChildFile ("Jazz.json"));
}

TEST_F (SaveUserPreset, RefusesAConfirmationThatNoLongerMatchesTheFolder)
{
    writeElsewhere ("Rock.json", test::handWrittenPresetFile ("user.r", "Rock", 2));
    auto fromBuiltIn = BuiltInMappings().front();
    fromBuiltIn.name = "Rock";
    const auto conflict = store->findSaveConflict (store->getState(), fromBuiltIn, true);
    ASSERT_TRUE (conflict.has_value());

    writeElsewhere ("Rock.json", test::handWrittenPresetFile ("user.r", "Rock", 3));
    EXPECT_EQ (save (fromBuiltIn, nullptr, true, &*conflict).getErrorMessage(),
               "The destination mapping changed. Save again to confirm the current file.");

    // Nothing is left to overwrite, yet the save is still refused: a confirmation for a missing
    // file does not turn into an ordinary save, and the message differs from the one for a changed
    // file.
    ASSERT_TRUE (folder.getChildFile ("Rock.json").deleteFile());
    EXPECT_EQ (save (fromBuiltIn, nullptr, true, &*conflict).getErrorMessage(),
               "The destination mapping changed. Save again before overwriting.");
}

TEST_F (SaveUserPreset, CannotRaiseARevisionPastTheLimit)
{
    // The largest 32-bit int, so raising it by one would overflow.
    writeElsewhere ("Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 2147483647));
    auto edited = preset ("user.k");
    edited.notes[0] = 35;
    EXPECT_EQ (save (edited, nullptr, false).getErrorMessage(), "Mapping revision limit reached.");

    // Saved as new under its own name, and confirmed: it would replace the source.
    const auto conflict = store->findSaveConflict (store->getState(), edited, true);
    ASSERT_TRUE (conflict.has_value());
    EXPECT_EQ (save (edited, nullptr, true, &*conflict).getErrorMessage(), "Mapping revision limit reached.");

    // A free name needs no overwrite, so the preset gets a new id and starts at revision 1, away
    // from the limit.
    edited.name = "Kit two";
    ASSERT_TRUE (save (edited, nullptr, true).wasOk());
    EXPECT_EQ (preset (savedId).revision, 1);
}
} // namespace DrumMidi
