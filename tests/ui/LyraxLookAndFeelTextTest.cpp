// Labels, tooltips, title bars, group outlines, text editors, property rows, the file
// browser and the resizer bar as the look and feel draws them.

#include "tests/support/PeerInput.h"
#include "tests/ui/LookAndFeelTesting.h"

namespace
{
namespace ids = LyraxColourIds;
using lyrax::test::coloursNear;
using lyrax::test::drawInto;
using lyrax::test::inkBounds;
using lyrax::test::LookAndFeelTest;
using lyrax::test::PeerInput;

// Opaque and unlike the field colour, so an underline or outline pixel can be told from the
// editor's fill.
const juce::Colour background (0xff102030);

// The most opaque-looking pixel of an area: the colour of a glyph's solid middle.
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Edge pixels of a glyph are blended with the ground, so with light text on a darker ground
    // the brightest pixel is one that is fully covered. Dark text on a light ground would give the
    // ground instead. The search starts from the top left pixel, which is also the result for an
    // empty area.
    juce::Colour best = image.getPixelAt (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

using LyraxLookAndFeelText = LookAndFeelTest;

TEST_F (LyraxLookAndFeelText, LabelsFadeWhenDisabledUseTheSecondaryColourInToolbarsAndShowOnlyTheOutlineWhileEdited)
{
    juce::Label label ("label", "WWW");
    label.setSize (100, 30);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // Calls the drawing method directly on an image, so the label needs no window, and reads the
    // label's state afresh on each call.
    const auto draw = [&] { return drawInto (100, 30, juce::Colours::black, [&] (juce::Graphics& g) { lookAndFeel().drawLabel (g, label); }); };

    EXPECT_TRUE (coloursNear (brightest (draw(), { 0, 0, 100, 30 }), juce::Colours::white, 2));
    label.setEnabled (false);
    // White at alpha 0.5 over black is a grey of about 128; the tolerance of 2 absorbs rounding in
    // the blend.
    EXPECT_TRUE (coloursNear (brightest (draw(), { 0, 0, 100, 30 }), juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.5f)), 2));
    label.setEnabled (true);

    juce::Toolbar toolbar;
    toolbar.addAndMakeVisible (label);
    // The label still has white set as its own text colour, so this shows that a toolbar as parent
    // overrides it with the table's entry.
    EXPECT_TRUE (coloursNear (brightest (draw(), { 0, 0, 100, 30 }), tableColour (ids::secondaryTextColourId), 2));
    toolbar.removeChildComponent (&label);

    // Being edited: the editor shows the text; the look and feel draws the outline alone.
    juce::Component parent;
    parent.setBounds (40, 700, 200, 100);
    parent.addAndMakeVisible (label);
    // JUCE's label editor grabs the keyboard focus when it opens, which needs a component that is
    // showing on the desktop.
    parent.addToDesktop (0);
    parent.setVisible (true);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    const auto edited = draw();
    EXPECT_EQ (edited.getPixelAt (0, 15), juce::Colours::red);
    // The clip cuts one pixel off each side of the 100 by 30 image, leaving out the red outline.
    // An empty rectangle then means that no text was drawn inside it.
    EXPECT_EQ (inkBounds (edited.getClippedImage ({ 1, 1, 98, 28 }), juce::Colours::black), juce::Rectangle<int>());
    // Passing true discards the editor's contents, so the edit closes without changing the label.
    label.hideEditor (true);
}

TEST_F (LyraxLookAndFeelText, TooltipsOpenAwayFromTheParentsCentreAndKeepTheirLineBreaks)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    // Measured instead of written down, as it depends on the font. The 16 is the vertical padding
    // around the text.
    const auto lineHeight = lookAndFeel().getTooltipBounds ("x", { 10, 10 }, parent).getHeight() - 16;

    const auto left = lookAndFeel().getTooltipBounds ("tip", { 100, 100 }, parent);
    // (100, 100) lies left of and above the centre (500, 400), so the tip opens to the right and
    // down: 100 + 24 and 100 + 6.
    EXPECT_EQ (left.getPosition(), juce::Point<int> (124, 106));
    const auto right = lookAndFeel().getTooltipBounds ("tip", { 900, 700 }, parent);
    // Past the centre the tip opens to the left and up, with its right edge 12 pixels and its
    // bottom edge 6 pixels from the point.
    EXPECT_EQ (right.getPosition(), juce::Point<int> (900 - right.getWidth() - 12, 700 - right.getHeight() - 6));

    EXPECT_EQ (lookAndFeel().getTooltipBounds ("one\ntwo\nthree", { 10, 10 }, parent).getHeight() - 16, 3 * lineHeight);

    juce::String longText;
    for (int i = 0; i < 40; ++i)
        longText << "word" << i << " ";
    const auto balanced = lookAndFeel().getTooltipBounds (longText.trim(), { 10, 10 }, parent);
    // Text is limited to 400 pixels, with 24 of horizontal padding on top. Forty words don't fit
    // in that, so the tip must also be taller than one line.
    EXPECT_LE (balanced.getWidth(), 400 + 24);
    EXPECT_GT (balanced.getHeight() - 16, lineHeight);

    // Near an edge the tip stays inside the parent.
    EXPECT_TRUE (parent.contains (lookAndFeel().getTooltipBounds ("a rather long tip", { 990, 5 }, parent)));
}

TEST_F (LyraxLookAndFeelText, TitleBarsPlaceTheIconFirstAndDimTheTitleOfAnInactiveWindow)
{
    // The last argument keeps the window off the desktop, so it can't be the active one and its
    // title is drawn dimmed.
    juce::DocumentWindow window ("WWWW", juce::Colours::black, 0, false);
    window.setColour (juce::DocumentWindow::textColourId, juce::Colours::white);
    window.setColour (ids::headerColourId, juce::Colours::black);
    juce::Image icon (juce::Image::ARGB, 20, 20, true);
    icon.clear (icon.getBounds(), juce::Colours::red);

    const auto image = drawInto (300, 30, juce::Colours::black,
                                 [&] (juce::Graphics& g) { lookAndFeel().drawDocumentWindowTitleBar (window, g, 300, 30, 10, 280, &icon, true); });

    // Icon size s = 30 - 10 in (10, 5, 20, 20); the text s + 6 further on.
    EXPECT_EQ (image.getPixelAt (10, 5), juce::Colours::red);
    // (29, 24) is the last pixel of the 20 by 20 icon that starts at (10, 5), so x = 30 must be
    // bare again.
    EXPECT_EQ (image.getPixelAt (29, 24), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (30, 15), juce::Colours::black);
    // Cropping from x = 30 keeps the icon out of the measurement, and the translation turns the
    // result back into image coordinates. The text is expected at 10 + 20 + 6 = 36, give or take
    // the space a font leaves before its first glyph.
    const auto text = inkBounds (image.getClippedImage ({ 30, 0, 270, 30 }), juce::Colours::black).translated (30, 0);
    EXPECT_NEAR (text.getX(), 36, 2);

    // The dimmed colour below holds for an inactive window only, so an active one ends the test
    // here.
    ASSERT_FALSE (window.isActiveWindow());
    EXPECT_TRUE (coloursNear (brightest (image, text), juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.7f)), 3));
}

TEST_F (LyraxLookAndFeelText, GroupOutlinesLeaveAGapForTheTitleOnly)
{
    juce::GroupComponent group;
    // The outline is checked through this id: the expected colours below are white and half white,
    // not the accent that the table holds for the group's own outline id.
    group.setColour (juce::Label::textColourId, juce::Colours::white);
    group.setSize (200, 100);
    const auto topRow = [&] {
        const auto image = lyrax::test::paintOver (group);
        const auto y = (int) juce::Font (15.0f).getAscent() - 3; // the top edge's row
        int inked = 0;
        // Skips 3 pixels of margin and 5 of corner on either side, which leaves x = 8 to 191, or
        // 184 pixels, where an unbroken edge is straight.
        for (int x = 3 + 5; x < 200 - 3 - 5; ++x)
            inked += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return inked;
    };

    EXPECT_EQ (topRow(), 200 - 6 - 10) << "an empty title leaves no gap";
    group.setText ("Title");
    // Only an upper bound of 169, since bright glyph pixels that fall on this row are counted
    // along with the line.
    EXPECT_LT (topRow(), 200 - 6 - 10 - 15);

    group.setEnabled (false);
    // The area covers x = 0 to 9 and y = 20 to 79, which holds the left edge and stays clear of
    // the title, so the brightest pixel belongs to the outline.
    const auto faded = brightest (lyrax::test::paintOver (group), { 0, 20, 10, 60 });
    EXPECT_TRUE (coloursNear (faded, juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.5f)), 2));
}

TEST_F (LyraxLookAndFeelText, ReadOnlyEditorsHaveNoOutlineAndTallOnesAnUnderline)
{
    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    const auto draw = [&] (int h) {
        editor.setSize (100, h);
        return drawInto (100, h, juce::Colours::black, [&] (juce::Graphics& g) { lookAndFeel().fillTextEditorBackground (g, 100, h, editor); });
    };

    const auto field = tableColour (ids::fieldColourId).brighter (0.1f);
    auto tall = draw (30);
    // Row 29 is the last of 30. With the row above still plain background, the underline without
    // focus is exactly one pixel thick.
    EXPECT_EQ (tall.getPixelAt (50, 29), field);
    EXPECT_EQ (tall.getPixelAt (50, 28), background);

    const auto single = draw (24);
    // A transparent outline entry leaves the background as it is; otherwise the entry is blended
    // over it. The check thus holds for either kind of table.
    EXPECT_EQ (single.getPixelAt (0, 12), tableColour (juce::ComboBox::outlineColourId).isTransparent()
                                              ? background
                                              : background.overlaidWith (tableColour (juce::ComboBox::outlineColourId)));

    editor.setReadOnly (true);
    tall = draw (30);
    EXPECT_EQ (tall.getPixelAt (50, 29), background);
    // Measured against the background colour, an empty rectangle means that not one pixel differs
    // from the fill.
    EXPECT_EQ (inkBounds (draw (24), background), juce::Rectangle<int>());
}

using LyraxLookAndFeelTextXDisplay = LookAndFeelTest;

TEST_F (LyraxLookAndFeelTextXDisplay, FocusedEditorsShowAFocusOutlineOrATwoPixelUnderline)
{
    // Declared before the editors, so they are destroyed first and take themselves out of a parent
    // that still exists.
    juce::Component window;
    juce::TextEditor single, tall;
    tall.setMultiLine (true);
    single.setBounds (10, 10, 150, 24);
    tall.setBounds (10, 50, 150, 30);
    window.addAndMakeVisible (single);
    window.addAndMakeVisible (tall);
    window.setBounds (40, 620, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto focus = tableColour (ids::focusColourId);
    // Cuts the window's picture to the editor's bounds, so pixel positions count from the editor's
    // own corner: (0, 12) in the first editor is (10, 22) in the window.
    const auto snapshot = [&] (juce::TextEditor& e) { return window.createComponentSnapshot (e.getBoundsInParent()); };

    // Focus decides what is drawn, so without it the pixel checks would say nothing and the test
    // stops.
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (single));
    EXPECT_EQ (snapshot (single).getPixelAt (0, 12), focus);

    ASSERT_TRUE (PeerInput::giveKeyboardFocus (tall));
    const auto underline = snapshot (tall);
    EXPECT_EQ (underline.getPixelAt (75, 29), focus);
    // With focus the underline takes rows 28 and 29, against row 29 alone without it; row 27 must
    // stay clear.
    EXPECT_EQ (underline.getPixelAt (75, 28), focus);
    EXPECT_NE (underline.getPixelAt (75, 27), focus);
}

TEST_F (LyraxLookAndFeelText, PropertyRowsGiveTheirContentTheRightPartBelowTheTitle)
{
    juce::TextPropertyComponent row (juce::Value(), "Name", 10, false);
    // Both cases fit a title of half the width, held to 190 at most: 600 gives 190 and leaves 410,
    // 200 gives 100 and leaves 100. The height of 24 leaves the last of the 25 rows free.
    for (const auto& [width, expected] : { std::pair { 600, juce::Rectangle<int> (190, 0, 410, 24) },
                                           std::pair { 200, juce::Rectangle<int> (100, 0, 100, 24) } })
    {
        row.setSize (width, 25);
        EXPECT_EQ (lookAndFeel().getPropertyComponentContentPosition (row), expected);
    }

    row.setSize (300, 25);
    row.setColour (juce::PropertyComponent::labelTextColourId, juce::Colours::white);
    const auto label = [&] { return drawInto (300, 25, juce::Colours::black, [&] (juce::Graphics& g) { lookAndFeel().drawPropertyComponentLabel (g, 300, 25, row); }); };
    const auto ink = inkBounds (label(), juce::Colours::black);
    EXPECT_GE (ink.getX(), 10);
    // At a width of 300 the title part ends at 150, and the text stays 5 pixels short of it.
    EXPECT_LE (ink.getRight(), 150 - 5);

    row.setEnabled (false);
    // Searches the area where the enabled title had its ink. White at 0.6 over black is a grey of
    // about 153.
    EXPECT_TRUE (coloursNear (brightest (label(), ink), juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.6f)), 3));
}

// A file list that is only a component of a size.
class EmptyFileList : public juce::Component, public juce::DirectoryContentsDisplayComponent
{
public:
    // The base class keeps a reference to the list, so the list must outlive this object; the
    // tests declare it first.
    explicit EmptyFileList (juce::DirectoryContentsList& list)
        : juce::DirectoryContentsDisplayComponent (list)
    {
    }
    // The base class leaves these methods pure virtual. Reporting no selection agrees with the
    // empty file returned below.
    int getNumSelectedFiles() const override { return 0; }
    juce::File getSelectedFile (int) const override { return {}; }
    void deselectAllFiles() override {}
    void scrollToTop() override {}
    void setSelectedFile (const juce::File&) override {}
};

class NoPreview : public juce::FilePreviewComponent
{
public:
    // Needed only to make the class concrete; the layout test looks at nothing but the bounds it
    // is given.
    void selectedFileChanged (const juce::File&) override {}
};

TEST_F (LyraxLookAndFeelText, FileBrowsersLayOutPathListAndNameRows)
{
    // The thread is never started and no directory is set, so the list stays empty and nothing is
    // read from disk.
    juce::TimeSliceThread thread ("files");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, {}, nullptr, nullptr);
    browser.setSize (600, 400);

    EmptyFileList list (contents);
    juce::ComboBox path;
    juce::TextEditor name;
    juce::TextButton up;
    // A new JUCE component starts out invisible, and the layout gives a hidden name box no row.
    name.setVisible (true);
    NoPreview preview;

    lookAndFeel().layoutFileBrowserComponent (browser, &list, nullptr, &path, &name, &up);
    // Across the top row 600 - 35 for the button - 4 for the gap leaves 561, which puts the button
    // at 565.
    EXPECT_EQ (path.getBounds(), juce::Rectangle<int> (0, 0, 561, 22));
    EXPECT_EQ (up.getBounds(), juce::Rectangle<int> (565, 0, 35, 22));
    // The list starts at 22 + 4 = 26 and ends at 370. After a gap of 4 comes the name row from 374
    // to 396, and 4 pixels remain below it.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 26, 600, 344));
    EXPECT_EQ (name.getBounds(), juce::Rectangle<int> (50, 374, 550, 22));

    name.setVisible (false);
    lookAndFeel().layoutFileBrowserComponent (browser, &list, &preview, &path, &name, &up);
    // The preview takes the right third, 600 / 3 = 200, over the full height, and the other parts
    // share what is left of it.
    EXPECT_EQ (preview.getBounds(), juce::Rectangle<int> (400, 0, 200, 400));
    EXPECT_EQ (path.getBounds(), juce::Rectangle<int> (0, 0, 357, 22)); // w = 600 - 200 - 4
    // With no name row to make space for, the list runs to the bottom: 400 - 26 = 374.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 26, 396, 374)) << "the full height below the path row";
    EXPECT_EQ (name.getBounds(), juce::Rectangle<int> (50, 374, 550, 22)) << "a hidden name box stays where it was";
}

TEST_F (LyraxLookAndFeelText, FileRowsShowSizeAndTimeOnlyForFilesInWideRows)
{
    juce::TimeSliceThread thread ("files");
    juce::DirectoryContentsList contents (nullptr, thread);
    EmptyFileList list (contents);
    list.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::white);

    const auto row = [&] (int width, bool isDirectory) {
        // The icon is null and the row isn't selected, so with black behind it the ink comes from
        // the white text.
        return drawInto (width, 20, juce::Colours::black,
                         [&] (juce::Graphics& g) {
                             lookAndFeel().drawFileBrowserRow (g, width, 20, {}, "name", nullptr, "12 KB", "today", isDirectory, false, 0, list);
                         });
    };
    // Ink right of the name column, where size and time go (from 0.7 of the width).
    const auto detailInk = [&] (int width, bool isDirectory) {
        // For a row of 600 this is 420, so the crop covers x = 420 to 599. The short name ends
        // well before that and can't be taken for a detail.
        const auto start = (int) (0.7f * (float) width);
        return inkBounds (row (width, isDirectory).getClippedImage ({ start, 0, width - start, 20 }), juce::Colours::black);
    };

    EXPECT_FALSE (detailInk (600, false).isEmpty());
    EXPECT_TRUE (detailInk (600, true).isEmpty());
    // The same file shows its details at 600 but not at 450, so the limit lies somewhere between
    // the two.
    EXPECT_TRUE (detailInk (450, false).isEmpty());

    // The name starts right of the 28-px icon column.
    EXPECT_GE (inkBounds (row (600, true).getClippedImage ({ 31, 0, 569, 20 }), juce::Colours::black).getX(), 1);
}

TEST_F (LyraxLookAndFeelText, ResizerBarsShowADarkAccentBarWhileHovered)
{
    const auto draw = [&] (bool over) { return drawInto (20, 40, juce::Colours::black, [&] (juce::Graphics& g) { lookAndFeel().drawStretchableLayoutResizerBar (g, 20, 40, true, over, false); }); };

    const auto panel = tableColour (ids::panelColourId);
    EXPECT_EQ (draw (false).getPixelAt (10, 20), panel);
    const auto hovered = draw (true);
    // The bar stops short of the sides, so a pixel near the edge keeps the panel colour even while
    // hovered.
    EXPECT_EQ (hovered.getPixelAt (1, 20), panel);
    // Alpha 0x80 is 128 of 255, so about half of the panel shows through the darkened accent.
    EXPECT_TRUE (coloursNear (hovered.getPixelAt (10, 20), panel.overlaidWith (tableColour (ids::accentColourId).darker (0.4f).withAlpha ((juce::uint8) 0x80)), 1));
}
} // namespace
