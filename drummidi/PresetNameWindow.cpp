/*
 * Shows a modal window for editing a mapping's name and description and hands the result to the
 * dialog that opened it through callbacks. Edits run a rule that enables the Save button and
 * clears the last error. Saving, by the button or by Return, trims both texts and asks
 * findConflict about the name; a conflict leads to an overwrite question first, and only then does
 * saveWithName get the texts. A failure keeps the window open with its message, while success and
 * cancelling both end in close, which hides the window and tells the owner through onClosed.
 */
#include "drummidi/PresetNameWindow.h"

#include "drummidi/MappingDialogButton.h"
#include "drummidi/MappingDialogLabel.h"
#include "platform/ScopedMessageBox.h"

namespace DrumMidi
{
namespace
{
    constexpr int contentWidth = 430;
    constexpr int contentHeight = 286;
    constexpr int margin = 18;
    constexpr juce::uint32 saveErrorColour = 0xffff8b83;

    // Mapping texts are UTF-8 bytes, and juce::String's plain char constructor expects ASCII, so
    // names with accents need this conversion.
    juce::String utf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str());
    }

    // A name field that saves on Return and closes on Escape.
    class NameEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onReturn, onEscape;

        // Only the bare keys match here; Return or Escape with a modifier goes on to the base
        // editor. Both keys count as handled even when no callback is set, so they don't travel on
        // to the window.
        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key == juce::KeyPress::returnKey)
            {
                if (onReturn)
                    onReturn();
                return true;
            }
            if (key == juce::KeyPress::escapeKey)
            {
                if (onEscape)
                    onEscape();
                return true;
            }
            return juce::TextEditor::keyPressed (key);
        }
    };

    // A description field that keeps Escape for itself, doing nothing with it.
    class DescriptionEditor : public juce::TextEditor
    {
    public:
        bool keyPressed (const juce::KeyPress& key) override
        {
            // Passed on, Escape could reach the window's escapeKeyPressed, which closes it and
            // drops the text typed so far.
            if (key == juce::KeyPress::escapeKey)
                return true;
            return juce::TextEditor::keyPressed (key);
        }
    };
} // namespace

//==============================================================================
class PresetNameWindow : public juce::DialogWindow
{
public:
    class Contents : public juce::Component
    {
    public:
        Contents()
        {
            label (nameLabel, "Preset name", 13.0f);
            nameEditor.setMultiLine (false);
            nameEditor.setComponentID ("mappingPresetName");
            nameEditor.setTextToShowWhenEmpty ("e.g. My Studio Kit", juce::Colours::grey);
            label (descriptionLabel, "Description (optional)", 13.0f);
            descriptionEditor.setMultiLine (true, true);
            descriptionEditor.setReturnKeyStartsNewLine (true);
            descriptionEditor.setComponentID ("mappingPresetDescription");
            label (saveErrorLabel, {}, 12.0f);
            saveErrorLabel.setColour (juce::Label::textColourId, juce::Colour (saveErrorColour));
            confirmSaveButton.setComponentID ("mappingConfirmSave");
            primaryButton (confirmSaveButton);
            cancelSaveButton.setComponentID ("mappingCancelSave");

            for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &nameEditor, &descriptionLabel,
                                                                         &descriptionEditor, &saveErrorLabel, &confirmSaveButton,
                                                                         &cancelSaveButton })
                addAndMakeVisible (child);
        }

        ~Contents() override = default;

        void lookAndFeelChanged() override { primaryButton (confirmSaveButton); }

        void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

        // Buttons are cut from the bottom and fields from the top of the same inner area,
        // independently of each other. At 430 by 286 with a margin of 18 the inner height is 250:
        // the fields take 22 + 30 + 8 + 22 + 82 + 42 = 206 and the buttons 32, leaving 12. Rows
        // that grow by more than that in total put the error label under the buttons unless
        // contentHeight grows too.
        void resized() override
        {
            auto area = getLocalBounds().reduced (margin);
            auto buttons = area.removeFromBottom (32);
            confirmSaveButton.setBounds (buttons.removeFromRight (110));
            buttons.removeFromRight (10);
            cancelSaveButton.setBounds (buttons.removeFromRight (90));

            auto fields = getLocalBounds().reduced (margin);
            nameLabel.setBounds (fields.removeFromTop (22));
            nameEditor.setBounds (fields.removeFromTop (30));
            fields.removeFromTop (8);
            descriptionLabel.setBounds (fields.removeFromTop (22));
            descriptionEditor.setBounds (fields.removeFromTop (82));
            saveErrorLabel.setBounds (fields.removeFromTop (42));
        }

        MappingDialogLabel nameLabel;
        NameEditor nameEditor;
        MappingDialogLabel descriptionLabel;
        DescriptionEditor descriptionEditor;
        MappingDialogLabel saveErrorLabel;
        MappingDialogButton confirmSaveButton { "Save" };
        MappingDialogButton cancelSaveButton { "Cancel" };
    };

    // The last base argument keeps DialogWindow from going on the desktop at once; addToDesktop
    // does it below, when title bar, look and content size are set.
    PresetNameWindow (const Mapping& saved, bool hasUnsavedChanges, bool isNew, juce::Component& editor, PresetNameCallbacks callbacks)
        : juce::DialogWindow (isNew ? "New Drum Mapping" : "Save Drum Mapping",
                              editor.findColour (juce::ResizableWindow::backgroundColourId),
                              true,
                              false),
          findConflict (std::move (callbacks.findConflict)),
          saveWithName (std::move (callbacks.saveWithName)),
          onClosed (std::move (callbacks.onClosed))
    {
        setLookAndFeel (&editor.getLookAndFeel());
        setUsingNativeTitleBar (true);

        contents = new Contents();
        contents->nameEditor.setText (isNew ? juce::String() : utf8 (saved.name), true);
        // A new preset made from a built-in starts without a description, while one made from a
        // user preset starts with that preset's description.
        contents->descriptionEditor.setText (isNew && saved.builtIn ? juce::String() : utf8 (saved.description), true);

        // The Save rule keeps its own copy of what the window was opened with.
        const auto savedName = utf8 (saved.name);
        const auto savedDescription = utf8 (saved.description).trim();
        // Captured by value, because the callbacks holding this rule outlive the constructor's
        // locals. With no unsaved changes and a saved name "Kit", typing "Kit " leaves Save
        // disabled, as the trimmed name is the same; "Kit 2" enables it. A new preset needs only a
        // name that isn't blank.
        const auto applySaveRule = [this, savedName, savedDescription, hasUnsavedChanges, isNew] {
            const auto name = contents->nameEditor.getText().trim();
            const auto description = contents->descriptionEditor.getText().trim();
            contents->confirmSaveButton.setEnabled (
                name.isNotEmpty() && (hasUnsavedChanges || isNew || name != savedName || description != savedDescription));
            contents->saveErrorLabel.setText ({}, juce::dontSendNotification);
        };
        contents->nameEditor.onTextChange = applySaveRule;
        contents->descriptionEditor.onTextChange = applySaveRule;
        applySaveRule();
        primaryButton (contents->confirmSaveButton);
        contents->setSize (contentWidth, contentHeight);

        // The window takes ownership here and sizes itself to the content, so setSize has to come
        // first.
        setContentOwned (contents, true);

        contents->confirmSaveButton.onClick = [this] { attemptSave(); };
        contents->cancelSaveButton.onClick = [this] { close(); };
        // The field reports text changes asynchronously: the rule runs here again, so
        // that Return right after typing sees the name just typed.
        contents->nameEditor.onReturn = [this, applySaveRule] {
            applySaveRule();
            // Return bypasses the button, so its state is checked here; otherwise a blank name
            // could be saved.
            if (isEnabledWithParents (contents->confirmSaveButton))
                attemptSave();
        };
        contents->nameEditor.onEscape = [this] { close(); };

        addToDesktop();
        centreAroundComponent (&editor, getWidth(), getHeight());
        if (auto* top = editor.getTopLevelComponent())
            setAlwaysOnTop (top->isAlwaysOnTop());
        setVisible (true);
        // The last argument stops JUCE from deleting the window when its modal state ends, since
        // the caller owns it through a unique_ptr.
        enterModalState (true, nullptr, false);
        // A component can take keyboard focus only once it is showing, so this follows setVisible.
        // Selecting the text lets typing replace the old name.
        contents->nameEditor.grabKeyboardFocus();
        contents->nameEditor.selectAll();
    }

    ~PresetNameWindow() override
    {
        // Takes down a question still open, without calling onClosed.
        overwritePrompt.close();
        setLookAndFeel (nullptr);
    }

    void closeButtonPressed() override { close(); }

    bool escapeKeyPressed() override
    {
        closeButtonPressed();
        return true;
    }

    // The conflict is looked up afresh on each attempt, so a save refused because the destination
    // changed can be confirmed again against the current file.
    void attemptSave()
    {
        const auto name = contents->nameEditor.getText().trim();
        const auto description = contents->descriptionEditor.getText().trim();
        const auto conflict = findConflict ? findConflict (name) : std::nullopt;
        if (! conflict.has_value())
        {
            completeSave (name, description, nullptr);
            return;
        }

        // Keeps the texts from being edited while the question is open; the answer saves the name
        // and description captured here.
        contents->setEnabled (false);
        overwritePrompt = lyrax::showScopedAsync (
            lyrax::makeOptionsOkCancel (juce::MessageBoxIconType::QuestionIcon,
                                        "Overwrite drum mapping?",
                                        "A mapping already exists in \"" + conflict->file.getFileName()
                                            + "\". Replace it with these settings?",
                                        "Overwrite",
                                        "Cancel",
                                        this),
            [safeThis = juce::Component::SafePointer<PresetNameWindow> (this), confirmed = *conflict, name, description] (int answer) {
                // The answer arrives later, when the window may already be destroyed.
                auto* window = safeThis.getComponent();
                if (window == nullptr)
                    return;
                window->contents->setEnabled (true);
                if (answer == 1)
                    window->completeSave (name, description, &confirmed);
            });
    }

    void completeSave (const juce::String& name, const juce::String& description, const MappingStore::SaveConflict* confirmed)
    {
        // Without a callback the save counts as successful and the window just closes.
        const auto result = saveWithName ? saveWithName (name, description, confirmed) : juce::Result::ok();
        if (result.failed())
        {
            contents->saveErrorLabel.setText (result.getErrorMessage(), juce::dontSendNotification);
            return;
        }
        close();
    }

    void close()
    {
        // The owner is told last, when the question is gone, the modal state has ended and the
        // window is hidden.
        overwritePrompt.close();
        exitModalState (0);
        setVisible (false);
        if (onClosed)
            onClosed();
    }

    // Owned by the window as its content component; this pointer is only for access.
    Contents* contents = nullptr;
    std::function<std::optional<MappingStore::SaveConflict> (const juce::String&)> findConflict;
    std::function<juce::Result (const juce::String&, const juce::String&, const MappingStore::SaveConflict*)> saveWithName;
    std::function<void()> onClosed;
    lyrax::ScopedMessageBox overwritePrompt;
};

std::unique_ptr<juce::Component> createPresetNameWindow (const Mapping& saved, bool hasUnsavedChanges, bool isNew,
                                                         juce::Component& editor, PresetNameCallbacks callbacks)
{
    // The constructor already shows the window and makes it modal, so the caller only has to keep
    // the returned pointer for as long as the window is needed.
    return std::make_unique<PresetNameWindow> (saved, hasUnsavedChanges, isNew, editor, std::move (callbacks));
}
} // namespace DrumMidi
