#include "model/GlobalState.h"

#include "playback/sampler/AudioSampleCache.h"

#include <algorithm>

GlobalState::GlobalState()
{
    intializeLogger();

    formatManager.registerBasicFormats();

    activeEditorRegistry.addListener (this);

    // The PitchModel starts with "derod" as its default analysis algorithm.
}

GlobalState::~GlobalState()
{
    activeEditorRegistry.removeListener (this);

    // The samples this document's samplers used stay decoded while another document's
    // samplers hold them; the rest go.
    g_SampleCache.pruneUnused();

    dismissOwnModalDialogs();
    deleteLogger();
}

void GlobalState::EditorOpened (juce::AudioProcessorEditor* editor)
{
    openEditors.push_back (editor);
    activeEditorRegistry.registerEditor (editor);
    activeEditorRegistry.setActive (editor);
}

void GlobalState::EditorClosed (juce::AudioProcessorEditor* editor)
{
    openEditors.erase (std::remove (openEditors.begin(), openEditors.end(), editor), openEditors.end());
    activeEditorRegistry.unregisterEditor (editor);
}

void GlobalState::ActiveEditorChanged (juce::AudioProcessorEditor* editor)
{
    juce::ignoreUnused (editor);
}

void GlobalState::intializeLogger()
{
    logger.open();
}

void GlobalState::deleteLogger()
{
    logger.close();
}

void GlobalState::modalDialogShown (juce::Component& dialog)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Dialogs that were deleted since they were shown leave the list here.
    dialogsShown.erase (std::remove_if (dialogsShown.begin(), dialogsShown.end(),
                                        [] (const auto& shown) { return shown == nullptr; }),
                        dialogsShown.end());
    dialogsShown.emplace_back (&dialog);
}

void GlobalState::dismissOwnModalDialogs()
{
    if (dialogsShown.empty())
        return;

    // Only the message thread may walk the modal stack; from elsewhere the dismissal is
    // posted there, holding weak references since this state is gone by the time it runs.
    if (juce::MessageManager::existsAndIsCurrentThread())
        dismissModalDialogs (dialogsShown);
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([dialogs = dialogsShown] { dismissModalDialogs (dialogs); });
}

void GlobalState::dismissModalDialogs (const DialogList& dialogs)
{
    auto* modalManager = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (modalManager == nullptr)
        return;

    // Index 0 of the modal stack is the topmost: collect from the bottom up, so that the
    // bottom-most dialog is dismissed first and the topmost last.
    DialogList bottomFirst;
    for (int index = modalManager->getNumModalComponents(); --index >= 0;)
    {
        auto* modal = modalManager->getModalComponent (index);
        const bool listed = std::any_of (dialogs.begin(), dialogs.end(), [modal] (const auto& dialog) { return dialog == modal; });
        if (modal != nullptr && listed)
            bottomFirst.emplace_back (modal);
    }

    for (auto& dialog : bottomFirst)
        if (dialog != nullptr)
            dialog->exitModalState (0);
}
