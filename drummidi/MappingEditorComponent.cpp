/*
 * Runs the editing side of the drum mapping dialog: it builds the controls, keeps a draft of the
 * notes beside the saved mapping, and draws and lays out the result. loadMapping sets both copies
 * and rebuilds the preset box. From then on a slider change writes draftNotes and calls
 * updateState, which derives button states, markers and the message line by comparing draft and
 * saved notes. Text still being typed reaches updateState through NoteInput::onTextEdited, before
 * any value changes. resized stores the table bounds and footer position that paint later draws
 * from.
 */
#include "drummidi/MappingEditorComponent.h"

#include "drummidi/BuiltInMappings.h"

#include <algorithm>
#include <map>

namespace DrumMidi
{
// Entry i names the class whose key is kClassKeys[i] and whose note is notes[i]. Reordering the
// names here alone would relabel the rows without moving their notes.
const std::array<const char*, kNumDrumClasses> kDrumLabels { "Kick", "Snare", "Closed Hi-Hat", "Open Hi-Hat", "Low Tom",
                                                             "Mid Tom", "High Tom", "Crash", "Ride" };

namespace
{
    // Layout of the dialog, in pixels.
    constexpr int margin = 18;
    constexpr int drumColumnWidth = 180;
    constexpr int headerRowHeight = 26;
    constexpr int tableRowHeight = 34;
    constexpr int noteInputWidth = 108;
    constexpr int noteInputHeight = 26;
    // Part of noteInputWidth: of the 108 pixels, 62 go to the text box and the remaining 46 to the
    // increment and decrement buttons.
    constexpr int noteBoxWidth = 62;
    constexpr int footerGap = 12;
    // Two margins of 18 plus one pixel. Below this width, getWidth() - 2 * margin in paint would
    // be zero or negative.
    constexpr int minimumWidthForFooterLine = 37;
    constexpr float tableCornerSize = 4.0f;
    constexpr float tableContrast = 0.045f;
    constexpr juce::uint8 fallbackLineAlpha = 0x2e;

    constexpr int maxMidiNote = 127;

    const char* const duplicateNotesMessage = "Multiple drums share a MIDI note.";
} // namespace

//==============================================================================
MappingEditorComponent::NoteInput::~NoteInput() = default;

juce::Label* MappingEditorComponent::NoteInput::getTextBox() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

void MappingEditorComponent::NoteInput::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();

    // The slider makes its text box anew here; hook every keystroke and the closing.
    for (auto* child : getChildren())
    {
        auto* box = dynamic_cast<juce::Label*> (child);
        if (box == nullptr)
            continue;

        // A cancelled edit changes no value, so onValueChange does not run. Without this hook, the
        // unsaved state shown for the typed text would stay on screen. onTextEdited is looked up
        // when the hook fires, so it may be assigned after the box was made.
        box->onEditorHide = [this] {
            if (onTextEdited)
                onTextEdited();
        };
        // The label creates its text editor each time editing starts, so the keystroke hook can
        // only be attached once the editor is shown.
        box->onEditorShow = [this, box] {
            if (auto* editor = box->getCurrentTextEditor())
                editor->onTextChange = [this] {
                    if (onTextEdited)
                        onTextEdited();
                };
        };
    }
}

//==============================================================================
MappingEditorComponent::MappingEditorComponent (MappingStore& storeToUse, SelectionSettings selectionToUse)
    : store (storeToUse),
      selection (std::move (selectionToUse))
{
    label (activeMappingLabel, "Active mapping", 13.0f);
    label (mappingKindLabel, {}, 12.0f);
    label (unsavedLabel, "Unsaved changes", 12.0f);
    label (drumHeaderLabel, "Drum", 13.0f);
    label (noteHeaderLabel, "MIDI note", 13.0f);
    label (noteRangeLabel, "MIDI note numbers: 0-127", 12.0f);
    label (messageLabel, {}, 12.0f);

    presetBox.setComponentID ("mappingPresets");
    presetBox.setEditableText (false);
    newButton.setComponentID ("mappingNew");
    newButton.setTooltip ("Create a custom mapping from the selected mapping.");
    importButton.setComponentID ("mappingImport");
    importButton.setTooltip ("Import a custom mapping file from any folder.");
    revertButton.setComponentID ("mappingRevert");
    closeButton.setComponentID ("mappingClose");
    saveButton.setComponentID ("mappingSave");
    messageLabel.setComponentID ("mappingMessage");
    editDetailsButton.setComponentID ("mappingEditDetails");
    revertButton.setName ("Text");
    editDetailsButton.setName ("Text");

    newButton.onClick = [this] { showSavePopup (true); };
    editDetailsButton.onClick = [this] { showSavePopup (false); };

    // This must come before loadMapping: addAndMakeVisible shows every control, and the
    // updateState call in loadMapping then hides unsavedLabel and editDetailsButton where they do
    // not apply.
    for (auto* c : std::initializer_list<juce::Component*> { &activeMappingLabel, &mappingKindLabel, &unsavedLabel,
                                                             &drumHeaderLabel, &noteHeaderLabel, &noteRangeLabel, &messageLabel,
                                                             &presetBox, &newButton, &importButton, &revertButton,
                                                             &editDetailsButton, &closeButton, &saveButton })
        addAndMakeVisible (c);

    for (size_t i = 0; i < (size_t) kNumDrumClasses; ++i)
    {
        const juce::String drumName (kDrumLabels[i]);
        label (drumLabels[i], drumName, 14.0f);
        label (previousNoteLabels[i], {}, 12.0f);

        auto& input = noteInputs[i];
        input.setComponentID (juce::String ("mappingNote.") + kClassKeys[i]);
        input.setName (drumName);
        input.setSliderStyle (juce::Slider::IncDecButtons);
        input.setTextBoxStyle (juce::Slider::TextBoxLeft, false, noteBoxWidth, noteInputHeight);
        input.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
        // The range has to be in place before loadMapping puts the notes in, because a slider
        // clamps its value to its range. The interval of 1 keeps values whole, so the cast to int
        // in onValueChange loses nothing.
        input.setRange (0.0, (double) maxMidiNote, 1.0);
        input.setNumDecimalPlacesToDisplay (0);
        input.setTooltip ("Destination MIDI note for " + drumName + " (0-127).");
        input.onTextEdited = [this] { updateState(); };
        // Keeps draftNotes in step with the slider. The index is captured by value because the
        // handler runs long after the loop has ended.
        input.onValueChange = [this, i] {
            draftNotes[i] = static_cast<int> (noteInputs[i].getValue());
            updateState();
        };

        addAndMakeVisible (drumLabels[i]);
        addAndMakeVisible (input);
        addAndMakeVisible (previousNoteLabels[i]);
    }

    presetBox.onChange = [this] { chooseFromBox(); };
    importButton.onClick = [this] { import(); };
    revertButton.onClick = [this] { revert(); };
    saveButton.onClick = [this] { save(); };
    closeButton.onClick = [this] { RequestClose(); };

    juce::StringArray warnings;
    loadMapping (GetSelectedMappingSnapshot (store, selection, &warnings));
    // The warnings are set after loadMapping because that call clears the status. setStatus only
    // stores the text, so a second updateState is needed to show it.
    if (! warnings.isEmpty())
    {
        setStatus (warnings.joinIntoString (" "), true);
        updateState();
    }

    store.addChangeListener (this);
    primaryButton (saveButton);
    // Triggers resized, which gives the controls their places and fills tableBounds and
    // footerLineY.
    setSize (dialogWidth, dialogHeight);
}

MappingEditorComponent::~MappingEditorComponent()
{
    // The store outlives this component and would otherwise keep a pointer to a destroyed
    // listener. The box, window and chooser are then closed while all members still exist.
    store.removeChangeListener (this);
    messageBox.close();
    presetNameWindow.reset();
    importChooser.reset();
}

//==============================================================================
void MappingEditorComponent::loadMapping (const Mapping& mapping)
{
    // `mapping` is read only before refreshCatalog, so a reference into catalog, which that call
    // rebuilds, may be passed. savedMapping must be set first because refreshCatalog selects the
    // entry with its id.
    savedMapping = mapping;
    selectionRetryPending = false;
    draftNotes = mapping.notes;
    statusMessage.clear();
    statusIsError = false;
    // No notifications, so onValueChange does not run for each row while the rows are half loaded;
    // updateState runs once at the end.
    for (size_t i = 0; i < noteInputs.size(); ++i)
        noteInputs[i].setValue (draftNotes[i], juce::dontSendNotification);
    refreshCatalog();
    updateState();
}

// Checks the committed notes first, then any open text editor. The typed text is compared as text
// with the saved note: with 36 saved, " 36 " counts as unchanged, while "3", "036" and an empty
// box count as unsaved.
bool MappingEditorComponent::HasUnsavedChanges() const
{
    if (draftNotes != savedMapping.notes)
        return true;

    for (size_t i = 0; i < noteInputs.size(); ++i)
        if (auto* box = noteInputs[i].getTextBox())
            if (auto* editor = box->getCurrentTextEditor())
                if (editor->getText().trim() != juce::String (savedMapping.notes[i]))
                    return true;
    return false;
}

void MappingEditorComponent::refreshCatalog()
{
    const auto& presets = store.getState();
    const auto& builtIns = BuiltInMappings();

    // Custom presets by name ignoring case, equal names in state order; the names are
    // converted once, not per comparison.
    std::vector<juce::String> presetNames;
    presetNames.reserve (presets.mappings.size());
    for (const auto& mapping : presets.mappings)
        presetNames.push_back (juce::String::fromUTF8 (mapping.name.c_str()));
    std::vector<size_t> order (presets.mappings.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than the mappings themselves. For example, "rock", "Jazz", "Rock" gives
    // the order 1, 0, 2: the two equal names keep their state order.
    std::stable_sort (order.begin(), order.end(), [&presetNames] (size_t a, size_t b) {
        return presetNames[a].compareIgnoreCase (presetNames[b]) < 0;
    });

    catalog.clear();
    catalog.reserve (builtIns.size() + order.size());
    catalog.insert (catalog.end(), builtIns.begin(), builtIns.end());
    for (const auto index : order)
        catalog.push_back (presets.mappings[index]);

    // How many entries carry each name, ignoring case; ids are unique, so a count above
    // one means another entry shares the name.
    std::vector<juce::String> shownNames;
    shownNames.reserve (catalog.size());
    std::map<juce::String, int> nameCounts;
    for (const auto& entry : catalog)
    {
        shownNames.push_back (juce::String::fromUTF8 (entry.name.c_str()));
        ++nameCounts[shownNames.back().toLowerCase()];
    }

    presetBox.clear (juce::dontSendNotification);
    presetBox.addSectionHeading ("Built-in");
    bool customStarted = false;
    for (size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& entry = catalog[i];
        auto text = shownNames[i];
        if (! entry.builtIn)
        {
            if (! customStarted)
            {
                presetBox.addSeparator();
                presetBox.addSectionHeading ("Custom");
                customStarted = true;
            }

            // Built-ins are counted too, so a custom preset named like a built-in also gets its
            // file name appended. The built-in entry itself keeps its plain name.
            if (nameCounts[text.toLowerCase()] > 1)
            {
                const auto file = presets.files.find (entry.id);
                text << " (" << (file != presets.files.end() ? file->second.getFileName() : juce::String()) << ")";
            }
        }

        // Item ids are the catalog index plus one, because a ComboBox uses id 0 for "nothing
        // selected". To get from a selected id back to its catalog entry, subtract one.
        presetBox.addItem (text, static_cast<int> (i) + 1);
        if (entry.id == savedMapping.id)
            presetBox.setSelectedId (static_cast<int> (i) + 1, juce::dontSendNotification);
    }

    // No entry has the id of savedMapping, for instance because its preset is gone from the store.
    // The box still names the mapping being edited, while its selected id stays 0.
    if (presetBox.getSelectedId() == 0)
        presetBox.setText (juce::String::fromUTF8 (savedMapping.name.c_str()) + " (unavailable)", juce::dontSendNotification);
}

void MappingEditorComponent::updateState()
{
    const bool dirty = HasUnsavedChanges();
    const auto accent = findColour (juce::TextButton::buttonOnColourId);
    const auto line = lineColour();

    // A pending retry enables Save even without edits, since the notes are already saved and only
    // the activation is left. A built-in is never saved in place, however much its notes were
    // changed.
    saveButton.setEnabled (! busy && (dirty || selectionRetryPending) && ! savedMapping.builtIn);
    if (selectionRetryPending)
        saveButton.setTooltip ("Retry making this saved mapping active.");
    else if (savedMapping.builtIn)
        saveButton.setTooltip ("Use New to save a custom copy of a built-in mapping.");
    else
        saveButton.setTooltip ("Save changes to this custom mapping.");

    editDetailsButton.setVisible (! savedMapping.builtIn);
    editDetailsButton.setEnabled (! busy);

    unsavedLabel.setColour (juce::Label::textColourId, accent);
    unsavedLabel.setVisible (dirty);

    mappingKindLabel.setText (savedMapping.builtIn ? "Built-in" : "Custom mapping", juce::dontSendNotification);

    // A status message alone is enough to enable Revert, even when no note differs.
    revertButton.setEnabled (! busy && (dirty || selectionRetryPending || statusMessage.isNotEmpty()));

    for (size_t i = 0; i < noteInputs.size(); ++i)
    {
        // Looks at the committed draft only, unlike `dirty`. While 40 is being typed over a saved
        // 36, the unsaved label shows already, but "was 36" appears only once the value is
        // committed.
        const bool changed = draftNotes[i] != savedMapping.notes[i];
        previousNoteLabels[i].setColour (juce::Label::textColourId, accent);
        previousNoteLabels[i].setText (changed ? "was " + juce::String (savedMapping.notes[i]) : juce::String(),
                                       juce::dontSendNotification);
        // A new colour makes the slider rebuild its text box. Since the colour follows the draft
        // and not the typed text, keystrokes leave it the same and the box being typed in
        // survives.
        noteInputs[i].setColour (juce::Slider::textBoxOutlineColourId, changed ? accent : line);
    }

    // A status message takes precedence over the duplicate warning, which is only a hint and does
    // not disable Save.
    juce::String message = statusMessage;
    if (message.isEmpty())
    {
        // Sorted on a copy, because the position in draftNotes is the drum class. Sorting puts
        // equal notes side by side: 42, 36, 42 becomes 36, 42, 42 and the pair is found.
        auto sorted = draftNotes;
        std::sort (sorted.begin(), sorted.end());
        if (std::adjacent_find (sorted.begin(), sorted.end()) != sorted.end())
            message = duplicateNotesMessage;
    }
    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setColour (juce::Label::textColourId, statusIsError ? juce::Colour (errorColour) : accent);

    repaint();
}

juce::Colour MappingEditorComponent::lineColour() const
{
    const auto outline = findColour (juce::ComboBox::outlineColourId);
    // A look may leave the combo box outline fully transparent, which would make the table lines
    // vanish. The text colour at alpha 46 of 255, about 18 percent, stands in for it.
    if (! outline.isTransparent())
        return outline;
    return findColour (juce::Label::textColourId).withAlpha (fallbackLineAlpha);
}

// Stores the message only; it reaches messageLabel at the next updateState. loadMapping clears it
// again.
void MappingEditorComponent::setStatus (const juce::String& message, bool isError)
{
    statusMessage = message;
    statusIsError = isError;
}

void MappingEditorComponent::commitTypedNotes()
{
    // Closes each open editor and keeps its text. The slider then parses and clamps it, so a typed
    // 200 becomes 127, and onValueChange stores the result in draftNotes. Code that needs the
    // typed notes in draftNotes has to call this first.
    for (auto& input : noteInputs)
        if (auto* box = input.getTextBox(); box != nullptr && box->isBeingEdited())
            box->hideEditor (false);
}

//==============================================================================
void MappingEditorComponent::lookAndFeelChanged()
{
    // updateState stores colours taken from the current look in the labels and sliders, so they
    // follow a new look only when it runs again.
    primaryButton (saveButton);
    updateState();
}

void MappingEditorComponent::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    const auto line = lineColour();
    g.fillAll (background);

    const auto table = tableBounds.toFloat();
    g.setColour (background.contrasting (tableContrast));
    g.fillRoundedRectangle (table, tableCornerSize);
    g.setColour (line);
    g.drawRoundedRectangle (table, tableCornerSize, 1.0f);

    // Each line marks the top of a row. At the full dialog size the first is at y = 118 + 26 =
    // 144, under the header, and the ninth at 416; the outline closes the bottom.
    if (tableBounds.getWidth() > 0)
        for (int k = 0; k < kNumDrumClasses; ++k)
            g.fillRect (tableBounds.getX(), tableBounds.getY() + headerRowHeight + tableRowHeight * k, tableBounds.getWidth(), 1);

    if (tableBounds.getHeight() > 0)
        g.fillRect (tableBounds.getX() + drumColumnWidth, tableBounds.getY(), 1, tableBounds.getHeight());

    if (getWidth() >= minimumWidthForFooterLine)
        g.fillRect (margin, footerLineY, getWidth() - 2 * margin, 1);
}

void MappingEditorComponent::resized()
{
    const auto inset = getLocalBounds().reduced (margin);
    auto area = inset;

    activeMappingLabel.setBounds (area.removeFromTop (22));

    // Fixed widths are cut from the right and the preset box takes the rest: 404 - 104 - 8 - 64 -
    // 8 = 220 pixels at the full dialog width.
    auto choiceRow = area.removeFromTop (32);
    importButton.setBounds (choiceRow.removeFromRight (104));
    choiceRow.removeFromRight (8);
    newButton.setBounds (choiceRow.removeFromRight (64));
    choiceRow.removeFromRight (8);
    presetBox.setBounds (choiceRow);

    area.removeFromTop (10);
    auto kindRow = area.removeFromTop (28);
    revertButton.setBounds (kindRow.removeFromRight (65));
    editDetailsButton.setBounds (kindRow.removeFromRight (96));
    mappingKindLabel.setBounds (kindRow.removeFromLeft (100));
    unsavedLabel.setBounds (kindRow);

    area.removeFromTop (8);
    auto header = area.removeFromTop (headerRowHeight);
    const auto tableTop = header.getY();
    drumHeaderLabel.setBounds (header.removeFromLeft (drumColumnWidth).reduced (10, 0));
    noteHeaderLabel.setBounds (header.reduced (10, 0));

    // Starts at the header's bottom and follows the rows. removeFromTop never takes more than is
    // left, so in a short component the table ends where its rows do.
    int tableBottom = header.getBottom();
    for (size_t i = 0; i < noteInputs.size(); ++i)
    {
        auto row = area.removeFromTop (tableRowHeight);
        tableBottom = row.getBottom();
        drumLabels[i].setBounds (row.removeFromLeft (drumColumnWidth).reduced (10, 0));
        row.removeFromLeft (12);
        const auto cell = row.removeFromLeft (noteInputWidth);
        noteInputs[i].setBounds (cell.getX() + (cell.getWidth() - noteInputWidth) / 2,
                                 cell.getY() + (cell.getHeight() - noteInputHeight) / 2,
                                 noteInputWidth,
                                 noteInputHeight);
        row.removeFromLeft (14);
        previousNoteLabels[i].setBounds (row);
    }
    // Taking rows off the top leaves the x position and width of `area` unchanged, so they still
    // describe the whole table. At full size the height is 26 + 9 * 34 = 332.
    tableBounds = { area.getX(), tableTop, area.getWidth(), tableBottom - tableTop };

    area.removeFromTop (6);
    noteRangeLabel.setBounds (area.removeFromTop (22));
    messageLabel.setBounds (area.removeFromTop (38));

    // Measured from the bottom of `inset`, not from what is left of `area`, so the buttons stay at
    // the lower edge whatever the rows above use. jmin keeps the row inside a very short
    // component.
    auto bottomRow = inset.withTop (inset.getBottom() - juce::jmin (34, inset.getHeight()));
    saveButton.setBounds (bottomRow.removeFromRight (146));
    bottomRow.removeFromRight (12);
    closeButton.setBounds (bottomRow.removeFromRight (90));
    // At full height the button row starts at 558 - 34 = 524, which puts the line at 512.
    footerLineY = bottomRow.getY() - footerGap;
}
} // namespace DrumMidi
