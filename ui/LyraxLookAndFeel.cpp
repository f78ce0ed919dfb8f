/*
 * Turns a theme into the colour table that the program's views and the framework's widgets read,
 * and supplies the embedded typefaces. Both constructors and applyTheme go through setupColors,
 * which rewrites the entries from currentTheme; the theme sets the accent and the two velocity
 * colours, while the greys are fixed. applyTheme fills the table before it notifies the windows,
 * so they repaint with the new colours. Fonts take a separate path: getTypefaceForFont serves
 * Arial by name and leaves other names to the framework.
 */
#include "ui/LyraxLookAndFeel.h"

#include "model/LyraxDrumThemes.h"
#include "ui/LyraxColourIds.h"

#include "LyraxFonts.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>

namespace
{
// Alpha bytes of the translucent accent fills.
constexpr juce::uint8 highlightAlpha = 0xbf; // text and menu highlights
// 0x4c is 76 of 255, about 30 percent, so what lies beneath the fill still shows through.
constexpr juce::uint8 selectionAlpha = 0x4c; // tree selection, lasso
// 102 of 255, or 40 percent.
constexpr juce::uint8 shadeAlpha = 0x66;     // shade outside the loop range
} // namespace

LyraxLookAndFeel::LyraxLookAndFeel()
    : currentTheme (LyraxDrumThemes::violetHotPink)
{
    setupColors (&currentTheme);

    buttonTypeface = juce::Typeface::createSystemTypefaceFor (LyraxFonts::RobotoMedium_ttf,
                                                              static_cast<size_t> (LyraxFonts::RobotoMedium_ttfSize));
    labelTypeface = buttonTypeface;
    arialTypeface = juce::Typeface::createSystemTypefaceFor (LyraxFonts::LiberationSansRegular_ttf,
                                                             static_cast<size_t> (LyraxFonts::LiberationSansRegular_ttfSize));

    // Also empties the framework's typeface cache, so that no face resolved by an
    // earlier look and feel stays in use.
    setDefaultSansSerifTypeface (buttonTypeface);
}

LyraxLookAndFeel::LyraxLookAndFeel (ShareTypefaces, const LyraxLookAndFeel& typefaceSource)
    : currentTheme (LyraxDrumThemes::violetHotPink)
{
    // The colours start from violetHotPink whatever theme the source shows; only the typefaces are
    // taken over. An owner that needs the current accent has to copy it in, as
    // LyraxLabelPropertyComponent does.
    setupColors (&currentTheme);

    // Sharing the faces avoids loading the embedded font data again for each further look and
    // feel.
    buttonTypeface = typefaceSource.buttonTypeface;
    labelTypeface = typefaceSource.labelTypeface;
    arialTypeface = typefaceSource.arialTypeface;
    setDefaultSansSerifTypeface (buttonTypeface);
}

LyraxLookAndFeel::~LyraxLookAndFeel()
{
    // Only this object's references go; faces shared with another look and feel live on there.
    arialTypeface = nullptr;
    labelTypeface = nullptr;
    buttonTypeface = nullptr;
}

juce::Font LyraxLookAndFeel::robotoFont (float height) const
{
    return juce::Font (labelTypeface).withHeight (height);
}

juce::Font LyraxLookAndFeel::arialFont (float height)
{
    // The font carries just a name; getTypefaceForFont turns it into arialTypeface when this look
    // and feel resolves it.
    return juce::Font ("Arial", "Regular", height);
}

juce::Typeface::Ptr LyraxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The system has no "Arial"; without this the framework would draw nothing for it.
    if (font.getTypefaceName() == "Arial" && arialTypeface != nullptr)
        return arialTypeface;
    // The default sans-serif font ends up as buttonTypeface here, because the constructors
    // registered it with setDefaultSansSerifTypeface.
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Colour LyraxLookAndFeel::accentTint (juce::Component& component, juce::Colour surface, bool isHovered, bool isPressed)
{
    if (! (isHovered || isPressed))
        return surface;
    const auto accent = component.findColour (LyraxColourIds::accentColourId);
    // Pressed wins over hovered when both hold. At the hover alpha of 0.1, a surface channel of 35
    // under an accent channel of 255 becomes about 57. The accent is looked up through the
    // component, so a colour set on the component itself takes precedence.
    return surface.overlaidWith (accent.withAlpha (isPressed ? 0.18f : 0.1f));
}

juce::Colour LyraxLookAndFeel::disabledBlend (juce::Colour surface) const
{
    // Moves 45 percent of the way to the panel colour: with the field grey, red goes from 48
    // towards 35 and lands near 42.
    return surface.interpolatedWith (findColour (LyraxColourIds::panelColourId), 0.45f);
}

void LyraxLookAndFeel::applyTheme (const AppColorTheme& theme)
{
    // Themes are compared by id alone, so changed colours under the same id would not be picked
    // up.
    if (std::strcmp (theme.id, currentTheme.id) == 0)
        return;

    currentTheme = theme;
    // The table must be complete before the notification below, as components copy colours from it
    // in lookAndFeelChanged.
    setupColors (&currentTheme);

    // Installing the default again sends a look-and-feel change to every window.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (this);
}

void LyraxLookAndFeel::setupColors (const AppColorTheme* theme)
{
    jassert (theme != nullptr); // callers pass the current theme
    if (theme == nullptr)
        return;

    namespace ids = LyraxColourIds;
    using juce::Colour;
    namespace Colours = juce::Colours;

    const Colour accent (theme->accent);

    setColour (ids::velocityLowColourId, Colour (theme->velocityLow));
    setColour (ids::velocityHighColourId, Colour (theme->velocityHigh));

    // The palette: fixed greys and the accent.
    const Colour background (0xff191b1d);
    // These locals feed both the program's own ids and the framework's widgets further down, so a
    // grey changed here changes in both places. The greys do not depend on the theme.
    const Colour panel (0xff232629);
    const Colour header (0xff292d30);
    const Colour text (0xffe7e9e8);
    const Colour onAccent (0xff191b1d);
    const Colour field (0xff303438);
    const Colour fieldText (0xffe7e9e8);
    const Colour secondaryText (0xffa2aaa9);
    const Colour icon (0xffd5dad8);
    const Colour list (0xff292d30);
    const Colour listText (0xffe7e9e8);
    const Colour callOut (0xff303438);
    const Colour callOutText (0xffe7e9e8);
    const Colour outline (0xff42484c);
    // Focus and selection have names of their own but follow the accent, and with it the theme.
    const Colour focus = accent;
    const Colour selection = accent;

    setColour (ids::backgroundColourId, background);
    setColour (ids::panelColourId, panel);
    setColour (ids::headerColourId, header);
    setColour (ids::textColourId, text);
    setColour (ids::accentColourId, accent);
    setColour (ids::onAccentColourId, onAccent);
    setColour (ids::fieldColourId, field);
    setColour (ids::fieldTextColourId, fieldText);
    setColour (ids::secondaryTextColourId, secondaryText);
    setColour (ids::focusColourId, focus);
    setColour (ids::toolbarButtonColourId, Colour (0xff232629));
    setColour (ids::iconColourId, icon);
    setColour (ids::listColourId, list);
    setColour (ids::listTextColourId, listText);
    setColour (ids::callOutColourId, callOut);
    setColour (ids::callOutTextColourId, callOutText);
    setColour (ids::onSelectionColourId, Colour (0xff191b1d));
    setColour (ids::selectionColourId, selection);
    setColour (ids::playheadColourId, accent);
    setColour (ids::loopMarkerBackgroundColourId, Colour (0xff191b1d));
    setColour (ids::loopMarkerColourId, accent);
    setColour (ids::barTrackColourId, Colour (0xff232629));
    setColour (ids::barTrackTextColourId, Colour (0xffa2aaa9));
    setColour (ids::outlineColourId, outline);
    setColour (ids::toolbarAccentColourId, accent);
    setColour (ids::gridLineColourId, Colour (0xff879296));

    setColour (ids::timeSelectionColourId, selection);
    setColour (ids::loopPointsColourId, accent);
    // brighter (0.4f) divides the distance to white by 1.4: black goes from 0 to 255 - 255 / 1.4,
    // about 72, a dark grey that is then made 40 percent opaque.
    setColour (ids::loopOutsideColourId, Colours::black.brighter (0.4f).withAlpha (shadeAlpha));

    // The framework's widgets.
    const Colour accentHighlight = accent.withAlpha (highlightAlpha);
    const Colour accentSelection = accent.withAlpha (selectionAlpha);
    // darker (0.4f) divides each channel by 1.4, so the panel's 35, 38, 41 become about 25, 27,
    // 29, practically the grey of the window background.
    const Colour sunkenPanel = panel.darker (0.4f);
    // Each channel is divided by 1.5: a full 255 drops to 170.
    const Colour accentTrack = accent.darker (0.5f);
    // The distance to white is divided by 1.2: a channel of 135 rises to 155.
    const Colour sliderThumb = accent.brighter (0.2f);

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::DocumentWindow::textColourId, text);

    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::textWhenEditingColourId, text);
    setColour (juce::HyperlinkButton::textColourId, accent);

    setColour (juce::TextEditor::backgroundColourId, field);
    setColour (juce::TextEditor::textColourId, fieldText);
    // No outline shows at rest; the accent outline appears with keyboard focus.
    setColour (juce::TextEditor::outlineColourId, Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, focus);
    setColour (juce::TextEditor::highlightColourId, accentHighlight);
    // The highlight fill is mostly accent, so text on it switches to the dark onAccent grey
    // instead of the light text colour.
    setColour (juce::TextEditor::highlightedTextColourId, onAccent);
    setColour (juce::CaretComponent::caretColourId, accent);

    setColour (juce::TextButton::buttonColourId, field);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOnId, onAccent);
    setColour (juce::TextButton::textColourOffId, text);

    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
    // A fixed grey, so that a disabled tick loses the accent in every theme.
    setColour (juce::ToggleButton::tickDisabledColourId, Colour (0xff808080));

    setColour (juce::ComboBox::backgroundColourId, field);
    setColour (juce::ComboBox::textColourId, icon);
    setColour (juce::ComboBox::outlineColourId, Colours::transparentBlack);
    setColour (juce::ComboBox::focusedOutlineColourId, focus);
    setColour (juce::ComboBox::buttonColourId, accent);
    setColour (juce::ComboBox::arrowColourId, text);

    setColour (juce::Slider::backgroundColourId, sunkenPanel);
    setColour (juce::Slider::thumbColourId, sliderThumb);
    setColour (juce::Slider::trackColourId, accentTrack);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, outline);
    setColour (juce::Slider::textBoxTextColourId, fieldText);
    setColour (juce::Slider::textBoxBackgroundColourId, field);
    setColour (juce::Slider::textBoxHighlightColourId, accentHighlight);
    setColour (juce::Slider::textBoxOutlineColourId, Colours::transparentBlack);

    setColour (juce::ScrollBar::backgroundColourId, sunkenPanel);
    // Starts from the slider's thumb and darkens it by a factor of 1.7: a channel of 155 becomes
    // about 91.
    setColour (juce::ScrollBar::thumbColourId, sliderThumb.darker (0.7f));
    setColour (juce::ScrollBar::trackColourId, accentTrack);

    setColour (juce::PopupMenu::backgroundColourId, list);
    setColour (juce::PopupMenu::textColourId, listText);
    setColour (juce::PopupMenu::headerTextColourId, listText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentHighlight);
    setColour (juce::PopupMenu::highlightedTextColourId, onAccent);

    setColour (juce::GroupComponent::outlineColourId, focus);
    setColour (juce::GroupComponent::textColourId, focus);

    // Tooltips are an exception to the dark palette: white with dark text in every theme.
    setColour (juce::TooltipWindow::backgroundColourId, Colours::white);
    setColour (juce::TooltipWindow::textColourId, Colour (0xff24282a));
    setColour (juce::TooltipWindow::outlineColourId, outline);

    setColour (juce::BubbleComponent::backgroundColourId, callOut);
    setColour (juce::BubbleComponent::outlineColourId, outline);

    // LyraxLabelPropertyComponent overrides this and the label colour in its private table, so
    // changes here do not reach its theme-coloured rows.
    setColour (juce::PropertyComponent::backgroundColourId, panel);
    setColour (juce::PropertyComponent::labelTextColourId, fieldText);
    setColour (juce::TextPropertyComponent::backgroundColourId, panel);
    setColour (juce::TextPropertyComponent::textColourId, fieldText);
    setColour (juce::TextPropertyComponent::outlineColourId, Colours::transparentBlack);
    setColour (juce::BooleanPropertyComponent::backgroundColourId, panel);
    setColour (juce::BooleanPropertyComponent::outlineColourId, Colours::transparentBlack);

    setColour (juce::TreeView::backgroundColourId, field);
    setColour (juce::TreeView::linesColourId, onAccent);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, accent);
    setColour (juce::TreeView::selectedItemBackgroundColourId, accentSelection);
    setColour (juce::TreeView::oddItemsColourId, field);
    // Odd and even rows share one colour, which leaves the tree without stripes.
    setColour (juce::TreeView::evenItemsColourId, field);

    setColour (juce::ListBox::backgroundColourId, field);
    setColour (juce::ListBox::textColourId, fieldText);
    setColour (juce::ListBox::outlineColourId, Colours::transparentBlack);

    setColour (juce::TabbedComponent::backgroundColourId, panel);
    setColour (juce::TabbedComponent::outlineColourId, Colours::transparentBlack);

    setColour (juce::DirectoryContentsDisplayComponent::textColourId, fieldText);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, accentHighlight);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, onAccent);

    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, field);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, field);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, fieldText);
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, fieldText);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, accent);

    setColour (juce::ProgressBar::backgroundColourId, panel);
    setColour (juce::ProgressBar::foregroundColourId, accent);

    setColour (juce::AlertWindow::backgroundColourId, panel);
    setColour (juce::AlertWindow::textColourId, fieldText);
    setColour (juce::AlertWindow::outlineColourId, outline);

    setColour (juce::KeyMappingEditorComponent::backgroundColourId, field);
    setColour (juce::KeyMappingEditorComponent::textColourId, fieldText);

    // The colour ids are constants of the class template with the same value for every item type,
    // so this one entry serves other lassos too.
    setColour (juce::LassoComponent<juce::Component*>::lassoFillColourId, accentSelection);

    setColour (juce::SidePanel::backgroundColour, header);
    setColour (juce::SidePanel::titleTextColour, text);
    // A fully transparent base colour leaves the panel without a visible shadow.
    setColour (juce::SidePanel::shadowBaseColour, Colours::transparentBlack);
    setColour (juce::SidePanel::dismissButtonNormalColour, text.darker (0.2f));
    // The button dims when hovered: red goes from 231 / 1.2, about 192, to 231 / 1.6, about 144.
    setColour (juce::SidePanel::dismissButtonOverColour, text.darker (0.6f));

    // Fixed colours: the keyboard overlays do not change with the theme.
    setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Colour (0xffd097f7));
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Colour (0xffbd73ef));
}
