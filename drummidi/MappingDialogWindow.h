#pragma once

#include "drummidi/MappingStore.h"
#include "drummidi/SelectionSettings.h"
#include "model/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace DrumMidi
{
class MappingEditorComponent;

/** Opens the drum mapping dialog for the "Mapping..." button of a note editor header.

    `window` is where the header keeps its dialog window. When it holds a visible one,
    that window comes to the front with the keyboard focus; otherwise a new window
    replaces (and destroys) the one held. The window, titled "Drum Mapping", is not
    modal, stays on top, is centred on `owner` and takes its look and feel; its close
    button asks before unsaved edits are dropped, Escape hides it at once. A completed
    close hides the window; the header destroys it with the next one or when it goes.

    The first form uses the process's store and a selection bound to `settings`, which
    must outlive the window. Message thread only. */
void openMappingDialog (std::unique_ptr<juce::DialogWindow>& window, AppSettings& settings, juce::Component& owner);

/** The same with a given store (which must outlive the window) and selection. */
void openMappingDialog (std::unique_ptr<juce::DialogWindow>& window, MappingStore& store, SelectionSettings selection,
                        juce::Component& owner);

/** The dialog shown by a window that openMappingDialog made, or null. */
MappingEditorComponent* getMappingEditor (juce::DialogWindow* window);
} // namespace DrumMidi
