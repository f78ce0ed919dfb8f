/*
 * Runs one plug-in instance in ARA or on its own, and nearly every host call here splits on
 * isBoundToARA(). A block first updates the play head and the display source, then goes to the ARA
 * renderers or to the instance's own renderer, which is used only once nonAraRendererReady is set.
 * That state and renderer are made on demand by prepare, restore or the editor, always through
 * createNonAraStateIfNeeded and SetGlobalState. Saved data has two forms: the binary UI tree alone
 * when bound, or the UI tree as text followed by the document when not.
 */
#include "plugin/LyraxPluginProcessor.h"

#include "ara/LyraxDocumentController.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/PlaybackRegion.h"
#include "plugin/LyraxEditor.h"
#include "plugin/NonAraPersistIO.h"
#include "plugin/NonAraStateAdapter.h"
#include "plugin/PluginStateXml.h"
#include "plugin/StateBlobReader.h"

#include <mutex>

namespace
{
// Called after each change to a play-head hook, so that a display time cached through the former
// hook is not taken as current.
void markDisplayForRefresh (PlayHeadState& playHead)
{
    playHead.displayTimeCache->needsRefresh.store (true);
}

/** Runs `work` on the message thread and waits for it; at once when this is the message
    thread or there is no message loop to wait for. The models of the non-ARA state
    belong to the message thread, while hosts call from threads of their own. */
void runOnMessageThread (const std::function<void()>& work)
{
    // Asks for the message manager without creating one, since creating it here would make the
    // calling thread the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // A thread that holds the message manager lock must also run the work itself: the message
    // thread is stopped by that lock, and waiting for it would never end.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
    {
        work();
        return;
    }

    // The call blocks until the function has run, which is why the address of the caller's work
    // can be passed without a copy. The const_cast only fits the void pointer parameter; the
    // lambda restores the const.
    messageManager->callFunctionOnMessageThread (
        [] (void* function) -> void*
        {
            (*static_cast<const std::function<void()>*> (function))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&work));
}
} // namespace

LyraxPluginProcessor::LyraxPluginProcessor (lyrax::NonAraSupport nonAra)
    : juce::AudioProcessor (stereoInAndOut()),
      uiState (Ids::root),
      nonAraSupport (std::move (nonAra))
{
    if (lyrax::AraTransportDiagnostics::isSwitchedOn())
        transportTrace.start (this);

    // This hook and the two below capture the processor itself, so the destructor clears them
    // before it takes apart what they read.
    playHeadState.hostPlayPosition = [this] { return reaperPosition.queryPosition (isBoundToARA()); };
    markDisplayForRefresh (playHeadState);

    // The transport is null unless the instance was bound with an editor view and no renderer, and
    // the play head then gets no snapshot. The key and the clock are read at each call, so a
    // change of edited track needs no new hook.
    playHeadState.displaySnapshot = [this]() -> std::optional<lyrax::DisplayTransportSnapshot>
    {
        if (displayTransport == nullptr)
            return std::nullopt;
        return displayTransport->readSnapshot (displayKey, juce::Time::getMillisecondCounterHiRes());
    };
    markDisplayForRefresh (playHeadState);

    playHeadState.displayQueryStats = [this] (double seconds, bool fromHostPosition, bool fromSnapshot)
    { transportTrace.recordDisplayQuery (seconds, fromHostPosition, fromSnapshot); };
    markDisplayForRefresh (playHeadState);

    // The parameter only tells the host that the state changed; its value means nothing.
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { "state_dirty", 1 },
        "_internal_dirty",
        false,
        juce::AudioParameterBoolAttributes()
            .withLabel ({})
            .withCategory (juce::AudioProcessorParameter::inputGain)
            .withMeta (true)
            .withAutomatable (true)
            .withInverted (false));
    // The plain pointer is kept for SignalHostStateDirty, while addParameter hands ownership to
    // the base class.
    stateDirtyParameter = parameter.get();
    addParameter (parameter.release());

    if (! uiState.getChildWithName (Ids::ui).isValid())
        uiState.appendChild (juce::ValueTree (Ids::ui), nullptr);
}

LyraxPluginProcessor::~LyraxPluginProcessor()
{
    // Late play-head messages must find no owner, and no hook may outlive what it uses.
    {
        const std::lock_guard<std::recursive_mutex> lock (playHeadState.notifications->mutex);
        playHeadState.notifications->owner = nullptr;
    }
    playHeadState.hostPlayPosition = nullptr;
    markDisplayForRefresh (playHeadState);
    playHeadState.displaySnapshot = nullptr;
    markDisplayForRefresh (playHeadState);
    playHeadState.displayQueryStats = nullptr;
    markDisplayForRefresh (playHeadState);

    // Detached explicitly because the source is shared: dropping this pointer does not by itself
    // end the source if another holder remains.
    if (displaySource != nullptr)
        displaySource->detach();

    displaySource.reset();
    displayReaderToken.reset();
    displayTransport.reset();
    reaperPosition.setHost (nullptr);

    // The renderer goes before the state whose track model it listens to, both on the
    // message thread that their models belong to. The trace, the trees and the play head
    // go with the members.
    if (nonAraRenderer != nullptr || nonAraState != nullptr)
        runOnMessageThread ([this]
                            {
                                // The flag falls before the pointer is reset, the reverse of the
                                // order in SetGlobalState, so the flag never promises a renderer
                                // that has already been destroyed.
                                nonAraRendererReady.store (false);
                                nonAraRenderer.reset();
                                nonAraState.reset();
                            });
}

juce::AudioProcessor::BusesProperties LyraxPluginProcessor::stereoInAndOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

const juce::String LyraxPluginProcessor::getName() const
{
    return LYRAX_PRODUCT_NAME;
}

arakit::DocumentController* LyraxPluginProcessor::findDocumentController() const
{
    // An instance may hold only some of the ARA roles, so each one is tried in turn until one
    // leads to the document controller.
    if (auto* view = getEditorView())
        return &view->getDocumentController();
    if (auto* renderer = getEditorRenderer())
        return &renderer->getDocumentController();
    if (auto* renderer = getPlaybackRenderer())
        return &renderer->getDocumentController();
    return nullptr;
}

void LyraxPluginProcessor::didBindToARA()
{
    auto* controller = findDocumentController();
    if (controller != nullptr)
    {
        std::shared_ptr<lyrax::AraDisplayTransport> transport;
        if (auto* document = dynamic_cast<LyraxDocumentController*> (controller))
            transport = document->displayTransport;

        if (transport != nullptr)
        {
            // An instance with an editor renderer writes the display transport, even if it also
            // has the editor view. One with the editor view and no renderer only reads it. An
            // instance with a playback renderer but no editor renderer does neither.
            if (auto* editorRenderer = getEditorRenderer())
            {
                displaySource = transport->registerWriter (lyrax::AraDisplayTransport::ownsTrackOf (*editorRenderer));
            }
            else if (getEditorView() != nullptr && getPlaybackRenderer() == nullptr)
            {
                displayTransport = transport;
                // Covers an editor that was open before the binding; one opened later gets its
                // token in createEditor.
                if (pluginEditor != nullptr)
                    displayReaderToken = displayTransport->addReader();
            }
        }
    }

    if (transportTrace.isOn())
        transportTrace.recordBinding (controller,
                                      getPlaybackRenderer() != nullptr,
                                      getEditorRenderer() != nullptr,
                                      getEditorView() != nullptr,
                                      wrapperType);
}

void LyraxPluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    transportTrace.recordPrepare (sampleRate, samplesPerBlock);

    // Empties the source so that readers do not go on showing the last block from before the
    // prepare.
    if (displaySource != nullptr)
        displaySource->writeEmpty();

    // Stored before any renderer is made, because SetGlobalState uses both values to prepare a
    // renderer it builds, in this call or later.
    preparedBlockSize = samplesPerBlock;
    preparedSampleRate = sampleRate;

    const auto bound = isBoundToARA();
    // An empty position clears what the play head kept from the last processed block.
    playHeadState.update (juce::Optional<juce::AudioPlayHead::PositionInfo>(), 0.0, bound);
    reaperPosition.resolveProject();

    if (bound)
    {
        // An instance without an output bus is prepared with zero channels.
        const auto* output = getBus (false, 0);
        prepareToPlayForARA (sampleRate,
                             samplesPerBlock,
                             output != nullptr ? output->getNumberOfChannels() : 0,
                             getProcessingPrecision());
        return;
    }

    // The wait ends only when the state and its renderer exist or could not be made, so the
    // pointer can be tested on the next line. A renderer built in this call was already prepared
    // by SetGlobalState and is prepared again here with the same values.
    runOnMessageThread ([this] { createNonAraStateIfNeeded(); });
    if (nonAraRenderer != nullptr)
        nonAraRenderer->prepareToPlay (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
}

void LyraxPluginProcessor::releaseResources()
{
    transportTrace.recordRelease();

    if (displaySource != nullptr)
        displaySource->writeEmpty();

    // The stored rate and block size are kept, so a renderer made after a release is still
    // prepared with the last ones.
    const auto bound = isBoundToARA();
    playHeadState.update (juce::Optional<juce::AudioPlayHead::PositionInfo>(), 0.0, bound);

    if (bound)
        releaseResourcesForARA();
    else if (nonAraRenderer != nullptr)
        nonAraRenderer->releaseResources();
}

void LyraxPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // A host may supply no play head, or one without a position; both give an empty position, and
    // the block is still processed.
    auto* hostPlayHead = getPlayHead();
    const auto position = hostPlayHead != nullptr ? hostPlayHead->getPosition()
                                                  : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    const auto offline = isNonRealtime();

    transportTrace.recordBlock (hostPlayHead != nullptr, position, offline, buffer.getNumSamples());

    const auto bound = isBoundToARA();
    // Must come before rendering, since the non-ARA renderer is given isPlaying and timeInSeconds
    // as this call leaves them.
    playHeadState.update (position, 0.0, bound);

    if (displaySource != nullptr)
        displaySource->writeBlock (position, offline);

    if (bound)
    {
        // The renderers are given the position asked afresh, or the default one.
        juce::AudioPlayHead::PositionInfo rendererPosition;
        if (hostPlayHead != nullptr)
            if (const auto current = hostPlayHead->getPosition())
                rendererPosition = *current;

        processBlockForARA (buffer,
                            offline ? juce::AudioProcessor::Realtime::no : juce::AudioProcessor::Realtime::yes,
                            rendererPosition);
        return;
    }

    // The acquire pairs with the exchange in SetGlobalState: a thread that sees true also sees the
    // finished renderer behind the pointer. Until then the block is silent and the input is not
    // passed through.
    if (! nonAraRendererReady.load (std::memory_order_acquire))
    {
        buffer.clear(); // does nothing to a buffer already marked clear
        return;
    }

    nonAraRenderer->renderBlock (buffer, playHeadState.isPlaying.load(), playHeadState.timeInSeconds.load(), position);
}

double LyraxPluginProcessor::getTailLengthSeconds() const
{
    auto* renderer = getPlaybackRenderer();
    if (! isBoundToARA() || renderer == nullptr)
        return 0.0;

    // The regions' tails are compared, not added, and their heads are ignored. Tails of 0.5, 2.0
    // and 1.0 seconds give 2.0; a renderer without regions gives 0.
    double longest = 0.0;
    for (const auto* region : renderer->getPlaybackRegions())
    {
        double head = 0.0, tail = 0.0;
        renderer->getDocumentController().getPlaybackRegionHeadAndTailTime (region, head, tail);
        longest = std::max (longest, tail);
    }
    return longest;
}

juce::AudioProcessorEditor* LyraxPluginProcessor::createEditor()
{
    auto* editor = new LyraxEditor (*this);
    // Set only once the constructor has finished, so a state save cannot reach a half-built editor
    // through this pointer. The editor's destructor compares itself with it before it resets the
    // shared fields.
    pluginEditor = editor;
    transportTrace.recordEditorOpened();

    if (displayTransport != nullptr)
        displayReaderToken = displayTransport->addReader(); // replaces an earlier token

    return editor;
}

bool LyraxPluginProcessor::hasEditor() const
{
    return true;
}

void LyraxPluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The open editor writes its size and view state into the UI tree first.
    runOnMessageThread ([this] {
        if (pluginEditor != nullptr)
            pluginEditor->SaveUiToState();
    });

    if (isBoundToARA())
    {
        lyrax::PluginStateXml::writeBinary (uiState, destination);
        return;
    }

    runOnMessageThread ([this, &destination] { writeNonAraState (destination); });
}

void LyraxPluginProcessor::setStateInformation (const void* data, int size)
{
    // The form of the data is tested before the binding, so a state saved by a bound instance also
    // restores its UI tree in one that is not bound. If the binary data cannot be read, the
    // current tree stays.
    if (lyrax::PluginStateXml::isBinary (data, size))
    {
        if (auto tree = lyrax::PluginStateXml::readBinary (data, size))
            uiState = *tree;
        return;
    }

    if (isBoundToARA())
        return; // a bound instance keeps its document in the host's ARA archive

    runOnMessageThread ([this, data, size] { restoreNonAraState (data, size); });
}

void LyraxPluginProcessor::writeNonAraState (juce::MemoryBlock& destination)
{
    // Without a state or a block writer the destination is left exactly as the caller passed it.
    if (nonAraState == nullptr || nonAraSupport.resultBlocks == nullptr)
        return;

    // The false makes the stream overwrite the block from its start instead of appending to it.
    juce::MemoryOutputStream out (destination, false);
    // The text goes first, and the document part follows directly. restoreNonAraState reads in the
    // same order, so the two must be changed together.
    const auto xml = uiState.createXml();
    if (! out.writeString (xml != nullptr ? xml->toString() : juce::String()))
        return;

    const auto track = nonAraRenderer != nullptr ? nonAraRenderer->getEditedTrackName() : juce::String();
    lyrax::NonAraPersistIO::WriteToStream (out, *nonAraState, track, *nonAraSupport.resultBlocks);
}

void LyraxPluginProcessor::restoreNonAraState (const void* data, int size)
{
    // A host may restore before it ever prepares, so the state and its renderer may have to be
    // made here.
    createNonAraStateIfNeeded();
    if (nonAraState == nullptr || nonAraSupport.resultBlocks == nullptr)
        return;

    // Null data or a negative size becomes an empty stream: a size of -1 is raised to 0 before the
    // cast, which would otherwise turn it into a huge length. The stream reads the host's memory
    // in place, so that memory has to last until this method returns.
    juce::MemoryInputStream stream (data, data != nullptr ? (size_t) std::max (0, size) : 0, false);
    // The reader works on the same stream, so after the text has been read the stream stands at
    // the first byte of the document part that RestoreFromStream continues with.
    lyrax::StateBlobReader reader (stream);
    // Text that does not parse leaves the current UI tree in place, and the document part is still
    // restored.
    if (auto tree = lyrax::PluginStateXml::parse (reader.readString()))
        uiState = *tree;
    if (reader.hasFailed())
    {
        // The UI tree ran to the end of the data: there is nothing after it to restore.
        if (nonAraRenderer != nullptr)
            nonAraRenderer->refreshAudioData();
        return;
    }

    lyrax::NonAraPersistIO::RestoreFromStream (*nonAraState, stream, nonAraRenderer.get(), *nonAraSupport.resultBlocks);
}

void LyraxPluginProcessor::updateTrackProperties (const TrackProperties& properties)
{
    hostTrackProperties = properties;
}

bool LyraxPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono to mono and stereo to stereo are accepted. Mono in with stereo out is refused, as is a
    // layout with its input switched off.
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void LyraxPluginProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    reaperPosition.setHost (host);
}

void LyraxPluginProcessor::SignalHostStateDirty()
{
    if (stateDirtyParameter == nullptr)
    {
        updateHostDisplay();
        return;
    }

    // The value is flipped at each call because setting the same value twice would show the host
    // no change. A value of 0.5 or more counts as set and goes to 0, a lower one goes to 1.
    const auto wasSet = static_cast<juce::AudioProcessorParameter*> (stateDirtyParameter)->getValue() >= 0.5f;
    stateDirtyParameter->beginChangeGesture();
    stateDirtyParameter->setValueNotifyingHost (wasSet ? 0.0f : 1.0f);
    stateDirtyParameter->endChangeGesture();
}

void LyraxPluginProcessor::createNonAraStateIfNeeded()
{
    // A maker that returns null leaves the pointer empty, so the next call tries again.
    if (nonAraState == nullptr && nonAraSupport.makeState)
        if (auto state = nonAraSupport.makeState())
            SetGlobalState (std::move (state));
}

void LyraxPluginProcessor::SetGlobalState (std::unique_ptr<lyrax::NonAraPluginState> state)
{
    nonAraState = std::move (state);

    // A renderer is built at most once per instance, and a bound instance keeps the state without
    // one because the ARA renderers make its output.
    if (isBoundToARA() || nonAraRenderer != nullptr || nonAraState == nullptr)
        return;

    auto renderer = nonAraState->createRenderer();
    if (renderer == nullptr)
        return;

    // The block size starts at 0 and the rate at 44100, so it is the block size that shows whether
    // a prepare has taken place. If not, prepareToPlay prepares the renderer later.
    if (preparedBlockSize > 0 && preparedSampleRate > 0.0)
        renderer->prepareToPlay (preparedSampleRate, preparedBlockSize, getTotalNumOutputChannels());

    // The audio thread reads the flag before the pointer: the renderer is complete first.
    nonAraRenderer = std::move (renderer);
    nonAraRendererReady.exchange (true, std::memory_order_acq_rel);
}

// JUCE's format wrappers call this for each new instance and own the processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LyraxPluginProcessor (lyrax::makeNonAraSupport());
}
