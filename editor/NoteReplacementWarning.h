#pragma once

#include "platform/ScopedMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Asks, asynchronously and modally over `parent`, whether a track's edited notes may be
    replaced by a new analysis. The title is "Are you sure you want to generate new Notes
    for" followed directly by `trackText`; the buttons are "Yes" (answer 1) and "No"
    (answer 0), given to `onResult`. Returns at once; keep the box for as long as the
    question may stay open: destroying or replacing it closes the question unanswered.
    Message thread. */
lyrax::ScopedMessageBox ShowNoteReplacementWarning (juce::Component* parent,
                                                    const juce::String& trackText,
                                                    std::function<void (int)> onResult);
