#include "tests/nonara/support/NonAraViewTestSupport.h"

#include "editor/EditorCommandIds.h"

namespace lyrax::test
{
bool NoteEditorDouble::HandlesCommand (int commandId)
{
    namespace Cmd = EditorCommandIds;
    for (const auto own : { Cmd::quantizeNotes, Cmd::quantizeStarts, Cmd::quantizeDurations, Cmd::joinNotes,
                            Cmd::splitNote, Cmd::makeMonophonic, Cmd::velocityTool, Cmd::removeOverlap, Cmd::addNote,
                            Cmd::smartTool, Cmd::splitTool, Cmd::deleteTool, Cmd::legato, Cmd::fixedLength,
                            Cmd::chordifyNotes, Cmd::autoFitMidiNotes, Cmd::compactDrums })
        if (commandId == own)
            return true;
    return false;
}

void NoteEditorDouble::removeListener (NoteEditorListener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void NoteEditorDouble::announce (bool shown, bool notes)
{
    // The fields are set before the callbacks, so a listener that asks hasShownLayers() or
    // hasNoteLayers() gets the new values. Listeners must not be added or removed during a
    // callback, because the loop walks the vector itself.
    shownLayers = shown;
    noteLayers = notes;
    for (auto* listener : listeners)
        listener->OnEditorHasResults (shown, notes);
}

NonAraNoteEditor::Parts makeNoteEditorDoubles (const NonAraNoteEditor::Context&)
{
    NonAraNoteEditor::Parts parts;
    parts.editor = std::make_unique<NoteEditorDouble>();
    parts.header = std::make_unique<NoteEditorHeaderDouble>();
    parts.horizontalScrollbar = std::make_unique<juce::Component> ("horizontal scrollbar");
    parts.verticalScrollbar = std::make_unique<juce::Component> ("vertical scrollbar");
    return parts;
}

NonAraViewFixture::NonAraViewFixture()
    : captureFolder (temporary.getChildFile ("Captures"))
{
    state = std::make_unique<NonAraGlobalState>();
    state->appSettings.SetCaptureFolder (captureFolder.getFullPathName());
    captureFolder.createDirectory();
    // Every algorithm made here shares one control, so a single hold() or release() reaches them
    // all.
    state->setAlgorithmMaker ([this] (const std::string&, float, std::array<float, 9>) {
        return std::make_unique<FakeAlgorithm> (algorithm);
    });
    renderer = std::make_unique<LyraxNonAraPlaybackRenderer> (state->pitchModel, &state->synthFactory, nullptr);
    renderer->prepareToPlay (48000.0, 480, 2);
}

NonAraViewFixture::~NonAraViewFixture()
{
    // The view goes first because it was given the renderer and the state. The gate is then
    // released so that no held ComputeMidi keeps waiting, and the renderer goes before the state
    // whose pitch model and synth factory it was given.
    closeView();
    algorithm->release();
    renderer.reset();
    state.reset();
}

void NonAraViewFixture::openView (int width, int height)
{
    closeView();
    view = std::make_unique<LyraxNonAraEditorView> (uiState, *state, playHead, state->keyboardState, state->appSettings,
                                                    state->sharedLookAndFeel->lookAndFeel, &processor, renderer.get(),
                                                    makeNoteEditorDoubles);
    view->setupToolbar();
    view->m_commandManager.registerAllCommandsForTarget (view.get());
    view->m_commandManager.setFirstCommandTarget (view.get());
    view->addKeyListener (view->m_commandManager.getKeyMappings());
    playHead.listeners.add (view.get());
    view->setSize (width, height);

    window = std::make_unique<juce::DocumentWindow> ("Capture editor", juce::Colours::black, 0, false);
    window->setUsingNativeTitleBar (false);
    // The window must not own the view, since the fixture's unique_ptr deletes it.
    window->setContentNonOwned (view.get(), true);
    window->setTopLeftPosition (20, 20);
    window->addToDesktop();
    window->setVisible (true);

    view->RestoreUiFromState();
}

void NonAraViewFixture::closeView()
{
    // Safe to call with nothing open, as openView and the destructor do. The UI state is saved
    // while the view still exists, and the window lets go of the view before either is destroyed.
    if (view != nullptr)
        view->SaveUiToState();
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    view.reset();
}

NoteEditorDouble& NonAraViewFixture::noteEditor()
{
    // The reference cast throws std::bad_cast if the workspace holds anything but the double from
    // makeNoteEditorDoubles.
    return dynamic_cast<NoteEditorDouble&> (workspace().getNoteEditor());
}

NoteEditorHeaderDouble& NonAraViewFixture::header()
{
    return dynamic_cast<NoteEditorHeaderDouble&> (workspace().getNoteEditorHeader());
}

juce::File NonAraViewFixture::writeCapture (const juce::String& name, double seconds)
{
    const auto file = captureFolder.getChildFile (name);
    // A FileOutputStream appends to an existing file, so an old capture of the same name has to go
    // first.
    file.deleteFile();
    constexpr double rate = 48000.0;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    juce::AudioBuffer<float> samples (2, (int) (seconds * rate));
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const auto t = (double) (i % 24000) / rate; // a hit every half second
            // The tone makes 55 whole cycles per half second and has decayed to about 0.002 by
            // then, so each restart begins at zero without a jump.
            samples.setSample (channel, i, (float) (0.8 * std::exp (-t * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
        }
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}
} // namespace lyrax::test
