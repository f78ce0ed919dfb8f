/*
 * Builds and tears down a complete note editor around shared models, and turns short note lists
 * into analysis results for it. Stored results go into the pitch model under a key of clip and
 * track, while the document owner lists the clip as "track|clip"; the clip's note layer is then
 * found by that name plus ":midi". What the editor reports to its listener ends up in a
 * transcript. Construction and destruction follow the order in which the objects refer to each
 * other.
 */
#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "model/AnalysisKey.h"

namespace lyrax::test
{
void RecordingNoteEditorListener::OnEditorHasResults (bool hasLayers, bool hasShownLayers)
{
    transcript.push_back (std::string ("results ") + (hasLayers ? "true" : "false") + " "
                          + (hasShownLayers ? "true" : "false"));
    // Runs once the entry is in the transcript, so a hook can read it; calling an empty function
    // would throw.
    if (afterRecording)
        afterRecording();
}

void RecordingNoteEditorListener::OnEditorMouseDown (const juce::String& trackName)
{
    transcript.push_back ("mouse down " + trackName.toStdString());
    if (afterRecording)
        afterRecording();
}

std::shared_ptr<AAudioToPitch::OutputResults> makeNoteResults (const std::vector<FixtureNote>& notes, bool drums,
                                                               double length, double timelineStart)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->notes = std::make_shared<NoteEventList>();
    for (const auto& n : notes)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = n.start;
        note->endSecs = n.end;
        note->note = n.note;
        note->velocity = n.velocity;
        // Frames run at 100 a second and are cut to whole numbers: 1.5 s is frame 150.
        note->startFrame = static_cast<int32_t> (n.start * 100);
        note->endFrame = static_cast<int32_t> (n.end * 100);
        results->notes->Insert (std::move (note));
    }
    results->isDrumResult = drums;
    results->clipLengthSecs = length;
    results->timelineStartSecs = timelineStart;
    results->timelineEndSecs = timelineStart + length;
    // The audio window starts at 0 wherever the clip lies: start 5 and length 10 give 5 to 15 on
    // the timeline but 0 to 10 in the audio.
    results->audioStartSecs = 0.0;
    results->audioEndSecs = length;
    return results;
}

NoteEditorFixture::NoteEditorFixture()
{
    // A folder of the fixture's own: the settings watch their folder, and test programs
    // run side by side.
    settingsFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("noteeditor-test-" + juce::Uuid().toString())
                       .getChildFile ("settings.xml");
    settings = std::make_unique<AppSettings> (settingsFile);
    pitchModel.setDocControllerCallbacks (&owner);
    addTrack ("drums", false, false, true);

    editor = std::make_unique<NoteEditor> (models.playHead, pitchModel, models.viewModel, models.song, *settings,
                                           commandManager, undoManager, keyboardState, true);
    editor->setBounds (0, 0, width, height);
    editor->addListener (&listener);
    editor->SetHeader (&header);
    window.addAndMakeVisible (*editor);
    models.show (0.0, 10.0, 10.0);
}

NoteEditorFixture::~NoteEditorFixture()
{
    editor->removeListener (&listener);
    window.removeChildComponent (editor.get());
    // The editor was given a reference to the settings, so it goes first; the settings go before
    // their folder is deleted.
    editor.reset();
    // The owner is declared after the pitch model and so destroyed before it; the model must drop
    // the pointer now.
    pitchModel.setDocControllerCallbacks (nullptr);
    settings.reset();
    settingsFile.getParentDirectory().deleteRecursively();
}

void NoteEditorFixture::addTrack (const juce::String& name, bool showSpectrogram, bool showNotes, bool showMidi,
                                  juce::Colour colour)
{
    pitchModel.AddGroup (name, name, showSpectrogram, showNotes, showMidi, colour);
}

void NoteEditorFixture::store (const juce::String& track, const juce::String& clip,
                               std::shared_ptr<AAudioToPitch::OutputResults> results)
{
    auto& clips = owner.clipNames[track];
    // A clip stored twice is listed once. Listing comes before the results are set, so code that
    // reacts to them finds the clip with the owner.
    if (std::find (clips.begin(), clips.end(), track + "|" + clip) == clips.end())
        clips.push_back (track + "|" + clip);
    pitchModel.SetPitchNoteResultsForClip ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kNoteResults },
                                           std::move (results), PitchModel::NoteResultsOrigin::Restored);
}

juce::Image NoteEditorFixture::paintEditor()
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

NoteLayer* NoteEditorFixture::noteLayer (const juce::String& base) const
{
    // Null when no layer has that name or the layer is of another type.
    return dynamic_cast<NoteLayer*> (editor->findLayer (base + ":midi").get());
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).withAlpha (1.0f);
}
} // namespace lyrax::test
