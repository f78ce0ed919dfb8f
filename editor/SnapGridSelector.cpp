/*
 * Offers the snap grid as a combo box and reports the picked entry through onChoice. The choices
 * array mirrors the box, and the id links the two when a selection is reported or restored from
 * settings text.
 */
#include "editor/SnapGridSelector.h"

namespace
{
constexpr const char* initialLabel = "1/8";
}

SnapGridSelector::SnapGridSelector()
{
    addChoice ("None", std::nullopt);
    comboBox.addSeparator();
    // Values count quarter notes, so "1/8" is 0.5; a triplet is two thirds of its plain value, so
    // "1/8T" is 1/3.
    addChoice ("1/2", 2.0);
    addChoice ("1/4", 1.0);
    addChoice ("1/8", 0.5);
    addChoice ("1/16", 0.25);
    addChoice ("1/32", 0.125);
    addChoice ("1/64", 0.0625);
    comboBox.addSeparator();
    addChoice ("1/2T", 4.0 / 3.0);
    addChoice ("1/4T", 2.0 / 3.0);
    addChoice ("1/8T", 1.0 / 3.0);
    addChoice ("1/16T", 1.0 / 6.0);
    addChoice ("1/32T", 1.0 / 12.0);
    addChoice ("1/64T", 1.0 / 24.0);

    comboBox.onChange = [this] { reportSelection(); };
    addAndMakeVisible (comboBox);

    // Asynchronous, so the owner can install onChoice before the initial selection is reported.
    for (const auto& choice : choices)
        if (choice.label == initialLabel)
            comboBox.setSelectedId (choice.id, juce::sendNotificationAsync);
}

SnapGridSelector::~SnapGridSelector() = default;

void SnapGridSelector::resized()
{
    comboBox.setBounds (getLocalBounds());
}

void SnapGridSelector::addChoice (const juce::String& label, std::optional<zelk::NoteValue> value)
{
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected". Separators take none, so
    // "1/8" gets 4.
    const auto id = choices.size() + 1;
    choices.add ({ id, label, value, false });
    comboBox.addItem (label, id);
}

void SnapGridSelector::reportSelection()
{
    if (! onChoice)
        return;

    const auto id = comboBox.getSelectedId();

    for (const auto& choice : choices)
        if (choice.id == id)
            return onChoice (choice);

    onChoice (Choice {});
}

juce::String SnapGridSelector::toSettingsText (const Choice& choice)
{
    // "1/8" gives "4|1/8|0.5|0". "None" has no value and is written with 1.
    return juce::String (choice.id) + "|" + choice.label + "|" + juce::String (choice.value.value_or (1.0)) + "|"
           + (choice.flag ? "1" : "0");
}

std::optional<SnapGridSelector::Choice> SnapGridSelector::fromSettingsText (const juce::String& text)
{
    const auto fields = juce::StringArray::fromTokens (text, "|", "");

    if (fields.size() != 4)
        return std::nullopt;

    return Choice { fields[0].getIntValue(), fields[1], fields[2].getDoubleValue(), fields[3].getIntValue() != 0 };
}

bool SnapGridSelector::restoreFromSettingsText (const juce::String& text)
{
    const auto stored = fromSettingsText (text);

    if (! stored.has_value())
        return false;

    for (const auto& choice : choices)
    {
        // Matching by label takes id and value from the current list, so stored ids may differ and
        // "None" regains its missing value.
        if (choice.label == stored->label)
        {
            comboBox.setSelectedId (choice.id, juce::sendNotificationAsync);
            return true;
        }
    }

    return false;
}
