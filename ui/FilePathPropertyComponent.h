#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A settings row that edits a folder path: a one-line text field, a "..." button that
    opens a folder chooser, and the row as a target for dropped files.

    A chosen or dropped item that is not an existing folder gives the folder that holds
    it. Typed text is taken as it is; whoever reads the value checks it. Message thread
    only.
*/
class FilePathPropertyComponent : public juce::PropertyComponent, public juce::FileDragAndDropTarget
{
public:
    /** `valueToControl` holds the full path. Only folder rows are made (`isDirectory`
        true). */
    FilePathPropertyComponent (juce::Value valueToControl, const juce::String& name, bool isDirectory);

    /** Shows `file` (for a folder row: the folder holding it unless it is an existing
        folder) and sets the value at once. */
    void setTo (const juce::File& file);

    /** The chooser's answer: an existing folder replaces the path; an empty or missing
        answer, or a plain file, changes nothing. */
    void chooserAnswered (const juce::File& result);

    /** The folder the chooser starts in: the path shown, taken from the file-system
        root when it is not absolute; none for an empty path. */
    juce::File chooserStartLocation() const;

    /** The longest path the text field takes. */
    static constexpr int maxPathLength = 1024;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void refresh() override {}

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::TextPropertyComponent& getTextProperty() noexcept { return textProperty; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }
    bool isHighlightedForDrop() const noexcept { return highlightForDragAndDrop; }
    bool isChooserOpen() const noexcept { return chooser != nullptr; }

private:
    void browse();

    juce::Value textValue;
    juce::TextPropertyComponent textProperty;
    juce::TextButton browseButton;
    bool isDirectory;
    bool highlightForDragAndDrop = false;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePathPropertyComponent)
};
