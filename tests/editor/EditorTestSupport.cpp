/*
 * Implements the test doubles and the fixture that editor view tests stand on. The fixture owns a
 * document, settings, play head and host signal, builds a view over them, registers it for
 * commands, key presses and play-head callbacks, and can place it in a desktop window. What the
 * view asks of its derived class, note editor or browser is appended to string lists, which a test
 * compares with expected text. On destruction the window lets go of the view before either is
 * freed.
 */
#include "tests/editor/EditorTestSupport.h"

#include "ui/DefaultLookAndFeel.h"

namespace lyrax::test
{
namespace
{
    juce::String hex (int id)
    {
        return "0x" + juce::String::toHexString (id);
    }
} // namespace

bool RecordingNoteEditor::HandlesCommand (int id)
{
    namespace Cmd = EditorCommandIds;
    switch (id)
    {
        case Cmd::quantizeNotes:
        case Cmd::quantizeStarts:
        case Cmd::quantizeDurations:
        case Cmd::joinNotes:
        case Cmd::splitNote:
        case Cmd::makeMonophonic:
        case Cmd::velocityTool:
        case Cmd::removeOverlap:
        case Cmd::addNote:
        case Cmd::smartTool:
        case Cmd::splitTool:
        case Cmd::deleteTool:
        case Cmd::legato:
        case Cmd::fixedLength:
        case Cmd::chordifyNotes:
        case Cmd::autoFitMidiNotes:
        case Cmd::compactDrums:
            return true;
        default:
            // The editing ids count only while the flag is set. 0x1007 lies between the accepted
            // values and is refused either way.
            return hasEditingLayer && ((id >= 0x1002 && id <= 0x1006) || id == 0x1008 || id == 0x1009);
    }
}

void RecordingNoteEditor::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    info.setInfo ("note editor " + hex (id), {}, "Editing", 0);
    // Ticking must follow setInfo, which overwrites the flags with 0.
    if (id == EditorCommandIds::smartTool)
        info.setTicked (smartToolTicked);
}

bool RecordingNoteEditor::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    calls.push_back (("perform " + hex (info.commandID)).toStdString());
    return true;
}

//==============================================================================
TestEditorView::TestEditorView (juce::ValueTree uiState,
                                GlobalState& document,
                                PlayHeadState& playHead,
                                AppSettings& settings,
                                bool isAra,
                                bool showLoopButton,
                                HostStateDirtySignal* processor)
    : LyraxEditorViewBase (uiState, document, playHead, document.pitchModel, document.keyboardState, settings, isAra,
                           showLoopButton, document.sharedLookAndFeel->lookAndFeel, processor)
{
    // The document keeps ownership of the song model, so it must outlive the view.
    m_songDataModel = document.songModel.get();
}

TestEditorView::~TestEditorView()
{
    // The fixture registers the view with the play head, which outlives it in tests that destroy
    // the view early. Without this the play head would keep a pointer to a dead listener.
    m_playHeadState.listeners.remove (this);
}

void TestEditorView::EditTrack (const juce::String& trackName)
{
    events.push_back (("EditTrack '" + trackName + "'").toStdString());
    m_editingTrack = trackName;
}

void TestEditorView::OnCapture (bool on)
{
    events.push_back (on ? "OnCapture on" : "OnCapture off");
}

void TestEditorView::FollowDawSelectedTrack (bool follow, bool applyNow)
{
    if (useBaseFollowDaw)
        return LyraxEditorViewBase::FollowDawSelectedTrack (follow, applyNow);

    // The text joins both arguments: (true, true) gives "FollowDaw on now", (false, false) gives
    // "FollowDaw off".
    events.push_back (std::string ("FollowDaw ") + (follow ? "on" : "off") + (applyNow ? " now" : ""));
    m_followDawSelection = follow;
}

void TestEditorView::resized()
{
    m_toolbar.setBounds (getLocalBounds().removeFromTop (toolbarHeight));
}

//==============================================================================
RecordingBrowser::RecordingBrowser()
{
    // Installing a launcher hands back the one it replaces, which the destructor reinstates. The
    // lambda captures this, so it must not stay installed after the recorder dies; nested
    // recorders have to end in reverse order.
    previous = setBrowserLauncher ([this] (const juce::URL& url) {
        opened.push_back (url.toString (false));
        return succeed;
    });
}

RecordingBrowser::~RecordingBrowser()
{
    setBrowserLauncher (previous);
}

//==============================================================================
EditorFixture::EditorFixture (bool isAra, bool showLoopButton, bool onDesktop)
{
    view = std::make_unique<TestEditorView> (uiState, document, playHead, settings, isAra, showLoopButton, &processor);
    view->setupToolbar();
    view->m_viewModel.mouseWheelAction = settings.properties->getIntValue (AppSettings::Keys::mouseWheelAction, 1);
    view->m_commandManager.registerAllCommandsForTarget (view.get());
    view->m_commandManager.setFirstCommandTarget (view.get());
    view->addKeyListener (view->m_commandManager.getKeyMappings());
    playHead.listeners.add (view.get());
    view->setWantsKeyboardFocus (true);
    view->setSize (1200, 400);

    if (onDesktop)
    {
        window = std::make_unique<juce::DocumentWindow> ("Editor", juce::Colours::black, 0, false);
        window->setUsingNativeTitleBar (false);
        // The window shows the view without owning it and resizes itself to the view's 1200 by
        // 400.
        window->setContentNonOwned (view.get(), true);
        window->setTopLeftPosition (20, 20);
        window->addToDesktop();
        window->setVisible (true);
    }
}

EditorFixture::~EditorFixture()
{
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    view.reset();
}

void EditorFixture::editNewTrack (const juce::String& name)
{
    document.pitchModel.AddGroup (name, name, false, false, true, juce::Colours::orange);
    // Setting the field directly, not through EditTrack, leaves the view's events list untouched.
    view->m_editingTrack = name;
    view->m_commandManager.commandStatusChanged();
}

juce::ApplicationCommandInfo EditorFixture::infoFor (juce::CommandID commandId)
{
    juce::ApplicationCommandInfo info (commandId);
    view->getCommandInfo (commandId, info);
    return info;
}
} // namespace lyrax::test
