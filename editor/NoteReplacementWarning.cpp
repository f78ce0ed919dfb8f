/*
 * Puts together the text of the yes/no question and hands it to the asynchronous message box.
 */
#include "editor/NoteReplacementWarning.h"

lyrax::ScopedMessageBox ShowNoteReplacementWarning (juce::Component* parent,
                                                    const juce::String& trackText,
                                                    std::function<void (int)> onResult)
{
    // Only the fixed part is translated. Nothing is put between the parts, so trackText must bring
    // its own leading space.
    const auto title = TRANS ("Are you sure you want to generate new Notes for") + trackText;
    const auto message = TRANS ("Clicking YES will lose any edits you have made and replace all notes with re-analyzed values.");

    return lyrax::showScopedAsync (lyrax::makeOptionsYesNo (juce::MessageBoxIconType::InfoIcon, title, message, "Yes", "No", parent),
                                   std::move (onResult));
}
