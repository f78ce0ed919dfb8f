#pragma once

#include "editor/LabeledComboToolbarItem.h"

#include <functional>
#include <vector>

/** The ARA toolbar's "Track:" item: a combo box of the document's tracks, filled by the
    ARA editor view, that reports the track the user picks. Entry id i stands for
    trackNames[i - 1]. Owned by the toolbar. Message thread only. */
class TrackSelectorToolbarItem : public LabeledComboToolbarItem,
                                 private juce::ComboBox::Listener
{
public:
    /** The text of the entry that edits no track. */
    static constexpr const char* noneEntry = "<None>";

    TrackSelectorToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth);
    ~TrackSelectorToolbarItem() override;

    /** Selects the entry of `name` (the "<None>" entry for an empty name) without a
        report; a name with no entry leaves the selection as it is. */
    void SetEditingTrack (const juce::String& name);

    /** Called with the name of the track the user picked. */
    std::function<void (const juce::String&)> onTrackChosen;

    std::vector<juce::String> trackNames;

private:
    void comboBoxChanged (juce::ComboBox* box) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackSelectorToolbarItem)
};
