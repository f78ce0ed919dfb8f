// The ARA workspace and its track row against the simulated host: the layout, the total
// range, the empty row, the painted clips sampled pixel by pixel, the header of the row,
// and gestures sent through the window's peer.

#include "ara/TrackName.h"
#include "model/GlobalState.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/views/ara/AraEditorTestSupport.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lyrax::test
{
namespace
{
    // The fixture the tests build on: a test edits the simulated host's document, opens an editor
    // of a chosen size, and then reads component bounds, view-model ranges or pixels. Most
    // painting tests take their row from onlyRow, wait for hasData where the waveform matters,
    // then sample the image from paintRow. The row and view pointers the helpers hand out are
    // borrowed, so they must not outlive the row.
    class AraWorkspace : public ::testing::Test,
                         public AraEditorFixture
    {
    protected:
        /** The editor shows `track` with layers in its note editor, so the workspace is enabled. */
        void showWithLayers (TestAraEditor& editor, const juce::String& track)
        {
            // The order matters: the track is chosen first, then a layer is added under an id that
            // starts with the track's name, and only then is the view told there are results.
            // OnEditorHasResults is also what the wheel test uses, with false, to switch the note
            // editor off again.
            editor.view().EditTrack (track);
            editor.noteEditor().addLayer (track + "|clip:midi");
            editor.view().OnEditorHasResults (true, true);
        }

        // Gives nullptr both when there is no row and when there are several, so a test that
        // expects exactly one can assert on the result. The map entry keeps ownership of the view.
        RegionSequenceView* onlyRow (TestAraEditor& editor)
        {
            const auto& rows = editor.view().getWorkspace().getRegionSequenceViews();
            return rows.size() == 1 ? rows.begin()->second.get() : nullptr;
        }

        /** A source whose first `quietSeconds` are silent and the rest loud (0.9), at 1 kHz. */
        arakit::AudioModification* addQuietThenLoud (double quietSeconds, double seconds)
        {
            // At 1000 samples per second a time in seconds times 1000 is a sample index. With 2
            // quiet seconds out of 10, samples 0 to 1999 stay at zero and 2000 to 9999 are loud.
            juce::AudioBuffer<float> samples (2, static_cast<int> (seconds * 1000.0));
            samples.clear();
            // The sign flips on every sample, so any two neighbours in the loud part reach both
            // 0.9 and -0.9. A peak drawing of even a very short stretch therefore shows its full
            // height.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = static_cast<int> (quietSeconds * 1000.0); i < samples.getNumSamples(); ++i)
                    samples.setSample (channel, i, (i % 2 == 0) ? 0.9f : -0.9f);

            arakit::AudioSourceProperties properties;
            properties.persistentID = "loud";
            properties.sampleRate = 1000.0;
            auto* source = host->addAudioSource (properties, samples);
            // Access is granted before the modification is created, so the samples can be read
            // without the access step that the access test makes separately.
            host->setSampleAccess (source, true);
            return host->addAudioModification (source, { std::nullopt, "loud" });
        }

        // True once the scan has reached the end of the source. The check for a length above zero
        // is needed because a status with length 0 and high water 0 would otherwise count as
        // complete.
        static bool hasData (const PlaybackRegionView& view)
        {
            const auto status = view.getSource()->getStatus();
            return status.length > 0 && status.scannedHighWater >= status.length;
        }

        // The scale of 1 makes one image pixel equal one component pixel, so tests can use row
        // coordinates directly. Pixels that nothing painted keep alpha 0, which is how the tests
        // recognise empty space.
        static juce::Image paintRow (RegionSequenceView& row)
        {
            return row.createComponentSnapshot (row.getLocalBounds(), false, 1.0f);
        }

        /** Light pixels (every channel above 120) in a rectangle of the image. */
        static int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
        {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto pixel = image.getPixelAt (x, y);
                    if (pixel.getRed() > 120 && pixel.getGreen() > 120 && pixel.getBlue() > 120)
                        ++count;
                }
            return count;
        }
    };

    // One line of the layout table. The expected rectangle is relative to the component's own
    // parent, which is why the row is listed at 0, 0 while the view that holds it sits at 146, 35.
    struct Bounds
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> expected;
    };
} // namespace

//==============================================================================
TEST_F (AraWorkspace, LaysOutTheHeaderColumnTimelineRowsNoteEditorAndScrollbars)
{
    host->edit ([&] {
        auto* drums = addTrack ("Drums", 0);
        addRegion (addAudio ("a"), drums, 0.0, 4.0);
    });
    auto& editor = openEditor (1000, 700);
    editor.view().EditTrack ("Drums");
    auto& workspace = editor.view().getWorkspace();
    // The workspace takes what remains below the top 56 pixels: 700 - 56 = 644.
    ASSERT_EQ (workspace.getBounds(), juce::Rectangle<int> (0, 56, 1000, 644));
    ASSERT_EQ (workspace.getTrackHeaders().size(), 1u);

    // The pieces add up to the workspace. Across, 146 for headers, 842 for the timeline and 12 for
    // the vertical scrollbar make 1000. Down, 35 for the ruler, 80 for the one row, 517 for the
    // note editor and 12 for the horizontal scrollbar make 644. A change to one size has to be
    // carried into its neighbours here.
    const Bounds table[] = {
        { "bars header", &workspace.getBarsHeader(), { 0, 0, 146, 35 } },
        { "row header", workspace.getTrackHeaders().begin()->second.get(), { 0, 35, 146, 80 } },
        { "note editor header", &workspace.getNoteEditorHeader(), { 0, 115, 146, 517 } },
        { "ruler", &workspace.getBarTrack(), { 146, 0, 842, 35 } },
        { "rows", &workspace.getWaveformsView(), { 146, 35, 842, 80 } },
        { "row", onlyRow (editor), { 0, 0, 842, 80 } },
        { "vertical scrollbar", &workspace.getVerticalScrollbar(), { 988, 115, 12, 517 } },
        { "note editor", &workspace.getNoteEditor(), { 146, 115, 842, 517 } },
        { "overlay", &workspace.getOverlay(), { 146, 0, 842, 632 } },
        { "horizontal scrollbar", &workspace.getHorizontalScrollbar(), { 146, 632, 842, 12 } },
    };
    for (const auto& entry : table)
    {
        // Stops at a missing component, since the next line dereferences it. The row entry can be
        // null because onlyRow returns nullptr unless there is exactly one row.
        ASSERT_NE (entry.component, nullptr) << entry.name;
        EXPECT_EQ (entry.component->getBounds(), entry.expected) << entry.name;
    }
}

TEST_F (AraWorkspace, SmallWorkspacesShrinkWithoutNegativeSizes)
{
    host->edit ([&] { addTrack ("Drums", 0); });
    auto& editor = openEditor();
    // An empty track name leaves the workspace without rows, though the document has a track.
    editor.view().EditTrack ({});
    auto& workspace = editor.view().getWorkspace();

    workspace.setSize (100, 400);
    // The scrollbar's 12 pixels are taken off first: 100 - 12 = 88 is less than the usual 146 for
    // the header column, so the header gets all of it and the timeline is left with 0.
    EXPECT_EQ (workspace.getBarsHeader().getWidth(), 88);
    EXPECT_EQ (workspace.getBarTrack().getWidth(), 0);
    // The 35 pixel ruler plus the 80 pixels kept for one row give 115, so the note editor does not
    // jump up when the last row goes.
    EXPECT_EQ (workspace.getNoteEditor().getY(), 115) << "an empty rows area is one row high";
    EXPECT_EQ (workspace.getWaveformsView().getHeight(), 80);

    // These sizes are smaller than the fixed parts. 5 by 5 is narrower than the 12 pixel
    // scrollbar, and 13 by 40 leaves one pixel beside it and five below the 35 pixel ruler, so
    // plain subtraction would go negative at several places.
    for (const auto size : { juce::Point<int> (5, 5), juce::Point<int> (0, 0), juce::Point<int> (13, 40) })
    {
        workspace.setSize (size.x, size.y);
        for (auto* child : workspace.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
            EXPECT_LE (child->getRight(), std::max (size.x, 0) + 0) << "inside the workspace";
        }
    }
}

TEST_F (AraWorkspace, TheTotalRangeEndsOneSecondAfterTheLastClip)
{
    arakit::RegionSequence* drums = nullptr;
    arakit::RegionSequence* empty = nullptr;
    host->edit ([&] {
        drums = addTrack ("Drums", 0);
        empty = addTrack ("Empty", 1);
        auto* audio = addAudio ("a", 60.0);
        addRegion (audio, drums, 2.0, 4.0);
        addRegion (audio, drums, 40.0, 2.5);
    });
    auto& editor = openEditor();
    auto& view = editor.view();

    view.EditTrack ("Drums");
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getStart(), 0.0);
    // The later clip ends at 40 + 2.5 = 42.5, and the extra second makes 43.5. The range starts at
    // 0, not at the first clip's 2.0.
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getEnd(), 43.5);

    view.EditTrack ("Empty");
    // Without clips the last end counts as 0, so only the extra second remains. The same holds
    // below when no track is edited at all.
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getEnd(), 1.0);

    view.EditTrack ({});
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getEnd(), 1.0);

    // A clip moved in the host moves the end with it.
    view.EditTrack ("Drums");
    // Only the start changes and the duration of 2.5 is kept, so the new end is 50 + 2.5 + 1 =
    // 53.5. No call to the view follows, which shows that the range is recalculated from the
    // host's edit alone.
    host->edit ([&] {
        auto properties = propertiesOf (drums->getPlaybackRegions()[1]);
        properties.startInPlaybackTime = 50.0;
        host->updatePlaybackRegionProperties (drums->getPlaybackRegions()[1], properties);
    });
    EXPECT_DOUBLE_EQ (view.m_viewModel.totalRange.getEnd(), 53.5);
    juce::ignoreUnused (empty);
}

TEST_F (AraWorkspace, TheInitialVisibleRangeIsTheHostsTimeSelectionElseFourSeconds)
{
    host->edit ([&] { addTrack ("Drums", 0); });
    auto& first = openEditor();
    EXPECT_EQ (first.view().getWorkspace().getRegionSequenceViews().size(), 1u);

    // Restoring without a saved range shows 0 to 10 s; the workspace alone starts at 0 to 4 s.
    EXPECT_EQ (first.view().m_viewModel.visibleRange, juce::Range<double> (0.0, 10.0));

    arakit::ViewSelection selection;
    // The second number is a duration, not an end: 3.0 and 5.0 describe 3 to 8 s, as the expected
    // range below shows.
    selection.timeRange = arakit::TimeRange { 3.0, 5.0 };
    host->selectInEditorView (*editors.back().processor, selection);

    // The context borrows the open editor's view model, so each workspace built from it writes its
    // starting range where the test can read it. The selection has to be in place before the
    // construction, because that is when the range is chosen.
    const WorkspaceNoteEditorContext context { *editors.back().playHead, model(), first.view().m_viewModel,
                                               *controller().songModel, controller().appSettings,
                                               first.view().m_commandManager, first.view().m_undoManager,
                                               controller().keyboardState };
    WorkspaceComponent withSelection (context, makeRecordingNoteEditor(), editors.back().processor->getEditorView(),
                                      &host->getDocument(), nullptr);
    EXPECT_EQ (first.view().m_viewModel.visibleRange, juce::Range<double> (3.0, 8.0));

    // With no editor view to ask, the selection still held by the host is not found and the range
    // falls back to 0 to 4 s, replacing the 3 to 8 s left by the workspace above.
    WorkspaceComponent withoutEditorView (context, makeRecordingNoteEditor(), nullptr, &host->getDocument(), nullptr);
    EXPECT_EQ (first.view().m_viewModel.visibleRange, juce::Range<double> (0.0, 4.0));
}

TEST_F (AraWorkspace, AHiddenSequenceGetsNoRowAndTheEmptyRowAsksForATrack)
{
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] { drums = addTrack ("Drums", 0); });
    auto& editor = openEditor();
    editor.view().EditTrack ("Drums");
    ASSERT_NE (onlyRow (editor), nullptr);

    // Hiding acts on the editor's view of the sequence. The sequence itself stays in the document,
    // so the missing row is due to the hiding and not to a removal.
    hide (editor, { drums });
    EXPECT_TRUE (editor.view().getWorkspace().getRegionSequenceViews().empty());

    auto& rows = editor.view().getWorkspace().getWaveformsView();
    const auto image = rows.createComponentSnapshot (rows.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colours::darkgrey);
    EXPECT_EQ (image.getPixelAt (rows.getWidth() - 3, rows.getHeight() - 3), juce::Colours::darkgrey);
    // The dark grey background lies below the brightness limit, so only text is counted. The
    // second count, over the left 100 pixels, confirms that the text is centred and does not start
    // at the edge.
    EXPECT_GT (brightPixels (image, { rows.getWidth() / 2 - 120, 30, 240, 20 }), 50) << "the centred white text";
    EXPECT_EQ (brightPixels (image, { 0, 0, 100, 80 }), 0);
}

//==============================================================================
TEST_F (AraWorkspace, PaintsAClipAtItsPlaceWithTheSourceFromTheTimeItPlaysAtTheLeftEdge)
{
    // A clip from 2 to 6 s over a source quiet for its first 2 s, with 4 to 12 s visible on
    // a row 800 pixels wide: its box runs from -200 to 200 and its waveform shows the
    // source from 2 s on, all loud.
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] {
        drums = addTrack ("Drums", 0);
        auto* audio = addQuietThenLoud (2.0, 10.0);
        addRegion (audio, drums, 2.0, 4.0, std::nullopt, arakit::Colour { 0.0f, 0.0f, 1.0f });
        addRegion (audio, drums, 30.0, 1.0); // a song long enough to show 4 to 12 s
    });
    // The header column and the scrollbar are added to the wanted 800, so the row is exactly 800
    // wide and a visible range of 8 s gives 100 pixels per second.
    auto& editor = openEditor (800 + 146 + 12, 700);
    editor.view().EditTrack ("Drums");
    auto* row = onlyRow (editor);
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->getWidth(), 800);
    auto* clip = row->getPlaybackRegionView (drums->getPlaybackRegions()[0]);
    // The source is read in the background, so messages are pumped until the scan is complete.
    // Painting sooner could catch a row with no waveform or only part of one.
    ASSERT_TRUE (pumpUntil ([&] { return hasData (*clip); }, 10000));

    editor.view().m_viewModel.setVisibleRange ({ 4.0, 12.0 });
    const auto image = paintRow (*row);

    EXPECT_EQ (image.getPixelAt (150, 78), juce::Colours::blue) << "the box below the waveform";
    EXPECT_EQ (image.getPixelAt (300, 40).getAlpha(), 0) << "right of the box";
    EXPECT_EQ (image.getPixelAt (210, 40).getAlpha(), 0);
    // At 100 pixels per second x 2 plays at 4.02 s, which is 2.02 s into the clip and just inside
    // the loud part. Had the drawing started from the source's beginning at the left edge, these
    // columns would fall in the two quiet seconds.
    for (const auto x : { 2, 50, 100, 190 })
        EXPECT_GT (brightPixels (image, { x, 10, 3, 10 }), 0) << "loud waveform at x " << x;
}

TEST_F (AraWorkspace, ClipColoursFallBackFromRegionToSequenceToRowAndTextFollowsBrightness)
{
    const struct
    {
        const char* what;
        std::optional<arakit::Colour> region, sequence;
        // The expected fill and text for each level of the fallback. In the last case each
        // component is brought into 0 to 1 first: 2.0 becomes 1, -1.0 becomes 0 and the value that
        // is not a number becomes 0, which gives pure red.
        juce::Colour fill, text;
    } cases[] = {
        { "own colour", arakit::Colour { 1.0f, 1.0f, 0.0f }, arakit::Colour { 0.0f, 0.0f, 1.0f }, juce::Colour (255, 255, 0), juce::Colours::black },
        { "sequence colour", std::nullopt, arakit::Colour { 0.0f, 0.0f, 1.0f }, juce::Colour (0, 0, 255), juce::Colours::white },
        { "row colour", std::nullopt, std::nullopt, juce::Colours::lightgrey, juce::Colours::black },
        { "out of range", arakit::Colour { 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() }, std::nullopt, juce::Colour (255, 0, 0), juce::Colours::white },
    };

    for (const auto& c : cases)
    {
        arakit::RegionSequence* sequence = nullptr;
        arakit::PlaybackRegion* region = nullptr;
        host->edit ([&] {
            sequence = addTrack (juce::String (c.what), 0, c.sequence);
            region = addRegion (addAudio (c.what), sequence, 0.0, 4.0, juce::String ("Clip name"), c.region);
        });

        juce::Image image;
        {
            // The row goes before its sequence, as the workspace removes it when the
            // document removes the sequence.
            PlayHeadState playHead;
            ViewModel viewModel (playHead);
            viewModel.setVisibleRange ({ 0.0, 8.0 });
            RegionSequenceView row (nullptr, viewModel, sequence, nullptr, juce::Colours::lightgrey);
            row.setSize (800, 80);
            image = paintRow (row);
        }

        // The clip lasts 4 of the 8 visible seconds, so its box covers x 0 to 400 of 800. x 200
        // lies in its middle, low enough to miss the name, and x 600 lies outside it.
        EXPECT_EQ (image.getPixelAt (200, 72), c.fill) << c.what;
        EXPECT_EQ (image.getPixelAt (600, 40).getAlpha(), 0) << c.what;
        int textPixels = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 2; x < 80; ++x)
                if (image.getPixelAt (x, y) == c.text)
                    ++textPixels;
        // Only pixels of exactly the text colour count. Blended glyph edges do not match, so a
        // handful of solid ones is enough and the limit stays low.
        EXPECT_GT (textPixels, 5) << c.what << ": the name in the text colour";

        // Each case removes its sequence again, so the next one adds its own at order index 0
        // without a leftover from this one.
        host->edit ([&] { host->removeRegionSequence (sequence); });
    }
}

TEST_F (AraWorkspace, ClipsWithoutALengthOrATimeDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        // The first six have a length or a start that cannot be drawn. The last is an ordinary
        // clip from 20 to 22 s, outside the visible 0 to 8 s, and it supplies the one end that
        // getEndTime should report.
        double start, duration;
    } cases[] = { { 1.0, 0.0 }, { 1.0, -2.0 }, { 1.0, nan }, { nan, 2.0 }, { 1.0, infinity }, { -infinity, 2.0 }, { 20.0, 2.0 } };

    arakit::RegionSequence* sequence = nullptr;
    host->edit ([&] {
        sequence = addTrack ("Odd", 0, arakit::Colour { 1.0f, 0.0f, 0.0f });
        auto* audio = addAudio ("a");
        for (const auto& c : cases)
            addRegion (audio, sequence, c.start, c.duration, juce::String ("name"));
    });

    PlayHeadState playHead;
    ViewModel viewModel (playHead);
    viewModel.setVisibleRange ({ 0.0, 8.0 });
    RegionSequenceView row (nullptr, viewModel, sequence, nullptr, juce::Colours::lightgrey);
    row.setSize (800, 80);
    const auto image = paintRow (row);

    // The grid samples every 13th column and 7th row. At 100 pixels per second a clip wrongly
    // drawn with a 2 s length would be 200 pixels wide and could not slip between the samples.
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 800; x += 13)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    EXPECT_DOUBLE_EQ (row.getEndTime(), 22.0) << "ends that are not finite count for nothing";
}

TEST_F (AraWorkspace, AudioAccessDisabledShowsOnlyWhileNoDataExists)
{
    arakit::RegionSequence* drums = nullptr;
    arakit::AudioSource* source = nullptr;
    host->edit ([&] {
        drums = addTrack ("Drums", 0, arakit::Colour { 0.0f, 0.0f, 0.5f });
        auto* audio = addAudio ("a", 10.0, juce::String ("Source"));
        source = &audio->getAudioSource();
        addRegion (audio, drums, 0.0, 8.0);
        // This clip is never looked at. It only makes the song longer than the 8 s shown, while
        // the first clip fills the whole row.
        addRegion (audio, drums, 20.0, 1.0);
    });
    auto& editor = openEditor (800 + 146 + 12, 700);
    editor.view().EditTrack ("Drums");
    editor.view().m_viewModel.setVisibleRange ({ 0.0, 8.0 });
    auto* row = onlyRow (editor);
    ASSERT_NE (row, nullptr);
    // The band covers rows 30 to 37 of an 80 pixel row, just above the centre line at 40, and is
    // centred across the 800 pixels. The track's dark blue fill has no red or green, so it never
    // counts as bright.
    const juce::Rectangle<int> aboveCentre { 250, 30, 300, 8 }; // text glyphs, never a flat waveform

    EXPECT_GT (brightPixels (paintRow (*row), aboveCentre), 8) << "access off, no data";

    host->setSampleAccess (source, true);
    host->edit ([] {}); // the document prepares its waveforms at the end of a cycle
    auto* clip = row->getPlaybackRegionView (drums->getPlaybackRegions()[0]);
    ASSERT_TRUE (pumpUntil ([&] { return hasData (*clip); }, 10000));
    EXPECT_EQ (brightPixels (paintRow (*row), aboveCentre), 0) << "access on, data";

    host->setSampleAccess (source, false);
    // Withdrawing access does not bring the message back, because it depends on whether data
    // exists and not on the access flag alone.
    EXPECT_EQ (brightPixels (paintRow (*row), aboveCentre), 0) << "access withdrawn, the data read stays";
}

TEST_F (AraWorkspace, HostSelectedClipsGetTheAccentOutlineFromTheNextSelectionOn)
{
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] {
        drums = addTrack ("Drums", 0, arakit::Colour { 0.0f, 0.5f, 0.0f });
        auto* audio = addAudio ("a");
        addRegion (audio, drums, 1.0, 2.0);
        addRegion (audio, drums, 4.0, 2.0);
        addRegion (audio, drums, 20.0, 1.0);
    });
    arakit::ViewSelection first;
    first.playbackRegions = { drums->getPlaybackRegions()[0] };

    auto& editor = openEditor (800 + 146 + 12, 700);
    host->selectInEditorView (*editors.back().processor, first);
    // The track is dropped and edited again after the selection, so the clip views are built later
    // than it. The plain outline checked below shows that a new view does not pick up a selection
    // made earlier.
    editor.view().EditTrack ({});
    editor.view().EditTrack ("Drums");
    editor.view().m_viewModel.setVisibleRange ({ 0.0, 8.0 });
    auto* row = onlyRow (editor);
    ASSERT_NE (row, nullptr);

    const auto accent = row->findColour (LyraxColourIds::accentColourId);
    const auto outline = row->findColour (LyraxColourIds::outlineColourId);
    const auto green = juce::Colour (0, 128, 0);

    auto image = paintRow (*row);
    // The clip starts at 1.0 s, which is x 100, so this is the first column of its box. The plain
    // outline is one pixel wide and the fill begins at 101.
    EXPECT_EQ (image.getPixelAt (100, 50), outline) << "views start unselected";
    EXPECT_EQ (image.getPixelAt (101, 50), green);

    host->selectInEditorView (*editors.back().processor, first);
    image = paintRow (*row);
    EXPECT_EQ (image.getPixelAt (100, 50), accent);
    EXPECT_EQ (image.getPixelAt (101, 50), accent) << "two pixels thick";
    EXPECT_EQ (image.getPixelAt (102, 50), green);
    EXPECT_EQ (image.getPixelAt (400, 50), outline) << "the other clip";

    // An empty selection is a selection too: it clears the accent from the clip that had it.
    host->selectInEditorView (*editors.back().processor, {});
    EXPECT_EQ (paintRow (*row).getPixelAt (100, 50), outline);
}

TEST_F (AraWorkspace, TheHeaderShowsTheHostsTrackAndFollowsItsRenames)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] { drums = addTrack ("Drums", 0, arakit::Colour { 0.25f, 1.5f, nan }); });
    auto& editor = openEditor();
    editor.view().EditTrack ("Drums");
    auto& header = *editor.view().getWorkspace().getTrackHeaders().begin()->second;

    EXPECT_EQ (header.getTrackName(), lyrax::ara::TrackName (drums));
    EXPECT_EQ (header.getNameLabel().getText(), "Drums");
    // 0.25 of 255 is 63.75 and rounds to 64, 1.5 is limited to 255, and the value that is not a
    // number becomes 0.
    EXPECT_EQ (header.getTrackColor(), juce::Colour (64, 255, 0));

    auto properties = propertiesOf (drums);
    properties.name = std::nullopt;
    properties.colour = std::nullopt;
    // Taking away both name and colour leads to the placeholder text and the light grey. The
    // header reference fetched earlier is used again afterwards, so the update has to change the
    // existing header and not replace it.
    host->edit ([&] { host->updateRegionSequenceProperties (drums, properties); });

    EXPECT_EQ (header.getNameLabel().getText(), AudioTrackHeaderAra::noTrackName);
    EXPECT_EQ (header.getNameLabel().getTooltip(), AudioTrackHeaderAra::noTrackName);
    EXPECT_EQ (header.getTrackColor(), juce::Colours::lightgrey);
}

TEST_F (AraWorkspace, WheelGesturesOverTheRowsGoToTheNoteEditorOnlyWhileItIsEnabled)
{
    host->edit ([&] { addTrack ("Drums", 0); });
    auto& editor = openEditor();
    showWithLayers (editor, "Drums");
    auto& rows = editor.view().getWorkspace().getWaveformsView();
    // The event is built by hand and given straight to the rows view, so this test needs no window
    // peer and covers only the forwarding.
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                         juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &rows, &rows,
                                         juce::Time(), { 10.0f, 10.0f }, juce::Time(), 1, false);
    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };

    rows.mouseWheelMove (event, wheel);
    EXPECT_EQ (editor.noteEditor().wheelEvents, 1);

    // Without results the note editor is disabled, and the same event must leave its counter at 1.
    editor.view().OnEditorHasResults (false, false);
    rows.mouseWheelMove (event, wheel);
    EXPECT_EQ (editor.noteEditor().wheelEvents, 1);
}

// The play-head step hands the header's keyboard column the key in force at the play
// head, and stores it only when it changed.
TEST_F (AraWorkspace, ThePlayHeadStepGivesTheKeyboardColumnTheKeyAtThePlayHead)
{
    // Builds a major key for any root. The flags mark semitones above the root, so the same seven
    // offsets serve both keys. Roots count in fifths, with C at 0 and F one step down at -1.
    const auto major = [] (int root, const char* name, double quarter) {
        arakit::host::HostKeySignature key;
        key.root = root;
        for (const auto semitone : { 0, 2, 4, 5, 7, 9, 11 })
            key.intervals[static_cast<size_t> (semitone)] = true;
        key.name = name;
        key.quarterPosition = quarter;
        return key;
    };
    host->edit ([&] {
        arakit::host::MusicalContextContent content;
        // F takes over at quarter 16. The times used below stay clear of the change: quarter 16
        // would fall before 2 s only at more than 480 quarters a minute, and after 60 s only at
        // fewer than 16.
        content.keySignatures = std::vector<arakit::host::HostKeySignature> { major (0, "C", 0.0), major (-1, "F", 16.0) };
        host->addMusicalContext ({}, content);
        addTrack ("Drums", 0);
    });
    auto& editor = openEditor();
    showWithLayers (editor, "Drums");
    auto& workspace = editor.view().getWorkspace();
    // The cast to a reference throws if the workspace was given another kind of header, so the
    // test fails here and not on a bad read later.
    auto& header = dynamic_cast<RecordingNoteEditorHeader&> (workspace.getNoteEditorHeader());
    auto& playHead = *editors.back().playHead;
    // Moves the play head, marks the cached display time as stale so the new position is taken up,
    // and runs the timer step directly. The test thus controls each step and does not wait for the
    // real timer.
    const auto tickAt = [&] (double seconds) {
        playHead.timeInSeconds = seconds;
        playHead.displayTimeCache->needsRefresh = true;
        workspace.timerCallback();
    };

    tickAt (1.0);
    EXPECT_EQ (header.key.keyName, "C");
    // The count is compared with this baseline, not with a fixed number, so keys stored while the
    // editor was being set up do not matter.
    const auto changes = header.keyChanges;
    tickAt (2.0);
    EXPECT_EQ (header.keyChanges, changes) << "the same key is not stored again";

    tickAt (60.0);
    EXPECT_EQ (header.key.keyName, "F");
    EXPECT_EQ (header.key.keyType, MusicU::Flats);
    EXPECT_EQ (header.keyChanges, changes + 1);
}

//==============================================================================
class AraWorkspaceXDisplay : public AraWorkspace
{
};

TEST_F (AraWorkspaceXDisplay, ShiftCtrlDragsPanTheTimeAxisAndEveryPressIsReleased)
{
    host->edit ([&] {
        auto* drums = addTrack ("Drums", 0);
        addRegion (addAudio ("a", 60.0), drums, 0.0, 50.0);
    });
    auto& editor = openEditor (800 + 146 + 12, 700);
    showWithLayers (editor, "Drums");
    auto& viewModel = editor.view().m_viewModel;
    auto* row = onlyRow (editor);
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->getWidth(), 800);

    // 8 s over 800 pixels is 100 pixels per second. The 50 s clip makes the song long enough that
    // only the start of the song can limit the panning below.
    viewModel.setVisibleRange ({ 4.0, 12.0 });
    {
        PeerInput input (*row);
        const auto panKeys = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                                 | juce::ModifierKeys::ctrlModifier);
        input.press ({ 300.0f, 40.0f }, panKeys);
        // The count goes up on the press and must be back at 0 after the release. A press without
        // its release would leave the view model believing that a gesture is still going on.
        EXPECT_EQ (viewModel.userInteractionCount, 1);
        input.dragTo ({ 400.0f, 40.0f });
        // The second step checks that movement is not counted twice. From 300 to 500 is 200 pixels
        // or 2 s, so the start goes from 4 to 2; adding each step's distance from the press would
        // give 1 + 2 = 3 s instead.
        input.dragTo ({ 500.0f, 40.0f });
        input.release ({ 500.0f, 40.0f });
        EXPECT_EQ (viewModel.userInteractionCount, 0);
    }
    EXPECT_NEAR (viewModel.visibleRange.getStart(), 2.0, 1.0e-9) << "a quarter of the width moves a quarter of the length earlier";
    EXPECT_NEAR (viewModel.visibleRange.getLength(), 8.0, 1.0e-9);

    viewModel.setVisibleRange ({ 1.0, 9.0 });
    {
        PeerInput input (*row);
        input.press ({ 100.0f, 40.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                                            | juce::ModifierKeys::ctrlModifier));
        input.dragTo ({ 500.0f, 40.0f });
        input.release ({ 500.0f, 40.0f });
    }
    // The drag of 400 pixels asks for 4 s earlier, which would put the start at 1 - 4 = -3, so it
    // stops at 0.
    EXPECT_NEAR (viewModel.visibleRange.getStart(), 0.0, 1.0e-9) << "never before 0";

    const juce::ModifierKeys presses[] = { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                           juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                           juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier) };
    // Without the pan keys a press and release must still balance the interaction count for each
    // mouse button, and must leave the visible range exactly as it was.
    for (const auto& mods : presses)
    {
        const auto before = viewModel.visibleRange;
        PeerInput input (*row);
        input.press ({ 200.0f, 40.0f }, mods);
        EXPECT_EQ (viewModel.userInteractionCount, 1);
        input.release ({ 200.0f, 40.0f });
        EXPECT_EQ (viewModel.userInteractionCount, 0);
        EXPECT_EQ (viewModel.visibleRange, before);
    }
}
} // namespace lyrax::test
