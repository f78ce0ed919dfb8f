#pragma once

#include "drummidi/Mapping.h"
#include "drummidi/MappingDialogButton.h"
#include "drummidi/MappingDialogLabel.h"
#include "drummidi/MappingStore.h"
#include "drummidi/SelectionSettings.h"
#include "platform/ScopedMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DrumMidi
{
/** The content of the drum mapping dialog: the active mapping (a built-in or a user
    preset), the nine notes being edited, and the actions New, Import..., Revert,
    Edit details..., Close and Save Changes.

    It never touches files itself: it reads the store's presets, saves through the store,
    makes a mapping active through its selection and listens to the store's change
    messages, so that what other instances and processes do shows up. Questions, the
    preset name window and the import chooser are asynchronous; while one is open the
    dialog is busy: it ignores store changes and catches up once when it closes. Every
    asynchronous callback holds a safe pointer and does nothing once the dialog is gone.

    The store must outlive the component. Message thread only.
*/
class MappingEditorComponent : public juce::Component, public juce::ChangeListener
{
public:
    /** The note entry of one row: a slider with increment and decrement buttons and a
        text box. `onTextEdited` runs after every keystroke in the box and once more
        when the box closes, committed or not. */
    class NoteInput : public juce::Slider
    {
    public:
        NoteInput() = default;
        ~NoteInput() override;

        std::function<void()> onTextEdited;

        void lookAndFeelChanged() override;

        /** The text box of the slider, or null. */
        juce::Label* getTextBox() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteInput)
    };

    MappingEditorComponent (MappingStore& store, SelectionSettings selection);
    ~MappingEditorComponent() override;

    /** Called when a close request has completed; the window sets it to hide itself. */
    std::function<void()> onClose;

    /** Makes `mapping` the edited one: its notes, no message, no retry state. */
    void loadMapping (const Mapping& mapping);

    /** Whether the notes differ from the saved ones, counting text being typed. */
    bool HasUnsavedChanges() const;

    /** Rebuilds the mapping box from the built-ins and the store's presets. */
    void refreshCatalog();

    /** Derives every control's state from the edited mapping and the flags. */
    void updateState();

    /** Makes the mapping with `id` active and loads it. */
    juce::Result selectMapping (const std::string& id);

    /** Makes the saved mapping active; on failure enters the retry state. */
    juce::Result activateSavedMapping();

    /** Saves the edited notes as a preset named `name`, in place or as a new preset
        (`saveAsNew`, cleared after a successful save), then makes it active. */
    juce::Result savePreset (const juce::String& name, const juce::String& description,
                             const MappingStore::SaveConflict* confirmed, bool& saveAsNew);

    /** Runs `continuation` at once when nothing is unsaved; otherwise asks whether the
        edits may be discarded and runs it on "Discard". Nothing while busy. */
    void afterDiscardConfirmation (std::function<void()> continuation);

    /** The Close button and the window's close button. */
    void RequestClose();

    /** Opens the preset name window for a new preset or for the details of this one. */
    void showSavePopup (bool isNew);

    /** Opens the import file chooser. */
    void chooseImportFile();

    /** The import chooser's answer: the chosen file, or the empty file for a cancel. */
    void importChosenFile (const juce::File& file);

    /** Store changes, and the catch-up after a busy phase (with null). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // What tests and the window read.
    const Mapping& getSavedMapping() const noexcept { return savedMapping; }
    const std::array<int, kNumDrumClasses>& getDraftNotes() const noexcept { return draftNotes; }
    const std::vector<Mapping>& getCatalog() const noexcept { return catalog; }
    bool isBusy() const noexcept { return busy; }
    bool isSelectionRetryPending() const noexcept { return selectionRetryPending; }
    const juce::String& getStatusMessage() const noexcept { return statusMessage; }
    bool isStatusError() const noexcept { return statusIsError; }
    juce::Rectangle<int> getTableBounds() const noexcept { return tableBounds; }
    int getFooterLineY() const noexcept { return footerLineY; }
    juce::Component* getPresetNameWindow() const noexcept { return presetNameWindow.get(); }
    const lyrax::ScopedMessageBox& getMessageBox() const noexcept { return messageBox; }
    bool isImportChooserOpen() const noexcept { return importChooser != nullptr; }

    /** The fixed error colour of the message line. */
    static constexpr juce::uint32 errorColour = 0xffff8b83;

    static constexpr int dialogWidth = 440;
    static constexpr int dialogHeight = 576;

private:
    juce::Colour lineColour() const;
    void commitTypedNotes();
    void enterBusy();
    void leaveBusy();
    void chooseFromBox();
    void revert();
    void save();
    void import();
    void setStatus (const juce::String& message, bool isError);

    MappingStore& store;
    SelectionSettings selection;
    Mapping savedMapping;
    std::array<int, kNumDrumClasses> draftNotes = kCanonicalNotes;
    std::vector<Mapping> catalog;
    bool busy = false;
    bool selectionRetryPending = false;
    juce::String statusMessage;
    bool statusIsError = false;
    juce::Rectangle<int> tableBounds;
    int footerLineY = 0;

    MappingDialogLabel activeMappingLabel, mappingKindLabel, unsavedLabel, drumHeaderLabel, noteHeaderLabel, noteRangeLabel,
        messageLabel;
    juce::ComboBox presetBox;
    MappingDialogButton newButton { "New" }, importButton { "Import..." }, revertButton { "Revert" },
        editDetailsButton { "Edit details..." }, closeButton { "Close" }, saveButton { "Save Changes" };
    std::array<MappingDialogLabel, kNumDrumClasses> drumLabels;
    std::array<MappingDialogLabel, kNumDrumClasses> previousNoteLabels;
    std::array<NoteInput, kNumDrumClasses> noteInputs;

    std::unique_ptr<juce::Component> presetNameWindow;
    std::unique_ptr<juce::FileChooser> importChooser;
    lyrax::ScopedMessageBox messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingEditorComponent)
};

/** The drum names of the rows, in class order. */
extern const std::array<const char*, kNumDrumClasses> kDrumLabels;
} // namespace DrumMidi
