#include "editor/LyraxEditorViewBase.h"

#include "editor/NoteReplacementWarning.h"
#include "model/core/Identifiers.h"

bool LyraxEditorViewBase::trackNotesEdited (int index) const
{
    return m_pitchModel.getGroupPropertyBool (index, IDs::NotesEdited);
}

void LyraxEditorViewBase::askBeforeReplacingNotes (std::function<void()> replace)
{
    const auto trackText = m_isAra ? ":\n    '" + m_editingTrack + "' ? " : juce::String (" this track?");

    m_openQuestion = ShowNoteReplacementWarning (this, trackText, [replace = std::move (replace)] (int answer) {
        if (answer == 1)
            replace();
    });
}

void LyraxEditorViewBase::analyzeSelectedTrack()
{
    const auto index = m_pitchModel.GetIndexOfGroup (m_editingTrack);

    if (index < 0)
        return;

    if (! trackNotesEdited (index))
        return m_pitchModel.ReAnalyzePitches (m_editingTrack);

    // The answer applies to the track asked about, whatever is edited by then.
    askBeforeReplacingNotes ([this, track = m_editingTrack] { m_pitchModel.ReAnalyzePitches (track); });
}

void LyraxEditorViewBase::changeAlgo (const juce::String& algorithmName)
{
    const auto index = m_pitchModel.GetIndexOfGroup (m_editingTrack);

    if (index < 0)
        return;

    if (m_pitchModel.getGroupPropertyString (index, IDs::PitchAlgoName) == algorithmName)
        return;

    if (! trackNotesEdited (index))
        return applyAlgorithmChange (m_editingTrack, algorithmName);

    askBeforeReplacingNotes ([this, track = m_editingTrack, algorithmName] { applyAlgorithmChange (track, algorithmName); });
}

void LyraxEditorViewBase::applyAlgorithmChange (const juce::String& trackName, const juce::String& algorithmName)
{
    // Found again by name: a track renamed or removed while the question was open gets
    // nothing, and no other track is changed in its place.
    const auto index = m_pitchModel.GetIndexOfGroup (trackName);

    if (index < 0)
        return;

    m_pitchModel.SetAlgoName (index, algorithmName.toStdString(), true);
    m_appSettings.SetDefaultAlgoName (algorithmName);
    m_pitchModel.SetDefaultAlgoName (algorithmName.toStdString());
}
