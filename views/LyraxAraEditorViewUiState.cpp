// The ARA editor view's part of the editor's UI state: which track it edits, kept in a
// form that finds the track again after the host renamed, reordered or duplicated its
// tracks, or creates it only later.

#include "ara/LyraxAraRegionSequence.h"
#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"
#include "editor/SnapToComboToolbarItem.h"
#include "model/GlobalState.h"
#include "views/LyraxAraEditorView.h"

#include <cmath>

namespace
{
namespace Keys
{
    // These strings name the properties in the saved UI state tree, so changing one makes
    // RestoreUiFromState miss the value stored under the old name and take its default.
    constexpr const char* editingTrack = "editingTrack";
    constexpr const char* editingRegionId = "editingRegionID";
    constexpr const char* editingTrackIdentity = "editingTrackIdentity";
    constexpr const char* editingTrackDuplicate = "editingTrackDuplicate";
    constexpr const char* editingTrackExactDuplicate = "editingTrackExactDuplicate";
    constexpr const char* editingTrackLabel = "editingTrackLabel";
    constexpr const char* editingTrackOrder = "editingTrackOrder";
    constexpr const char* isLoop = "isLoop";
    constexpr const char* loopRange = "loopRange";
    constexpr const char* visibleTime = "visTime";
    constexpr const char* visibleNotes = "visNote";
} // namespace Keys

/** The note-editor range restored when none was saved: the whole keyboard. */
const juce::Range<double> fullKeyboardRange { 0.0, 783.0 };

// dynamic_cast gives null both for a null sequence and for one of another class, so either case
// yields an empty identity.
juce::String identityOf (const arakit::RegionSequence* sequence)
{
    if (const auto* lyraxSequence = dynamic_cast<const LyraxAraRegionSequence*> (sequence))
        return lyraxSequence->getTrackIdentity();
    return {};
}

// Text that does not start with a number reads as 0, and the finite check turns "inf" or "nan"
// into 0 as well, so neither can reach a range.
double numberOrZero (const juce::String& text)
{
    const auto value = text.trim().getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}
} // namespace

juce::Range<double> LyraxAraEditorView::rangeFromVar (const juce::var& value)
{
    // For example "2|8" gives 2 to 8, and an empty property gives 0 to 0, which the callers in
    // RestoreUiFromState take as nothing saved.
    const auto parts = juce::StringArray::fromTokens (value.toString(), "|", "");
    const auto start = parts.size() > 0 ? numberOrZero (parts[0]) : 0.0;
    const auto end = parts.size() > 1 ? numberOrZero (parts[1]) : 0.0;
    // The larger value becomes the end so that it never lies before the start: "5|3" turns into
    // the empty range 5 to 5.
    return { start, std::max (start, end) };
}

//==============================================================================
void LyraxAraEditorView::SaveUiToState()
{
    LyraxEditorViewBase::SaveUiToState();

    const auto* edited = m_editedRegionSequence;

    juce::String regionId;
    // The first clip stands for the track. A track without clips stores an empty ID, which is what
    // later lets RestoreUiFromState match by order index and label instead.
    if (edited != nullptr && ! edited->getPlaybackRegions().empty())
        regionId = m_controller.GetPlaybackRegionArchiveID (edited->getPlaybackRegions().front());
    m_uiState.setProperty (Keys::editingRegionId, regionId, nullptr);

    // A saved identity that has not matched a track yet must survive later saves.
    if (m_pendingTrackIdentity.isEmpty())
        m_uiState.setProperty (Keys::editingTrackIdentity, identityOf (edited), nullptr);

    const auto label = lyrax::ara::DisplayName (edited);
    int sameIgnoringCase = 0;
    int sameExactly = 0;
    if (m_document != nullptr)
    {
        // The loop also meets the edited track itself, so a unique label counts 1 and only a count
        // above 1 means a duplicate.
        for (const auto* sequence : m_document->getRegionSequences())
        {
            const auto name = lyrax::ara::DisplayName (sequence);
            if (name.equalsIgnoreCase (label))
                ++sameIgnoringCase;
            if (name == label)
                ++sameExactly;
        }
    }

    // With tracks "Vox" and "vox" and the first one edited, the counts are 2 and 1: a duplicate
    // when case is ignored, but not an exact one. The restore uses this difference to choose its
    // lookup.
    m_uiState.setProperty (Keys::editingTrackDuplicate, sameIgnoringCase > 1, nullptr);
    m_uiState.setProperty (Keys::editingTrackExactDuplicate, sameExactly > 1, nullptr);
    m_uiState.setProperty (Keys::editingTrackLabel, label, nullptr);
    m_uiState.setProperty (Keys::editingTrackOrder, edited != nullptr ? edited->getOrderIndex() : -1, nullptr);
}

// This view's own track goes in first, so the loop skips this view to avoid adding it twice. Only
// direct children of each open editor are searched, and a view without a track adds an empty name.
juce::StringArray LyraxAraEditorView::tracksEditedByOpenEditors() const
{
    juce::StringArray tracks;
    tracks.add (m_editingTrack);

    for (auto* editor : m_globalState.openEditors)
        if (editor != nullptr)
            for (auto* child : editor->getChildren())
                if (auto* view = dynamic_cast<LyraxEditorViewBase*> (child); view != nullptr && view != this)
                    tracks.add (view->m_editingTrack);

    return tracks;
}

// Looks for the track from the strongest clue to the weakest: identity, clip ID with label, order
// index with label, then the plain name. If none leads to a visible track, the host's selection
// and then the first track not yet edited are tried. The track is set before the snapping, loop
// and visible ranges are restored.
void LyraxAraEditorView::RestoreUiFromState()
{
    // The setter puts the old flag value back on every way out of the method, so the flag cannot
    // stay set by accident.
    const juce::ScopedValueSetter<bool> restoring (m_restoringUiState, true);

    auto trackName = PitchModel::SanatizeRegionSeqName (m_uiState.getProperty (Keys::editingTrack).toString());
    // Stays set when no track has this identity, which makes SaveUiToState leave the stored
    // identity alone until its track turns up.
    m_pendingTrackIdentity = m_uiState.getProperty (Keys::editingTrackIdentity).toString();
    const auto regionId = m_uiState.getProperty (Keys::editingRegionId).toString();

    arakit::RegionSequence* foundByIdentity = m_controller.FindRegionSequenceForIdentity (m_pendingTrackIdentity);
    if (foundByIdentity != nullptr)
    {
        trackName = lyrax::ara::TrackName (foundByIdentity);
        m_pendingTrackIdentity.clear();
    }
    else
    {
        const auto label = m_uiState.getProperty (Keys::editingTrackLabel, trackName).toString();
        const auto duplicate = static_cast<bool> (m_uiState.getProperty (Keys::editingTrackDuplicate, false));
        // A state saved without this property counts as an exact duplicate, so the stricter first
        // lookup below is skipped for it.
        const auto exactDuplicate = static_cast<bool> (m_uiState.getProperty (Keys::editingTrackExactDuplicate, true));

        arakit::PlaybackRegion* region = nullptr;
        // The labels differ only in case here, as with "Vox" and "vox", so a clip is accepted only
        // if its track shows exactly the saved label. Otherwise the lookup below runs with the
        // saved duplicate flag.
        if (duplicate && ! exactDuplicate)
        {
            region = m_controller.FindPlaybackRegionForArchiveID (regionId.toStdString(), label, false);
            if (region != nullptr && lyrax::ara::DisplayName (region->getRegionSequence()) != label)
                region = nullptr;
        }
        if (region == nullptr)
            region = m_controller.FindPlaybackRegionForArchiveID (regionId.toStdString(), label, duplicate);

        if (region != nullptr && region->getRegionSequence() != nullptr)
            trackName = lyrax::ara::TrackName (region->getRegionSequence());
    }

    const auto visible = visibleRegionSequences();

    // Used only when neither an identity nor a clip ID can point to the track. Position and label
    // must both match: with order 2 and "Bass" saved, a "Drums" track now at 2 is passed over.
    if (foundByIdentity == nullptr && regionId.isEmpty() && m_uiState.hasProperty (Keys::editingTrackOrder))
    {
        const auto order = static_cast<int> (m_uiState.getProperty (Keys::editingTrackOrder));
        const auto label = m_uiState.getProperty (Keys::editingTrackLabel).toString();
        for (auto* sequence : visible)
        {
            if (sequence->getOrderIndex() == order && lyrax::ara::DisplayName (sequence) == label)
            {
                trackName = lyrax::ara::TrackName (sequence);
                break;
            }
        }
    }

    // The canonical name: exactly, else ignoring case, else none.
    {
        // The exact pass runs over all visible tracks first, so a search for "bass" finds "bass"
        // even if "Bass" comes earlier in the list.
        juce::String canonical;
        for (auto* sequence : visible)
            if (lyrax::ara::TrackName (sequence) == trackName)
            {
                canonical = lyrax::ara::TrackName (sequence);
                break;
            }
        if (canonical.isEmpty())
            for (auto* sequence : visible)
                if (lyrax::ara::TrackName (sequence).equalsIgnoreCase (trackName))
                {
                    canonical = lyrax::ara::TrackName (sequence);
                    break;
                }
        // Only visible tracks were compared, so the name of a hidden track becomes empty too and
        // the fallbacks below take over.
        trackName = canonical;
    }

    if (trackName.isEmpty())
    {
        // Only the first selected track is considered, and not if an open editor already edits it,
        // so that two editors do not open on the same track.
        const auto& selected = m_editorView->getViewSelection().getRegionSequences();
        if (! selected.empty())
        {
            const auto selectedName = lyrax::ara::TrackName (selected.front());
            if (! tracksEditedByOpenEditors().contains (selectedName))
                trackName = selectedName;
        }
    }

    if (trackName.isEmpty() && m_document != nullptr)
    {
        // Names are resolved to sequences first, so the search below compares the tracks
        // themselves. If every track is taken, the name stays empty and EditTrack receives it that
        // way.
        std::vector<arakit::RegionSequence*> taken;
        for (const auto& edited : tracksEditedByOpenEditors())
            if (edited.isNotEmpty())
                if (auto* sequence = m_controller.getRegionSequenceByName (edited))
                    taken.push_back (sequence);

        for (auto* sequence : m_document->getRegionSequences())
        {
            if (std::find (taken.begin(), taken.end(), sequence) == taken.end())
            {
                trackName = lyrax::ara::TrackName (sequence);
                break;
            }
        }
    }

    const auto follow = m_appSettings.properties->getBoolValue (AppSettings::Keys::followDawSelection,
                                                                AppSettings::Defaults::followDawSelection);
    FollowDawSelectedTrack (follow, false);
    // The toolbar is given the view's own member, not the setting read above, so the button shows
    // the state the view really holds.
    m_toolbar.SetFollowDawSelection (m_followDawSelection);

    EditTrack (trackName);

    const auto snapText = m_appSettings.GetSnappingSettings();
    // Settings text that cannot be parsed leaves the current snap choice and the selector
    // untouched.
    if (const auto choice = SnapGridSelector::fromSettingsText (snapText))
    {
        m_snapChoice = *choice;
        if (auto* snapItem = m_toolbar.factory.snapSelector)
            snapItem->selector.restoreFromSettingsText (snapText);
    }

    m_playHeadState.SetIsLooping (static_cast<bool> (m_uiState.getProperty (Keys::isLoop, false)));

    auto loop = rangeFromVar (m_uiState.getProperty (Keys::loopRange));
    if (loop.isEmpty())
    {
        // A host range starting at 8 with duration 4 gives 8 to 12; a negative duration collapses
        // to an empty range at the start.
        if (const auto* hostRange = m_editorView->getViewSelection().getTimeRange())
            loop = { hostRange->start, std::max (hostRange->start, hostRange->start + hostRange->duration) };
        else
            loop = { 0.0, 4.0 };
    }
    m_playHeadState.SetLoopingRange ({ static_cast<float> (loop.getStart()), static_cast<float> (loop.getEnd()) });

    const auto visibleTime = rangeFromVar (m_uiState.getProperty (Keys::visibleTime));
    // A range of length 1 or less is replaced, not just a missing one: "3|3.5" becomes 0 to 10.
    m_viewModel.setVisibleRange (visibleTime.getLength() > 1.0 ? visibleTime : juce::Range<double> (0.0, 10.0));

    const auto visibleNotes = rangeFromVar (m_uiState.getProperty (Keys::visibleNotes));
    m_workspace->getNoteEditor().RestoreFullMidiVerticalRange (visibleNotes.isEmpty() ? fullKeyboardRange : visibleNotes);
}
