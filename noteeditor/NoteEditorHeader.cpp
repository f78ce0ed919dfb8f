/*
 * Builds and runs the panel beside the notes: MIDI export by saving or dragging, the sensitivity
 * knob, two drum buttons and the piano column. The knob writes to the pitch model, and the model's
 * listener callbacks set the knob without notification, so the two don't chase each other. The
 * callbacks are matched to the panel by the name in editedTrack. RepaintPiano settles which drum
 * buttons show before resized lays out the rest, since their visibility changes the height needed.
 * Both ways of exporting end in the host's SaveMidiInTrack, and answers from dialogs come back
 * through a SafePointer because the header may be gone by then.
 */
#include "noteeditor/NoteEditorHeader.h"

#include "drummidi/MappingDialogWindow.h"
#include "editor/NoteReplacementWarning.h"
#include "model/AppSettings.h"
#include "model/InstrumentProfile.h"
#include "noteeditor/NoteEditorHeaderHost.h"
#include "ui/LyraxColourIds.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
const juce::String pitchedKnobTooltip ("Controls the sensitivity (or probability) for detecting a midi note (higher values "
                                       "produce fewer results).");
const juce::String drumKnobTooltip ("Adjusts the per-drum detection thresholds (0.5 uses calibrated thresholds; higher "
                                    "values produce fewer results).");

constexpr float initialSensitivity = 0.3f;
constexpr auto doubleClickModifier = juce::ModifierKeys::altModifier;

// Layout, in pixels.
constexpr int columnWidth = 58;
constexpr int margin = 8;
// The least height for the tall layout without drum buttons: margins 2 × 8, top row 20, gap 8,
// drag row 26, gap 6, save row 26, two gaps of 12, a dial of 80 and its text of 34 make 240.
// Change it along with the numbers in resized().
constexpr int requiredHeight = 240;
// A gap of 20 and a row of 26.
constexpr int mappingButtonHeight = 46;
// A gap of 8 under the knob and the button's height of 34.
constexpr int compactButtonHeight = 42;
constexpr int rowHeight = 26;
// Room under the dial inside the knob's own bounds, for the label's lower part and the value box.
constexpr int knobTextHeight = 34;
constexpr juce::uint8 separatorAlpha = 0x99;

bool isDrumAlgorithm (const juce::String& name)
{
    return name.equalsIgnoreCase ("derod");
}

// resized() also runs from RepaintPiano, so an unchanged caption should cost no repaint.
void setButtonTextIfDifferent (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }
}
} // namespace

NoteEditorHeader::NoteEditorHeader (NoteEditorHeaderHost* editor, PitchModel& model, juce::MidiKeyboardState& keyboardState)
    : TrackHeader ("Notes", nullptr, false),
      launchChooser ([this] (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen) {
          // The chooser is kept in a member because launchAsync returns at once and the object has
          // to live until its callback ran. A new request replaces the previous chooser.
          midiFileChooser = std::make_unique<juce::FileChooser> (request.title, request.startFile, request.patterns,
                                                                 request.useNativeDialog);
          midiFileChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& shown) {
              onChosen (shown.getResult());
          });
      }),
      pitchModel (model),
      noteEditor (editor),
      infoButton ({}),
      sensitivityKnob (std::make_unique<RotaryKnob>()),
      piano (keyboardState, model, editor)
{
    exportLabel.setName ("Export");
    exportLabel.setText ("EXPORT", juce::dontSendNotification);
    exportLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    exportLabel.setColour (juce::Label::textColourId, findColour (LyraxColourIds::secondaryTextColourId));

    infoButton.infoContent = [this] { return getViewerHelp(); };

    dragSource.setTooltip ("Drag from here into DAW to import midi into DAW.");
    dragSource.setSize (100, 24);
    dragSource.getFileToDrag = [this] { return writeDragFile(); };

    saveMidiButton.setName ("-noUp-");
    saveMidiButton.setButtonText ("Save MIDI");
    saveMidiButton.setTooltip ("Save midi to a midi file.");
    saveMidiButton.getProperties().set ("secondaryAction", true);
    saveMidiButton.onClick = [this] { saveMidi(); };

    mappingButton.setName ("-noUp-");
    mappingButton.setButtonText ("Mapping...");
    mappingButton.setTooltip ("Select or edit the drum mapping used for Save MIDI and drag export.");
    mappingButton.getProperties().set ("secondaryAction", true);
    mappingButton.onClick = [this] {
        if (noteEditor != nullptr)
            DrumMidi::openMappingDialog (mappingWindow, noteEditor->getAppSettings(), *this);
    };

    compactDerodButton.setName ("-noUp-");
    compactDerodButton.setButtonText ("Compact drums");
    compactDerodButton.setTooltip ("Show nine drum rows. Turn off to show all MIDI rows, including any other drum notes.");
    // The button has flipped its state by the time onClick runs, so getToggleState() there is the
    // state the user wants, not the one before the click.
    compactDerodButton.setClickingTogglesState (true);
    compactDerodButton.onClick = [this] {
        if (noteEditor != nullptr)
            noteEditor->SetCompactDrumRows (compactDerodButton.getToggleState());
    };

    auto& knob = *sensitivityKnob;
    knob.setTooltip (pitchedKnobTooltip);
    knob.getProperties().set ("sensitivityReadout", true);
    // The dial sweeps 270 degrees, from 225 to 495 degrees clockwise from the top, and stops at
    // both ends.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    knob.setRange (0.1, 0.95, 0.001);
    knob.setChangeNotificationOnlyOnRelease (false);
    // The last argument is for single clicks: a double click resets the knob, and so does one
    // click with Alt held.
    knob.setDoubleClickReturnValue (true, initialSensitivity, doubleClickModifier);
    // The notification comes later from the message loop, when onValueChange below is already set.
    // sensitivityChanged() then reads whatever value the knob has at that moment.
    knob.setValue (initialSensitivity, juce::sendNotificationAsync);
    knob.setPopupDisplayEnabled (false, false, nullptr, 2000);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 22);
    knob.setNumDecimalPlacesToDisplay (3);
    knob.onValueChange = [this] { sensitivityChanged(); };

    sensitivityLabel.setName ("Sensitivity");
    sensitivityLabel.setText ("Sensitivity", juce::dontSendNotification);
    sensitivityLabel.setFont (juce::Font ("Arial", "Regular", 13.0f));

    addAndMakeVisible (exportLabel);
    addAndMakeVisible (infoButton);
    addAndMakeVisible (saveMidiButton);
    addAndMakeVisible (dragSource);
    addAndMakeVisible (knob);
    addAndMakeVisible (sensitivityLabel);
    // The two drum buttons start hidden; RepaintPiano shows them in a drum context.
    addChildComponent (mappingButton);
    addChildComponent (compactDerodButton);
    addAndMakeVisible (piano);

    // Registered last, so that a model callback finds the child components set up.
    pitchModel.addListener (this);
}

NoteEditorHeader::~NoteEditorHeader()
{
    replacementWarning.close();
    failureMessage.close();
    // The mapping dialog was opened with a reference to this header, so it goes while the header
    // still stands.
    mappingWindow.reset();
    pitchModel.removeListener (this);
}

//==============================================================================
void NoteEditorHeader::EditTrack (juce::String trackName)
{
    // Set before anything else: the visibility callback at the end ignores a track that is not
    // editedTrack.
    editedTrack = trackName;
    RepaintPiano();

    const auto index = pitchModel.GetIndexOfGroup (trackName);
    if (index < 0)
        return;

    // The range has to come before the value. A drum value of 0.98 set while the knob still ends
    // at 0.95 would be cut to 0.95.
    updateSensitivityForAlgorithm (pitchModel.getGroupPropertyString (index, "PitchAlgoName"));
    sensitivityKnob->setValue (pitchModel.GetNoteStart (index), juce::dontSendNotification);

    // Refines the reset value that updateSensitivityForAlgorithm has just set. A pitched track
    // without a known profile keeps the algorithm's default.
    if (pitchModel.IsDrumAnalysis (index))
        sensitivityKnob->setDoubleClickReturnValue (true, PitchModel::GetDefaultSensitivity (juce::String ("derod")),
                                                    doubleClickModifier);
    else if (const auto* profile = pitchModel.GetInstrumentProfile (pitchModel.getGroupPropertyString (index, "Profile").toStdString()))
        sensitivityKnob->setDoubleClickReturnValue (true, profile->config.sensitivity, doubleClickModifier);

    // Calls the listener method directly to bring the export controls and the knob in line with
    // the track's current MIDI visibility.
    onLayerVisibilityChanged (pitchModel.getGroupPropertyString (index, "GroupName"), PitchModel::LayerType::Midi,
                              pitchModel.IsShowingMidi (index));
}

void NoteEditorHeader::SetEditorMouseY (int y)
{
    piano.setEditorMouseY (y);
}

void NoteEditorHeader::SetContextMenuCallbacks (std::function<void (juce::PopupMenu&)> filler,
                                                std::function<void (int)> handler)
{
    onPopulateMenu = std::move (filler);
    onMenuItemChosen = std::move (handler);
}

// Does more than repaint the keys: it brings the drum buttons in line with the editor and lays the
// panel out again. Call it whenever the drum context or the compact state may have changed.
void NoteEditorHeader::RepaintPiano()
{
    const auto drum = noteEditor != nullptr && noteEditor->IsDrumEditingContext();
    if (mappingButton.isVisible() != drum)
        mappingButton.setVisible (drum);
    compactDerodButton.setVisible (drum);
    // Without notification, as the click handler would otherwise send the state back to the editor
    // it was just read from.
    compactDerodButton.setToggleState (noteEditor != nullptr && noteEditor->IsCompactDrumRows(), juce::dontSendNotification);

    // Called by hand because the component's size has not changed, so JUCE would not call it for a
    // button that appeared or vanished.
    resized();
    repaint();
    piano.repaint();
}

// Drum algorithms use the range 0 to 1, others 0.1 to 0.95. A narrower range silently moves the
// current value inside it, for instance from 0.05 to 0.1, so callers set the track's value
// afterwards.
void NoteEditorHeader::updateSensitivityForAlgorithm (const juce::String& algorithmName)
{
    const auto drums = isDrumAlgorithm (algorithmName);
    auto& knob = *sensitivityKnob;
    knob.setRange (drums ? 0.0 : 0.1, drums ? 1.0 : 0.95, 0.001);
    knob.setDoubleClickReturnValue (true, PitchModel::GetDefaultSensitivity (algorithmName), doubleClickModifier);
    knob.setTooltip (drums ? drumKnobTooltip : pitchedKnobTooltip);
}

//==============================================================================
void NoteEditorHeader::sensitivityChanged()
{
    const auto index = pitchModel.GetIndexOfGroup (editedTrack);
    if (index < 0)
        return;

    const auto value = static_cast<float> (sensitivityKnob->getValue());
    const auto stored = pitchModel.GetNoteStart (index);

    // Only a real change on a drum track with edited notes asks first; all other changes go
    // straight to the model.
    if (pitchModel.IsDrumAnalysis (index) && stored != value && pitchModel.GetNotesEdited (index))
    {
        // A new sensitivity re-decodes the notes: the knob waits for the answer.
        sensitivityKnob->setValue (stored, juce::dontSendNotification);

        // A copy, because the user may switch tracks while the question is open and the answer
        // belongs to the track it was asked for.
        const auto trackName = editedTrack;
        replacementWarning = ShowNoteReplacementWarning (
            this, ":\n    '" + trackName + "' ? ",
            [header = juce::Component::SafePointer<NoteEditorHeader> (this), trackName, value] (int result) {
                if (header != nullptr && result == 1)
                    header->applySensitivity (trackName, value);
            });
        return;
    }

    pitchModel.SetAlgoNoteStart (index, value, true);
}

// The track is looked up again since time has passed since the question. If A was asked about and
// B is being edited by now, A's value changes in the model and B's knob stays put.
void NoteEditorHeader::applySensitivity (const juce::String& trackName, float value)
{
    const auto index = pitchModel.GetIndexOfGroup (trackName);
    if (index < 0)
        return;

    pitchModel.SetAlgoNoteStart (index, value, true);
    if (editedTrack == trackName)
        sensitivityKnob->setValue (value, juce::dontSendNotification);
}

//==============================================================================
void NoteEditorHeader::saveMidi()
{
    if (noteEditor == nullptr)
        return;

    auto& settings = noteEditor->getAppSettings();
    // With no folder remembered yet, the documents folder becomes the starting point and is stored
    // as the last one.
    if (settings.lastMidiFolder == juce::File())
        settings.lastMidiFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // The track's name may hold anything the host allows: it becomes a legal file name.
    auto name = noteEditor->isAraMode() ? juce::File::createLegalFileName (noteEditor->getEditingTrack()) : juce::String ("Lyrax");
    // An empty track name, or one with nothing but illegal characters, leaves no file name, so the
    // fixed one steps in.
    if (name.isEmpty())
        name = "Lyrax";

    ChooserRequest request;
    request.title = "Select file to save midi to";
    request.startFile = settings.lastMidiFolder.getChildFile (name + ".midi");
    request.patterns = "*.mid;*.midi";
    request.useNativeDialog = true;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;

    launchChooser (request, [header = juce::Component::SafePointer<NoteEditorHeader> (this)] (const juce::File& file) {
        // A cancelled chooser gives an empty file, which has no file name. The header or its
        // editor may also have gone while the chooser was open.
        if (header == nullptr || header->noteEditor == nullptr || file.getFileName().isEmpty())
            return;

        // Remembered before the save, so the next chooser opens in the chosen folder even if
        // writing fails.
        header->noteEditor->getAppSettings().lastMidiFolder = file.getParentDirectory();

        // The user asked for this save: a failure is shown, never only logged.
        if (const auto result = header->noteEditor->SaveMidiInTrack (file); result.failed())
            header->showFailure ("Save MIDI Failed", result.getErrorMessage());
    });
}

// Gives the same folder for every drag as long as it exists, and makes a new one if it was removed
// from the temporary directory meanwhile. An empty File means failure.
juce::File NoteEditorHeader::dragFolderOrMake()
{
    if (dragFolder.isDirectory())
        return dragFolder;

    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! temporary.isDirectory() && ! temporary.createDirectory())
        return {};

    // A folder of our own (mode 0700), so that no other user can put a file or a link
    // where the drag file goes.
    auto pattern = temporary.getChildFile ("Lyrax_drag_XXXXXX").getFullPathName().toStdString();
    // mkdtemp creates the folder and writes the chosen characters over the six X in place, so it
    // needs a writable buffer, and `pattern` holds the real path afterwards.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        juce::Logger::writeToLog ("MIDI drag: the temporary folder could not be made in " + temporary.getFullPathName() + ": "
                                  + juce::String (std::strerror (errno)) + ".");
        return {};
    }

    dragFolder = juce::File (juce::String (pattern));
    return dragFolder;
}

// Writes the track afresh for each drag and returns the file's path. An empty string means that
// there is nothing to drag.
juce::String NoteEditorHeader::writeDragFile()
{
    if (noteEditor == nullptr)
        return {};

    const auto folder = dragFolderOrMake();
    if (folder == juce::File())
    {
        showFailure ("Midi Drag Failed", "Failed to create temporary midi file.");
        return {};
    }

    // Only a file this call wrote may be dragged: never an older one, never none.
    const auto file = folder.getChildFile (dragFileName);
    if (noteEditor->SaveMidiInTrack (file).failed())
        return {};

    return file.getFullPathName();
}

void NoteEditorHeader::showFailure (const juce::String& title, const juce::String& message)
{
    // The returned handle is kept so that the destructor can close a box that is still open.
    failureMessage = lyrax::showScopedAsync (lyrax::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, title, message), nullptr);
}

//==============================================================================
juce::AttributedString NoteEditorHeader::getViewerHelp() const
{
    struct Item
    {
        const char* title;
        // The line breaks are part of these texts, as the loop below adds none; the last entry
        // ends the help and has no break.
        const char* keys;
    };
    static constexpr Item items[] {
        { "Pan", "Ctrl + Shift + left-mouse-drag\n" },
        { "Scroll horizontally", "mouse-wheel\n" },
        { "Zoom", "use sliders near scrollbars\n" },
        { "Zoom horizontally (time)", "Shift + mouse-wheel; Shift + pinch\n" },
        { "Zoom vertically", "Ctrl + Shift + mouse-wheel; Ctrl + Shift + pinch\n" },
        { "Zoom horizontally and vertically", "pinch\n" },
        { "Zoom into a specific region", "Ctrl + Alt + mouse-drag rectangle\n" },
        { "Select MIDI row", "Shift + click a piano key\n" },
        { "Constrain time when dragging", "Ctrl/Command + drag notes" },
    };

    const auto textColour = infoButton.findColour (LyraxColourIds::callOutTextColourId);
    const auto itemColour = infoButton.findColour (LyraxColourIds::accentColourId).brighter (0.35f);
    const juce::Font regular (15.0f, juce::Font::plain);
    const juce::Font bold (15.0f, juce::Font::bold);

    juce::AttributedString help;
    help.append ("Use the following methods to scroll and zoom the Viewer:\n", regular, textColour);
    for (const auto& item : items)
    {
        help.append ("  + ", regular, textColour);
        help.append (item.title, bold, itemColour);
        help.append (juce::String (": ") + item.keys, regular, textColour);
    }
    return help;
}

//==============================================================================
void NoteEditorHeader::paint (juce::Graphics& g)
{
    TrackHeader::paint (g);

    // separatorY is -1 in the short layout, which has no line. The second test skips a panel so
    // narrow that the line would have no width.
    if (separatorY >= 0 && piano.getX() - margin > margin)
    {
        g.setColour (findColour (LyraxColourIds::outlineColourId).withAlpha (separatorAlpha));
        g.fillRect (margin, separatorY, piano.getX() - 2 * margin, 1);
    }
}

void NoteEditorHeader::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // A header narrower than 58 pixels gives all its width to the piano, leaving `left` at 0.
    const auto column = std::min (width, columnWidth);
    piano.setBounds (width - column, 0, column, height);

    const auto left = width - column; // D: the width left of the column
    // For a header 158 wide, `left` is 100 and the area is 84 wide, starting at 8. The height is
    // likewise held at 0 or more.
    juce::Rectangle<int> area (margin, margin, std::max (0, left - 2 * margin), std::max (0, height - 2 * margin));
    const auto full = area.getWidth(); // F

    // With both drum buttons showing this comes to 240 + 46 + 42 = 328, so a header 300 high is
    // laid out tall for a pitched track and short for a drum track.
    const auto required = requiredHeight + (mappingButton.isVisible() ? mappingButtonHeight : 0)
                          + (compactDerodButton.isVisible() ? compactButtonHeight : 0);
    const auto shortLayout = height < required;

    if (const auto dragText = shortLayout ? juce::String ("Drag") : juce::String(); dragSource.getText() != dragText)
        dragSource.setText (dragText, juce::dontSendNotification);
    setButtonTextIfDifferent (saveMidiButton, shortLayout ? "Save" : "Save MIDI");

    auto topRow = area.removeFromTop (20);
    const auto infoWidth = std::min (full, 18);
    const auto infoArea = topRow.removeFromRight (infoWidth);
    // Centres the 16 pixel icon in its slot: in the full 18 by 20 one it sits 1 pixel in and 2
    // pixels down.
    infoButton.setBounds (infoArea.getX() + (infoWidth - 16) / 2, infoArea.getY() + (infoArea.getHeight() - 16) / 2, 16, 16);
    exportLabel.setBounds (topRow);

    auto& knob = *sensitivityKnob;
    const auto buttonsBelowKnob = compactDerodButton.isVisible() ? 1 : 0;
    int compactY = 0;

    if (shortLayout)
    {
        area.removeFromTop (4);
        auto buttonRow = area.removeFromTop (rowHeight);
        // Two halves with a gap of 4: an area 84 wide gives 40 to each. An odd pixel goes to the
        // save button, which takes what is left.
        dragSource.setBounds (buttonRow.removeFromLeft (std::min (full, (full - 4) / 2)));
        buttonRow.removeFromLeft (std::min (4, buttonRow.getWidth()));
        saveMidiButton.setBounds (buttonRow);

        if (mappingButton.isVisible())
        {
            area.removeFromTop (6);
            mappingButton.setBounds (area.removeFromTop (rowHeight));
        }

        // Tells paint() to draw no line.
        separatorY = -1;

        const auto gap = std::min (6, area.getHeight());
        const auto space = area.getHeight() - gap - 40 * buttonsBelowKnob;
        // Between 90 and 106 pixels of space the dial grows from 56 to 72, and it stays at those
        // sizes outside that span. At exactly 90 both branches give 56, so it does not jump while
        // the header is resized.
        auto size = space < 90 ? 56 : std::min (space, 106) - knobTextHeight;
        size = std::min (size, left);

        const auto knobY = area.getY() + gap;
        knob.setBounds (left / 2 - size / 2, knobY, size, size + knobTextHeight);
        // The label reaches 6 pixels up into the dial's bounds and ends 12 below the dial, which
        // leaves the last 22 of the 34 pixels for the value box.
        sensitivityLabel.setBounds (0, knobY + size - 6, left, 18);
        // The button sits near the bottom, but at least 40 below the dial, which is 6 below the
        // end of the knob's bounds, so it does not cover the value.
        compactY = std::max (knobY + size + 40, area.getBottom() - 40 * buttonsBelowKnob);
    }
    else
    {
        area.removeFromTop (8);
        dragSource.setBounds (area.removeFromTop (rowHeight));
        area.removeFromTop (6);
        saveMidiButton.setBounds (area.removeFromTop (rowHeight));

        if (mappingButton.isVisible())
        {
            area.removeFromTop (20);
            mappingButton.setBounds (area.removeFromTop (rowHeight));
        }

        const auto top = area.getY();
        // removeFromTop takes no more than is left, so the heights actually removed are kept and
        // used for the positions below.
        const auto firstGap = area.removeFromTop (12).getHeight();
        const auto secondGap = area.removeFromTop (12).getHeight();
        // In component coordinates, as paint() needs it. Without the mapping button `top` is 94,
        // the line lies at 106 and the knob starts at 118.
        separatorY = top + firstGap;

        const auto size = std::min (left, 80);
        const auto knobY = top + firstGap + secondGap;
        knob.setBounds (left / 2 - size / 2, knobY, size, size + knobTextHeight);
        sensitivityLabel.setBounds (knob.getX(), knobY + size - 6, size, 18);
        // knobTextHeight serves here as the button's height, also 34. At the least height of 328
        // both terms give 286: 320 - 34, and 164 + 80 + 42. In a taller header the button stays at
        // the bottom.
        compactY = std::max (area.getBottom() - knobTextHeight, knobY + size + 42);
    }

    if (sensitivityLabel.getJustificationType() != juce::Justification (juce::Justification::centred))
        sensitivityLabel.setJustificationType (juce::Justification::centred);

    compactDerodButton.setBounds (margin, compactY, full, 34);
}

//==============================================================================
void NoteEditorHeader::onGroupRenamed (juce::String oldName, juce::String newName)
{
    // The other callbacks compare names, so with the old name kept the panel would stop following
    // its track.
    if (oldName == editedTrack)
        editedTrack = newName;
}

// Reacts to the edited track's MIDI layer alone: while its notes are hidden they can be neither
// exported nor re-tuned from here.
void NoteEditorHeader::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible)
{
    if (track != editedTrack || layer != PitchModel::LayerType::Midi)
        return;

    dragSource.setEnabled (visible);
    saveMidiButton.setEnabled (visible);
    sensitivityKnob->setEnabled (visible);
}

void NoteEditorHeader::onAlgorithmChanged (const juce::String track, const juce::String algorithmName)
{
    if (track != editedTrack)
        return;

    // Range first, then the drum buttons, then the stored value: changing the range may have moved
    // the knob's value, so it is read from the model again at the end.
    updateSensitivityForAlgorithm (algorithmName);
    RepaintPiano();
    if (const auto index = pitchModel.GetIndexOfGroup (track); index >= 0)
        sensitivityKnob->setValue (pitchModel.GetNoteStart (index), juce::dontSendNotification);
}

void NoteEditorHeader::onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType layer, PitchModel::AlgoParamId param,
                                                float value, juce::String)
{
    // Set silently, so that a value coming from the model is not written back to it or met with
    // the replacement question.
    if (layer == PitchModel::LayerType::Midi && param == PitchModel::AlgoParamId::NoteStart && track == editedTrack)
        sensitivityKnob->setValue (value, juce::dontSendNotification);
}

// A null profile leaves the knob's reset value as it was.
void NoteEditorHeader::onProfileChanged (const juce::String, const InstrumentProfile* profile)
{
    // Whichever track the profile changed for: the knob's double-click follows it.
    if (profile != nullptr)
        sensitivityKnob->setDoubleClickReturnValue (true, profile->config.sensitivity, doubleClickModifier);
}
