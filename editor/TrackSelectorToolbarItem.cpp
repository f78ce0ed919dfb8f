/*
 * Keeps a combo box of tracks in step with a list of their real names, and translates between the
 * two by item id. SetTrackList() rebuilds both and leaves nothing selected, so SetEditingTrack()
 * has to follow it for a track to show. These two change the box silently; a change that does
 * notify reaches comboBoxChanged(), which passes on the name, not the label shown.
 */
#include "editor/TrackSelectorToolbarItem.h"

TrackSelectorToolbarItem::TrackSelectorToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth)
    : LabeledComboToolbarItem (id, labelText, minimumLabelWidth)
{
    comboBox.addListener (this);
}

TrackSelectorToolbarItem::~TrackSelectorToolbarItem()
{
    // The box belongs to a base class and outlives this object's listener part, so it must not
    // keep the pointer.
    comboBox.removeListener (this);
}

void TrackSelectorToolbarItem::SetTrackList (const juce::StringArray& tracks, const juce::StringArray& labels)
{
    comboBox.clear (juce::dontSendNotification);
    trackNames.clear();

    for (const auto& track : tracks)
        trackNames.push_back (track);
    trackNames.push_back (noneEntry);

    for (size_t i = 0; i < trackNames.size(); ++i)
    {
        const auto index = static_cast<int> (i);
        const auto isTrack = index < tracks.size();
        // Ids start at 1 because 0 means no selection: "Kick" and "Snare" get 1 and 2, "<None>"
        // gets 3. The isTrack test keeps a surplus label off the last entry.
        comboBox.addItem (isTrack && index < labels.size() ? labels[index] : trackNames[i], index + 1);
    }

    noneEntryId = static_cast<int> (trackNames.size());
}

void TrackSelectorToolbarItem::SetEditingTrack (const juce::String& name)
{
    if (name.isEmpty() && noneEntryId != 0)
        return comboBox.setSelectedId (noneEntryId, juce::dontSendNotification);

    const auto wanted = name.isEmpty() ? juce::String (noneEntry) : name;

    for (int id = 1; id <= comboBox.getNumItems(); ++id)
    {
        // Leaving out noneEntryId lets a track really named "<None>" be found as a track. Among
        // equal names the first wins.
        if (id != noneEntryId && static_cast<size_t> (id) <= trackNames.size() && trackNames[static_cast<size_t> (id - 1)] == wanted)
        {
            comboBox.setSelectedId (id, juce::dontSendNotification);
            return;
        }
    }
}

void TrackSelectorToolbarItem::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &comboBox)
        return;

    const auto id = comboBox.getSelectedId();

    // An id of 0, when nothing is selected, is not reported.
    if (onTrackChosen && id >= 1 && static_cast<size_t> (id) <= trackNames.size())
        onTrackChosen (id == noneEntryId ? juce::String() : trackNames[static_cast<size_t> (id - 1)]);
}
