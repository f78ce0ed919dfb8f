/*
 * Drives a PianoVertical in a desktop window with synthetic pointer input and checks what comes
 * out of it: notes on a keyboard state, calls recorded by a fake note editor, tooltips and pixels.
 * ColumnWindow owns the whole set-up. A test sets the fake editor's drum, compact or scroll
 * fields, sends input at a point in the column and reads the recorded events. Row positions follow
 * from the fake's row mode, so the mode has to be set before a position is asked for. The last
 * test opens no window, as it calls static lookups only.
 */
#include "noteeditor/PianoVertical.h"

#include "model/AppSettings.h"
#include "model/LyraxDrumThemes.h"
#include "playback/LyraxMidiAudition.h"
#include "tests/noteeditor/FakeNoteEditor.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;

/** A note-on or note-off that reached the keyboard state. */
struct KeyEvent
{
    bool on;
    int channel;
    int note;
    float velocity;
    bool operator== (const KeyEvent& other) const
    {
        return on == other.on && channel == other.channel && note == other.note && velocity == other.velocity;
    }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison of event lists prints
// entries such as "on 1 60 1" instead of raw bytes.
std::ostream& operator<< (std::ostream& out, const KeyEvent& e)
{
    return out << (e.on ? "on " : "off ") << e.channel << " " << e.note << " " << e.velocity;
}

// Keeps the calls in order of arrival, so a test can compare whole sequences and see that one note
// ends before the next begins.
class KeyRecorder : public juce::MidiKeyboardStateListener
{
public:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ true, channel, note, velocity });
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ false, channel, note, velocity });
    }
    std::vector<KeyEvent> events;
};

/** A window with the column beside a note editor of the same height. The column is
    58 pixels wide; the note area is the column's full height. */
class ColumnWindow : public juce::Component
{
public:
    // Members are built in the order of their declaration, so settings, model and keyboard already
    // exist when the editor and the column take them.
    explicit ColumnWindow (int height = 792)
        : editor (settings),
          column (std::make_unique<PianoVertical> (keyboard, model, &editor))
    {
        PeerInput::parkPointer();
        keyboard.addListener (&keys);
        editor.noteArea = { 0, 0, 300, height };
        // The hovered row is kept by the editor but drawn by the column, so a change there has to
        // repaint the column.
        editor.onHoveredRowChanged = [this] { column->repaint(); };
        addAndMakeVisible (editor);
        addAndMakeVisible (*column);
        editor.setBounds (58, 0, 300, height);
        column->setBounds (0, 0, 58, height);
        setBounds (50, 50, 358, height);
        addToDesktop (0);
        setVisible (true);
    }

    // keys is destroyed before keyboard, which must not be left with a pointer to it.
    ~ColumnWindow() override { keyboard.removeListener (&keys); }

    /** The centre of display row `row` in the column. */
    juce::Point<float> rowCentre (int row) const
    {
        // With the default height of 792 a row is 792 / 88 = 9 pixels high, so row 48 has its
        // centre at y = 436.5; with nine compact rows it is 88 pixels, and row 8 has its centre at
        // y = 748. The editor's scroll position is not taken into account.
        const auto rowHeight = editor.noteArea.getHeight() / (editor.IsCompactDrumRows() ? 9.0f : 88.0f);
        return { 29.0f, (static_cast<float> (row) + 0.5f) * rowHeight };
    }

    juce::Image snapshot() { return column->createComponentSnapshot (column->getLocalBounds()); }

    // The order of these members matters. The look and feel comes first and so outlives the
    // components, the folder exists before the settings file in it, and the column comes last, so
    // it is destroyed while the editor, keyboard and model it was given still live.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    lyrax::test::ScopedTemporaryFolder folder;
    AppSettings settings { folder.getChildFile ("settings.xml") };
    PitchModel model;
    juce::MidiKeyboardState keyboard;
    KeyRecorder keys;
    lyrax::test::FakeNoteEditor editor;
    std::unique_ptr<PianoVertical> column;
};

const juce::Colour white (0xffffffff);
} // namespace

TEST (PianoVerticalXDisplay, AClickPlaysTheRowOnTheChannelOfItsKindUntilReleaseOrTheNextClick)
{
    ColumnWindow window;
    PeerInput input (*window.column);

    // Pitched rows: note 108 − row on channel 1.
    input.click (window.rowCentre (48)); // note 60
    // Rows change from 9 to 88 pixels here, so the positions below are worked out after the
    // switch. Compact rows have their own notes, 36 for row 8 and 38 for row 7, and play on
    // channel 10.
    window.editor.drum = true;
    window.editor.compactSetting = true;
    input.click (window.rowCentre (8)); // the kick
    input.click (window.rowCentre (7)); // the snare

    const std::vector<KeyEvent> expected {
        { true, 1, 60, 1.0f },
        { false, 1, 60, 1.0f },
        { true, 10, 36, 1.0f },
        { false, 10, 36, 1.0f },
        { true, 10, 38, 1.0f },
        { false, 10, 38, 1.0f },
    };
    EXPECT_EQ (window.keys.events, expected);
    // The editor hears of a click that plays a row as well; the modifier test below expects it to
    // hear of none.
    EXPECT_EQ (window.editor.mouseDowns, 3);
}

TEST (PianoVerticalXDisplay, AClickOnADrumRowSoundsADrumInTheNextRenderedBlock)
{
    ColumnWindow window;
    PeerInput input (*window.column);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    LyraxMidiAudition audition (window.keyboard, formats);
    audition.prepareToPlay (512, 48000.0);

    window.editor.drum = true;
    window.editor.compactSetting = true;
    input.click (window.rowCentre (8)); // the kick, pressed and released before the block

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // Press and release have both happened by now, so the note-on and the note-off fall before the
    // first rendered block and the hit must still be heard.
    audition.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.0f);

    // Counts the voices still active after the block, which tells a hit that rings on from one cut
    // off by its note-off.
    const auto sounding = [] (MvSynth& sampler) {
        int active = 0;
        for (int i = 0; i < sampler.getSynthesiser().getNumVoices(); ++i)
            active += sampler.getSynthesiser().getVoice (i)->isVoiceActive() ? 1 : 0;
        return active;
    };
    EXPECT_EQ (sounding (audition.getDrumSampler()), 1) << "the hit plays on although the key is up";
    EXPECT_EQ (sounding (audition.getPianoSampler()), 0);
}

TEST (PianoVerticalXDisplay, ModifiersSelectARowOrDoNothing)
{
    ColumnWindow window;
    PeerInput input (*window.column);

    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        std::vector<int> selected;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // Row 48 is note 108 - 48 = 60, so the expected entry in selectedRows is a note number and not
    // a row index.
    const Case cases[] {
        { "Shift selects the row's notes", juce::ModifierKeys (left | juce::ModifierKeys::shiftModifier), { 60 } },
        { "Ctrl (Command here) does nothing", juce::ModifierKeys (left | juce::ModifierKeys::ctrlModifier), {} },
        { "Alt does nothing", juce::ModifierKeys (left | juce::ModifierKeys::altModifier), {} },
        { "Ctrl+Shift does nothing",
          juce::ModifierKeys (left | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier),
          {} },
        { "the right button does nothing", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.editor.selectedRows.clear();
        input.click (window.rowCentre (48), c.mods);
        EXPECT_EQ (window.editor.selectedRows, c.selected);
        // The recorded events are not cleared between cases, so a note played in one case also
        // fails the cases after it.
        EXPECT_TRUE (window.keys.events.empty());
        EXPECT_EQ (window.editor.mouseDowns, 0);
    }
}

TEST (PianoVerticalXDisplay, ClicksOutsideTheRowsPlayNothing)
{
    ColumnWindow window;
    PeerInput input (*window.column);

    // The view starts at row 10 and ends 20 rows later: the lower half lies below the range.
    window.editor.visibleStart = 10 * 9.0;
    window.editor.visibleSpan = 792.0;
    // With nine-pixel rows the click lands at 90 + 780 = 870, beyond the 88 * 9 = 792 pixels that
    // all rows take up.
    input.click ({ 29.0f, 780.0f });
    EXPECT_TRUE (window.keys.events.empty());

    window.editor.visibleStart = -9.0; // the top row lies above the first row
    input.click ({ 29.0f, 4.0f });
    // Here y = 4 lies at -9 + 4 = -5, above the first row. Shift leads to selecting instead of
    // playing, so that path has to respect the range as well.
    input.click ({ 29.0f, 4.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (window.keys.events.empty());
    EXPECT_TRUE (window.editor.selectedRows.empty());
}

TEST (PianoVerticalXDisplay, AHeldNoteEndsAtReleaseEvenWhenDisabledMeanwhileAndWhenTheColumnGoes)
{
    ColumnWindow window;
    {
        PeerInput input (*window.column);
        input.press (window.rowCentre (48));
        // Disabled between press and release: the note-off must not depend on the column still
        // being enabled, or the note would hang.
        window.column->setEnabled (false);
        input.release (window.rowCentre (48));
    }
    ASSERT_EQ (window.keys.events.size(), 2u);
    EXPECT_FALSE (window.keys.events.back().on);

    // A click whose release never comes: the column goes with the note held.
    window.column->setEnabled (true);
    const auto position = window.rowCentre (40);
    const auto now = juce::Time::getCurrentTime();
    // Calling the handler directly leaves the desktop's mouse source without a pressed button, so
    // no release follows by itself.
    window.column->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                                0.0f, 0.0f, window.column.get(), window.column.get(), now, position, now, 1,
                                                false));
    // The keyboard and its recorder outlive the column here, so the note-off sent on its
    // destruction can be seen. Row 40 is note 108 - 40 = 68, and that note-off is the fourth event
    // after the pair for note 60 and the note-on for 68.
    window.column.reset();
    ASSERT_EQ (window.keys.events.size(), 4u);
    EXPECT_EQ (window.keys.events.back(), (KeyEvent { false, 1, 68, 1.0f }));
}

TEST (PianoVerticalXDisplay, OnlyTheCtrlShiftWheelReachesTheEditor)
{
    ColumnWindow window;
    PeerInput input (*window.column);

    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    for (const int flags : { 0, shift, ctrl, ctrl | shift })
        input.wheel (window.rowCentre (10), 0.0f, 0.25f, juce::ModifierKeys (flags));

    // Four wheel moves go in and one may come out; the modifiers recorded with it show which one
    // it was.
    ASSERT_EQ (window.editor.wheels.size(), 1u);
    EXPECT_TRUE (window.editor.wheels[0].isCtrlDown() && window.editor.wheels[0].isShiftDown());
}

TEST (PianoVerticalXDisplay, TheTooltipNamesTheHoveredDrumRow)
{
    ColumnWindow window;
    PeerInput input (*window.column);

    struct Case
    {
        const char* name;
        bool drum;
        bool compact;
        int row;
        juce::String tip;
    };
    // With full rows the row is 108 minus the note: row 66 is note 42, and row 0 is note 108,
    // which has no General MIDI percussion name.
    const Case cases[] {
        { "compact kick", true, true, 8, "kick (GM 36)" },
        { "compact crash", true, true, 0, "crash (GM 49)" },
        { "full rows: the General MIDI name", true, false, 108 - 42, "Closed Hi-Hat" },
        { "full rows outside the percussion names", true, false, 0, "" },
        { "pitched rows have none", false, false, 48, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.editor.drum = c.drum;
        window.editor.compactSetting = c.compact;
        input.moveTo (window.rowCentre (c.row));
        EXPECT_EQ (window.column->getTooltip(), c.tip);
        EXPECT_EQ (window.editor.getHoveredDrumRow(), c.drum ? c.row : -1);
    }

    window.editor.drum = true;
    // The last case above left no drum row hovered, so a hover is set up first; otherwise the
    // checks after leaving would pass without testing anything.
    input.moveTo (window.rowCentre (3));
    input.leaveWindow();
    EXPECT_EQ (window.column->getTooltip(), "");
    EXPECT_EQ (window.editor.getHoveredDrumRow(), -1);
}

TEST (PianoVerticalXDisplay, CompactDrumRowsAreLabelledDarkWithTheHoveredRowTinted)
{
    // Nine compact rows in 396 pixels are 44 pixels each, so row 8 starts at y = 352.
    ColumnWindow window (396);
    window.editor.drum = true;
    window.editor.hoveredRow = 8;
    window.column->markerY = 200;
    const auto image = window.snapshot();
    lyrax::test::saveScreenshot (*window.column, "compact-drums-hover-marker");

    // Rows of 44 pixels; the kick row (the last) is tinted with the accent at 0x26.
    const auto accent = window.column->findColour (LyraxColourIds::accentColourId);
    // An alpha of 0x26 is 38 of 255, about 15 percent accent over white. The comparison below
    // allows 2 steps a channel for rounding in the blend.
    const auto tinted = white.overlaidWith (accent.withAlpha ((juce::uint8) 0x26));
    // Taken to the right of the strip searched for label ink and 4 pixels below the top of the
    // row, so that neither text nor a row edge colours the sample.
    const auto kickRowBlank = image.getPixelAt (50, 8 * 44 + 4);
    EXPECT_NEAR (kickRowBlank.getRed(), tinted.getRed(), 2);
    EXPECT_NEAR (kickRowBlank.getBlue(), tinted.getBlue(), 2);
    EXPECT_EQ (image.getPixelAt (50, 7 * 44 + 4), white); // not hovered: plain white

    // Ink of the label colour in the kick row, and the marker at the right edge.
    bool darkInk = false;
    for (int x = 4; x < 40 && ! darkInk; ++x)
        for (int y = 8 * 44 + 10; y < 8 * 44 + 34; ++y)
            darkInk = darkInk || image.getPixelAt (x, y).getBrightness() < 0.3f;
    EXPECT_TRUE (darkInk);
    EXPECT_EQ (image.getPixelAt (55, 200), juce::Colour (0xff555555));
}

TEST (PianoVerticalXDisplay, RowsUnderSevenPixelsCarryNoLabelsAndNoHover)
{
    // 88 rows in 396 pixels: 4.5 pixels each.
    ColumnWindow window (396);
    window.editor.drum = true;
    window.editor.compactSetting = false;
    window.editor.hoveredRow = 40;
    window.column->markerY = -20; // out of sight
    const auto image = window.snapshot();
    lyrax::test::saveScreenshot (*window.column, "rows-under-seven-pixels");

    // Only white and the light drum row lines.
    const juce::Colour rowLine (0xffd2d5d4);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Label ink would be darker than the row line. ASSERT stops at the first such pixel,
            // where EXPECT could report up to 58 * 396 = 22968 of them.
            ASSERT_TRUE (pixel.getBrightness() >= rowLine.getBrightness() - 0.01f) << x << ", " << y;
        }
}

// Compares no pixels itself. At a height of 1000 a row is about 11.4 pixels, above the seven-pixel
// limit of the test before, so the pictures can show labels and hover.
TEST (PianoVerticalXDisplay, ScreenshotsOfEightyEightDrumRowsAndOfPitchedRows)
{
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        ColumnWindow window (1000);
        window.lookAndFeel->lookAndFeel.applyTheme (*theme);
        window.editor.drum = true;
        window.editor.compactSetting = false;
        window.editor.hoveredRow = 108 - 38;
        window.column->markerY = 500;
        lyrax::test::saveScreenshot (*window.column, juce::String ("88-drum-rows-") + theme->id);
        window.editor.drum = false;
        lyrax::test::saveScreenshot (*window.column, juce::String ("pitched-rows-") + theme->id);
    }
    // The look and feel is one object shared by its holders. If something else keeps it alive past
    // this test, the theme applied last would otherwise show in later tests.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
}

TEST (PianoVertical, ShortDrumNamesCoverTheGeneralMidiPercussionNotes)
{
    // Notes 34 and 82 lie just outside the General MIDI percussion range of 35 to 81 and have an
    // empty name.
    EXPECT_EQ (PianoVertical::getCompactDrumName (34), "");
    EXPECT_EQ (PianoVertical::getCompactDrumName (35), "Ac kick");
    EXPECT_EQ (PianoVertical::getCompactDrumName (42), "Cl HH");
    EXPECT_EQ (PianoVertical::getCompactDrumName (81), "Op tri");
    EXPECT_EQ (PianoVertical::getCompactDrumName (82), "");
    for (const auto note : { 36, 38, 42, 43, 46, 47, 49, 50, 51 })
        EXPECT_TRUE (PianoVertical::isDrumClassNote (note)) << note;
    // Note 37 lies between two accepted notes, so the lookup goes by single notes and not by a
    // range.
    EXPECT_FALSE (PianoVertical::isDrumClassNote (37));
}
