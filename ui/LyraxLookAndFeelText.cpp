// LyraxLookAndFeel: labels, tooltips, bubbles, window title bars and borders, group
// outlines, text editors, property rows, the file browser and the layout resizer bar.

#include "ui/LyraxLookAndFeel.h"

#include "ui/LyraxColourIds.h"

#include <cmath>

namespace
{
namespace ids = LyraxColourIds;

// Measuring and painting both build their layout with this size and the width below, so a tooltip
// wraps the same way when it is sized and when it is drawn.
constexpr float tooltipFontHeight = 13.0f;
constexpr float tooltipMaxLineWidth = 400.0f;
// The alphas are out of 255: 0x4c is 76, about 30 %, 0x99 is 153, or 60 %, and 0x80 is 128, about
// half.
constexpr juce::uint8 tooltipShadowAlpha = 0x4c;
constexpr juce::uint8 tooltipOutlineAlpha = 0x99;
constexpr juce::uint8 resizerBarAlpha = 0x80;

// A 1-px outline of a component: a line centred on the edge pixels, so that it covers
// them whole.
void drawOutline (juce::Graphics& g, int width, int height)
{
    juce::Path outline;
    // A stroke 1 px wide reaches half a pixel to either side of its path. At width 100 the path
    // runs from 0.5 to 99.5, which fills pixel columns 0 and 99. A zero size is held at 0 instead
    // of turning negative.
    outline.addRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

// Tooltip text: centred, wrapped by word; a text with its own line breaks keeps them,
// any other is balanced over lines no wider than 400 px.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (0.0f);
    attributed.append (text, LyraxLookAndFeel::arialFont (tooltipFontHeight), colour);

    juce::TextLayout layout;
    // Balancing chooses its own line widths, so it is used only for text without line breaks; text
    // that has them is wrapped just where a line passes the maximum width.
    if (text.containsChar ('\n'))
        layout.createLayout (attributed, tooltipMaxLineWidth);
    else
        layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxLineWidth);
    return layout;
}
} // namespace

// Picks the font by where the label sits, looking up through its parents: outside a toolbar the
// label's own font, directly in a toolbar Arial 13, and inside a combo box in a toolbar Roboto 14.
// drawLabel() both measures and draws with the result.
juce::Font LyraxLookAndFeel::getLabelFont (juce::Label& label)
{
    if (label.findParentComponentOfClass<juce::Toolbar>() == nullptr)
        return label.getFont();
    if (label.findParentComponentOfClass<juce::ComboBox>() == nullptr)
        return arialFont (13.0f);
    return robotoFont (14.0f);
}

void LyraxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
    {
        // The editor draws the text; only the outline is left to draw.
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
        return;
    }

    // The factor multiplies the colour's own alpha, so a colour that is already translucent stays
    // so and is halved again when the label is disabled.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);
    g.setFont (font);

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    // Toolbar labels stay on one line and end in an ellipsis when too long. Those outside a combo
    // box also switch to the secondary text colour; a combo box's label keeps its own.
    if (label.findParentComponentOfClass<juce::Toolbar>() != nullptr)
    {
        if (label.findParentComponentOfClass<juce::ComboBox>() == nullptr)
            colour = label.findColour (ids::secondaryTextColourId).withMultipliedAlpha (alpha);
        g.setColour (colour);
        g.drawText (label.getText(), textArea.toFloat(), label.getJustificationType(), true);
    }
    else
    {
        g.setColour (colour);
        // Only whole lines count: an area 40 px high with a 15 px font gives 2 lines, and one only
        // 10 px high still gets 1, so the text does not vanish in a low label.
        const auto maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight()));
        g.drawFittedText (label.getText(),
                          textArea,
                          label.getJustificationType(),
                          maxLines,
                          label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

// Sizes the tooltip from the same layout that drawTooltip() paints, then places it beside the
// pointer. The colour handed to the layout has no effect on its size, so black will do.
juce::Rectangle<int> LyraxLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                         juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The padding has to stay larger than the insets in drawTooltip(). A layout of 100 by 15 gives
    // 124 by 31, and the text area there is 104 by 19, so 4 px are spare each way to absorb the
    // fraction that the cast cuts off.
    const auto w = (int) (layout.getWidth() + 24.0f);
    const auto h = (int) (layout.getHeight() + 16.0f);

    // Opens away from the parent's centre, so that it stays clear of the pointer.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    // Each axis decides for itself, and a pointer exactly on the centre opens right and down. With
    // the centre at x 500, a pointer at 900 and a width of 124, x becomes 764, so the right edge
    // stops 12 px short of the pointer.
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    // Moves the box back inside the parent if it sticks out, and shrinks it if it is larger than
    // the parent.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LyraxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The 2 px margin gives the outline, and part of the shadow, room inside the component, whose
    // bounds clip the drawing.
    const juce::Rectangle<float> shapeBounds (2.0f, 2.0f, (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 4));
    juce::Path shape;
    shape.addRoundedRectangle (shapeBounds, 5.0f);

    // The shadow goes first so that the body painted next covers the part lying under it.
    juce::DropShadow (juce::Colours::black.withAlpha (tooltipShadowAlpha), 3, { 0, 1 }).drawForPath (g, shape);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillPath (shape);
    // withAlpha() replaces the colour's own alpha here instead of scaling it, so the outline has
    // the same strength whatever the theme's colour carries.
    g.setColour (findColour (ids::outlineColourId).withAlpha (tooltipOutlineAlpha));
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 10.0f, 6.0f, (float) juce::jmax (0, width - 20), (float) juce::jmax (0, height - 12) });
}

void LyraxLookAndFeel::drawBubble (juce::Graphics& g,
                                   juce::BubbleComponent& bubble,
                                   const juce::Point<float>& tip,
                                   const juce::Rectangle<float>& body)
{
    juce::Path shape;
    // The body is pulled in by half a pixel to keep the 1 px outline within it, and the permitted
    // area is widened to take in the tip. The arrow's base is at most 15 px and at most a fifth of
    // either side: a body of 100 by 40 gets 8 px.
    shape.addBubble (body.reduced (0.5f),
                     body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }),
                     tip,
                     5.0f,
                     juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    // The colours are looked up through the bubble, so a colour set on that one component wins
    // over the look and feel's.
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (shape);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

void LyraxLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                                   juce::Graphics& g,
                                                   int w,
                                                   int h,
                                                   int titleSpaceX,
                                                   int titleSpaceW,
                                                   const juce::Image* icon,
                                                   bool drawTitleTextOnLeft)
{
    if (w < 1 || h < 1)
        return;

    g.setColour (window.findColour (ids::headerColourId));
    g.fillAll();

    // The text scales with the bar: a height of 25 px gives a 15 px font.
    const juce::Font font ((float) h * 0.6f, juce::Font::plain);
    g.setFont (font);

    const auto title = window.getName();
    // The icon leaves 5 px free above and below, so a bar of 30 px shows it at 20 px. A bar of 10
    // px or less comes out at 0, which the code below treats as having no icon.
    const auto iconSize = (icon != nullptr && icon->isValid() && h >= 10) ? h - 10 : 0;
    auto textWidth = (int) std::ceil (font.getStringWidthFloat (title)) + (iconSize > 0 ? iconSize + 6 : 0);
    // From here textWidth covers icon, gap and title together. Capping it at the title space also
    // keeps the upper limit for x below from falling under titleSpaceX.
    textWidth = juce::jmin (textWidth, titleSpaceW);

    auto x = titleSpaceX;
    // Centres on the whole window, then pushes the result back into the title space. With w 400,
    // textWidth 100 and a space of 200 px from x 4, the centred start of 150 becomes 104, so the
    // text ends where the space does.
    if (! drawTitleTextOnLeft)
        x = juce::jmin (juce::jmax ((w - textWidth) / 2, titleSpaceX), titleSpaceX + titleSpaceW - textWidth);

    if (iconSize > 0)
    {
        // In a tight space the icon uses up the width first: with 15 px left and a 20 px icon the
        // slot is 15, the icon is fitted into that and the title gets no width.
        const auto slot = juce::jmin (textWidth, iconSize + 6);
        g.drawImageWithin (*icon,
                           x,
                           (h - iconSize) / 2,
                           juce::jmin (slot, iconSize),
                           iconSize,
                           juce::RectanglePlacement::centred,
                           false);
        x += slot;
        textWidth -= slot;
    }

    const auto alpha = window.isActiveWindow() ? 1.0f : 0.7f;
    g.setColour (window.findColour (juce::DocumentWindow::textColourId).withMultipliedAlpha (alpha));
    g.drawText (title, x, 0, textWidth, h, juce::Justification::centredLeft, true);
}

void LyraxLookAndFeel::drawResizableWindowBorder (juce::Graphics& g,
                                                  int w,
                                                  int h,
                                                  const juce::BorderSize<int>& border,
                                                  juce::ResizableWindow& window)
{
    // With a native title bar the system draws the frame, and a border of zero on all sides has no
    // frame to paint.
    if (window.isUsingNativeTitleBar()
        || (border.getTop() == 0 && border.getLeft() == 0 && border.getBottom() == 0 && border.getRight() == 0))
        return;
    if (w <= 0 || h <= 0)
        return;

    juce::Graphics::ScopedSaveState state (g);
    // Cutting the interior out of the clip lets fillAll() paint the frame alone: a 4 px border on
    // a 300 by 200 window leaves out the 292 by 192 px in the middle. The saved state gives the
    // caller its clip back on return.
    g.excludeClipRegion (border.subtractedFrom (juce::Rectangle<int> (0, 0, w, h)));
    g.setColour (window.findColour (ids::headerColourId));
    g.fillAll();
    g.setColour (window.findColour (ids::accentColourId));
    g.drawRect (0, 0, w, h);
}

// Draws the frame as one open path that starts at the right end of the title gap, runs clockwise
// and stops at the left end, then puts the title into the gap.
void LyraxLookAndFeel::drawGroupComponentOutline (juce::Graphics& g,
                                                  int width,
                                                  int height,
                                                  const juce::String& text,
                                                  const juce::Justification& position,
                                                  juce::GroupComponent& group)
{
    const juce::Font font (15.0f, juce::Font::plain);
    const auto ascent = font.getAscent();

    const auto x = 3.0f;
    // The top edge is lowered so that it passes through the title, which is drawn in the top 15
    // px. The height below subtracts the ascent, so the bottom edge lands at height - 3, the same
    // 3 px inset as at the sides.
    const auto y = ascent - 3.0f;
    const auto w = juce::jmax (0.0f, (float) width - 6.0f);
    const auto h = juce::jmax (0.0f, (float) height - ascent);

    // Straight edges end at cs from a corner; each corner arc sits in a box of side ca.
    const auto cs = juce::jmin (5.0f, w * 0.5f, h * 0.5f);
    // The arc fills a quarter of its box, so a side of 4 px gives a corner radius of 2 px. Both
    // sizes shrink with a small frame, and at zero the arcs are left out.
    const auto ca = juce::jmin (4.0f, w * 0.5f, h * 0.5f);

    auto titleWidth = 0.0f;
    if (text.isNotEmpty())
        titleWidth = juce::jlimit (0.0f,
                                   juce::jmax (0.0f, w - 8.0f - ca),
                                   (float) (int) (std::ceil (font.getStringWidthFloat (text)) + 8.0f));

    float titleX;
    // titleX counts from the frame's left edge, not the component's. In a frame 200 px wide, a
    // right-aligned title of 59 px starts at 132 and ends at 191, 4 px before the straight edge
    // does.
    if (position.testFlags (juce::Justification::horizontallyCentred))
        titleX = cs + (w - ca - titleWidth) * 0.5f;
    else if (position.testFlags (juce::Justification::right))
        titleX = w - cs - titleWidth - 4.0f;
    else
        titleX = cs + 4.0f;

    using juce::MathConstants;
    juce::Path outline;
    outline.startNewSubPath (x + titleX + titleWidth, y);
    outline.lineTo (x + w - cs, y);
    // Arc angles run clockwise from twelve o'clock, so 0 to half pi is the top right corner, and
    // each later corner goes on from where the last one ended. addArc() first draws a straight
    // line from the current point, which closes the few pixels between edge and arc.
    if (ca > 0.0f)
        outline.addArc (x + w - ca, y, ca, ca, 0.0f, MathConstants<float>::halfPi);
    outline.lineTo (x + w, y + h - cs);
    if (ca > 0.0f)
        outline.addArc (x + w - ca, y + h - ca, ca, ca, MathConstants<float>::halfPi, MathConstants<float>::pi);
    outline.lineTo (x + cs, y + h);
    if (ca > 0.0f)
        outline.addArc (x, y + h - ca, ca, ca, MathConstants<float>::pi, MathConstants<float>::pi * 1.5f);
    outline.lineTo (x, y + cs);
    if (ca > 0.0f)
        outline.addArc (x, y, ca, ca, MathConstants<float>::pi * 1.5f, MathConstants<float>::twoPi);
    outline.lineTo (x + titleX, y);

    const auto alpha = group.isEnabled() ? 1.0f : 0.5f;
    g.setColour (group.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    g.setFont (font);
    // The x position is rounded to a whole pixel for the text only; the gap in the outline keeps
    // its fraction.
    g.drawText (text,
                juce::Rectangle<float> ((float) juce::roundToInt (x + titleX), 0.0f, titleWidth, 15.0f),
                juce::Justification::centred,
                true);
}

// Paints the fill and also the edge that shows the editing state, because drawTextEditorOutline()
// draws nothing. Editors up to 24 px high count as single-line and get a full box, taller ones
// just a line along the bottom.
void LyraxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // An editor that cannot be typed into gets the plain fill, with no edge that would suggest
    // input or focus.
    if (! editor.isEnabled() || editor.isReadOnly())
        return;

    constexpr int singleLineMaxHeight = 24;
    if (height <= singleLineMaxHeight)
    {
        // Only focus on the editor itself counts here, whereas the taller case below also accepts
        // focus on one of its children.
        const auto focused = juce::Component::getCurrentlyFocusedComponent() == &editor;
        g.setColour (focused ? editor.findColour (ids::focusColourId) : editor.findColour (juce::ComboBox::outlineColourId));
        drawOutline (g, width, height);
        return;
    }

    if (width <= 0)
        return;

    if (editor.hasKeyboardFocus (true))
    {
        g.setColour (editor.findColour (ids::focusColourId));
        // The focused underline is 2 px thick, built from two rows, against 1 px without focus.
        g.fillRect (0, height - 1, width, 1);
        g.fillRect (0, height - 2, width, 1);
    }
    else
    {
        g.setColour (editor.findColour (ids::fieldColourId).brighter (0.1f));
        g.fillRect (0, height - 1, width, 1);
    }
}

void LyraxLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The background already draws the outline or the underline.
}

void LyraxLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g,
                                                        int width,
                                                        int height,
                                                        juce::PropertyComponent& row)
{
    g.setColour (row.findColour (juce::PropertyComponent::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void LyraxLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int height, juce::PropertyComponent& row)
{
    const auto alpha = row.isEnabled() ? 1.0f : 0.6f;
    g.setColour (row.findColour (juce::PropertyComponent::labelTextColourId).withMultipliedAlpha (alpha));
    // The font is 65 % of the row height, which counts up to 24 px: a row of 20 gives 13 px, and
    // rows of 24 or more stay at 15.6.
    g.setFont ((float) juce::jmin (height, 24) * 0.65f);

    // Takes its vertical extent and width from the content position, so a change there moves the
    // label along with the row's editor.
    const auto content = getPropertyComponentContentPosition (row);
    g.drawFittedText (row.getName(),
                      juce::jmin (10, row.getWidth() / 10),
                      content.getY(),
                      content.getX() - 5,
                      content.getHeight(),
                      juce::Justification::centredLeft,
                      2);
}

// Splits a row into title and content: the title takes half, up to 190 px. A row 300 px wide
// splits 150 to 150, one of 500 splits 190 to 310. The last pixel row is left to the background,
// which separates neighbouring rows.
juce::Rectangle<int> LyraxLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& row)
{
    const auto titleWidth = juce::jmax (0, juce::jmin (190, row.getWidth() / 2));
    return { titleWidth, 0, juce::jmax (0, row.getWidth() - titleWidth), juce::jmax (0, row.getHeight() - 1) };
}

void LyraxLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                   juce::DirectoryContentsDisplayComponent* fileList,
                                                   juce::FilePreviewComponent* preview,
                                                   juce::ComboBox* currentPathBox,
                                                   juce::TextEditor* filenameBox,
                                                   juce::Button* goUpButton)
{
    const auto browserHeight = browser.getHeight();
    auto w = browser.getWidth();

    if (preview != nullptr)
    {
        // The preview takes the right third at full height, and w shrinks before anything else is
        // placed. In a browser 900 px wide it starts at 600 and the rest shares 596, which leaves
        // a 4 px gap.
        const auto previewWidth = w / 3;
        preview->setBounds (w - previewWidth, 0, previewWidth, browserHeight);
        w -= previewWidth + 4;
    }

    constexpr int rowHeight = 22;
    // The path box ends 4 px before the 35 px wide button that fills the rest of the row.
    if (currentPathBox != nullptr)
        currentPathBox->setBounds (0, 0, w - 39, rowHeight);
    if (goUpButton != nullptr)
        goUpButton->setBounds (w - 35, 0, 35, rowHeight);

    const auto hasFilenameBox = filenameBox != nullptr && filenameBox->isVisible();
    auto y = 26;
    // The list interface is not itself a component, so its bounds can be set only after a cast. A
    // null list fails the cast too, and the filename box then moves up to y 26.
    if (auto* listComponent = dynamic_cast<juce::Component*> (fileList))
    {
        // The 56 px are 26 above the list, a 4 px gap, the 22 px filename box and 4 px below it.
        // At a height of 400 the list spans 26 to 370 and the box 374 to 396.
        listComponent->setBounds (0, 26, w, hasFilenameBox ? browserHeight - 56 : browserHeight - 26);
        y = listComponent->getBottom() + 4;
    }

    if (hasFilenameBox)
        filenameBox->setBounds (50, y, w - 50, rowHeight);
}

void LyraxLookAndFeel::drawFileBrowserRow (juce::Graphics& g,
                                           int width,
                                           int height,
                                           const juce::File&,
                                           const juce::String& filename,
                                           juce::Image* icon,
                                           const juce::String& fileSizeDescription,
                                           const juce::String& fileTimeDescription,
                                           bool isDirectory,
                                           bool isItemSelected,
                                           int,
                                           juce::DirectoryContentsDisplayComponent& list)
{
    // The list's colours, or the table's when the list is not a component.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colour = [this, listComponent] (int colourId) { return listComponent != nullptr ? listComponent->findColour (colourId) : findColour (colourId); };

    if (isItemSelected)
    {
        g.setColour (colour (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRect (0, 0, width, height);
    }

    // onlyReduceInSize keeps a small icon at its own size instead of blowing it up to fill the
    // area.
    constexpr auto iconPlacement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    const juce::Rectangle<int> iconArea (2, 2, 28, juce::jmax (0, height - 4));
    // A valid icon passed in wins; otherwise the default folder or document drawing stands in. If
    // that is null or the row too low, the space stays empty and the text still starts at the same
    // x.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), iconPlacement, false);
    else if (const auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage();
             drawable != nullptr && ! iconArea.isEmpty())
        drawable->drawWithin (g, iconArea.toFloat(), iconPlacement, 1.0f);

    g.setColour (colour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                        : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont ((float) height * 0.7f);

    constexpr int textX = 32;
    constexpr int narrowRowWidth = 450;
    // Folders, and files in rows up to 450 px wide, give the whole width to the name; size and
    // time are left out.
    if (isDirectory || width <= narrowRowWidth)
    {
        g.drawFittedText (filename, textX, 0, juce::jmax (5, width - textX), height, juce::Justification::centredLeft, 1);
        return;
    }

    // In a row 600 px wide the size column starts at 420 and the date column at 480. Each ends 8
    // px early, so the size gets 52 px and the date 112.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

    g.setFont ((float) height * 0.5f);
    // Size and time keep this fixed grey in a selected row as well, unlike the name.
    g.setColour (juce::Colours::darkgrey);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - dateX - 8, height, juce::Justification::centredRight, 1);
}

void LyraxLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g,
                                                        int w,
                                                        int h,
                                                        bool isVerticalBar,
                                                        bool isMouseOver,
                                                        bool isMouseDragging)
{
    g.setColour (findColour (ids::panelColourId));
    g.fillRect (0, 0, w, h);

    if (! (isMouseOver || isMouseDragging))
        return;

    g.setColour (findColour (ids::accentColourId).darker (0.4f).withAlpha (resizerBarAlpha));
    // The strip keeps 3 px clear on both long sides: a bar 8 px across shows a 2 px strip, and one
    // of 6 px or less shows none.
    if (isVerticalBar)
        g.fillRect (3, 0, juce::jmax (0, w - 6), h);
    else
        g.fillRect (0, 3, w, juce::jmax (0, h - 6));
}
