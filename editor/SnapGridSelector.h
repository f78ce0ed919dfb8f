#pragma once

#include "model/timeline/SnappingValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The combo box of the note-editing grid: "None", the straight note values from 1/2 to
    1/64 and the triplet values from 1/2T to 1/64T.

    It reports each selection change, asynchronously and coalesced, as a Choice. The
    selection starts at "1/8"; the editor view then restores the stored choice. Lives in
    the toolbar's snap item. Message thread only.
*/
class SnapGridSelector : public juce::Component
{
public:
    /** One grid choice. The empty choice is {0, "", no value, false}. */
    struct Choice
    {
        int id = 0;                           ///< combo-box item id, from 1; 0 for the empty choice
        juce::String label;                   ///< the text shown
        std::optional<zelk::NoteValue> value; ///< grid step in quarter notes; none for "None"
        bool flag = false;                    ///< asks for the flagged snapping value
    };

    SnapGridSelector();
    ~SnapGridSelector() override;

    void resized() override;

    /** The choice as stored under "SnapSettings": id, label, value (1 without one) and
        "1" or "0", joined by "|"; numbers as juce::String converts a double. */
    static juce::String toSettingsText (const Choice& choice);

    /** Reads a stored "SnapSettings" text; only a text of exactly four fields gives a
        choice, whose value is then always present. */
    static std::optional<Choice> fromSettingsText (const juce::String& text);

    /** Selects the entry labelled as the stored choice, with an (asynchronous) report.
        A malformed text, or a label that names no entry, changes nothing. Returns whether
        an entry was selected. */
    bool restoreFromSettingsText (const juce::String& text);

    /** Called with every selection change; empty until the owner sets it. */
    std::function<void (const Choice&)> onChoice;

    juce::ComboBox comboBox;

    /** The entries in item order. */
    juce::Array<Choice> choices;

private:
    void addChoice (const juce::String& label, std::optional<zelk::NoteValue> value);
    void reportSelection();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapGridSelector)
};
