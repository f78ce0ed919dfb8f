/*
 * Checks how the host's region sequences become the model's tracks: which unique name, display
 * name and colour each one gets, and what renaming or removing it does to stored results and
 * thresholds. Most tests add sequences inside a host edit, change one, and compare the model's
 * track names with the expected list. The recorder collects the model's notifications, and its
 * transcript is cleared after the setup so that only the step under test is compared. Where a
 * collision cannot come from the host alone, a test sets a sequence's cached name or identity, or
 * changes the model directly.
 */
#include "analysis/SpectrogramGaborator.h"
#include "ara/LyraxAraRegionSequence.h"
#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <regex>
#include <thread>

using lyrax::test::AraDocumentFixture;
using Lines = std::vector<std::string>;

namespace
{
// All classes get the same value, so a test can recognise the whole set by looking at one entry.
std::array<float, DrumTranscription::kNumClasses> filledThresholds (float value)
{
    std::array<float, DrumTranscription::kNumClasses> thresholds {};
    thresholds.fill (value);
    return thresholds;
}

class TrackMappingTest : public AraDocumentFixture
{
protected:
    // The sequence must be a LyraxAraRegionSequence, as those from addTrack are, because the
    // result of the cast is dereferenced directly.
    static juce::String identityOf (const arakit::RegionSequence* sequence)
    {
        return dynamic_cast<const LyraxAraRegionSequence*> (sequence)->getTrackIdentity();
    }

    // Takes the track's unique name, suffix included, since the model's group is looked up by it.
    juce::String displayNameOf (const juce::String& track)
    {
        return model().getGroupPropertyString (model().GetIndexOfGroup (track), IDs::StemDisplayName);
    }
};
} // namespace

// Names are compared ignoring case, so "derod" clashes with "Derod" and gets its own identity as a
// suffix. The first track to use a name keeps it unchanged.
TEST_F (TrackMappingTest, HostNamesBecomeUniqueTrackNamesAndDisplayNames)
{
    arakit::RegionSequence *derod = nullptr, *lower = nullptr, *bars = nullptr, *split = nullptr, *missing = nullptr;
    host->edit ([&] {
        derod = addTrack (juce::String ("Derod"));
        lower = addTrack (juce::String ("derod"));
        // The bar separates track and clip in combined names such as "Drums1|m1~1.00", so it is
        // removed from track names. A name of bars alone has nothing left and is treated like a
        // missing one.
        split = addTrack (juce::String ("Kit|A"));
        bars = addTrack (juce::String ("||"));
        missing = addTrack (std::nullopt);
    });

    const auto suffixed = "derod [ARA " + identityOf (lower) + "]";
    EXPECT_EQ (trackNames(), juce::StringArray ("Derod", suffixed, "KitA", "no name", "no name 2"));
    // The display name keeps the host's spelling without the suffix.
    EXPECT_EQ (displayNameOf (suffixed), "derod");
    EXPECT_EQ (displayNameOf ("KitA"), "KitA");
    EXPECT_EQ (displayNameOf ("no name 2"), "no name 2");

    EXPECT_TRUE (std::regex_match (identityOf (derod).toStdString(), std::regex ("[0-9a-f]{32}")));
    EXPECT_NE (identityOf (derod), identityOf (lower));

    EXPECT_FALSE (lyrax::ara::IsUnnamed (derod));
    EXPECT_TRUE (lyrax::ara::IsUnnamed (bars)) << "only bars";
    EXPECT_TRUE (lyrax::ara::IsUnnamed (missing));
    // The two functions differ for null: it does not count as unnamed, yet its track name is the
    // placeholder.
    EXPECT_FALSE (lyrax::ara::IsUnnamed (nullptr));
    EXPECT_EQ (lyrax::ara::TrackName (nullptr), "no name");
    EXPECT_EQ (lyrax::ara::TrackName (split), "KitA");
}

// The two shorter names differ only in case, including a letter outside ASCII. If only ASCII
// letters were folded, they would count as different names and the second would get no suffix.
TEST_F (TrackMappingTest, LongAndNonAsciiNamesAreKeptWholeAndComparedIgnoringCase)
{
    const auto longName = juce::String::repeatedString ("Tom ", 500).trimEnd();
    const auto drums = juce::String::fromUTF8 ("Schlagzeug \xc3\xbc \xe9\xbc\x93");
    const auto drumsUpper = juce::String::fromUTF8 ("SCHLAGZEUG \xc3\x9c \xe9\xbc\x93");
    arakit::RegionSequence *first = nullptr, *second = nullptr;
    host->edit ([&] {
        addTrack (longName);
        first = addTrack (drums);
        second = addTrack (drumsUpper);
    });

    EXPECT_EQ (trackNames()[0], longName);
    EXPECT_EQ (trackNames()[1], drums);
    EXPECT_EQ (lyrax::ara::TrackName (second), drumsUpper + " [ARA " + identityOf (second) + "]");
    // The second track's full name ends in its suffix, so nothing matches exactly and the lookup
    // falls back to the first track, which matches ignoring case.
    EXPECT_EQ (controller().getRegionSequenceByName (drumsUpper), first);
}

TEST_F (TrackMappingTest, PlaceholdersAreKeptWhenTheHostNamesATrack)
{
    arakit::RegionSequence *first = nullptr, *second = nullptr, *third = nullptr;
    host->edit ([&] {
        first = addTrack (std::nullopt);
        second = addTrack (juce::String());
        third = addTrack (std::nullopt);
    });
    EXPECT_EQ (trackNames(), juce::StringArray ("no name", "no name 2", "no name 3"));

    renameTrack (second, juce::String ("Bass"));
    arakit::RegionSequence* fourth = nullptr;
    // "no name 2" is no longer among the model's tracks, but it stays reserved for the renamed
    // sequence, so the new one gets number 4.
    host->edit ([&] { fourth = addTrack (std::nullopt); });

    EXPECT_EQ (trackNames(), juce::StringArray ("no name", "Bass", "no name 3", "no name 4"));
    EXPECT_EQ (lyrax::ara::UnnamedTrackName (second), "no name 2") << "kept for the sequence's life";
    juce::ignoreUnused (first, third, fourth);
}

// Each candidate is taken in turn: "kit" by "Kit", the suffixed form by the second track, and the
// same with 2 by the third, ignoring case. The first free number is 3.
TEST_F (TrackMappingTest, ASuffixedNameThatIsTakenTooGetsANumber)
{
    arakit::RegionSequence* other = nullptr;
    host->edit ([&] { other = addTrack (juce::String ("Other")); });
    // A fixed identity makes the suffixed name predictable, so the tracks that occupy it can be
    // added before the rename.
    dynamic_cast<LyraxAraRegionSequence*> (other)->setTrackIdentity ("0123456789abcdef0123456789abcdef");

    host->edit ([&] {
        addTrack (juce::String ("Kit"));
        addTrack (juce::String ("Kit [ARA 0123456789abcdef0123456789abcdef]"));
        addTrack (juce::String ("KIT [ARA 0123456789abcdef0123456789abcdef]2"));
    });
    renameTrack (other, juce::String ("kit"));

    EXPECT_EQ (lyrax::ara::TrackName (other), "kit [ARA 0123456789abcdef0123456789abcdef]3");
}

TEST_F (TrackMappingTest, ANameLookupPrefersTheExactCase)
{
    arakit::RegionSequence *kit = nullptr, *other = nullptr;
    host->edit ([&] {
        kit = addTrack (juce::String ("Kit"));
        other = addTrack (juce::String ("Bass"));
    });

    EXPECT_EQ (controller().getRegionSequenceByName ("Kit"), kit);
    EXPECT_EQ (controller().getRegionSequenceByName ("KIT"), kit) << "only a differently cased track";
    EXPECT_EQ (controller().getRegionSequenceByName ("Drums"), nullptr);
    EXPECT_EQ (controller().getRegionSequencesByName ("bass"), std::vector<arakit::RegionSequence*> { other });
}

TEST_F (TrackMappingTest, AddedTracksTakeTheHostColourOrTheDefaultColour)
{
    host->edit ([&] {
        addTrack (juce::String ("Coloured"), arakit::Colour { 1.0f, 0.5f, 0.0f });
        addTrack (juce::String ("Plain"));
    });

    EXPECT_EQ (model().GetColorForGroup (0), juce::Colour (255, 128, 0)) << "127.5 rounds to the even 128";
    // Without a host colour the track falls back to the controller's default, which comes from the
    // shared look and feel. The test compares with that source instead of a fixed colour.
    EXPECT_EQ (model().GetColorForGroup (1), controller().defaultTrackColour());
    EXPECT_EQ (controller().defaultTrackColour(), controller().sharedLookAndFeel->lookAndFeel.findColour (0x2340004));
    EXPECT_EQ (recorder.linesOf ("onGroupAdded").size(), 2u);
}

TEST (LyraxDocumentControllerColours, HostComponentsBecomeBytes)
{
    // NaN compares false with every number, so limiting by comparisons alone need not catch it.
    // That is why it has a row of its own.
    const float nan = std::nanf ("");
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        arakit::Colour host;
        juce::Colour expected;
    };
    // Components are scaled by 255 and limited to a byte: 0.2 becomes 51, 7.0 becomes 255 and -0.5
    // becomes 0.
    const Case cases[] = {
        { { 0.0f, 1.0f, 0.2f }, juce::Colour (0, 255, 51) },
        { { -0.5f, 7.0f, 0.5f }, juce::Colour (0, 255, 128) },
        { { nan, 0.5f, nan }, juce::Colour (0, 128, 0) }, // not a number counts as 0
        { { infinity, -infinity, 0.0f }, juce::Colour (255, 0, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LyraxDocumentController::colourFromHost (c.host), c.expected) << c.expected.toDisplayString (false);
}

// The model's track goes only when no other sequence carries its name. Until then the track stays
// and no removal is announced.
TEST_F (TrackMappingTest, RemovingATrackKeepsItWhileAnotherSequenceCarriesItsName)
{
    arakit::RegionSequence *kit = nullptr, *bass = nullptr;
    host->edit ([&] {
        kit = addTrack (juce::String ("Kit"));
        bass = addTrack (juce::String ("Bass"));
    });
    model().setDrumClassThresholds ("Kit", filledThresholds (0.5f));

    // Another sequence carrying the track's name ignoring case, as a cached name can.
    auto* twin = static_cast<const LyraxAraRegionSequence*> (bass);
    // Changes only the name cached in the sequence. The model still lists this track as "Bass".
    twin->setTrackName ("KIT");
    recorder.transcript.clear();
    host->edit ([&] { host->removeRegionSequence (kit); });
    EXPECT_EQ (trackNames(), juce::StringArray ("Kit", "Bass"));
    EXPECT_TRUE (recorder.transcript.empty());

    twin->setTrackName ("Bass");
    arakit::RegionSequence* drums = nullptr;
    // The new sequence takes over the "Kit" track that the model kept, which is why removing it
    // below leaves just "Bass". The thresholds go with the track.
    host->edit ([&] { drums = addTrack (juce::String ("Kit")); });
    recorder.transcript.clear();
    host->edit ([&] { host->removeRegionSequence (drums); });

    EXPECT_EQ (trackNames(), juce::StringArray ("Bass"));
    EXPECT_EQ (model().getDrumClassThresholdsByTrack().count ("Kit"), 0u);
    EXPECT_EQ (recorder.transcript, Lines { "onGroupRemoved(Kit)" });
}

TEST_F (TrackMappingTest, ARenameMovesResultsThresholdsAndTheTrackName)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] {
        kit = addTrack (juce::String ("Kit"));
        addRegion (addAudio ("m1"), kit, 1.0);
    });
    // A clip is addressed by its source's name and its start with two decimals, so the region at
    // 1.0 s is "m1~1.00".
    const auto results = storeResults ("Kit", "m1~1.00");
    const auto spectrogram = storeSpectrogram ("Kit", "m1~1.00");
    model().setDrumClassThresholds ("Kit", filledThresholds (0.25f));
    recorder.transcript.clear();

    renameTrack (kit, juce::String ("Drums|1"));

    EXPECT_EQ (trackNames(), juce::StringArray ("Drums1"));
    EXPECT_EQ (displayNameOf ("Drums1"), "Drums1");
    // The same objects must be found under the new name, so results are moved and not analysed
    // again. The old keys must be empty afterwards.
    EXPECT_EQ (model().GetPitchNoteResultsForClip ("Drums1|m1~1.00"), results);
    EXPECT_EQ (model().GetSpectrogramResultsForClip ("Drums1", "m1~1.00"), spectrogram);
    EXPECT_EQ (model().GetPitchNoteResultsForClip ("Kit|m1~1.00"), nullptr);
    EXPECT_EQ (model().getDrumClassThresholdsByTrack().count ("Kit"), 0u);
    EXPECT_EQ (model().getDrumClassThresholdsByTrack().at ("Drums1")[0], 0.25f);
    // The rename is announced before the clip change, and each exactly once.
    EXPECT_EQ (recorder.transcript, (Lines { "onGroupRenamed(Kit, Drums1)", "onTrackClipsChanged()" }));
    EXPECT_EQ (controller().GetPlaybackRegionCombinedNamed (kit->getPlaybackRegions()[0]), "Drums1|m1~1.00");
}

// The suffix comes from the renamed sequence's own identity, and the track keeps its place in the
// list. "Bass", which had the name first, is not touched.
TEST_F (TrackMappingTest, ARenameToAnotherTracksNameTakesTheSuffixedName)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] {
        kit = addTrack (juce::String ("Kit"));
        addTrack (juce::String ("Bass"));
    });
    recorder.transcript.clear();

    renameTrack (kit, juce::String ("bass"));

    const auto newName = "bass [ARA " + identityOf (kit) + "]";
    EXPECT_EQ (trackNames(), juce::StringArray (newName, "Bass"));
    EXPECT_EQ (displayNameOf (newName), "bass");
    EXPECT_EQ (recorder.transcript, (Lines { "onGroupRenamed(Kit, " + newName.toStdString() + ")", "onTrackClipsChanged()" }));
}

// A name held by another sequence leads to a suffixed name, but one that only the model has leaves
// this track as "Kit". Hence no rename is announced.
TEST_F (TrackMappingTest, ARenameToANameTheModelHasAlreadyChangesOnlyTheDisplayName)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] { kit = addTrack (juce::String ("Kit")); });
    model().AddGroup ("Drums", "Drums", false, false, true, juce::Colours::red); // a track of no sequence
    recorder.transcript.clear();

    renameTrack (kit, juce::String ("drums"));

    EXPECT_EQ (trackNames(), juce::StringArray ("Kit", "Drums"));
    EXPECT_EQ (displayNameOf ("Kit"), "drums");
    EXPECT_EQ (recorder.transcript, Lines { "onTrackClipsChanged()" });
}

TEST_F (TrackMappingTest, ARenameOfAnUnknownTrackOnlyTellsThatClipsChanged)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] { kit = addTrack (juce::String ("Kit")); });
    // With the model emptied there is no track to rename, but listeners are still told about the
    // clips.
    model().getState().removeAllChildren (nullptr);
    recorder.transcript.clear();

    renameTrack (kit, juce::String ("Drums"));
    EXPECT_EQ (recorder.transcript, Lines { "onTrackClipsChanged()" });

    // A property record without the name leaves the name alone.
    recorder.transcript.clear();
    auto properties = propertiesOf (kit);
    properties.name = juce::String ("Ignored");
    properties.includesName = false;
    host->edit ([&] { host->updateRegionSequenceProperties (kit, properties); });
    EXPECT_TRUE (recorder.transcript.empty());
    // "Drums" comes from the first rename: the sequence took that name although the model had no
    // track for it.
    EXPECT_EQ (lyrax::ara::TrackName (kit), "Drums");
}

TEST_F (TrackMappingTest, ATrackColourReachesItsClipsThatHaveNoColourOfTheirOwn)
{
    arakit::RegionSequence* kit = nullptr;
    host->edit ([&] {
        kit = addTrack (juce::String ("Kit"));
        auto* audio = addAudio ("m1");
        addRegion (audio, kit, 1.0);
        addRegion (audio, kit, 3.0, 1.0, 0.0, arakit::Colour { 1.0f, 1.0f, 0.0f });
    });
    const auto plain = storeResults ("Kit", "m1~1.00");
    const auto coloured = storeResults ("Kit", "m1~3.00");

    // Starts from the sequence's current properties, so that the update changes nothing but the
    // colour.
    auto properties = propertiesOf (kit);
    properties.colour = arakit::Colour { 0.0f, 1.0f, 0.0f };
    host->edit ([&] { host->updateRegionSequenceProperties (kit, properties); });
    // Lets work that the update posted to the message loop run before the colours are checked.
    lyrax::test::pumpMessages (20);

    EXPECT_EQ (juce::Colour (plain->clipColour), juce::Colour (0, 255, 0));
    EXPECT_EQ (juce::Colour (coloured->clipColour), juce::Colour (255, 255, 0)) << "a clip with a colour of its own keeps it";
}

// Track name and display name are checked separately, because a rename may fall between the two
// calls. Each must equal one of the two full names, but they need not belong to the same rename.
TEST_F (TrackMappingTest, ReadersOnAnotherThreadSeeOnlyWholeNamesDuringRenames)
{
    arakit::RegionSequence* sequence = nullptr;
    host->edit ([&] { sequence = addTrack (juce::String ("First track name that is long enough")); });
    const auto* track = dynamic_cast<const LyraxAraRegionSequence*> (sequence);
    const juce::StringArray names { "First track name that is long enough", "Second, an even longer name for the very same track" };

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };
    std::thread reader ([&] {
        while (! stop.load())
        {
            if (! names.contains (track->getTrackName()) || ! names.contains (track->getDisplayName()))
                ++torn;
            ++reads;
        }
    });

    // Waits for the first completed read, so that the reader is already running when the renames
    // start.
    while (reads.load() == 0)
        std::this_thread::yield();

    // Begins with the second name, as the track already has the first, so every one of the 200
    // renames changes it.
    for (int i = 0; i < 200; ++i)
        renameTrack (sequence, names[(i + 1) % 2]);
    stop = true;
    // The reader uses local variables by reference, so it must have ended before the test returns.
    reader.join();

    EXPECT_EQ (torn.load(), 0);
}
