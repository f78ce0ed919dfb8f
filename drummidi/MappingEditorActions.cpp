// What the drum mapping dialog does when the user acts and when the store changes.

#include "drummidi/BoundedJson.h"
#include "drummidi/MappingEditorComponent.h"
#include "drummidi/PresetNameWindow.h"

namespace DrumMidi
{
namespace
{
    const char* const editorClosedMessage = "The mapping editor was closed.";
    const char* const selectionFailedPrefix = "Mapping saved, but selection could not be saved: ";

    // Everything that makes a mapping what the user sees, identity included.
    bool sameContent (const Mapping& a, const Mapping& b)
    {
        // builtIn and sourcePresetId are left out, so a difference in those alone does not count
        // as a change.
        return a.id == b.id && a.revision == b.revision && a.name == b.name && a.notes == b.notes
               && a.description == b.description;
    }

    juce::String utf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str());
    }
} // namespace

//==============================================================================
void MappingEditorComponent::enterBusy()
{
    // This is a flag and not a count, so busy stretches must not nest. showSavePopup() and
    // afterDiscardConfirmation() test it first, and chooseImportFile() runs as a continuation,
    // when the flag is down.
    busy = true;
    for (auto* control : std::initializer_list<juce::Component*> { &presetBox, &importButton, &newButton, &closeButton })
        control->setEnabled (false);
    updateState();
}

void MappingEditorComponent::leaveBusy()
{
    // Has to fall before the catch-up call at the end, since changeListenerCallback() returns at
    // once while it is set.
    busy = false;
    for (auto* control : std::initializer_list<juce::Component*> { &presetBox, &importButton, &newButton, &closeButton })
        control->setEnabled (true);
    updateState();
    // Store changes were ignored while busy: take them in now, once.
    changeListenerCallback (nullptr);
}

//==============================================================================
void MappingEditorComponent::chooseFromBox()
{
    // Item ids are one more than the catalog index, because JUCE keeps 0 for "nothing selected":
    // id 3 means catalog[2].
    const auto itemId = presetBox.getSelectedId();
    if (itemId <= 0 || itemId > static_cast<int> (catalog.size()))
        return;

    // Copied before refreshCatalog(), so the choice no longer depends on the box or the catalog
    // staying as they are.
    const auto chosenId = catalog[(size_t) (itemId - 1)].id;
    refreshCatalog();
    if (chosenId == savedMapping.id)
        return;

    // Comes before afterDiscardConfirmation(), so that typed notes are part of the draft when it
    // tests for unsaved changes.
    commitTypedNotes();
    // Capturing plain this is enough: the continuation runs either at once or after the editor was
    // found to be still alive.
    afterDiscardConfirmation ([this, chosenId] {
        const auto result = selectMapping (chosenId);
        if (result.failed())
        {
            setStatus (result.getErrorMessage(), true);
            updateState();
        }
    });
}

void MappingEditorComponent::revert()
{
    juce::StringArray warnings;
    // Loads what the selection names, which need not be the preset being edited: the active
    // mapping may have changed elsewhere, or activating the saved preset may have failed.
    loadMapping (GetSelectedMappingSnapshot (store, selection, &warnings));
    if (! warnings.isEmpty())
    {
        setStatus (warnings.joinIntoString ("\n"), true);
        updateState();
    }
}

void MappingEditorComponent::save()
{
    if (busy || savedMapping.builtIn)
        return;

    commitTypedNotes();
    if (HasUnsavedChanges())
    {
        // A variable because savePreset() takes the flag by reference. False updates the loaded
        // preset under its present name and description, with no conflict confirmed.
        bool saveAsNew = false;
        const auto result = savePreset (utf8 (savedMapping.name), utf8 (savedMapping.description), nullptr, saveAsNew);
        if (result.failed())
        {
            setStatus (result.getErrorMessage(), true);
            updateState();
        }
    }
    else if (selectionRetryPending)
    {
        // The preset is already stored and only its selection failed, so that step alone is
        // repeated. The result can be ignored, as a failure is shown by the method itself.
        activateSavedMapping();
    }
}

void MappingEditorComponent::import()
{
    commitTypedNotes();
    afterDiscardConfirmation ([safeThis = juce::Component::SafePointer<MappingEditorComponent> (this)] {
        if (auto* editor = safeThis.getComponent())
            editor->chooseImportFile();
    });
}

void MappingEditorComponent::chooseImportFile()
{
    // Matched by leaveBusy() in importChosenFile(), which the chooser's callback reaches whether a
    // file was picked or not.
    enterBusy();
    // Kept in a member because launchAsync() returns at once and the chooser must outlive the
    // call.
    importChooser = std::make_unique<juce::FileChooser> ("Import a custom drum mapping",
                                                         juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                         "*.json",
                                                         true,
                                                         false,
                                                         this);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis = juce::Component::SafePointer<MappingEditorComponent> (this)] (const juce::FileChooser& chooser) {
                                    if (auto* editor = safeThis.getComponent())
                                        editor->importChosenFile (chooser.getResult());
                                });
}

void MappingEditorComponent::importChosenFile (const juce::File& file)
{
    // Done before the import, so that store changes caused below are not ignored as they would be
    // while busy.
    leaveBusy();
    // An empty result means the chooser was cancelled.
    if (file == juce::File())
        return;

    juce::String error;
    {
        juce::FileInputStream input (file);
        if (input.failedToOpen())
        {
            error = "Cannot read the selected mapping file.";
        }
        else if (input.getTotalLength() > BoundedJson::maxBytes)
        {
            // Refused before anything is read: the store would refuse the text anyway.
            error = BoundedJson::tooLargeMessage;
        }
        else
        {
            // At most one byte past the limit, so that a file that grew since the size was
            // read is still refused rather than read whole.
            juce::MemoryBlock data;
            input.readIntoMemoryBlock (data, (ssize_t) BoundedJson::maxBytes + 1);
            const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
            // Tested before the text is used, so a read that broke off midway is not imported as
            // if it were the whole file.
            if (input.getStatus().failed())
            {
                error = input.getStatus().getErrorMessage();
            }
            else if ((juce::int64) data.getSize() > BoundedJson::maxBytes)
            {
                error = BoundedJson::tooLargeMessage;
            }
            else
            {
                std::vector<std::string> ids;
                const auto imported = store.ImportUserPresets (text, MappingStore::ImportConflict::importAsCopies, ids);
                if (imported.failed())
                {
                    error = imported.getErrorMessage();
                }
                else if (ids.size() == 1)
                {
                    // A single imported preset becomes the active mapping right away. With several
                    // there is no telling which one is wanted, so the other branch leaves the
                    // selection alone.
                    const auto selected = selectMapping (ids.front());
                    if (selected.failed())
                    {
                        // The preset is in the store even though it could not be activated, so the
                        // list has to show it.
                        refreshCatalog();
                        error = "Mapping imported, but the active mapping could not be changed: " + selected.getErrorMessage();
                    }
                    else
                    {
                        setStatus ("Imported 1 custom mapping.", false);
                        updateState();
                    }
                }
                else
                {
                    loadMapping (GetSelectedMappingSnapshot (store, selection, nullptr));
                    setStatus ("Imported " + juce::String ((int) ids.size())
                                   + " custom mappings. Choose one from Active mapping to use it.",
                               false);
                    updateState();
                }
            }
        }
    }

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Drum mapping import of " + file.getFullPathName() + " failed: " + error);
        setStatus (error, true);
        updateState();
    }
}

//==============================================================================
void MappingEditorComponent::showSavePopup (bool isNew)
{
    if (busy || (! isNew && savedMapping.builtIn))
        return;

    commitTypedNotes();
    enterBusy();

    // Shared by both callbacks, because its value can change while the popup is open. When a new
    // preset is stored but cannot be selected, savePreset() sets it to false; a second attempt
    // from the popup then works on that preset instead of creating another.
    auto saveAsNew = std::make_shared<bool> (isNew);
    const juce::Component::SafePointer<MappingEditorComponent> safeThis (this);

    PresetNameCallbacks callbacks;
    callbacks.findConflict = [safeThis, saveAsNew] (const juce::String& name) -> std::optional<MappingStore::SaveConflict> {
        auto* editor = safeThis.getComponent();
        if (editor == nullptr)
            return std::nullopt;
        // Judges the name against the store as it is now, not as it was when the popup opened.
        editor->store.Reload();
        // Only the name is replaced; the draft notes play no part in the conflict check.
        auto candidate = editor->savedMapping;
        candidate.name = name.toStdString();
        return editor->store.findSaveConflict (editor->store.getState(), candidate, *saveAsNew);
    };
    callbacks.saveWithName = [safeThis, saveAsNew] (const juce::String& name, const juce::String& description,
                                                    const MappingStore::SaveConflict* confirmed) {
        auto* editor = safeThis.getComponent();
        if (editor == nullptr)
            return juce::Result::fail (editorClosedMessage);
        return editor->savePreset (name, description, confirmed, *saveAsNew);
    };
    // Ends the busy stretch begun above; neither of the other callbacks does so.
    callbacks.onClosed = [safeThis] {
        if (auto* editor = safeThis.getComponent())
            editor->leaveBusy();
    };

    // Frees the previous popup before the next one is built.
    presetNameWindow.reset();
    presetNameWindow = createPresetNameWindow (savedMapping, HasUnsavedChanges(), isNew, *this, std::move (callbacks));
}

void MappingEditorComponent::afterDiscardConfirmation (std::function<void()> continuation)
{
    // A request made while busy is dropped, not queued.
    if (busy)
        return;

    if (! HasUnsavedChanges())
    {
        // Without unsaved changes the continuation runs before this method returns; otherwise it
        // runs later, from the message box's callback. Callers must cope with both.
        continuation();
        return;
    }

    enterBusy();
    messageBox = lyrax::showScopedAsync (lyrax::makeOptionsOkCancel (juce::MessageBoxIconType::QuestionIcon,
                                                                     "Discard unsaved changes?",
                                                                     "Your mapping edits have not been saved.",
                                                                     "Discard",
                                                                     "Keep Editing",
                                                                     this),
                                         [safeThis = juce::Component::SafePointer<MappingEditorComponent> (this),
                                          continuation = std::move (continuation)] (int answer) {
                                             auto* editor = safeThis.getComponent();
                                             if (editor == nullptr)
                                                 return;
                                             // Must precede the continuation: chooseImportFile()
                                             // enters the busy state again, and leaving it
                                             // afterwards would unlock the dialog while the file
                                             // chooser is open.
                                             editor->leaveBusy();
                                             // Only an answer of 1 goes on and gives up the edits.
                                             // The pointer is tested again because leaveBusy() has
                                             // just run the store change handling.
                                             if (answer == 1 && safeThis != nullptr)
                                                 continuation();
                                         });
}

void MappingEditorComponent::RequestClose()
{
    if (busy)
    {
        // The dialog cannot close while another step is pending, so the modal window in front, if
        // there is one, is brought to the user's attention instead.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->toFront (true);
            modal->grabKeyboardFocus();
        }
        return;
    }

    commitTypedNotes();
    afterDiscardConfirmation ([safeThis = juce::Component::SafePointer<MappingEditorComponent> (this)] {
        auto* editor = safeThis.getComponent();
        if (editor == nullptr)
            return;
        // Drops the draft before closing. The window is only hidden and its editor lives on, so
        // edits left here would still count as unsaved when the store changes.
        editor->loadMapping (editor->savedMapping);
        if (editor->onClose)
            editor->onClose();
    });
}

//==============================================================================
juce::Result MappingEditorComponent::selectMapping (const std::string& id)
{
    store.Reload();

    const auto* found = MappingStore::find (store.getState(), id);
    if (found == nullptr)
        return juce::Result::fail ("Unknown drum mapping.");

    // A copy, so that nothing below depends on a pointer into the store's state.
    const auto chosen = *found;
    // On failure the method returns before notifying anyone or loading anything, so the editor
    // keeps its mapping and draft.
    const auto result = selection.selectMapping (chosen);
    if (result.failed())
        return result;

    // Every open dialog and listener learns of the new selection.
    store.sendChangeMessage();
    // Looked up again after the selection and the notification; if the mapping has gone by then,
    // the form is left as it is.
    if (const auto* current = MappingStore::find (store.getState(), id))
        loadMapping (Mapping (*current));
    return result;
}

juce::Result MappingEditorComponent::activateSavedMapping()
{
    const auto result = selectMapping (savedMapping.id);
    if (result.wasOk())
        return result;

    const auto message = selectionFailedPrefix + result.getErrorMessage();
    // Remembers that the preset is stored but not selected. save() and savePreset() can then retry
    // the selection without writing again, and changeListenerCallback() does not replace the
    // preset with the mapping that is still active.
    selectionRetryPending = true;
    setStatus (message, true);
    updateState();
    return juce::Result::fail (message);
}

juce::Result MappingEditorComponent::savePreset (const juce::String& name, const juce::String& description,
                                                 const MappingStore::SaveConflict* confirmed, bool& saveAsNew)
{
    const auto trimmedName = name.trim();
    const auto trimmedDescription = description.trim();

    // Takes the retry path only if nothing else would be saved. With "Kit A" stored, entering "Kit
    // A " trims to the same name and merely repeats the activation, while a changed name or note
    // goes through the store.
    if (selectionRetryPending && ! saveAsNew && ! HasUnsavedChanges() && trimmedName == utf8 (savedMapping.name)
        && trimmedDescription == utf8 (savedMapping.description))
        return activateSavedMapping();

    // Starting from the saved mapping carries its id, revision and sourcePresetId into the record;
    // only notes, name and description come from the user.
    auto record = savedMapping;
    record.notes = draftNotes;
    record.name = trimmedName.toStdString();
    record.description = trimmedDescription.toStdString();

    std::string savedId;
    const auto basis = savedMapping;
    const auto result = store.SaveUserPreset (record, savedId, &basis, confirmed, saveAsNew);
    // Nothing in the editor has changed yet, so the draft and the saveAsNew flag are intact for
    // another attempt.
    if (result.failed())
        return result;

    saveAsNew = false;
    // Loaded before the activation, which selects savedMapping.id: for a new preset the old id
    // would activate the mapping it was made from.
    if (const auto* stored = MappingStore::find (store.getState(), savedId))
        loadMapping (Mapping (*stored));
    return activateSavedMapping();
}

//==============================================================================
void MappingEditorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (busy)
        return;

    if (selectionRetryPending)
    {
        // Only the list is brought up to date, so the pending preset stays in the form.
        refreshCatalog();
        return;
    }

    // A draft is never overwritten from here; the user is told what changed and decides.
    if (HasUnsavedChanges())
    {
        refreshCatalog();
        const auto* current = MappingStore::find (store.getState(), savedMapping.id);
        // Also true when only the revision differs: loaded at 3 and now stored at 4, the preset
        // was saved elsewhere.
        if (current == nullptr || ! sameContent (*current, savedMapping))
        {
            setStatus ("This preset changed elsewhere. Revert to load the saved mapping.", true);
            updateState();
        }
        else if (GetSelectedMappingSnapshot (store, selection, nullptr).id != savedMapping.id)
        {
            // The draft's own preset is unchanged in this branch; it is the selection that now
            // leads to another id.
            setStatus ("The active mapping changed elsewhere. Save this draft to use it, or Revert.", true);
            updateState();
        }
        return;
    }

    const auto active = GetSelectedMappingSnapshot (store, selection, nullptr);
    // Without a draft the form follows the active mapping, but equal content is not loaded again.
    // This is the usual case after the editor's own selectMapping(), which has already loaded it.
    if (sameContent (active, savedMapping))
        refreshCatalog();
    else
        loadMapping (active);
}
} // namespace DrumMidi
