// Moving around the note editor through the window's peer: the wheel and the pinch, the
// zoom stack and the zoom band, panning, the audition of clicked notes, the interaction
// count, the tooltip, the hovered lane and the header's menu.

#include "tests/noteeditor/NoteGestureSupport.h"

#include "model/core/MusicU.h"
#include "noteeditor/NoteEditorHeader.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

namespace lyrax::test
{
namespace
{
    using namespace gestureKeys;

    /** Notes on and off of the on-screen keyboard, as "on 10/36" and "off 10/36". */
    class RecordingKeyboard : public juce::MidiKeyboardState::Listener
    {
    public:
        // The velocity is dropped, so a test compares which notes sounded, on which channel and in
        // what order, but not how loud they were.
        void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float) override
        {
            events.push_back ("on " + std::to_string (channel) + "/" + std::to_string (note));
        }
        void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
        {
            events.push_back ("off " + std::to_string (channel) + "/" + std::to_string (note));
        }
        // In order of arrival and not cleared in between, so one comparison at the end of a test
        // also catches a note that sounded twice or was never let go.
        std::vector<std::string> events;
    };

    class NoteNavigationXDisplay : public NoteGestureFixture
    {
    protected:
        juce::Range<double> visible() const { return models.viewModel.visibleRange; }
        // In the editor's height units, not pixels: a row is 9 units high, so the 198 units of the
        // start view hold 22 rows.
        double visibleHeight() const { return editor->getVisibleArea().getHeight(); }
        /** Two seconds from 2 s of a ten-second song, and the rows 396 .. 594. */
        void showStartView()
        {
            // The arguments are the start, the length and the length of the song, so the view
            // becomes 2 .. 4 s of 10 s. In an editor 800 pixels wide that is 400 pixels a second,
            // which puts x = 400 at 3 s.
            models.show (2.0, 2.0, 10.0);
            models.viewModel.SetVerticalVisibleRange ({ 396.0, 594.0 });
        }
        void setReverseWheel (bool on) { settings->properties->setValue (AppSettings::Keys::reverseMouseWheel, on); }
    };

    // Each case starts from the same view and sends one wheel event through the peer. The expected
    // range comes from the setting, the wheel action, the keys and the playback state together, so
    // a change to one rule shows up in the cases that combine it with another.
    TEST_F (NoteNavigationXDisplay, TheWheelScrollsAndZoomsAsTheSettingsAndKeysSay)
    {
        struct Case
        {
            const char* name;
            bool reverse;
            int wheelAction; ///< 0 zoom, 1 scroll
            int keys;
            // The wheel's turn. With reversing off, a positive value scrolls towards the start or
            // zooms in.
            float dx, dy;
            bool playing;
            // Matters here while playing: with 2 the view follows continuously and the wheel may
            // not scroll it, with 1 it follows by pages and the wheel still works.
            int autoScrollMode;
            double start, end;   ///< the visible range afterwards (from 2 .. 4 of 10 s)
            double heightFactor; ///< the visible height afterwards over before
        };
        // One unit of turn scrolls by 2 s / 8 = 0.25 s. Zooming in halves the span about the mouse
        // at 3 s, giving 2.5 .. 3.5, while zooming out makes it half as long again, 1.5 .. 4.5. In
        // the sideways case the larger delta counts alone: adding 1.0 and 0.25 would start the
        // view at 1.6875, not 1.75. The turns of 10 and -40 would move the view by 2.5 s back and
        // 10 s forward, so both run into an end of the song and keep the span of 2 s.
        const Case cases[] = {
            { "down scrolls back an eighth of the span", false, 1, 0, 0.0f, 1.0f, false, 1, 1.75, 3.75, 1.0 },
            { "reversed, down scrolls forward", true, 1, 0, 0.0f, 1.0f, false, 1, 2.25, 4.25, 1.0 },
            { "Shift makes the scroll a zoom", false, 1, shift, 0.0f, 1.0f, false, 1, 2.5, 3.5, 1.0 },
            { "the zoom action zooms about the mouse", false, 0, 0, 0.0f, 1.0f, false, 1, 2.5, 3.5, 1.0 },
            { "reversed, the zoom goes out", true, 0, 0, 0.0f, 1.0f, false, 1, 1.5, 4.5, 1.0 },
            { "Shift makes the zoom a scroll", false, 0, shift, 0.0f, 1.0f, false, 1, 1.75, 3.75, 1.0 },
            { "a sideways swipe counts like a turn", false, 1, 0, 1.0f, 0.25f, false, 1, 1.75, 3.75, 1.0 },
            { "no scroll while playing with continuous following", false, 1, 0, 0.0f, 1.0f, true, 2, 2.0, 4.0, 1.0 },
            { "paged following lets the wheel scroll", false, 1, 0, 0.0f, 1.0f, true, 1, 1.75, 3.75, 1.0 },
            { "a scroll stops at 0", false, 1, 0, 0.0f, 10.0f, false, 1, 0.0, 2.0, 1.0 },
            { "a scroll stops at the end", false, 1, 0, 0.0f, -40.0f, false, 1, 8.0, 10.0, 1.0 },
            { "Shift and Ctrl zoom the rows", false, 1, shift | ctrl, 0.0f, 1.0f, false, 1, 2.0, 4.0, 0.5 },
        };

        // Pitched notes, because compact drum lanes keep their full height and the row zoom could
        // not be seen there.
        edit ({ { 1.0f, 2.0f, 60 } }, false);
        PeerInput input (*editor);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Back to 2 .. 4 s and 198 units before each case, or the scrolls and zooms would add
            // up from case to case.
            showStartView();
            const auto heightBefore = visibleHeight();
            setReverseWheel (c.reverse);
            models.viewModel.mouseWheelAction = c.wheelAction;
            models.viewModel.autoScrollMode = c.autoScrollMode;
            models.playHead.isPlaying = c.playing;

            input.wheel ({ 400.0f, 200.0f }, c.dx, c.dy, Mods (c.keys));

            EXPECT_NEAR (visible().getStart(), c.start, 1.0e-6);
            EXPECT_NEAR (visible().getEnd(), c.end, 1.0e-6);
            // A ratio with some tolerance, since the height is read back from the editor's visible
            // area: 198 units zoomed by one turn leave about 99.
            EXPECT_NEAR (visibleHeight() / heightBefore, c.heightFactor, 0.01);
        }
        models.playHead.isPlaying = false;

        // With an empty song neither the wheel nor the pinch does anything.
        models.show (2.0, 2.0, 10.0);
        // Must follow the call to show, which gives the song its length again. The visible range
        // stays at 2 .. 4, so there is a view that a wrong scroll or zoom would move.
        models.viewModel.setTotalRange ({});
        input.wheel ({ 400.0f, 200.0f }, 0.0f, 1.0f);
        input.magnify ({ 400.0f, 200.0f }, 2.0f);
        EXPECT_EQ (visible(), juce::Range<double> (2.0, 4.0));
    }

    // A pinch by 2 halves what is visible. About x = 400, which is 3 s, the time goes from 2 .. 4
    // to 2.5 .. 3.5, and the rows go from 198 units to about 99. The keys choose which of the two
    // axes takes part.
    TEST_F (NoteNavigationXDisplay, APinchZoomsTimeAndRowsAsTheKeysSay)
    {
        struct Case
        {
            const char* name;
            int keys;
            double start, end, heightFactor;
        };
        const Case cases[] = {
            { "both axes", 0, 2.5, 3.5, 0.5 },
            { "Shift: time only", shift, 2.5, 3.5, 1.0 },
            { "Shift and Ctrl: rows only", shift | ctrl, 2.0, 4.0, 0.5 },
        };
        edit ({ { 1.0f, 2.0f, 60 } }, false);
        PeerInput input (*editor);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            showStartView();
            const auto heightBefore = visibleHeight();
            input.magnify ({ 400.0f, 200.0f }, 2.0f, Mods (c.keys));
            EXPECT_NEAR (visible().getStart(), c.start, 1.0e-6);
            EXPECT_NEAR (visible().getEnd(), c.end, 1.0e-6);
            EXPECT_NEAR (visibleHeight() / heightBefore, c.heightFactor, 0.01);
        }
    }

    TEST_F (NoteNavigationXDisplay, TheZoomStackKeepsElevenAndRestoresTheLast)
    {
        edit ({ { 1.0f, 2.0f, 60 } }, false);
        editor->RestoreLastZoomFromStack(); // empty: nothing happens
        EXPECT_EQ (visible(), juce::Range<double> (0.0, 10.0));

        // Twelve different entries for eleven places. Entry i has its rows from 9 * i and its time
        // from 0.5 * i, so the values tell which entries were kept.
        for (int i = 0; i < 12; ++i)
            editor->pushZoomAreaToStack ({ 0.0, 9.0 * i, 10.0, 100.0 }, { 0.5 * i, 0.5 * i + 1.0 });
        ASSERT_EQ (editor->getZoomStack().size(), NoteEditor::zoomStackLimit);
        EXPECT_EQ (editor->getZoomStack().front().range, juce::Range<double> (0.5, 1.5)); // the first went

        // Takes the newest entry, i = 11, off the stack: time from 0.5 * 11 = 5.5 s, and rows from
        // 9 * 11 = 99 with a height of 100, hence 99 .. 199.
        editor->RestoreLastZoomFromStack();
        EXPECT_EQ (editor->getZoomStack().size(), 10u);
        EXPECT_NEAR (visible().getStart(), 5.5, 1.0e-9);
        EXPECT_NEAR (visible().getEnd(), 6.5, 1.0e-9);
        EXPECT_EQ (models.viewModel.verticalVisibleRange, juce::Range<double> (99.0, 199.0));
    }

    TEST_F (NoteNavigationXDisplay, TheZoomBandArmsAtFivePixelsAndZoomsOnlyAboveTwentyByTwenty)
    {
        edit ({ { 1.0f, 2.0f, 60 } }, false);
        // All 88 rows in 400 pixels, so one pixel is 792 / 400 = 1.98 units high and 10 s / 800 =
        // 0.0125 s wide. The expected ranges below follow from these two.
        models.viewModel.SetVerticalVisibleRange ({ 0.0, 792.0 });
        PeerInput input (*editor);
        const Mods zoomKeys (left | ctrl | alt);

        // A 4-pixel drag shows no band; the release restores the last zoom (none yet).
        input.press ({ 100.0f, 100.0f }, zoomKeys);
        // 3 pixels across and 2 down are about 3.6 pixels in a straight line, short of the five
        // that start a band.
        input.dragTo ({ 103.0f, 102.0f });
        EXPECT_FALSE (editor->isRubberBandActive());
        input.release ({ 103.0f, 102.0f });
        EXPECT_EQ (visible(), juce::Range<double> (0.0, 10.0));

        // A band of 20 x 100 pixels zooms nothing and remembers nothing.
        input.press ({ 100.0f, 100.0f }, zoomKeys);
        // 20 pixels wide is exactly at the limit, which does not count as above it. The band is
        // tall enough, so the width alone prevents the zoom.
        input.dragTo ({ 120.0f, 200.0f });
        EXPECT_TRUE (editor->isRubberBandActive());
        input.release ({ 120.0f, 200.0f });
        EXPECT_EQ (visible(), juce::Range<double> (0.0, 10.0));
        EXPECT_TRUE (editor->getZoomStack().empty());

        // 100 x 150 pixels zooms both axes to the band and remembers the zoom before it.
        input.press ({ 100.0f, 100.0f }, zoomKeys);
        input.dragTo ({ 150.0f, 150.0f });
        input.dragTo ({ 200.0f, 250.0f });
        // The band spans from the press to the latest position; the stop at 150, 150 leaves no
        // trace in it.
        EXPECT_EQ (editor->getRubberBand(), juce::Rectangle<int> (100, 100, 100, 150));
        saveScreenshot (*editor, "zoom-band");
        input.release ({ 200.0f, 250.0f });
        // x from 100 to 200 gives 100 * 0.0125 = 1.25 s to 2.5 s, and y from 100 to 250 gives 100
        // * 1.98 = 198 to 495 units.
        EXPECT_NEAR (visible().getStart(), 1.25, 1.0e-9);
        EXPECT_NEAR (visible().getEnd(), 2.5, 1.0e-9);
        EXPECT_EQ (models.viewModel.verticalVisibleRange, juce::Range<double> (198.0, 495.0));
        EXPECT_EQ (editor->getZoomStack().size(), 1u);
        EXPECT_FALSE (editor->isRubberBandActive());

        // A Ctrl+Alt click goes back.
        input.click ({ 300.0f, 300.0f }, zoomKeys);
        // The click is a press and release without a band, the same gesture as the short drag at
        // the start, but now the stack has an entry to take back.
        EXPECT_EQ (visible(), juce::Range<double> (0.0, 10.0));
        EXPECT_EQ (models.viewModel.verticalVisibleRange, juce::Range<double> (0.0, 792.0));
        EXPECT_TRUE (editor->getZoomStack().empty());

        // Escape ends an active band: nothing is zoomed or restored at the release.
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));
        // An entry that differs from the current view: if the release after Escape counted as a
        // click, the view would jump to 3 .. 4 s and the stack would be empty.
        editor->pushZoomAreaToStack (editor->getVisibleArea(), { 3.0, 4.0 });
        input.press ({ 100.0f, 100.0f }, zoomKeys);
        input.dragTo ({ 200.0f, 250.0f });
        EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (editor->isRubberBandActive());
        input.release ({ 200.0f, 250.0f });
        EXPECT_EQ (visible(), juce::Range<double> (0.0, 10.0));
        EXPECT_EQ (editor->getZoomStack().size(), 1u);
        // Bands, clicks and the band ended by Escape must leave the count balanced.
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
    }

    // Compact lanes always fit the editor's height, so the band takes over the pointer's x and
    // ignores its y.
    TEST_F (NoteNavigationXDisplay, InCompactLanesTheBandZoomsTimeOnly)
    {
        edit ({ { 1.0f, 1.05f, 36 } }, true);
        ASSERT_TRUE (editor->IsCompactDrumRows());
        PeerInput input (*editor);
        input.press ({ 100.0f, 100.0f }, Mods (left | ctrl | alt));
        input.dragTo ({ 200.0f, 150.0f });
        // The pointer went from y 100 to 150, yet the band reaches from 0 to 400. The time still
        // follows the pointer: 100 and 200 pixels are 1.25 s and 2.5 s.
        EXPECT_EQ (editor->getRubberBand(), juce::Rectangle<int> (100, 0, 100, 400)); // the whole height
        input.release ({ 200.0f, 150.0f });
        EXPECT_NEAR (visible().getStart(), 1.25, 1.0e-9);
        EXPECT_NEAR (visible().getEnd(), 2.5, 1.0e-9);
        EXPECT_EQ (editor->getVisibleArea().getHeight(), NoteEditor::totalHeightUnits);
        EXPECT_EQ (editor->getZoomFactorY(), 1.0);
    }

    TEST_F (NoteNavigationXDisplay, ShiftCtrlOrLeftWithMiddlePansAndTheMiddleAloneGoesToTheLayer)
    {
        auto& layer = edit ({ { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 } }, false);
        PeerInput input (*editor);
        // Both gestures must pan alike, so each starts from the same view and is held to the same
        // numbers.
        for (const auto buttons : { left | shift | ctrl, left | Mods::middleButtonModifier })
        {
            showStartView();
            input.press ({ 400.0f, 200.0f }, Mods (buttons));
            input.dragTo ({ 300.0f, 164.0f }); // 100 px left, two rows up
            input.release ({ 300.0f, 164.0f });
            // Dragging left shows later time: 100 of 800 pixels of a 2 s span are 0.25 s. Dragging
            // up shows lower rows: 36 of 400 pixels of 198 units are 17.82 units, and the expected
            // range moves by exactly 18, two whole rows.
            EXPECT_NEAR (visible().getStart(), 2.25, 1.0e-9);
            EXPECT_NEAR (visible().getEnd(), 4.25, 1.0e-9);
            EXPECT_EQ (models.viewModel.verticalVisibleRange, juce::Range<double> (414.0, 612.0));
        }

        // The middle button alone: the layer neither selects nor moves, nothing pans.
        models.show (2.0, 2.0, 10.0);
        const auto before = describeNotes (layer);
        // Pressed on the note 62, which lasts from 3 s to 4 s, so a layer that treated the middle
        // button like the left one would select it or drag it.
        input.press (at (3.5, 62), Mods (Mods::middleButtonModifier));
        input.dragTo (at (3.0, 60));
        input.release (at (3.0, 60));
        EXPECT_EQ (describeNotes (layer), before);
        EXPECT_EQ (describeSelection (layer), "");
        EXPECT_EQ (visible(), juce::Range<double> (2.0, 4.0));
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
    }

    TEST_F (NoteNavigationXDisplay, AClickedNoteSoundsOnItsChannelUntilTheRelease)
    {
        RecordingKeyboard keys;
        keyboardState.addListener (&keys);
        PeerInput input (*editor);

        auto& drums = edit ({ { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 38 } }, true);
        input.press (at (1.0, 36, 6.0f), Mods (left));
        // The press raises the count and the release lowers it again, so the count is above zero
        // just while the button is held.
        EXPECT_EQ (models.viewModel.userInteractionCount, 1);
        input.release (at (1.0, 36, 6.0f));
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
        EXPECT_EQ (describeSelection (drums), "1/36");

        edit ({ { 1.0f, 2.0f, 60 } }, false);
        input.press (at (1.5, 60), Mods (left));
        // The note is already sounding from the press, and the list below has a single "on 1/60"
        // for both calls.
        editor->PlayClickedMidiNote (60); // the same note again keeps one sounding
        input.release (at (1.5, 60));
        editor->PlayClickedMidiNote (200); // outside the notes: nothing sounds
        // Drum notes sound on channel 10 and pitched notes on channel 1. The list covers the whole
        // test, so it also shows that note 200 left no event.
        EXPECT_EQ (keys.events, (std::vector<std::string> { "on 10/36", "off 10/36", "on 1/60", "off 1/60" }));
        // The listener is a local object and the keyboard state outlives it, so it has to be taken
        // off before the test ends.
        keyboardState.removeListener (&keys);
    }

    TEST_F (NoteNavigationXDisplay, TheTooltipNamesTheRowUnderThePointerAndTheVelocityOfTheNoteThere)
    {
        // Built with the program's own conversion, so the expected texts stay right if the naming
        // of octaves changes.
        const auto noteName = [] (int note) { return juce::String (MusicU::MidiNoteToName (note, MusicU::Sharps)); };
        // Without a parent the tooltip is a window on the desktop; 50 is its delay in
        // milliseconds, kept short for the wait below.
        juce::TooltipWindow tooltipWindow (nullptr, 50);
        PeerInput input (*editor);

        EXPECT_EQ (editor->getTooltip(), ""); // nothing shown

        edit ({ { 1.0f, 1.05f, 36, 0.75f }, { 2.0f, 2.05f, 50 } }, true);
        // getTooltip takes no position, so the desktop's pointer itself is moved. At 5 s there is
        // no hit, which leaves the lane's name and note without a velocity.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (at (5.0, 36)).roundToInt());
        EXPECT_EQ (editor->getTooltip(), "Kick (" + noteName (36) + ", midi=36)");
        juce::Desktop::setMousePosition (editor->localPointToGlobal (at (5.0, 50)).roundToInt());
        EXPECT_EQ (editor->getTooltip(), "High tom (" + noteName (50) + ", midi=50)");

        // Over a hit the velocity follows; the real tooltip window shows the text (only
        // while the program is in front).
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));
        input.moveTo (at (1.0, 36, 6.0f));
        // The velocity of 0.75 is shown on the MIDI scale: 0.75 * 127 = 95.25, shown as 95.
        EXPECT_EQ (editor->getTooltip(), "Kick (" + noteName (36) + ", midi=36)\nVelocity: 95");
        // The window appears from a timer, so messages have to be pumped until it is there and has
        // a size.
        ASSERT_TRUE (pumpUntil ([&] { return tooltipWindow.isShowing() && tooltipWindow.getWidth() > 0; }));
        EXPECT_EQ (tooltipWindow.getTipFor (*editor), editor->getTooltip());
        saveScreenshot (tooltipWindow, "tooltip-kick");

        edit ({ { 1.0f, 2.0f, 60 } }, false);
        juce::Desktop::setMousePosition (editor->localPointToGlobal (at (5.0, 60)).roundToInt());
        // A pitched row has no drum name, but the space after the name stays, so the text begins
        // with a space.
        EXPECT_EQ (editor->getTooltip(), " (" + noteName (60) + ", midi=60)");
    }

    TEST_F (NoteNavigationXDisplay, TheHoveredLaneFollowsThePointerAndGoesWhenItLeaves)
    {
        edit ({ { 1.0f, 1.05f, 36 } }, true);
        PeerInput input (*editor);
        input.moveTo (at (5.0, 38));
        // Lanes count from 0 at the top. Note 38 is in lane 7, just above the kick's lane 8.
        EXPECT_EQ (editor->getHoveredDrumRow(), 7);
        ASSERT_FALSE (header.mouseYs.empty());
        // The header is told the pointer's height in the editor's coordinates, rounded to whole
        // pixels.
        EXPECT_EQ (header.mouseYs.back(), juce::roundToInt (at (5.0, 38).y));
        input.leaveWindow();
        // -1 stands for no lane.
        EXPECT_EQ (editor->getHoveredDrumRow(), -1);
    }

    TEST_F (NoteNavigationXDisplay, TheHeaderMenuGetsOneItemThatDoesNothing)
    {
        // The editor hands these two functions to its header: one adds items to a menu, the other
        // is called with the ID of the chosen item.
        ASSERT_TRUE (header.menuFiller != nullptr && header.menuHandler != nullptr);
        juce::PopupMenu menu;
        header.menuFiller (menu);
        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().itemID, 21);
        EXPECT_EQ (items.getItem().text, "Edit Label Set...");
        EXPECT_TRUE (items.getItem().isEnabled);
        EXPECT_FALSE (items.next());
        header.menuHandler (21);
        // Choosing the item leaves the visible range as it was.
        EXPECT_EQ (models.viewModel.visibleRange, juce::Range<double> (0.0, 10.0));

        // The editor's own header puts the item in its menu button's menu.
        NoteEditorHeader real (editor.get(), pitchModel, keyboardState);
        // Sets the functions on this header too; the checks below call them the way a menu would,
        // without opening one.
        editor->SetHeader (&real);
        ASSERT_TRUE (real.onPopulateMenu != nullptr && real.onMenuItemChosen != nullptr);
        juce::PopupMenu realMenu;
        real.onPopulateMenu (realMenu);
        juce::PopupMenu::MenuItemIterator realItems (realMenu);
        ASSERT_TRUE (realItems.next());
        EXPECT_EQ (realItems.getItem().itemID, 21);
        EXPECT_EQ (realItems.getItem().text, "Edit Label Set...");
        EXPECT_FALSE (realItems.next());
        real.onMenuItemChosen (21);
        // The real header is destroyed at the end of this test while the editor lives on, so the
        // editor must be given the fixture's header back first.
        editor->SetHeader (&header);
    }
} // namespace
} // namespace lyrax::test
