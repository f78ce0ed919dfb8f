/*
 * Offers the editor view's commands to JUCE's command system and carries them out. The view lists
 * its command ids, describes each one on request with its name, shortcut and state, and runs it
 * when invoked. Descriptions and invocations go to the note editor first if it handles the id, so
 * the switches here serve the general, view and analysis commands and stand in for editing
 * commands the note editor declines. Zoom and scroll both derive a new range from the view model's
 * current one and hand it over through setVisibleRange.
 */
#include "editor/LyraxEditorViewBase.h"

#include "editor/AboutWindow.h"
#include "editor/EditorCommandIds.h"
#include "editor/ProductLinks.h"
#include "model/GlobalState.h"
#include "ui/LyraxColourIds.h"

namespace
{
namespace Cmd = EditorCommandIds;
namespace Std = juce::StandardApplicationCommandIDs;

// Factors on the visible span: below 1 shows less time, above 1 shows more. They are not inverses:
// limits aside, a span of 100 s zoomed in and then out becomes 80 s and then 96 s.
constexpr double zoomInFactor = 0.8;
constexpr double zoomOutFactor = 1.2;
constexpr double scrollFraction = 0.03;     // of the visible span per step
constexpr double sameRangeTolerance = 1e-9; // seconds: a scroll that moves less changes nothing

// The ids JUCE may route to this view, including ones that only the note editor can describe and
// perform, such as Cmd::addNote. An id left out is not found on this target, even if a switch
// below has a case for it.
const juce::CommandID allCommands[] = {
    Cmd::analyze,
    Cmd::about,
    Cmd::settings,
    Cmd::documentation,
    Cmd::website,
    Cmd::toggleLoop,
    Cmd::followDawSelection,
    Cmd::scrollLeft,
    Cmd::scrollRight,
    Cmd::zoomIn,
    Cmd::zoomOut,
    Cmd::addNote,
    Cmd::velocityTool,
    Cmd::removeOverlap,
    Cmd::quantizeNotes,
    Cmd::quantizeStarts,
    Cmd::quantizeDurations,
    Cmd::joinNotes,
    Cmd::chordifyNotes,
    Cmd::splitNote,
    Cmd::makeMonophonic,
    Cmd::legato,
    Cmd::fixedLength,
    Cmd::smartTool,
    Cmd::splitTool,
    Cmd::deleteTool,
    Cmd::autoFitMidiNotes,
    Cmd::compactDrums,
    Std::undo,
    Std::redo,
    Std::cut,
    Std::copy,
    Std::paste,
    Std::del,
    Std::selectAll,
};
// Adding or removing an id means changing this count as well.
static_assert (std::size (allCommands) == 35);

// commandModifier is Cmd on macOS and Ctrl elsewhere, so 'z' with shiftModifier gives Cmd+Shift+Z
// or Ctrl+Shift+Z. A text character of 0 matches whatever character the key event carries.
juce::KeyPress commandKey (int keyCode, int extraModifiers = 0)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (juce::ModifierKeys::commandModifier | extraModifiers), 0);
}
} // namespace

// A command this view does not take passes to the nearest parent component that is a command
// target; the result is null when there is none.
juce::ApplicationCommandTarget* LyraxEditorViewBase::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void LyraxEditorViewBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (allCommands, static_cast<int> (std::size (allCommands)));
}

void LyraxEditorViewBase::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    auto* noteEditor = GetNotesEditor();
    jassert (noteEditor != nullptr); // every view has its note editor

    // Must come before the switch: the editing cases below would otherwise report their commands
    // as disabled even while the note editor can perform them.
    if (noteEditor != nullptr && noteEditor->HandlesCommand (commandId))
        return noteEditor->getCommandInfo (commandId, info);

    const auto editing = "Editing";
    const auto general = "General";
    const auto view = "View";

    switch (commandId)
    {
        // The five cases from here to Select All describe editing commands that nobody can perform
        // at the moment. They keep their names and shortcuts but are inactive, so a menu can still
        // show them greyed out.
        case Std::del:
            info.setInfo (TRANS ("Delete"), {}, editing, 0);
            info.setActive (false);
            break;
        case Std::cut:
            info.setInfo (TRANS ("Cut"), {}, editing, 0);
            info.addDefaultKeypress ('x', juce::ModifierKeys::commandModifier);
            info.setActive (false);
            break;
        case Std::copy:
            info.setInfo (TRANS ("Copy"), {}, editing, 0);
            info.addDefaultKeypress ('c', juce::ModifierKeys::commandModifier);
            info.setActive (false);
            break;
        case Std::paste:
            info.setInfo (TRANS ("Paste"), {}, editing, 0);
            info.addDefaultKeypress ('v', juce::ModifierKeys::commandModifier);
            info.setActive (false);
            break;
        case Std::selectAll:
            info.setInfo (TRANS ("Select All"), {}, editing, 0);
            info.addDefaultKeypress ('a', juce::ModifierKeys::commandModifier);
            info.setActive (false);
            break;
        // The name includes the description of the step that would be undone, so it is only as
        // fresh as the last call. The command needs both an edited track and a step to undo; redo
        // follows the same rule.
        case Std::undo:
            info.setInfo (TRANS ("Undo ") + m_undoManager.getUndoDescription(), TRANS ("Undo"), editing, 0);
            info.defaultKeypresses.add (commandKey ('z'));
            info.setActive (isTrackEdited() && m_undoManager.canUndo());
            break;
        case Std::redo:
            info.setInfo (TRANS ("Redo ") + m_undoManager.getRedoDescription(), TRANS ("Redo"), editing, 0);
            info.defaultKeypresses.add (commandKey ('z', juce::ModifierKeys::shiftModifier));
            info.setActive (isTrackEdited() && m_undoManager.canRedo());
            break;
        case Cmd::about:
            info.setInfo (juce::String ("About ") + LYRAX_PRODUCT_NAME, {}, general, 0);
            break;
        case Cmd::settings:
            info.setInfo ("Settings...", "Show the settings dialog", general, 0);
            info.defaultKeypresses.add (commandKey (','));
            info.defaultKeypresses.add (commandKey ('s', juce::ModifierKeys::shiftModifier));
            break;
        case Cmd::documentation:
            info.setInfo ("Documentation", {}, general, 0);
            break;
        case Cmd::website:
            info.setInfo ("Goto website", {}, general, 0);
            break;
        case Cmd::followDawSelection:
            info.setInfo (TRANS ("Selection"), TRANS ("Make the current editing track follow selection in DAW"), general, 0);
            info.setTicked (m_followDawSelection);
            break;
        case Cmd::toggleLoop:
            info.setInfo (TRANS ("Toggle Loop"), TRANS ("Toggle looping audio over the selected time"), "Looping", 0);
            info.addDefaultKeypress ('l', juce::ModifierKeys::noModifiers);
            break;
        // An empty m_editingTrack means that no track is being edited, which leaves zoom, scroll
        // and analyze inactive.
        case Cmd::zoomIn:
            info.setInfo (TRANS ("Zoom in"), TRANS ("Zoom in on the song"), view, 0);
            info.addDefaultKeypress (juce::KeyPress::upKey, juce::ModifierKeys::noModifiers);
            info.setActive (m_editingTrack.isNotEmpty());
            break;
        case Cmd::zoomOut:
            info.setInfo (TRANS ("Zoom out"), TRANS ("Zoom out on the song"), view, 0);
            info.addDefaultKeypress (juce::KeyPress::downKey, juce::ModifierKeys::noModifiers);
            info.setActive (m_editingTrack.isNotEmpty());
            break;
        case Cmd::scrollLeft:
            info.setInfo (TRANS ("Scroll left"), TRANS ("Scroll song to the left"), view, 0);
            info.addDefaultKeypress (juce::KeyPress::leftKey, juce::ModifierKeys::noModifiers);
            info.setActive (m_editingTrack.isNotEmpty());
            break;
        case Cmd::scrollRight:
            info.setInfo (TRANS ("Scroll right"), TRANS ("scroll song to the right"), view, 0);
            info.addDefaultKeypress (juce::KeyPress::rightKey, juce::ModifierKeys::noModifiers);
            info.setActive (m_editingTrack.isNotEmpty());
            break;
        case Cmd::analyze:
            info.setInfo (TRANS ("Analyze"), TRANS ("Re-analyze audio to determine midi notes"), "Analyzers", 0);
            info.setActive (m_editingTrack.isNotEmpty());
            break;
        default:
            break; // not a command of this view: the info stays as it was
    }
}

// Returning true tells JUCE that the command was dealt with; false lets it try the next target in
// the chain.
bool LyraxEditorViewBase::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    auto* noteEditor = GetNotesEditor();
    jassert (noteEditor != nullptr);

    if (noteEditor != nullptr && noteEditor->HandlesCommand (info.commandID))
        return noteEditor->perform (info);

    switch (info.commandID)
    {
        // Reached only when the note editor declined the command. It is accepted without effect,
        // so it does not travel on to a parent target.
        case Std::del:
        case Std::cut:
        case Std::copy:
        case Std::paste:
            return true;
        case Std::selectAll:
            return false; // no editing layer, so no notes to select
        case Std::undo:
        case Std::redo:
            // Undo and redo share one call, in which true stands for undo and false for redo. They
            // go through the note editor, not straight to the undo manager.
            if (noteEditor != nullptr)
                noteEditor->PerformUndoRedo (info.commandID == Std::undo);
            return true;
        case Cmd::about:
            showAboutWindow();
            return true;
        case Cmd::settings:
            openSettingsWhenNothingIsModal();
            return true;
        case Cmd::documentation:
            lyrax::openInBrowser (juce::URL (lyrax::g_urlUsersGuide));
            return true;
        case Cmd::website:
            lyrax::openInBrowser (juce::URL (lyrax::g_urlHomepage));
            return true;
        case Cmd::followDawSelection:
            FollowDawSelectedTrack (! m_followDawSelection, true);
            return true;
        case Cmd::toggleLoop:
            m_playHeadState.SetIsLooping (! m_playHeadState.isLooping.load());
            return true;
        case Cmd::zoomIn:
            zoomHorizontally (zoomInFactor);
            return true;
        case Cmd::zoomOut:
            zoomHorizontally (zoomOutFactor);
            return true;
        case Cmd::scrollLeft:
            // A negative fraction moves towards the start of the song.
            scrollHorizontally (-scrollFraction);
            return true;
        case Cmd::scrollRight:
            scrollHorizontally (scrollFraction);
            return true;
        case Cmd::analyze:
            analyzeSelectedTrack();
            return true;
        default:
            return false;
    }
}

void LyraxEditorViewBase::openSettingsWhenNothingIsModal()
{
    // The request is dropped, not queued, while any component is modal or when no
    // showSettingsDialog callback has been set.
    if (juce::Component::getCurrentlyModalComponent() == nullptr && showSettingsDialog)
        showSettingsDialog();
}

//==============================================================================
void LyraxEditorViewBase::zoomHorizontally (double factor)
{
    // Scales the visible range about a reference time that keeps its relative place in the view.
    // With a song of 0 to 100 s, 20 to 40 s visible, the centre as reference and a factor of 0.8,
    // zoom is 0.16 and the span 16 s, which gives 22 to 38 s if the limits allow it.
    auto& model = m_viewModel;
    const auto total = model.totalRange;
    const auto visible = model.visibleRange;
    const auto totalLength = total.getLength();

    // Zoom is the visible share of the song, so 1 shows all of it. A song of no length would
    // divide by zero and counts as fully shown.
    auto zoom = totalLength == 0.0 ? 1.0 : visible.getLength() * factor / totalLength;

    // Stays at time 0 for a zoomRefPoint that none of the cases names.
    double reference = 0.0;
    switch (static_cast<int> (model.zoomRefPoint))
    {
        case ViewModel::zoomAtPlayHead:
            reference = m_playHeadState.GetDisplayPlayheadTime();
            break;
        case ViewModel::zoomAtVisibleStart:
            reference = visible.getStart();
            break;
        case ViewModel::zoomAtVisibleCentre:
            reference = (visible.getStart() + visible.getEnd()) / 2.0;
            break;
        default:
            break;
    }

    // Without a song nothing is changed, not even the stored zoom factor.
    if (total.getEnd() <= 0.0)
        return;

    zoom = juce::jlimit (model.zoomMin, model.zoomMax, zoom);
    model.zoomFactor = zoom;

    // The minimum span is applied after the zoom limits and wins over them, so on a short song the
    // range can be wider than zoomFactor alone would give.
    const auto span = juce::jmax (zoom * total.getEnd(), ViewModel::minimumVisibleSpan);
    const auto visibleSpan = visible.getLength();

    double start, end;

    if (visibleSpan > 0.0)
    {
        // Both edges keep their distance from the reference in proportion to the new span. A
        // reference outside the view works too: zooming 20 to 40 s by 0.8 about time 0 gives 16 to
        // 32 s.
        start = reference + (visible.getStart() - reference) * span / visibleSpan;
        end = juce::jmax (start, reference + (visible.getEnd() - reference) * span / visibleSpan);
    }
    else
    {
        // Nothing shown yet: the new span is centred on the reference time, inside the song.
        start = juce::jlimit (total.getStart(), juce::jmax (total.getStart(), total.getEnd() - span), reference - span / 2.0);
        end = start + span;
    }

    model.setVisibleRange ({ start, end });
}

// Moves the view by a share of its own length, so a step covers less time the further the view is
// zoomed in: 0.3 s with 10 s visible, 3 s with 100 s.
void LyraxEditorViewBase::scrollHorizontally (double fraction)
{
    auto& model = m_viewModel;
    const auto totalEnd = model.totalRange.getEnd();
    const auto visible = model.visibleRange;

    auto start = visible.getStart() + fraction * visible.getLength();
    auto end = juce::jmax (start, start + model.visibleLength);

    // Slides the range back to end with the song and keeps its length: 90.1 to 100.1 s in a song
    // of 100 s becomes 90 to 100 s.
    if (end > totalEnd)
    {
        start = totalEnd - (end - start);
        end = totalEnd;
    }

    // Has to follow the end check, which can push the start below zero when the range is longer
    // than the song. For a 10 s range in a 5 s song that check gives -5 to 5 s, and this one turns
    // it into 0 to 10 s.
    if (start < 0.0)
    {
        end = juce::jmax (end - start, 0.0);
        start = 0.0;
    }

    // Compared with a tolerance because the arithmetic above can leave rounding errors. Scrolling
    // on at either end of the song then does not set the range again.
    if (std::abs (start - visible.getStart()) < sameRangeTolerance && std::abs (end - visible.getEnd()) < sameRangeTolerance)
        return;

    model.setVisibleRange ({ start, end });
}

//==============================================================================
void LyraxEditorViewBase::showAboutWindow()
{
    // At most one About dialog is open: asking again brings the existing one to the front.
    if (auto* open = m_aboutDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    // Sized before launch because the dialog window fits itself to its content.
    auto about = std::make_unique<AboutWindow>();
    about->setSize (AboutWindow::width, AboutWindow::height);
    about->onClose = [this] { m_aboutDialog = nullptr; };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About";
    options.dialogBackgroundColour = findColour (LyraxColourIds::headerColourId);
    // From here on the dialog owns the content and deletes it.
    options.content.setOwned (about.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    // Returns at once, with the dialog still open. JUCE deletes the dialog when it is dismissed,
    // so m_aboutDialog only observes it and must not delete it.
    auto* dialog = options.launchAsync();
    m_aboutDialog = dialog;

    if (dialog != nullptr)
    {
        dialog->setAlwaysOnTop (true);
        m_globalState.modalDialogShown (*dialog);
    }
}
