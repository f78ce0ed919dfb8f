/*
 * Edits one folder path held in a shared juce::Value, which the text field, the chooser and
 * dropped files can all change. Browsing is asynchronous: browse starts the chooser, its callback
 * reaches chooserAnswered, and an accepted folder goes through setTo, as a drop does. The drag
 * callbacks keep a flag that paintOverChildren turns into a highlight.
 */
#include "ui/FilePathPropertyComponent.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr int rowHeight = 25;
constexpr int browseButtonWidth = 20;
constexpr int gapBeforeButton = 5;
constexpr juce::uint8 dropHighlightAlpha = 0x80;
} // namespace

// textValue must be declared before textProperty, which is built from it; both refer to the source
// behind `valueToControl`, so an edit reaches the caller's value.
FilePathPropertyComponent::FilePathPropertyComponent (juce::Value valueToControl, const juce::String& name, bool isDirectoryRow)
    : juce::PropertyComponent (name, rowHeight),
      textValue (valueToControl),
      textProperty (textValue, name, maxPathLength, false, true),
      isDirectory (isDirectoryRow)
{
    jassert (isDirectory); // only folder rows are made

    // The row, not the text field, takes dropped files.
    textProperty.setInterestedInFileDrag (false);
    addAndMakeVisible (textProperty);

    browseButton.setButtonText ("...");
    browseButton.setName ("Text");
    browseButton.onClick = [this] { browse(); };
    addAndMakeVisible (browseButton);
}

void FilePathPropertyComponent::resized()
{
    // A width of 200 gives 175 to the text, 5 to the gap and 20 to the button; the minimums keep
    // narrow rows from getting negative widths.
    const auto buttonWidth = juce::jmin (getWidth(), browseButtonWidth);
    const auto textWidth = getWidth() - buttonWidth;
    browseButton.setBounds (textWidth, 0, buttonWidth, getHeight());
    textProperty.setBounds (0, 0, textWidth - juce::jmin (textWidth, gapBeforeButton), getHeight());
}

juce::File FilePathPropertyComponent::chooserStartLocation() const
{
    const auto text = textProperty.getText();
    if (text.isEmpty())
        return {};
    // juce::File expects an absolute path, so "music/a" is looked up as "/music/a".
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File ("/").getChildFile (text);
}

void FilePathPropertyComponent::browse()
{
    // Held in a member because the chooser must outlive this call, which returns before the user
    // answers.
    chooser = std::make_unique<juce::FileChooser> ("Select directory", chooserStartLocation(), juce::String(), true, false, nullptr);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis = juce::Component::SafePointer<FilePathPropertyComponent> (this)] (const juce::FileChooser& fc) {
                              // The row may be gone when the answer comes.
                              if (auto* row = safeThis.getComponent())
                                  row->chooserAnswered (fc.getResult());
                          });
}

void FilePathPropertyComponent::chooserAnswered (const juce::File& result)
{
    // Cancelling gives an empty file, which leaves the path alone.
    if (result.getFullPathName().isNotEmpty() && result.exists() && (! isDirectory || result.isDirectory()))
        setTo (result);

    chooser.reset();
}

void FilePathPropertyComponent::setTo (const juce::File& file)
{
    auto target = file;
    // Dropping the file "/a/b.txt" sets "/a".
    if (isDirectory && ! file.isDirectory())
        target = file.getParentDirectory();

    // The field's label skips a text it believes it shows already, which it may while
    // a change of the value from elsewhere is still on its way; the value is set here
    // too, so that it changes at once in any case.
    textProperty.setText (target.getFullPathName());
    textValue = target.getFullPathName();
}

bool FilePathPropertyComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void FilePathPropertyComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    highlightForDragAndDrop = true;
    repaint();
}

void FilePathPropertyComponent::fileDragExit (const juce::StringArray&)
{
    highlightForDragAndDrop = false;
    repaint();
}

void FilePathPropertyComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first of several dropped items counts.
    setTo (files.isEmpty() ? juce::File() : juce::File (files[0]));
    highlightForDragAndDrop = false;
    repaint();
}

void FilePathPropertyComponent::paintOverChildren (juce::Graphics& g)
{
    if (! highlightForDragAndDrop)
        return;

    // The text property is a row with its own name label, so its editing area is converted to this
    // row's coordinates.
    const auto area = getLocalArea (&textProperty, textProperty.getLookAndFeel().getPropertyComponentContentPosition (textProperty));
    g.setColour (findColour (LyraxColourIds::accentColourId).withAlpha (dropHighlightAlpha));
    g.fillRect (area);
}
