// The view scrollbars with their zoom sliders, alone and attached to the note editor:
// the layout, the horizontal bar's zoom and drag, the vertical slider zooming the note
// editor through real input, the fit button's command, and the bar disabled in the lanes.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "views/ViewScrollbarWithZoom.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    TEST (ViewScrollbarWithZoomTest, TheSliderTakesAThirdOfTheLengthUpTo70PixelsOrHides)
    {
        TimelineModels models;
        models.show (0.0, 10.0, 100.0);
        struct Case
        {
            bool vertical;
            int w, h;
            bool sliderShown;
            juce::Rectangle<int> slider, bar, fit;
        };
        // At 200 pixels the slider takes 60 at the far end and the bar keeps 140; at 400 the
        // slider stops at 70. Upright, 18 pixels go to the fit button first: 300 - 18 = 282, less
        // a slider of 70, leaves a bar of 212. At 60 the slider is dropped and the bar gets all of
        // 60 - 18 = 42.
        const Case cases[] = {
            { false, 200, 12, true, { 140, -2, 60, 16 }, { 0, 2, 140, 8 }, {} },
            { false, 90, 12, false, {}, { 0, 2, 90, 8 }, {} },
            { false, 400, 12, true, { 330, -2, 70, 16 }, { 0, 2, 330, 8 }, {} },
            { true, 12, 300, true, { -2, 212, 16, 70 }, { 2, 0, 8, 212 }, { 0, 283, 11, 16 } },
            { true, 12, 60, false, {}, { 2, 0, 8, 42 }, { 0, 43, 11, 16 } },
        };
        for (const auto& c : cases)
        {
            ViewScrollbarWithZoom bar (models.viewModel, c.vertical, 0.1, 0.0);
            bar.setSize (c.w, c.h);
            EXPECT_EQ (bar.zoomSlider.isVisible(), c.sliderShown) << c.w << "x" << c.h;
            if (c.sliderShown)
            {
                EXPECT_EQ (bar.zoomSlider.getBounds(), c.slider) << c.w << "x" << c.h;
            }
            EXPECT_EQ (bar.scrollbar.getBounds(), c.bar) << c.w << "x" << c.h;
            if (c.vertical)
            {
                EXPECT_EQ (bar.fitButton.getBounds(), c.fit) << c.w << "x" << c.h;
            }
        }
    }

    TEST (ViewScrollbarWithZoomTest, TheHorizontalSliderZoomsAboutTheReferenceAndRunsBackwards)
    {
        TimelineModels models;
        // The view starts at 40 and is 20 long, in a song of 100, so its centre is 50.
        models.show (40.0, 20.0, 100.0);
        ViewScrollbarWithZoom bar (models.viewModel, false, 0.1, 0.0);
        bar.setSize (300, 12);

        // Its left end is the largest factor.
        EXPECT_DOUBLE_EQ (bar.zoomSlider.proportionOfLengthToValue (0.0), models.viewModel.zoomMax);
        EXPECT_NEAR (bar.zoomSlider.proportionOfLengthToValue (1.0), models.viewModel.zoomMin, 1e-12);

        // The centre stays where it is.
        models.viewModel.zoomRefPoint = ViewModel::zoomAtVisibleCentre;
        // A factor is a share of the song: 0.1 of 100 is 10, laid around the centre 50 as 45 to
        // 55. The synchronous notification runs the zoom before setValue returns, so the range can
        // be read on the next line.
        bar.zoomSlider.setValue (0.1, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (models.viewModel.visibleRange.getStart(), 45.0);
        EXPECT_DOUBLE_EQ (models.viewModel.visibleRange.getEnd(), 55.0);

        // From the start, a factor of 1 asks for the total end's length (45 to 145), which
        // the model cuts at the song's end.
        models.viewModel.zoomRefPoint = ViewModel::zoomAtVisibleStart;
        bar.zoomSlider.setValue (1.0, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (models.viewModel.visibleRange.getStart(), 45.0);
        EXPECT_DOUBLE_EQ (models.viewModel.visibleRange.getEnd(), 100.0);

        // A song that ends at 0 zooms nothing.
        models.viewModel.setTotalRange ({ 0.0, 0.0 });
        // Read after the total range is emptied, so any change that call itself makes to the
        // visible range is not mistaken for a zoom.
        const auto before = models.viewModel.visibleRange;
        bar.zoomSlider.setValue (0.5, juce::sendNotificationSync);
        EXPECT_EQ (models.viewModel.visibleRange, before);
    }

    TEST (ViewScrollbarWithZoomTest, EachBarFollowsItsOwnAxisOnly)
    {
        TimelineModels models;
        models.show (10.0, 20.0, 100.0);
        models.viewModel.SetVerticalTotalRange (792.0);
        models.viewModel.SetVerticalVisibleRange ({ 100.0, 300.0 });
        // Both bars are built after the ranges are set, so the first two checks cover what a bar
        // picks up on construction; the checks after the second change cover what it follows
        // later.
        ViewScrollbarWithZoom horizontal (models.viewModel, false, 0.1, 0.0);
        ViewScrollbarWithZoom vertical (models.viewModel, true, 0.1, 0.0);

        EXPECT_EQ (horizontal.scrollbar.getCurrentRange(), (juce::Range<double> { 10.0, 30.0 }));
        EXPECT_EQ (vertical.scrollbar.getCurrentRange(), (juce::Range<double> { 100.0, 300.0 }));
        models.viewModel.setVisibleRange ({ 50.0, 60.0 });
        models.viewModel.SetVerticalVisibleRange ({ 0.0, 792.0 });
        EXPECT_EQ (horizontal.scrollbar.getCurrentRange(), (juce::Range<double> { 50.0, 60.0 }));
        EXPECT_EQ (vertical.scrollbar.getCurrentRange(), (juce::Range<double> { 0.0, 792.0 }));
        EXPECT_EQ (vertical.scrollbar.getMaximumRangeLimit(), 792.0);
        EXPECT_EQ (horizontal.scrollbar.getMaximumRangeLimit(), 100.0);
    }

    //==============================================================================
    /** Records the invocations of the fit command. */
    class FitCommandTarget : public juce::ApplicationCommandTarget
    {
    public:
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (0x302225); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Auto-Fit MIDI Notes", {}, "View", 0);
            info.commandID = id;
        }
        // Returning true marks the command as handled; false would send the manager on to the next
        // target.
        bool perform (const InvocationInfo& info) override
        {
            invoked.push_back (info.commandID);
            return true;
        }
        std::vector<int> invoked;
    };

    // Puts both scrollbars in a desktop window of their own and attaches them to the fixture's
    // editor, so that clicks reach them through a window while editor and bars share one view
    // model.
    class NoteEditorScrollbarsXDisplay : public NoteEditorFixture
    {
    protected:
        NoteEditorScrollbarsXDisplay()
        {
            bars.setBounds (900, 80, 320, 340);
            bars.addToDesktop (0);
            bars.setVisible (true);
            bars.addAndMakeVisible (horizontal);
            bars.addAndMakeVisible (vertical);
            // A length of 300 gives the flat bar a track of 230 and a slider of 70. The upright
            // one has its track down to y 212, the slider to 282 and the fit button from 283; the
            // click positions in the tests rest on these numbers.
            horizontal.setBounds (0, 320, 300, 20);
            vertical.setBounds (300, 0, 20, 300);
            commandManager.registerAllCommandsForTarget (&fitTarget);
            commandManager.setFirstCommandTarget (&fitTarget);
            editor->AttachScrollbars (&horizontal, &vertical);
        }

        ~NoteEditorScrollbarsXDisplay() override
        {
            // The command manager belongs to the base fixture and outlives fitTarget, so it must
            // let go of the pointer here.
            commandManager.setFirstCommandTarget (nullptr);
            bars.removeFromDesktop();
        }

        juce::Component bars;
        ViewScrollbarWithZoom horizontal { models.viewModel, false, 0.1, 0.0 };
        ViewScrollbarWithZoom vertical { models.viewModel, true, 0.1, 0.0 };
        FitCommandTarget fitTarget;
    };

    TEST_F (NoteEditorScrollbarsXDisplay, TheVerticalSliderZoomsTheNoteEditor)
    {
        // The results are not marked as drums, which keeps the vertical bar enabled; drum results
        // on the same track bring the lanes in the next test.
        store ("drums", "c", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
        editor->EditTrack ("drums");
        // The time axis has ten units a second, so 100 units show the whole song of 10 s; 792 is
        // the full height and makes the slider read 1.
        editor->SetVisibleArea ({ 0, 0, 100, 792 });
        ASSERT_TRUE (vertical.isEnabled());
        EXPECT_DOUBLE_EQ (vertical.zoomSlider.getValue(), 1.0);

        // The slider spans y 212 to 282 of the bar; its middle is a factor of about 0.55.
        PeerInput input (vertical);
        input.click ({ 10.0f, 247.0f });

        const auto factor = vertical.zoomSlider.getValue();
        // The bounds are loose, and the checks below use the value the slider really took. At 0.55
        // the visible height would be 0.55 * 792 = 435.6.
        EXPECT_GT (factor, 0.3);
        EXPECT_LT (factor, 0.8);
        EXPECT_NEAR (models.viewModel.verticalVisibleRange.getLength(), factor * 792.0, 1.0);
        EXPECT_NEAR (editor->getZoomFactorY(), factor, 1.0 / 792.0);
        EXPECT_EQ (models.viewModel.visibleRange, (juce::Range<double> { 0.0, 10.0 }));

        // The fit button invokes the fit command.
        input.click ({ 10.0f, 290.0f });
        EXPECT_EQ (fitTarget.invoked, (std::vector<int> { 0x302225 }));
    }

    TEST_F (NoteEditorScrollbarsXDisplay, TheVerticalBarIsDisabledInTheDrumLanesAndWithoutLayers)
    {
        EXPECT_FALSE (vertical.isEnabled());

        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        ASSERT_TRUE (editor->IsCompactDrumRows());
        EXPECT_FALSE (vertical.isEnabled());

        PeerInput input (vertical);
        // The same click changes the range in the test above; a disabled bar has to ignore it.
        input.click ({ 10.0f, 247.0f });
        EXPECT_EQ (models.viewModel.verticalVisibleRange, (juce::Range<double> { 0.0, 792.0 }));

        editor->SetCompactDrumRows (false);
        EXPECT_TRUE (vertical.isEnabled());

        // The vertical zoom stays 1 in the lanes, whatever is asked.
        editor->SetCompactDrumRows (true);
        // Passing the current horizontal factor back leaves the vertical one as the sole change
        // asked for.
        editor->setZoomFactor (editor->getZoomFactorX(), 0.3);
        EXPECT_EQ (models.viewModel.verticalVisibleRange, (juce::Range<double> { 0.0, 792.0 }));
        EXPECT_DOUBLE_EQ (vertical.zoomSlider.getValue(), 1.0);
    }

    TEST_F (NoteEditorScrollbarsXDisplay, DraggingTheTimeBarPastTheEndStopsAtTheEnd)
    {
        // With 2.5 of 10 s visible, the thumb is 230 / 4 = 57.5 pixels long from x 0, so the press
        // at 20 lands on it. It can travel 172.5 pixels, and the drag of 270 goes well past that.
        models.viewModel.setVisibleRange ({ 0.0, 2.5 });
        PeerInput input (horizontal);
        // The bar takes x 0 to 230 (the slider the last 70); its thumb covers a quarter.
        input.press ({ 20.0f, 10.0f });
        EXPECT_EQ (models.viewModel.userInteractionCount, 1);
        EXPECT_TRUE (horizontal.scrollbar.pressed);
        input.dragTo ({ 290.0f, 10.0f });
        input.release ({ 290.0f, 10.0f });
        // The bar may tell the model of its move only once queued messages run, so the test pumps
        // them until the end of the song is in view.
        pumpUntil ([this] { return models.viewModel.visibleRange.getEnd() == 10.0; });

        EXPECT_EQ (models.viewModel.visibleRange, (juce::Range<double> { 7.5, 10.0 }));
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
        EXPECT_FALSE (horizontal.scrollbar.pressed);
        // The note editor's time axis followed.
        EXPECT_EQ (editor->getVisibleArea().getX(), 75.0);
    }
} // namespace
} // namespace lyrax::test
