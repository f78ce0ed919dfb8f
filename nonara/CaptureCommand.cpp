/*
 * Runs a recording for the editor and keeps the overlay, the song's time range, the state and the
 * song model in step with it. Arm hands an unused file name to the renderer; if that fails,
 * refuseCapture takes the armed overlay back and warns. Stop turns the renderer's result into a
 * clip, or brings the instructions back when there is none. Whether a capture runs is asked of the
 * renderer, not stored here.
 */
#include "nonara/CaptureCommand.h"

#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "nonara/NonAraGlobalState.h"

namespace
{
constexpr const char* captureFilePrefix = "Lyrax_";
constexpr const char* captureFileExtension = ".wav";

/** Room after a new clip in the song's time range, seconds. */
constexpr double rangeMarginAfterClip = 2.0;
} // namespace

CaptureCommand::CaptureCommand (NonAraGlobalState& state,
                                LyraxNonAraPlaybackRenderer* renderer,
                                ViewModel& viewModel,
                                SongModelNonAra& songModel,
                                CaptureAudioOverlay& overlay,
                                juce::Component& workspace)
    : m_state (state),
      m_renderer (renderer),
      m_viewModel (viewModel),
      m_songModel (songModel),
      m_overlay (overlay),
      m_workspace (workspace)
{
}

CaptureCommand::~CaptureCommand() = default;

//==============================================================================
juce::String CaptureCommand::captureFileStem (juce::Time armedAt)
{
    // Windows forbids ":" in file names, hence the dashes: a time of 4:05:06pm becomes 4-05-06pm.
    const auto when = armedAt.toString (true, true, true, false).replace (":", "-").replace (" ", "_");
    return captureFilePrefix + when;
}

juce::File CaptureCommand::chooseCaptureFile (const juce::File& folder, juce::Time armedAt)
{
    return folder.getNonexistentChildFile (captureFileStem (armedAt), captureFileExtension, true);
}

bool CaptureCommand::isCaptureActive() const
{
    return m_renderer != nullptr && m_renderer->isCaptureActive();
}

//==============================================================================
bool CaptureCommand::Arm()
{
    if (! m_overlay.isVisible())
        m_overlay.showIn (m_workspace);
    m_overlay.SetCaptureArmed (true);

    // A running capture keeps its file and its start: arming again only shows the overlay.
    if (isCaptureActive())
        return true;

    const auto folder = m_state.appSettings.GetCaptureFolder();
    folder.createDirectory(); // a failure shows as the file that cannot be written

    // A null renderer is refused in the same way as a failed start; the clock is then not read.
    if (m_renderer != nullptr && m_renderer->StartCapture (chooseCaptureFile (folder, clock())))
        return true;

    refuseCapture (folder);
    return false;
}

void CaptureCommand::refuseCapture (const juce::File& folder)
{
    // Nothing records: the overlay must not say otherwise.
    m_overlay.hide();
    m_overlay.SetCaptureArmed (false);
    // Comes after hiding, because it may put the overlay back, this time unarmed.
    showInstructionsWhenNothingIsShown();

    juce::Logger::writeToLog ("Audio capture could not start: no audio file could be written in the capture folder "
                              + folder.getFullPathName() + ".");
    // The path stays outside TRANS, so the texts to translate are fixed keys that do not vary with
    // the folder.
    m_warning = lyrax::showScopedAsync (
        lyrax::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, TRANS (warningTitle),
                              TRANS ("Audio capture could not start: no audio file could be written in the capture "
                                     "folder.")
                                  + "\n\n" + folder.getFullPathName() + "\n\n"
                                  + TRANS ("Check that the folder can be written, or choose another capture folder "
                                           "in the settings."),
                              "Ok", &m_workspace),
        nullptr);
}

void CaptureCommand::Stop (const juce::String& editedTrack)
{
    m_overlay.hide();
    m_overlay.SetCaptureArmed (false);

    if (m_renderer == nullptr)
    {
        showInstructionsWhenNothingIsShown();
        return;
    }

    const auto result = m_renderer->StopCapture();
    // A negative start means that no block played between arming and stopping: the renderer sets
    // -1 on arming and the first playing block replaces it.
    if (result.filePath.isEmpty() || result.startSeconds < 0.0)
    {
        showInstructionsWhenNothingIsShown();
        return;
    }

    // The range only grows. With a range of 0 to 10 s and a 5 s take from 12 s, the end becomes
    // max (10, 12 + 2 + 5) = 19 and the start stays 0.
    const auto total = m_viewModel.totalRange;
    const auto end = std::max (total.getEnd(), result.startSeconds + rangeMarginAfterClip + result.lengthSeconds);
    m_viewModel.setTotalRange ({ std::min (total.getStart(), end), end });

    const auto clip = juce::File (result.filePath).getFileName();
    m_state.AddClipToTrack (editedTrack, clip, result.startSeconds, result.lengthSeconds);

    // Read after StopCapture, which moves the last queued snapshots into this list. An empty list
    // leaves the song model's events as they are.
    if (const auto& snapshots = m_renderer->getSnapshots(); ! snapshots.empty())
        m_songModel.SetCapturedTransportEvents (snapshots);
}

void CaptureCommand::showInstructionsWhenNothingIsShown()
{
    if (noteEditorShowsAnyLayer && noteEditorShowsAnyLayer())
        return;

    m_overlay.showIn (m_workspace);
    m_overlay.SetCaptureArmed (false);
}
