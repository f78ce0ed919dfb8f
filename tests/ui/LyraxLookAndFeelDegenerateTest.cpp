// Hosts resize editors freely: every drawing and layout operation of the look and feel
// copes with zero, negative and tiny sizes without a framework assertion (which fails
// the test).

#include "tests/ui/LookAndFeelTesting.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
using lyrax::test::LookAndFeelTest;

using LyraxLookAndFeelDegenerateSizes = LookAndFeelTest;

// Each table row pairs a name with a lambda that sizes a component and then calls the look and
// feel's methods on it directly, and the loops at the end run every row at five sizes. No pixel or
// return value is compared, so a row passes when its calls simply return. To cover a new drawing
// method, add a row and declare the component it needs above the table.
TEST_F (LyraxLookAndFeelDegenerateSizes, EveryOperationDrawsNothingOrAnEmptyShapeWithoutAssertion)
{
    auto& lf = lookAndFeel();
    // All rows draw into this one 8 x 8 image without clearing it in between. The largest size
    // tried, 11 x 11, is bigger than the image, so drawing past its edge is covered as well.
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);

    juce::TextButton button ("Caption"), compact ("x");
    // The property selects the small text style of compact buttons, so this button takes another
    // path through the text drawing than `button` does.
    compact.getProperties().set ("compactAutoFit", true);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    juce::ToggleButton toggle ("Toggle"), radio;
    // The group id and the missing caption set this button apart from `toggle`. Both are switched
    // on, so the drawing calls get a ticked box and a selected radio button.
    radio.setRadioGroupId (1);
    radio.setToggleState (true, juce::dontSendNotification);
    toggle.setToggleState (true, juce::dontSendNotification);
    juce::Label label ("l", "A label text");
    juce::ComboBox combo;
    // A slider built without arguments is linear. `readout` is the one with a text box, and it is
    // used for the layout call alone, where room has to be shared between the dial and the box.
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), linear, twoValue (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox),
        readout (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    readout.getProperties().set ("sensitivityReadout", true);
    juce::TabbedButtonBar tabs (juce::TabbedButtonBar::TabsAtTop);
    // The tab row dereferences getTabButton (0), which is null while the bar has no tabs.
    tabs.addTab ("Tab", juce::Colours::grey, 0);
    juce::TextEditor editor;
    juce::GroupComponent group ("g", "Group title");
    juce::TextPropertyComponent row (juce::Value(), "Row", 10, false);
    // The final false keeps the window off the desktop: it only serves as an argument to the title
    // bar and border drawing. It has no title bar buttons either, since the button flags are 0.
    juce::DocumentWindow window ("Window", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (false);
    juce::Image icon (juce::Image::ARGB, 4, 4, true);
    juce::ScrollBar scrollbar (true);
    // The progress bar keeps a reference to this variable, so it must be declared first and
    // outlive the bar. A value outside 0 to 1, such as -1, stands for progress of unknown length.
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    juce::MenuBarComponent menuBar;
    juce::Toolbar toolbar;
    // The call-out box refers to its content and becomes a child of the parent passed to it, so
    // both are declared before it and are destroyed after it. With a parent it needs no desktop
    // window of its own.
    juce::Component calloutParent, calloutContent;
    calloutParent.setSize (300, 300);
    calloutContent.setSize (1, 1);
    juce::CallOutBox callout (calloutContent, { 10, 10, 1, 1 }, &calloutParent);
    // The list refers to the thread and the file list component refers to the list, so this order
    // of declaration matters. The thread is never started: no folder is scanned, and the list
    // stays empty.
    juce::TimeSliceThread thread ("files");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent fileList (contents);
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, {}, nullptr, nullptr);
    juce::ComboBox pathBox;
    juce::TextButton upButton;
    // The two create methods return raw pointers that the caller owns, hence the unique_ptr. Both
    // objects are declared late, so they are destroyed before the toolbar and the other
    // components.
    std::unique_ptr<juce::Button> overflow (lf.createToolbarMissingItemsButton (toolbar));
    std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ("T", "M", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    juce::TextLayout layout;

    // The lambdas capture the locals above by reference and must not outlive this test. Several
    // rows clamp the component or a rectangle at zero with jmax but still pass the raw numbers on:
    // at -5 x -5 the menu bar is sized 0 x 0, while drawMenuBarBackground receives -5 and -5.
    const std::vector<std::pair<const char*, std::function<void (int, int)>>> operations {
        { "button", [&] (int w, int h) { button.setSize (w, h); lf.drawButtonBackground (g, button, {}, true, true); lf.drawButtonText (g, button, true, true); } },
        { "compact button", [&] (int w, int h) { compact.setSize (w, h); lf.drawButtonBackground (g, compact, {}, false, false); lf.drawButtonText (g, compact, false, false); } },
        { "toggle", [&] (int w, int h) { toggle.setSize (w, h); lf.drawToggleButton (g, toggle, true, false); } },
        { "radio", [&] (int w, int h) { radio.setSize (w, h); lf.drawToggleButton (g, radio, false, true); } },
        { "label", [&] (int w, int h) { label.setSize (w, h); lf.drawLabel (g, label); } },
        { "combo", [&] (int w, int h) { combo.setSize (w, h); lf.drawComboBox (g, w, h, true, 0, 0, w, h, combo); } },
        { "rotary", [&] (int w, int h) { rotary.setSize (w, h); lf.drawRotarySlider (g, 0, 0, w, h, 0.5f, 1.0f, 5.0f, rotary); } },
        { "readout layout", [&] (int w, int h) { readout.setSize (w, h); lf.getSliderLayout (readout); } },
        { "linear", [&] (int w, int h) { linear.setSize (w, h); lf.drawLinearSlider (g, 0, 0, w, h, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, linear); } },
        { "two values", [&] (int w, int h) { twoValue.setSize (w, h); lf.drawLinearSlider (g, 0, 0, w, h, 0.0f, 0.0f, 1.0f, juce::Slider::TwoValueHorizontal, twoValue); } },
        { "tab", [&] (int w, int h) { tabs.getTabButton (0)->setSize (w, h); lf.drawTabButton (*tabs.getTabButton (0), g, true, true); } },
        { "editor", [&] (int w, int h) { editor.setSize (w, h); lf.fillTextEditorBackground (g, w, h, editor); lf.drawTextEditorOutline (g, w, h, editor); } },
        { "group", [&] (int w, int h) { group.setSize (w, h); lf.drawGroupComponentOutline (g, w, h, group.getText(), juce::Justification::centred, group); } },
        { "property row", [&] (int w, int h) { row.setSize (w, h); lf.drawPropertyComponentBackground (g, w, h, row); lf.drawPropertyComponentLabel (g, w, h, row); lf.getPropertyComponentContentPosition (row); } },
        { "title bar", [&] (int w, int h) { lf.drawDocumentWindowTitleBar (window, g, w, h, 0, w, &icon, false); } },
        { "window border", [&] (int w, int h) { lf.drawResizableWindowBorder (g, w, h, juce::BorderSize<int> (2), window); } },
        { "tooltip", [&] (int w, int h) { lf.drawTooltip (g, "A tip", w, h); lf.getTooltipBounds ("A tip", { w, h }, { 0, 0, juce::jmax (0, w), juce::jmax (0, h) }); } },
        { "bubble", [&] (int w, int h) { juce::BubbleMessageComponent bubble; lf.drawBubble (g, bubble, { 0.0f, 0.0f }, { 0.0f, 0.0f, (float) juce::jmax (0, w), (float) juce::jmax (0, h) }); } },
        { "scrollbar", [&] (int w, int h) { lf.drawScrollbar (g, scrollbar, 0, 0, w, h, true, 0, h, true, true); } },
        { "progress", [&] (int w, int h) { lf.drawProgressBar (g, bar, w, h, -1.0, "Text"); lf.drawProgressBar (g, bar, w, h, 0.5, {}); } },
        { "menu", [&] (int w, int h) { lf.drawPopupMenuBackground (g, w, h); } },
        { "menu bar", [&] (int w, int h) { menuBar.setSize (juce::jmax (0, w), juce::jmax (0, h)); lf.drawMenuBarBackground (g, w, h, true, menuBar); lf.drawMenuBarItem (g, w, h, 0, "File", true, true, true, menuBar); lf.getMenuBarItemWidth (menuBar, 0, "File"); } },
        { "resizer bar", [&] (int w, int h) { lf.drawStretchableLayoutResizerBar (g, w, h, true, true, false); lf.drawStretchableLayoutResizerBar (g, w, h, false, false, true); } },
        { "toolbar", [&] (int w, int h) { toolbar.setSize (juce::jmax (0, w), juce::jmax (0, h)); lf.paintToolbarBackground (g, w, h, toolbar); } },
        { "overflow button", [&] (int w, int h) { overflow->setSize (juce::jmax (0, w), juce::jmax (0, h)); overflow->paintEntireComponent (g, false); } },
        { "call-out", [&] (int w, int h) { callout.setSize (juce::jmax (0, w), juce::jmax (0, h)); juce::Image cache; juce::Path p; p.addRectangle (0.0f, 0.0f, (float) juce::jmax (0, w), (float) juce::jmax (0, h)); lf.drawCallOutBoxBackground (callout, g, p, cache); } },
        { "alert box", [&] (int w, int h) { alert->setSize (juce::jmax (0, w), juce::jmax (0, h)); lf.drawAlertBox (g, *alert, {}, layout); } },
        { "file row", [&] (int w, int h) { lf.drawFileBrowserRow (g, w, h, {}, "name", nullptr, "1 KB", "today", false, true, 0, fileList); } },
        { "file browser", [&] (int w, int h) { browser.setSize (juce::jmax (0, w), juce::jmax (0, h)); lf.layoutFileBrowserComponent (browser, &fileList, nullptr, &pathBox, nullptr, &upButton); } },
    };

    // The sizes cover empty, negative, a single pixel, a non-square sliver and a square just large
    // enough for insets to leave a little room. The components are reused from one size to the
    // next, so a row also sees its component shrink and grow.
    for (const auto& [name, operation] : operations)
        for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { -5, -5 }, std::pair { 1, 1 }, std::pair { 3, 2 }, std::pair { 11, 11 } })
        {
            // A failure inside a lambda would otherwise not say which row or size caused it. With
            // the trace it reads, for example, "button at -5 x -5".
            SCOPED_TRACE (std::string (name) + " at " + std::to_string (w) + " x " + std::to_string (h));
            operation (w, h);
        }
}
} // namespace
