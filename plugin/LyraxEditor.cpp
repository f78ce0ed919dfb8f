/*
 * Connects one editor window to a document state and to the view that edits it. The constructor
 * first makes sure there is a UI tree, then finds the state, builds the view for the current mode,
 * joins the state and only then restores the view and the window size. Closing runs the other way:
 * sizes and view state are saved while the view still exists, the state is left, and the
 * processor's fields for the open editor are reset. Without a state or a view the window still
 * opens, so later code tests the view for null.
 */
#include "plugin/LyraxEditor.h"

#include "model/GlobalState.h"
#include "model/core/Identifiers.h"
#include "nonara/LyraxNonAraEditorView.h"
#include "nonara/NonAraGlobalState.h"
#include "platform/arakit/DocumentController.h"
#include "plugin/AraDisplayTransport.h"
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraRendererAdapter.h"
#include "plugin/NonAraStateAdapter.h"
#include "views/LyraxAraEditorView.h"
#include "views/WorkspaceNoteEditorAdapter.h"

namespace
{
constexpr int tooltipDelayMilliseconds = 1000;
constexpr float noAraTextHeight = 15.0f;

/** A stored editor dimension, or `fallback` when it is missing, not a whole number or
    outside 1...maximum. */
int storedDimension (const juce::ValueTree& tree, const juce::Identifier& key, int maximum, int fallback)
{
    // Strings are accepted because a tree read back from XML holds its properties as text. A bool
    // is refused here, since its text form "1" would otherwise pass as a width of one pixel.
    const auto& value = tree[key];
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isString()))
        return fallback;

    // Digits only, so a sign, a decimal point or a unit gives the fallback: "1024" passes, while
    // "-5" and "800px" do not.
    const auto text = value.toString().trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return fallback;

    // The range is tested on the 64-bit number, before the cast to int could cut it down. With a
    // maximum of 4000, "4000" is kept and "4001" gives the fallback, not the maximum.
    const auto number = text.getLargeIntValue();
    return number >= 1 && number <= maximum ? static_cast<int> (number) : fallback;
}

const juce::Identifier editorWidthKey ("editorWidth");
const juce::Identifier editorHeightKey ("editorHeight");

/** The capture editor over the instance's own state and renderer; none while no note
    editor can be made for it (the window then shows its background). */
std::unique_ptr<LyraxEditorViewBase> makeNonAraView (const LyraxEditor::ViewArguments& arguments)
{
    const auto& noteEditorMaker = NonAraNoteEditor::defaultMaker();
    auto* state = dynamic_cast<NonAraGlobalState*> (&arguments.globalState);
    if (! noteEditorMaker || state == nullptr)
        return nullptr;

    // The renderer is optional: when there is none, or it is not this adapter, the view is still
    // made and receives a null renderer.
    auto* adapter = dynamic_cast<lyrax::NonAraRendererAdapter*> (arguments.processor.nonAraRenderer.get());
    return std::make_unique<LyraxNonAraEditorView> (arguments.uiTree, *state, arguments.playHeadState,
                                                    arguments.keyboardState, arguments.appSettings,
                                                    arguments.lookAndFeel, &arguments.processor,
                                                    adapter != nullptr ? &adapter->getRenderer() : nullptr,
                                                    noteEditorMaker);
}
} // namespace

std::unique_ptr<LyraxEditorViewBase> LyraxEditor::makeAraView (const ViewArguments& arguments)
{
    auto* editorView = arguments.processor.getEditorView();
    if (editorView == nullptr)
        return nullptr;

    auto view = std::make_unique<LyraxAraEditorView> (arguments.uiTree, *editorView, arguments.playHeadState,
                                                      arguments.showLoopButton, arguments.lookAndFeel, &arguments.processor,
                                                      WorkspaceNoteEditorAdapter::makeParts);

    // The processor's play-head display follows the track this editor edits.
    auto& processor = arguments.processor;
    // The callback holds a reference to the processor, not to the arguments, which are a local of
    // buildView and gone by the time it fires. The processor has to outlive the view.
    view->onEditedRegionSequenceChanged = [&processor] (arakit::RegionSequence* sequence) {
        processor.displayKey = lyrax::AraDisplayTransport::trackKeyOf (sequence);
    };
    // The callback reports later changes only, so the key for the track the view starts with is
    // set here by hand.
    processor.displayKey = lyrax::AraDisplayTransport::trackKeyOf (view->getEditedRegionSequence());
    return view;
}

LyraxEditor::ViewMaker& LyraxEditor::araViewMaker()
{
    // Made on the first call and then shared by all editors in the process. The reference lets a
    // caller assign another maker, which takes effect for editors built afterwards.
    static ViewMaker maker = makeAraView;
    return maker;
}

LyraxEditor::ViewMaker& LyraxEditor::nonAraViewMaker()
{
    static ViewMaker maker = makeNonAraView;
    return maker;
}

LyraxEditor::LyraxEditor (LyraxPluginProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      arakit::AudioProcessorEditorExtension (&owner),
      uiTree (owner.uiState.getChildWithName (Ids::ui)),
      tooltipWindow (this, tooltipDelayMilliseconds),
      lyraxProcessor (owner)
{
    // A restored state without the "ui" child still gives the editor and its view a tree
    // to keep their keys in, saved with the processor's state.
    if (! uiTree.isValid())
    {
        uiTree = juce::ValueTree (Ids::ui);
        owner.uiState.appendChild (uiTree, nullptr);
    }

    // The view is built before the state hears of the editor, and its stored UI is restored after
    // that. The state is joined even when no maker gave a view, so the destructor relies on
    // joinedState and not on the view to know whether it must leave.
    if (auto* state = findGlobalState())
    {
        buildView (*state);
        state->EditorOpened (this);
        joinedState = state;

        if (view != nullptr)
            view->RestoreUiFromState();
    }

    tooltipWindow.setOpaque (false);
    addAndMakeVisible (tooltipWindow);
    if (view != nullptr)
        addAndMakeVisible (*view);

    setWantsKeyboardFocus (true);

    // A resize corner only where the host offers none of its own (the Audio Unit hosts).
    const auto wrapper = owner.wrapperType;
    setResizable (true, wrapper == juce::AudioProcessor::wrapperType_AudioUnit
                            || wrapper == juce::AudioProcessor::wrapperType_AudioUnitv3);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // Comes last because a change of size calls resized(), which can pass the area on only to a
    // view that already exists.
    applyStoredSize();
}

LyraxEditor::~LyraxEditor()
{
    // Saved before the state is left and while the view is alive; the view is a member and is
    // destroyed after this body ends.
    SaveUiToState();

    if (joinedState != nullptr)
        joinedState->EditorClosed (this);

    // Only the editor that createEditor registered may reset these fields; an editor that was
    // never registered, or has been replaced, leaves them to the current one. The key goes back to
    // 0 before the display time is marked for refresh, and dropping the token ends this window's
    // share as a reader of the display transport.
    if (lyraxProcessor.pluginEditor == this)
    {
        lyraxProcessor.transportTrace.recordEditorClosed();
        lyraxProcessor.displayKey = 0;
        lyraxProcessor.playHeadState.displayTimeCache->needsRefresh.store (true);
        lyraxProcessor.displayReaderToken.reset();
        lyraxProcessor.pluginEditor = nullptr;
    }
}

GlobalState* LyraxEditor::findGlobalState()
{
    // The ARA branch returns even when the cast fails. An editor in the ARA editor role therefore
    // stays empty and never falls back to the instance's own state.
    if (auto* editorView = getARAEditorView())
    {
        auto* state = dynamic_cast<GlobalState*> (&editorView->getDocumentController());
        if (state == nullptr)
            juce::Logger::writeToLog ("The ARA document of this editor has no document state; the editor stays empty.");
        return state;
    }

    lyraxProcessor.createNonAraStateIfNeeded();
    auto* pluginState = lyraxProcessor.nonAraState.get();
    // The plug-in state either wraps a GlobalState in the adapter or is one itself. Both casts
    // give null for a null pointer, so an instance without a state maker ends at the log line
    // below.
    if (auto* adapter = dynamic_cast<lyrax::NonAraStateAdapter*> (pluginState))
        nonAraState = &adapter->getState();
    else
        nonAraState = dynamic_cast<GlobalState*> (pluginState);
    if (nonAraState == nullptr)
        juce::Logger::writeToLog ("The plug-in has no state of its own to edit; the editor stays empty.");
    return nonAraState;
}

void LyraxEditor::buildView (GlobalState& state)
{
    const auto isAra = isARAEditorView();
    // The values are matched to the struct's members by position, so their order here must follow
    // the declaration of ViewArguments. The loop button needs ARA and any wrapper other than AAX.
    const ViewArguments arguments { uiTree,
                                    state,
                                    lyraxProcessor.playHeadState,
                                    state.pitchModel,
                                    state.keyboardState,
                                    state.waveformCache,
                                    state.appSettings,
                                    isAra,
                                    isAra && lyraxProcessor.wrapperType != juce::AudioProcessor::wrapperType_AAX,
                                    state.sharedLookAndFeel->lookAndFeel,
                                    lyraxProcessor };

    auto& maker = isAra ? araViewMaker() : nonAraViewMaker();
    if (! maker)
        return;

    view = maker (arguments);
    if (view == nullptr)
        return;

    // From here on the view is wired to its own command manager. The commands are registered and
    // the view is made their first target so that key mappings, and the undo and redo sent by
    // invokeLater, have something to reach.
    view->setupToolbar();
    view->m_viewModel.mouseWheelAction =
        state.appSettings.properties->getIntValue (AppSettings::Keys::mouseWheelAction, AppSettings::Defaults::mouseWheelAction);
    if (auto* araView = dynamic_cast<LyraxAraEditorView*> (view.get()))
        araView->updateTrackList (false);
    view->m_commandManager.registerAllCommandsForTarget (view.get());
    view->m_commandManager.setFirstCommandTarget (view.get());
    view->addKeyListener (view->m_commandManager.getKeyMappings());
    lyraxProcessor.playHeadState.listeners.add (view.get());
}

void LyraxEditor::applyStoredSize()
{
    setSize (storedDimension (uiTree, editorWidthKey, maximumWidth, defaultWidth),
             storedDimension (uiTree, editorHeightKey, maximumHeight, defaultHeight));
}

void LyraxEditor::SaveUiToState()
{
    if (uiTree.isValid())
    {
        // Written with a null undo manager, so resizing the window never becomes an undo step.
        uiTree.setProperty (editorWidthKey, getWidth(), nullptr);
        uiTree.setProperty (editorHeightKey, getHeight(), nullptr);
    }

    if (view != nullptr)
        view->SaveUiToState();
}

void LyraxEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    // Drawn in each mode but the ARA editor role, whether or not a view exists. Children paint
    // after their parent, so whatever a view draws lies on top of this text.
    if (! isARAEditorView())
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (noAraTextHeight));
        g.drawFittedText (noAraHostText, getLocalBounds(), juce::Justification::centred, 1);
    }
}

void LyraxEditor::resized()
{
    if (view != nullptr)
        view->setBounds (getLocalBounds());
}

bool LyraxEditor::keyPressed (const juce::KeyPress& key)
{
    // The key code is lowered first, so "z" and "Z" both match and Shift can be read from the
    // modifiers alone.
    if (view == nullptr || juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode())) != 'z')
        return false;

    const auto mods = key.getModifiers();
    if (! (mods.isCommandDown() || mods.isCtrlDown()))
        return false;

    // The key counts as used as soon as the command is posted, even if there turns out to be
    // nothing to undo.
    invokeLater (mods.isShiftDown() ? juce::StandardApplicationCommandIDs::redo : juce::StandardApplicationCommandIDs::undo);
    return true;
}

void LyraxEditor::invokeLater (juce::CommandID commandId)
{
    // Posted with a weak reference: a window closed before the message arrives takes its
    // view and command manager with it, and the message then does nothing.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<LyraxEditor> (this), commandId] {
        if (editor != nullptr && editor->view != nullptr)
            editor->view->m_commandManager.invoke (juce::ApplicationCommandTarget::InvocationInfo (commandId), false);
    });
}
