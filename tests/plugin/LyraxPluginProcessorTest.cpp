/*
 * Drives the plugin processor with the calls a host makes and checks what it exposes or passes on.
 * The first tests use it alone, the next give it a factory of fake non-ARA states, and the last
 * bind it to a document of the simulated ARA host. The doubles write what reaches them into logs,
 * which the tests compare with the expected order and settings. Binding comes before prepareToPlay
 * in the bound tests, because the roles decide which renderers and which side of the display
 * transport the processor uses.
 */
#include "plugin/LyraxPluginProcessor.h"

#include "model/core/Identifiers.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"
#include "tests/plugin/FakeReaperHost.h"
#include "tests/plugin/ProcessorTestDoubles.h"

#include <gtest/gtest.h>

namespace
{
using namespace lyrax::test;
using arakit::InstanceRoles;
using arakit::host::SimulatedHost;

/** A host play head answering a fixed position, or none. */
class FixedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Left empty, it stands for a host that gives no position. It is copied out on each call, so a
    // test can change it between two blocks.
    juce::Optional<PositionInfo> position;
};

// Sets just the time and the playing flag. Tempo, sample and beat positions stay empty Optionals,
// so code that needs them cannot be tested with this position.
juce::AudioPlayHead::PositionInfo playingAt (double seconds)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSeconds (seconds);
    info.setIsPlaying (true);
    return info;
}

/** Records the parameter gestures and values the processor announces. */
class GestureRecorder final : public juce::AudioProcessorListener
{
public:
    // Writes the value as text, so 1.0f becomes "value 1". The parameter index is dropped, which
    // loses nothing while the processor has one parameter.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
    {
        events.push_back ("value " + juce::String (value).toStdString());
    }

    // Left empty so that other change notices do not get into the recorded gesture sequence.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.push_back ("end"); }

    std::vector<std::string> events;
};

// Filled with 1.0 so that results can be told apart: 0.0 means silenced, 1.0 passed through and
// 2.0 marked by the fake non-ARA renderer. Taking the write pointer also drops the buffer's
// cleared flag, so a flag seen later was set by the processor.
juce::AudioBuffer<float> ones (int numChannels = 2, int numSamples = 256)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, numSamples);
    return buffer;
}

TEST (LyraxPluginProcessor, AFreshProcessorAnswersItsIdentity)
{
    LyraxPluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Lyrax Dizud");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "None");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // Starts from the base pointer to force a run-time lookup. From the concrete type, the cast
    // could be settled at compile time as a plain upcast.
    EXPECT_NE (dynamic_cast<juce::VST3ClientExtensions*> (static_cast<juce::AudioProcessor*> (&processor)), nullptr);

    EXPECT_EQ (processor.uiState.getType(), Ids::root);
    ASSERT_EQ (processor.uiState.getNumChildren(), 1);
    EXPECT_EQ (processor.uiState.getChild (0).getType(), Ids::ui);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST (LyraxPluginProcessor, SupportsEqualMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool supported;
    };
    // Equal sets are necessary but not enough: 5.1 to 5.1 and disabled to disabled both match and
    // must still be refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },         { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    LyraxPluginProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    // With no bus at all there is no first bus to look at, so the check must answer false without
    // relying on one.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses));
}

TEST (LyraxPluginProcessor, DeclaresTheInternalStateParameter)
{
    LyraxPluginProcessor processor;

    ASSERT_EQ (processor.getParameters().size(), 1);
    auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.getParameters()[0]);
    ASSERT_NE (parameter, nullptr);
    // The member must point to the object registered with the processor, as a parameter outside
    // that list would not reach the host.
    EXPECT_EQ (parameter, processor.stateDirtyParameter);
    // Hosts tie saved projects and automation to the parameter's ID, so changing it would cut
    // existing sessions off from it.
    EXPECT_EQ (parameter->getParameterID(), "state_dirty");
    EXPECT_EQ (parameter->getVersionHint(), 1);
    EXPECT_EQ (parameter->getName (100), "_internal_dirty");
    EXPECT_EQ (parameter->getLabel(), "");
    EXPECT_FALSE (parameter->get());
    // AudioParameterBool redeclares getDefaultValue as private, so the call has to go through the
    // base class.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::inputGain);
    EXPECT_TRUE (parameter->isMetaParameter());
    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_FALSE (parameter->isOrientationInverted());
}

// The value carries no meaning of its own; the change is the signal. Starting from false, three
// calls give 1, 0, 1, and each has its own begin and end, so a repeated signal is still a change
// to the host.
TEST (LyraxPluginProcessor, EachStateSignalFlipsTheParameterInsideItsOwnGesture)
{
    LyraxPluginProcessor processor;
    GestureRecorder recorder;
    processor.addListener (&recorder);

    processor.SignalHostStateDirty();
    processor.SignalHostStateDirty();
    processor.SignalHostStateDirty();
    // The processor keeps a raw pointer to the recorder, which is declared later and so destroyed
    // first. It must be removed while both exist.
    processor.removeListener (&recorder);

    const std::vector<std::string> expected { "begin", "value 1", "end", "begin", "value 0", "end",
                                              "begin", "value 1", "end" };
    EXPECT_EQ (recorder.events, expected);
}

TEST (LyraxPluginProcessor, CopiesTheHostTrackProperties)
{
    LyraxPluginProcessor processor;
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Drums";
    properties.colour = juce::Colours::red;
    processor.updateTrackProperties (properties);

    EXPECT_EQ (processor.hostTrackProperties.name, "Drums");
    EXPECT_EQ (processor.hostTrackProperties.colour, juce::Colours::red);
}

TEST (LyraxPluginProcessor, InstallsThePlayHeadHooksAtConstruction)
{
    LyraxPluginProcessor processor;

    // These assertions stop the test on an empty hook, before the calls below would invoke it.
    ASSERT_TRUE (processor.playHeadState.hostPlayPosition);
    ASSERT_TRUE (processor.playHeadState.displaySnapshot);
    ASSERT_TRUE (processor.playHeadState.displayQueryStats);
    EXPECT_TRUE (processor.playHeadState.displayTimeCache->needsRefresh.load());

    // Unbound, there is no host position and no display transport to read.
    EXPECT_FALSE (processor.playHeadState.hostPlayPosition().has_value());
    EXPECT_FALSE (processor.playHeadState.displaySnapshot().has_value());
}

TEST (LyraxPluginProcessor, DestructionEmptiesTheHooksBeforeAnyMemberGoes)
{
    // The hooks live in the play head, which goes last: a copy of its shared records
    // shows that its notifications were disowned and the display marked for refresh.
    std::shared_ptr<PlayHeadState::AsyncNotifications> notifications;
    std::shared_ptr<PlayHeadState::DisplayTimeCache> cache;
    {
        LyraxPluginProcessor processor;
        // Holding these shared pointers keeps both records alive after the processor is gone, so
        // they can be read outside the scope.
        notifications = processor.playHeadState.notifications;
        cache = processor.playHeadState.displayTimeCache;
        // The flag starts as true, so it is lowered here. If it is true again after the scope,
        // destruction raised it.
        cache->needsRefresh = false;
    }
    EXPECT_EQ (notifications->owner, nullptr);
    EXPECT_TRUE (cache->needsRefresh.load());
}

TEST (LyraxPluginProcessor, BeforeTheNonAraRendererExistsBlocksAreSilentAndMarkedClear)
{
    LyraxPluginProcessor processor;
    // No factory was given, so preparing cannot create a renderer and the block takes the silent
    // path.
    processor.prepareToPlay (48000.0, 256);

    auto buffer = ones();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The flag is checked as well as the samples: AudioBuffer::clear sets it, while zeros written
    // by hand would leave it false.
    EXPECT_TRUE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

class NonAraProcessorTest : public ::testing::Test
{
protected:
    NonAraLog log;
    // Declared after the log, so the log exists when the factory receives it and is still there
    // while the processor is being destroyed.
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
};

TEST_F (NonAraProcessorTest, TheFirstPrepareMakesTheStateAndRendererOnceAndLaterOnesPrepareAgain)
{
    processor.prepareToPlay (48000.0, 512);
    processor.prepareToPlay (44100.0, 128);

    EXPECT_EQ (log.statesMade, 1);
    EXPECT_EQ (log.renderersMade, 1);
    EXPECT_TRUE (processor.nonAraRendererReady.load());
    // Calling front or back on an empty vector is undefined, so the test must stop here if nothing
    // was logged.
    ASSERT_FALSE (log.calls.empty());
    EXPECT_EQ (log.calls.front(), "prepare 48000 512 2");
    EXPECT_EQ (log.calls.back(), "prepare 44100 128 2");
    EXPECT_EQ (processor.preparedSampleRate, 44100.0);
    EXPECT_EQ (processor.preparedBlockSize, 128);
}

TEST_F (NonAraProcessorTest, AStateInstalledBeforeAnyPrepareIsPreparedByTheFirstPrepare)
{
    // Installing a state makes its renderer at once, but no sample rate or block size is known
    // yet, so nothing is prepared.
    processor.SetGlobalState (std::make_unique<FakeNonAraState> (log));
    EXPECT_EQ (log.renderersMade, 1);
    EXPECT_TRUE (log.calls.empty());

    processor.prepareToPlay (48000.0, 256);
    // Still one: prepareToPlay uses the installed state and does not ask the factory for a second.
    EXPECT_EQ (log.statesMade, 1);
    EXPECT_EQ (log.calls, (std::vector<std::string> { "prepare 48000 256 2" }));
}

TEST_F (NonAraProcessorTest, AStateInstalledAfterAPrepareIsPreparedWithThoseSettings)
{
    // Uses its own processor, because the fixture's one would make a state from its factory during
    // prepareToPlay and leave no gap to fill.
    LyraxPluginProcessor withoutFactory;
    withoutFactory.prepareToPlay (96000.0, 64);
    EXPECT_FALSE (withoutFactory.nonAraRendererReady.load());

    // The renderer arrives late, so the processor must prepare it from the stored 96000 and 64
    // before marking it ready. Otherwise blocks would reach an unprepared renderer.
    withoutFactory.SetGlobalState (std::make_unique<FakeNonAraState> (log));
    EXPECT_TRUE (withoutFactory.nonAraRendererReady.load());
    EXPECT_EQ (log.calls, (std::vector<std::string> { "prepare 96000 64 2" }));
}

TEST_F (NonAraProcessorTest, AReplacedStateKeepsTheOneRenderer)
{
    processor.prepareToPlay (48000.0, 256);
    processor.SetGlobalState (std::make_unique<FakeNonAraState> (log));

    // The factory's state and the installed one make two, while the renderer made for the first
    // stays in use.
    EXPECT_EQ (log.statesMade, 2);
    EXPECT_EQ (log.renderersMade, 1);
}

TEST_F (NonAraProcessorTest, BlocksGoThroughTheRendererWithThePlayHeadsTransport)
{
    processor.prepareToPlay (48000.0, 256);
    FixedPlayHead playHead;
    playHead.position = playingAt (3.5);
    processor.setPlayHead (&playHead);

    auto buffer = ones();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (log.blocks, 1);
    EXPECT_TRUE (log.lastIsPlaying);
    EXPECT_EQ (log.lastTimeInSeconds, 3.5);
    EXPECT_EQ (buffer.getSample (1, 100), 2.0f); // the double's mark

    processor.releaseResources();
    EXPECT_EQ (log.calls.back(), "release");
    // The play head is a local and goes before the fixture's processor, which holds a raw pointer
    // to it, so it is taken out first.
    processor.setPlayHead (nullptr);
}

class BoundProcessorTest : public ::testing::Test
{
protected:
    // The type must match the controller that makeFactory was given below, since the host hands it
    // back as that type.
    RecordingDocumentController& controller() { return host.getDocumentController<RecordingDocumentController>(); }

    arakit::Factory factory = arakit::test::makeFactory<RecordingDocumentController>();
    // Needs the factory, so it is declared after it. The processors are locals of the tests and go
    // before the host and its document.
    SimulatedHost host { factory };
};

TEST_F (BoundProcessorTest, EachRoleCombinationConnectsToTheDisplayTransportAsItShould)
{
    struct Case
    {
        InstanceRoles roles;
        // The first flag expects a displaySource for publishing the transport, the second expects
        // the shared transport to be kept for reading. No row has both.
        bool writes, keepsTransport;
    };
    // The roles stand in the order playback renderer, editor renderer, editor view. In these rows
    // the editor renderer decides writing, and a view follows the transport when it is alone:
    // adding playback to it turns keepsTransport from true to false.
    const Case cases[] = {
        { { true, false, false }, false, false }, // playback only
        { { false, true, false }, true, false },  // editor renderer
        { { true, true, true }, true, false },    // all three: the renderer wins
        { { false, false, true }, false, true },  // editor view only
        { { true, false, true }, false, false },  // view with playback: nothing to follow
        { {}, false, false },                     // no role at all
    };

    for (const auto& c : cases)
    {
        // An ARA binding lasts for the life of the instance, so each row needs a new processor.
        LyraxPluginProcessor processor;
        host.bind (processor, c.roles);
        // Prints the roles as three digits, so a failure for playback with view shows up as 101.
        SCOPED_TRACE (std::to_string (c.roles.playbackRenderer) + std::to_string (c.roles.editorRenderer)
                      + std::to_string (c.roles.editorView));

        EXPECT_EQ (processor.displaySource != nullptr, c.writes);
        EXPECT_EQ (processor.displayTransport == controller().displayTransport, c.keepsTransport);
        EXPECT_EQ (processor.displayReaderToken, nullptr); // no editor open yet
    }
}

TEST_F (BoundProcessorTest, AClosedTransportLeavesTheRendererWithoutASource)
{
    // Closed before binding, so the processor asks for a source when none can be had. It must
    // accept the null and stay bound.
    controller().displayTransport->close();
    LyraxPluginProcessor processor;
    host.bind (processor, { false, true, false });
    EXPECT_EQ (processor.displaySource, nullptr);
}

TEST_F (BoundProcessorTest, DestructionDetachesTheDisplaySource)
{
    std::shared_ptr<lyrax::AraDisplayTransport::Source> source;
    {
        LyraxPluginProcessor processor;
        host.bind (processor, { false, true, false });
        // The shared pointer outlives the processor, so the test can see that the source was
        // detached and not merely released.
        source = processor.displaySource;
        ASSERT_NE (source, nullptr);
        EXPECT_FALSE (source->isDetached());
    }
    EXPECT_TRUE (source->isDetached());
}

TEST_F (BoundProcessorTest, PreparesRendersAndReleasesThroughTheRenderersInOrder)
{
    // The state maker given here returns null, so the calls in the log can come from the bound
    // renderers alone.
    LyraxPluginProcessor processor { { [] { return std::unique_ptr<lyrax::NonAraPluginState>(); }, nullptr } };
    host.bind (processor, { true, true, false });

    processor.prepareToPlay (48000.0, 512);
    auto buffer = ones (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.releaseResources();

    // In each of the three phases playback goes before editor. Both work on the same buffer, so
    // the order decides what the editor renderer receives.
    const std::vector<std::string> expected { "playback prepare 48000 512 2", "editor prepare 48000 512 2",
                                              "playback process 512", "editor process 512", "playback release",
                                              "editor release" };
    EXPECT_EQ (controller().rendererLog.calls, expected);
    EXPECT_EQ (processor.nonAraState, nullptr);
}

TEST_F (BoundProcessorTest, WithoutAPlayHeadTheRenderersGetTheDefaultPosition)
{
    LyraxPluginProcessor processor;
    host.bind (processor, { true, false, false });
    processor.prepareToPlay (48000.0, 256);

    auto buffer = ones();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Exactly one position is expected for the one block, and the check also guards the index 0
    // used below.
    ASSERT_EQ (controller().rendererLog.positions.size(), 1u);
    const auto& position = controller().rendererLog.positions[0];
    EXPECT_FALSE (position.getTimeInSeconds().hasValue());
    EXPECT_FALSE (position.getIsPlaying());
    // A processor starts in realtime mode, so this holds without any call to setNonRealtime.
    EXPECT_EQ (controller().rendererLog.realtimes[0], juce::AudioProcessor::Realtime::yes);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f); // recording renderers leave the buffer
}

TEST_F (BoundProcessorTest, OfflineBlocksReachTheRenderersAsNotRealtime)
{
    LyraxPluginProcessor processor;
    host.bind (processor, { true, false, false });
    FixedPlayHead playHead;
    playHead.position = playingAt (2.0);
    processor.setPlayHead (&playHead);
    // Set before preparing. The flag must then reach the renderers with the block itself, as the
    // log entry shows.
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 256);

    auto buffer = ones();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    ASSERT_EQ (controller().rendererLog.positions.size(), 1u);
    EXPECT_EQ (controller().rendererLog.positions[0].getTimeInSeconds(), juce::makeOptional (2.0));
    EXPECT_EQ (controller().rendererLog.realtimes[0], juce::AudioProcessor::Realtime::no);
    processor.setPlayHead (nullptr);
}

TEST_F (BoundProcessorTest, ABoundInstanceMakesNoNonAraState)
{
    NonAraLog log;
    LyraxPluginProcessor processor { fakeNonAraStates (log) };
    host.bind (processor, { true, false, false });
    processor.prepareToPlay (48000.0, 256);

    // A working factory was supplied, so a count of zero shows that the binding kept prepareToPlay
    // from using it.
    EXPECT_EQ (log.statesMade, 0);
    EXPECT_EQ (processor.nonAraState, nullptr);
}

TEST_F (BoundProcessorTest, TheHostPositionHookAsksReaperOnlyWhenBound)
{
    // This record is shared between tests, so it is reset to keep values of an earlier test out.
    reaper = {};
    // Its address serves as the project's identity; the number itself is not used.
    int project = 0;
    reaper.expectedProject = &project;
    reaper.playState = 1;
    reaper.playPosition = 7.25;
    FakeReaper fakeReaper;
    fakeReaper.project = &project;
    FakeHost reaperHost { &fakeReaper };

    LyraxPluginProcessor processor;
    processor.setIHostApplication (&reaperHost);
    // The host application is already set here, so the missing value comes from the missing
    // binding.
    EXPECT_FALSE (processor.playHeadState.hostPlayPosition().has_value());

    host.bind (processor, { true, false, false });
    EXPECT_EQ (processor.playHeadState.hostPlayPosition(), 7.25);
    EXPECT_FALSE (reaper.wrongProject);
}

TEST_F (BoundProcessorTest, BlocksPublishTheHostTransportUnlessRenderedOfflineOrWithoutAPosition)
{
    LyraxPluginProcessor processor;
    host.bind (processor, { false, true, false });
    // Kept to the end of the test, so the transport has a registered reader while the blocks run.
    const auto reader = controller().displayTransport->addReader();
    FixedPlayHead playHead;
    playHead.position = playingAt (2.0);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);
    // Reads anew at the current time on each call, since a stored snapshot would not show what
    // later blocks publish.
    const auto read = [this] { return controller().displayTransport->readSnapshot (0, juce::Time::getMillisecondCounterHiRes()); };

    auto buffer = ones();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    auto snapshot = read();
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 2.0);
    EXPECT_TRUE (snapshot->playing);

    processor.setNonRealtime (true);
    processor.processBlock (buffer, midi);
    // The earlier block had published 2.0, so an empty result shows that the offline block
    // replaced it instead of leaving it standing.
    EXPECT_FALSE (read().has_value());

    // A realtime block fills the snapshot again, so that the next empty result can be put down to
    // the missing position.
    processor.setNonRealtime (false);
    processor.processBlock (buffer, midi);
    ASSERT_TRUE (read().has_value());
    playHead.position = {};
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (read().has_value());

    // Preparing and releasing publish an empty transport too.
    playHead.position = playingAt (3.0);
    processor.processBlock (buffer, midi);
    processor.releaseResources();
    EXPECT_FALSE (read().has_value());
    processor.setPlayHead (nullptr);
}

TEST_F (BoundProcessorTest, WithTheTraceOnTheBindingIsWrittenBetweenCreationAndDestruction)
{
    // Must be set before the processor is constructed and stay set until it is destroyed, as the
    // trace is expected to hold both events. The inner scope ends the processor before the
    // variable is removed.
    setenv (lyrax::AraTransportDiagnostics::environmentVariable, "1", 1);
    {
        LyraxPluginProcessor processor;
        host.bind (processor, { true, false, true });
    }
    unsetenv (lyrax::AraTransportDiagnostics::environmentVariable);

    const auto files = lyrax::AraTransportDiagnostics::diagnosticsFolder().findChildFiles (juce::File::findFiles, false, "*.jsonl");
    ASSERT_FALSE (files.isEmpty());
    // The folder can hold traces of earlier runs, so the file changed last is taken as this test's
    // own. The search starts from the first entry, which is why an empty folder stops the test
    // above.
    auto newest = files[0];
    for (const auto& file : files)
        if (file.getLastModificationTime() > newest.getLastModificationTime())
            newest = file;

    juce::StringArray events;
    juce::var bound;
    // Each line is a JSON object of its own. A line break at the end of the file yields an empty
    // last line, which is skipped.
    for (const auto& line : juce::StringArray::fromLines (newest.loadFileAsString()))
        if (line.isNotEmpty())
        {
            const auto parsed = juce::JSON::parse (line);
            events.add (parsed["event"].toString());
            if (parsed["event"].toString() == "bound")
                bound = parsed;
        }
    EXPECT_EQ (events.indexOf ("created"), 0);
    // StringArray gives an empty string for an index out of range, so an empty trace fails here
    // without crashing.
    EXPECT_EQ (events[events.size() - 1], "destroyed");
    // The variable stays void if no bound event was found, and the role checks below would then
    // say nothing useful.
    ASSERT_TRUE (bound.isObject());
    EXPECT_TRUE ((bool) bound["playbackRenderer"]);
    EXPECT_TRUE ((bool) bound["editorView"]);
    EXPECT_FALSE ((bool) bound["editorRenderer"]);
}

// Counterpart of the REAPER test: bound, but with no host application set, the hook must answer
// with no value.
TEST_F (BoundProcessorTest, WithoutReaperTheBoundHostPositionHookHasNoValue)
{
    LyraxPluginProcessor processor;
    host.bind (processor, { true, false, false });
    EXPECT_FALSE (processor.playHeadState.hostPlayPosition().has_value());
}
} // namespace
