#include "editor/TrackSelectorToolbarItem.h"

TrackSelectorToolbarItem::TrackSelectorToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth)
    : LabeledComboToolbarItem (id, labelText, minimumLabelWidth)
{
    comboBox.addListener (this);
}

TrackSelectorToolbarItem::~TrackSelectorToolbarItem()
{
    comboBox.removeListener (this);
}

void TrackSelectorToolbarItem::SetEditingTrack (const juce::String& name)
{
    const auto wanted = name.isEmpty() ? juce::String (noneEntry) : name;

    for (int id = 1; id <= comboBox.getNumItems(); ++id)
    {
        if (static_cast<size_t> (id) <= trackNames.size() && trackNames[static_cast<size_t> (id - 1)] == wanted)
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

    if (onTrackChosen && id >= 1 && static_cast<size_t> (id) <= trackNames.size())
        onTrackChosen (trackNames[static_cast<size_t> (id - 1)]);
}
