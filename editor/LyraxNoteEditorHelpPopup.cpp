/*
 * Builds and shows the note editor's help page. The text lives in a table of styled runs, which
 * HelpContent turns into an attributed string and then into a layout for a given width. The
 * popup's resized() uses that layout to measure how tall the content must be, and paint() creates
 * it again to draw, so both have to use the same width and margins. The static show() wraps a new
 * page in a menu and returns without waiting for it to close.
 */
#include "editor/LyraxNoteEditorHelpPopup.h"

#include "editor/ProductLinks.h"
#include "ui/LyraxColourIds.h"

namespace
{
// At this size the viewport gets 440 - 36 = 404 pixels of height, just above the least content
// height of 384 + 2 x 8 = 400, so text within the minimum needs no scrolling.
constexpr int idealWidth = 400;
constexpr int idealHeight = 440;
constexpr int headerHeight = 36;
constexpr int minimumContentWidth = 348;
constexpr int minimumTextHeight = 384;
constexpr int textMarginX = 10;
constexpr int textMarginY = 8;
// 235 of 255, about 92 % opaque, which sets body text slightly back from the headings.
constexpr juce::uint8 bodyAlpha = 0xeb;

// Picks font and colour separately: title and section look the same, while tool and gesture share
// a font but differ in colour.
enum class Style
{
    title,
    section,
    tool,
    gesture,
    body
};

// A stretch of text in one style. Several runs can make up a line, as when a bold "Click" is
// followed by " a note to select it."; the space between them belongs to the second run.
struct Run
{
    // Converted through juce::String's const char* constructor, which expects plain ASCII, so the
    // help text has to keep to it.
    const char* text;
    Style style;
    bool endsLine;
};

// The help text, run by run; a run of "" with a line end is a blank line.
const Run helpRuns[] = {
    { "Note Editor Help", Style::title, true },
    { "", Style::body, true },
    { "ARA: Time-stretched Audio", Style::section, true },
    { "Before analyzing tempo-matched loops or other time-stretched audio, bounce or render it to a new audio track "
      "at the project tempo, with the stretching applied to the new file. Then analyze the bounced track.",
      Style::body, true },
    { "", Style::body, true },
    { "Mouse Tools", Style::section, true },
    { "Smart Tool", Style::tool, true },
    { "Click", Style::gesture, false },
    { " a note to select it.", Style::body, true },
    { "Shift-click", Style::gesture, false },
    { " adds or removes a note from the selection.", Style::body, true },
    { "Drag", Style::gesture, false },
    { " a note body to move it.", Style::body, true },
    { "Drag", Style::gesture, false },
    { " empty space to marquee-select notes.", Style::body, true },
    { "Alt-click", Style::gesture, false },
    { " empty space to add a note.", Style::body, true },
    { "Shift", Style::gesture, false },
    { " while dragging or adding temporarily disables snap.", Style::body, true },
    { "", Style::body, true },
    { "Velocity Tool", Style::tool, true },
    { "Select notes just as with Smart, then ", Style::body, false },
    { "drag up or down", Style::gesture, false },
    { " on a note to adjust the selected notes' velocities. Select Smart to move notes again.", Style::body, true },
    { "", Style::body, true },
    { "Delete Tool", Style::tool, true },
    { "Click", Style::gesture, false },
    { " a note to delete it. Delete stays active until you switch back to Smart.", Style::body, true },
    { "", Style::body, true },
    { "Vertical Note Header", Style::tool, true },
    { "Shift-click", Style::gesture, false },
    { " a note/row to select all MIDI notes in that row.", Style::body, true },
    { "", Style::body, true },
    { "Menus and Actions", Style::tool, true },
    { "Right-click", Style::gesture, false },
    { " notes for editing actions.", Style::body, true },
    { "Qs", Style::gesture, false },
    { " quantizes the start time of selected notes.", Style::body, true },
    { "", Style::body, true },
};

// Each channel moves towards white: 255 - (255 - c) x 20/27, truncated (brighter by 0.35).
juce::Colour brightenedForGestures (juce::Colour colour)
{
    // Works in int, so nothing overflows before the cast. A channel of 0 becomes 255 - 188 = 67,
    // 128 becomes 161, and 255 stays as it is. Alpha is passed through unchanged.
    const auto lift = [] (juce::uint8 c) { return static_cast<juce::uint8> (255 - (255 - c) * 20 / 27); };
    return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()), colour.getAlpha());
}
} // namespace

//==============================================================================
juce::AttributedString LyraxNoteEditorHelpPopup::HelpContent::createText()
{
    const auto heading = findColour (juce::Label::textColourId);
    const auto body = heading.withAlpha (bodyAlpha);
    const auto gesture = brightenedForGestures (findColour (LyraxColourIds::accentColourId));

    // The switches have no default case, so a compiler that checks enum coverage can point out a
    // Style added later. Body text takes the return after the switch.
    const auto fontFor = [] (Style style) {
        switch (style)
        {
            case Style::title:
            case Style::section:
                return juce::Font (16.0f, juce::Font::bold);
            case Style::tool:
            case Style::gesture:
                return juce::Font (15.0f, juce::Font::bold);
            case Style::body:
                break;
        }
        return juce::Font (15.0f, juce::Font::plain);
    };
    const auto colourFor = [&] (Style style) {
        switch (style)
        {
            case Style::title:
            case Style::section:
            case Style::tool:
                return heading;
            case Style::gesture:
                return gesture;
            case Style::body:
                break;
        }
        return body;
    };

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);

    // Only runs marked endsLine add a line break; the others let the next run continue on the same
    // line.
    for (const auto& run : helpRuns)
        text.append (juce::String (run.text) + (run.endsLine ? "\n" : ""), fontFor (run.style), colourFor (run.style));

    return text;
}

// Makes the text and its line breaks from scratch on each call and keeps nothing, so a caller that
// measures and one that draws agree as long as they pass the same width.
juce::TextLayout LyraxNoteEditorHelpPopup::HelpContent::createLayout (float width)
{
    juce::TextLayout layout;
    layout.createLayout (createText(), width);
    return layout;
}

void LyraxNoteEditorHelpPopup::HelpContent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::onAccentColourId));

    // This has to equal the width that resized() measured with. If it were narrower, lines would
    // wrap more often and the text could outgrow the height set for it. The lower bound of 0
    // covers a component narrower than its margins.
    const auto width = juce::jmax (getWidth() - 2 * textMarginX, 0);
    createLayout (static_cast<float> (width))
        .draw (g, juce::Rectangle<float> (static_cast<float> (textMarginX), static_cast<float> (textMarginY), static_cast<float> (width),
                                          static_cast<float> (juce::jmax (getHeight() - 2 * textMarginY, 0))));
}

//==============================================================================
LyraxNoteEditorHelpPopup::DocsLink::DocsLink()
    : juce::HyperlinkButton ("Open Lyrax Dizud Documentation", juce::URL (lyrax::g_urlUsersGuide))
{
    // Replaces the tooltip that HyperlinkButton sets by default, which is the URL itself.
    setTooltip ("Open the Lyrax Dizud documentation in your web browser");
    setJustificationType (juce::Justification::centredLeft);
}

// The base class version is deliberately not called: it would launch the URL itself, and the page
// would open twice.
void LyraxNoteEditorHelpPopup::DocsLink::clicked()
{
    lyrax::openInBrowser (getURL());
}

//==============================================================================
LyraxNoteEditorHelpPopup::LyraxNoteEditorHelpPopup()
    : juce::PopupMenu::CustomComponent (false)
{
    addAndMakeVisible (docsLink);
    // The false keeps ownership here: content is a member, so the viewport must not delete it. It
    // is declared before the viewport and therefore outlives it.
    viewport.setViewedComponent (&content, false);
    // Only a vertical scroll bar is shown. The drag mode set next lets the mouse scroll the text
    // by dragging, as touch does.
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);
}

LyraxNoteEditorHelpPopup::~LyraxNoteEditorHelpPopup() = default;

void LyraxNoteEditorHelpPopup::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

void LyraxNoteEditorHelpPopup::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::onAccentColourId));
}

void LyraxNoteEditorHelpPopup::resized()
{
    // The header gives way first when the popup is short, so the viewport's height cannot turn
    // negative. At a height of 20 the link gets 12 pixels and the viewport none.
    const auto header = juce::jmin (getHeight(), headerHeight);
    docsLink.setBounds (textMarginX, 4, juce::jmax (getWidth() - 2 * textMarginX, 0), juce::jmax (header - 8, 0));
    viewport.setBounds (0, header, getWidth(), getHeight() - header);

    // A visible width of 392 gives content 390 wide and lines of 370; at 300 the minimum applies,
    // with content of 348 and lines of 328.
    const auto contentWidth = juce::jmax (viewport.getMaximumVisibleWidth() - 2, minimumContentWidth);
    const auto layout = content.createLayout (static_cast<float> (contentWidth - 2 * textMarginX));
    // Rounded up so that the last line is not cut off by a fraction of a pixel.
    const auto textHeight = juce::jmax (static_cast<int> (std::ceil (layout.getHeight())), minimumTextHeight);
    content.setSize (contentWidth, textHeight + 2 * textMarginY);
}

void LyraxNoteEditorHelpPopup::show (juce::Component& helpButton)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&helpButton.getLookAndFeel());
    // The id must not be 0, which JUCE reserves for a menu dismissed without a choice. No callback
    // is passed to showMenuAsync, so the id is not read here.
    menu.addCustomItem (-1, std::make_unique<LyraxNoteEditorHelpPopup>(), nullptr, {});
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&helpButton)
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards));
}
