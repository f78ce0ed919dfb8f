#pragma once

#include "drummidi/Mapping.h"
#include "drummidi/MappingStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace DrumMidi
{
/** What the preset name window asks of the dialog that opened it. Each callback holds
    the dialog through a safe pointer and does nothing once it is gone. */
struct PresetNameCallbacks
{
    /** The file that saving under this (trimmed) name would overwrite, if any. */
    std::function<std::optional<MappingStore::SaveConflict> (const juce::String& name)> findConflict;

    /** Saves under the name and description; `confirmed` is the conflict the user agreed
        to overwrite, or null. */
    std::function<juce::Result (const juce::String& name, const juce::String& description,
                                const MappingStore::SaveConflict* confirmed)>
        saveWithName;

    /** The window closed, saved or not. */
    std::function<void()> onClosed;
};

/** Makes and shows the modal window in which a mapping is named and saved: "New Drum
    Mapping" for a new preset (`isNew`), else "Save Drum Mapping". `saved` is the
    dialog's saved mapping, `hasUnsavedChanges` whether its notes were edited; `editor`
    gives the colours, the look and feel, the position and whether it stays on top.
    The window asks before it overwrites another file, shows a failed save until the
    next edit and, once closed, stays hidden until its owner destroys it. Message thread
    only. */
std::unique_ptr<juce::Component> createPresetNameWindow (const Mapping& saved, bool hasUnsavedChanges, bool isNew,
                                                         juce::Component& editor, PresetNameCallbacks callbacks);
} // namespace DrumMidi
