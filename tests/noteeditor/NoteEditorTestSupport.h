#pragma once

// What the note editor tests share: the models of one editor with a recording document
// owner, a recording listener and header, results made from note lists, and a window
// holding the editor.

#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteEditorHeaderInterface.h"
#include "noteeditor/NoteLayer.h"
#include "tests/model/support/RecordingDocController.h"
#include "tests/views/TimelineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lyrax::test
{
/** Records what a note editor tells its listeners: "results <hasLayers> <hasShown>". */
class RecordingNoteEditorListener : public NoteEditor::Listener
{
public:
    void OnEditorHasResults (bool hasLayers, bool hasShownLayers) override;
    void OnEditorMouseDown (const juce::String& trackName) override;

    std::vector<std::string> transcript;
    /** Called after each notification is recorded. */
    std::function<void()> afterRecording;
};

/** Counts the note editor's requests to repaint the keyboard column. */
class RecordingHeader : public NoteEditorHeaderInterface
{
public:
    void RepaintPiano() override { ++pianoRepaints; }
    void SetEditorMouseY (int y) override { mouseYs.push_back (y); }
    void SetContextMenuCallbacks (std::function<void (juce::PopupMenu&)> filler,
                                  std::function<void (int)> handler) override
    {
        menuFiller = std::move (filler);
        menuHandler = std::move (handler);
    }
    int pianoRepaints = 0;
    std::vector<int> mouseYs;
    std::function<void (juce::PopupMenu&)> menuFiller;
    std::function<void (int)> menuHandler;
};

/** The recording document owner, reporting an analysis in progress for the tracks in
    `analysing`. */
class NoteEditorDocOwner : public RecordingDocController
{
public:
    bool onIsAnalysisInProgress (juce::String track) override { return analysing.count (track) != 0; }
    std::set<juce::String> analysing;
};

/** One note of a fixture list. */
struct FixtureNote
{
    float start = 0.0f;
    float end = 0.0f;
    int note = 60;
    float velocity = 0.75f;
};

/** Results holding the given notes, kept as they are when stored (a saved clip), with
    the clip on the timeline from `timelineStart` and its window covering the whole
    `length` seconds of analysed audio. */
std::shared_ptr<AAudioToPitch::OutputResults> makeNoteResults (const std::vector<FixtureNote>& notes, bool drums,
                                                               double length = 10.0, double timelineStart = 0.0);

/** A note editor in a window of 800 × 400 over a song of 10 s, all visible, with the
    drum track "drums" (showing MIDI only, coloured light blue) and its document owner.
    The settings are a file of the test's own. */
class NoteEditorFixture : public ::testing::Test
{
protected:
    static constexpr int width = 800;
    static constexpr int height = 400;

    NoteEditorFixture();
    ~NoteEditorFixture() override;

    /** Adds a track and lists no clip for it yet. */
    void addTrack (const juce::String& name, bool showSpectrogram, bool showNotes, bool showMidi,
                   juce::Colour colour = juce::Colours::lightblue);

    /** Stores results for a clip (as saved results, announced) and lists the clip for
        its track. */
    void store (const juce::String& track, const juce::String& clip,
                std::shared_ptr<AAudioToPitch::OutputResults> results);

    /** The editor painted into an image of its size. */
    juce::Image paintEditor();

    /** The note layer of a clip ("track|clip"), or null. */
    NoteLayer* noteLayer (const juce::String& base) const;

    TimelineModels models;
    PitchModel pitchModel;
    NoteEditorDocOwner owner;
    juce::File settingsFile;
    std::unique_ptr<AppSettings> settings;
    juce::ApplicationCommandManager commandManager;
    juce::UndoManager undoManager;
    juce::MidiKeyboardState keyboardState;
    TestWindow window { width, height };
    std::unique_ptr<NoteEditor> editor;
    RecordingNoteEditorListener listener;
    RecordingHeader header;
};

/** The colour of one pixel of an image, opaque. */
juce::Colour pixel (const juce::Image& image, int x, int y);
} // namespace lyrax::test
