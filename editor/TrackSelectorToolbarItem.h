#pragma once

#include "editor/LabeledComboToolbarItem.h"

#include <functional>
#include <vector>

/** The ARA toolbar's "Track:" item: a combo box of the document's tracks and, last, the
    "<None>" entry, filled by the ARA editor view; it reports the track the user picks.
    Entry id i stands for trackNames[i - 1]. The "<None>" entry is known by its id, never
    by its text, so a host track named "<None>" stays a track. Owned by the toolbar.
    Message thread only. */
class TrackSelectorToolbarItem : public LabeledComboToolbarItem,
                                 private juce::ComboBox::Listener
{
public:
    /** The text of the entry that edits no track. */
    static constexpr const char* noneEntry = "<None>";

    TrackSelectorToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth);
    ~TrackSelectorToolbarItem() override;

    /** Fills the entries: the tracks in order, then "<None>". Entry i shows labels[i]
        (the track's name where no label is given). The selection is cleared. */
    void SetTrackList (const juce::StringArray& tracks, const juce::StringArray& labels = {});

    /** Selects the entry of `name` (the "<None>" entry for an empty name) without a
        report; a name with no entry leaves the selection as it is. */
    void SetEditingTrack (const juce::String& name);

    /** Called with the name of the track the user picked, empty for "<None>". */
    std::function<void (const juce::String&)> onTrackChosen;

    std::vector<juce::String> trackNames;

    /** The id of the "<None>" entry; 0 while the list has none. */
    int noneEntryId = 0;

private:
    void comboBoxChanged (juce::ComboBox* box) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackSelectorToolbarItem)
};
