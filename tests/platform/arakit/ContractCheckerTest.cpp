// Deliberately bad plug-ins against the host's rules: each must be caught, and the good
// twin must pass unnoticed.

#include "platform/arakit/HostAudioReader.h"
#include "platform/arakit/HostContentReader.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

using namespace arakit;
using namespace arakit::test;
using arakit::host::SimulatedHost;

namespace
{
/** Reads its audio source over and over on a thread of its own. */
class StreamingReader
{
public:
    // The thread starts in the body, after the reader and the stop flag have been initialised, so
    // it cannot see either of them half built.
    explicit StreamingReader (const AudioSource& source)
        : reader (source)
    {
        thread = std::thread ([this] {
            std::vector<float> samples (10);
            void* buffers[] = { samples.data() };
            // The flag is looked at between reads, so a read in progress is always finished first.
            // The result of a read is ignored, which keeps the loop going after access is lost;
            // the test of the bad controller depends on that.
            while (! stopRequested)
                reader.readAudioSamples (0, 10, buffers);
        });
    }

    ~StreamingReader() { stop(); }

    // Returns once the running read has come back and the thread has ended. It would block for as
    // long as the host holds that read, so held reads must be released first. A second call does
    // nothing, since a joined thread is no longer joinable.
    void stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

private:
    HostAudioReader reader;
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

/** Streams every source once access is granted. The good controller stops the stream
    (waiting for its read) when access is about to be withdrawn; the bad one does not. */
class StreamingController : public DocumentController
{
public:
    using DocumentController::DocumentController;

    bool stopsStreamsWhenAccessIsWithdrawn = true;
    // Erasing an entry destroys its StreamingReader, which joins the thread. Removing a stream
    // from the map is thus enough to know that its reads are over.
    std::map<const AudioSource*, std::unique_ptr<StreamingReader>> streams;

    void stopAll() { streams.clear(); }

protected:
    // Starts the stream in the callback that follows the change, when access is already on.
    // Withdrawal is handled in the callback that precedes the change.
    void didEnableAudioSourceSamplesAccess (AudioSource* source, bool enable) override
    {
        if (enable)
            streams[source] = std::make_unique<StreamingReader> (*source);
    }

    // The erase waits for the running read, so this callback returns with no read left and the
    // host can then take the access away. With the flag off, the stream runs on past the
    // withdrawal.
    void willEnableAudioSourceSamplesAccess (AudioSource* source, bool enable) override
    {
        if (! enable && stopsStreamsWhenAccessIsWithdrawn)
            streams.erase (source);
    }

    // Applies whatever the flag says, so even the bad controller lets no stream outlive its
    // source. Erasing a source without a stream does nothing.
    void willDestroyAudioSource (AudioSource* source) override { streams.erase (source); }
};

/** Throws from a notification, and from processBlock when asked to. */
class ThrowingController : public DocumentController
{
public:
    using DocumentController::DocumentController;

protected:
    void didAddRegionSequenceToDocument (Document*, RegionSequence*) override { throw std::runtime_error ("broken controller"); }

    std::unique_ptr<PlaybackRenderer> doCreatePlaybackRenderer() override
    {
        // The renderer inherits its base's constructors and throws on every block, so rendering
        // fails without any further setup.
        struct ThrowingRenderer : public PlaybackRenderer
        {
            using PlaybackRenderer::PlaybackRenderer;
            bool processBlock (juce::AudioBuffer<float>&, juce::AudioProcessor::Realtime, const juce::AudioPlayHead::PositionInfo&) override
            {
                throw std::runtime_error ("broken renderer");
            }
        };
        return std::make_unique<ThrowingRenderer> (*this);
    }
};

// Looks for a piece of the message in all violations so far, not just the latest. A text that an
// earlier step already caused would match again, so each step of a test needs wording of its own.
bool anyViolationContains (SimulatedHost& host, const juce::String& text)
{
    // Held in a local so that begin and end belong to the same list.
    const auto violations = host.getContractChecker().getViolations();
    return std::any_of (violations.begin(), violations.end(), [&] (const juce::String& v) { return v.contains (text); });
}

// The controller type is the plug-in under test. The aliases below name one fixture per behaviour,
// all sharing the same document.
template <typename ControllerType>
class BadPlugIn : public ::testing::Test
{
protected:
    BadPlugIn()
    {
        host.edit ([&] {
            // Tempo entries are the only content given to this context. A later test relies on
            // that when it asks for key signatures and is turned down.
            context = host.addMusicalContext ({}, { std::vector<ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } } });
            // The length of 100 samples is what makes a read of 95 to 105 run over the end.
            source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 100));
        });
    }

    ControllerType& controller() { return host.getDocumentController<ControllerType>(); }

    // Declared ahead of host for the same reason as in any fixture here: the host is built from it
    // and must be gone before it is.
    Factory factory = makeFactory<ControllerType>();
    SimulatedHost host { factory };
    MusicalContext* context = nullptr;
    AudioSource* source = nullptr;
};

using ReadingPlugIn = BadPlugIn<StreamingController>;
using PlainPlugIn = BadPlugIn<DocumentController>;
using ThrowingPlugIn = BadPlugIn<ThrowingController>;
} // namespace

TEST_F (ReadingPlugIn, APlugInThatWaitsForItsReadsMayLoseAccessMidRead)
{
    host.setReadFaults (source, { 20, -1 });
    // Switching access on is what starts the stream, through didEnableAudioSourceSamplesAccess.
    // The read faults are therefore set beforehand, so that they already apply to the first read.
    host.setSampleAccess (source, true);
    EXPECT_TRUE (host.withdrawSampleAccessDuringRead (source));
    // An empty map proves that the controller stopped its stream during the withdrawal, rather
    // than the read merely happening to end in time.
    EXPECT_TRUE (controller().streams.empty());
    EXPECT_TRUE (host.getContractChecker().getViolations().empty());
}

TEST_F (ReadingPlugIn, AReadStillRunningAfterAccessWasWithdrawnIsCaught)
{
    // The tests that break rules on purpose announce it to the checker before the first offence.
    host.getContractChecker().expectViolations();
    controller().stopsStreamsWhenAccessIsWithdrawn = false;
    // Reads are held before access is granted, so the stream's first read is already caught inside
    // the host and is sure to be running when access is withdrawn.
    host.holdReads (source, true);
    host.setSampleAccess (source, true);

    EXPECT_TRUE (host.withdrawSampleAccessDuringRead (source));
    EXPECT_TRUE (anyViolationContains (host, "still running after sample access was withdrawn"));

    // Releasing the held read lets the stream's loop go round and start another one, now without
    // access. That happens on the stream's own thread, so the test has to wait for the violation
    // instead of checking at once.
    host.holdReads (source, false);
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return anyViolationContains (host, "started while sample access was off"); }))
        << "the stream's next read comes while access is off";
    // Has to follow the release of the reads: stopping joins the thread, which could not end while
    // its read was held.
    controller().stopAll();
}

TEST_F (PlainPlugIn, ReadsThatBreakTheReadingRulesAreCaught)
{
    host.getContractChecker().expectViolations();
    std::vector<float> samples (200);
    void* buffers[] = { samples.data() };

    {
        // This reader is made while access is still off. The block destroys it before access is
        // granted, so the later steps work with a fresh one.
        const HostAudioReader withoutAccess (*source);
        EXPECT_FALSE (withoutAccess.isValid());
        EXPECT_TRUE (anyViolationContains (host, "made for audio source"));
    }

    host.setSampleAccess (source, true);
    // Held by pointer so that the test decides when the reader goes; it has to survive the removal
    // of its source further down.
    auto reader = std::make_unique<HostAudioReader> (*source);
    // 95 + 10 = 105 is more than the 100 samples there are. The read is refused as a whole instead
    // of delivering the 5 samples that exist.
    EXPECT_FALSE (reader->readAudioSamples (95, 10, buffers));
    EXPECT_TRUE (anyViolationContains (host, "asked for samples 95 to 105 of 100"));

    // Two threads on one reader: the first read is held inside the host.
    host.holdReads (source, true);
    std::thread first ([&] { reader->readAudioSamples (0, 10, buffers); });
    // Waits until the first read is inside the host, so the second one overlaps it for certain and
    // not by luck of timing.
    ASSERT_TRUE (host.getAudioAccess().waitForReadInFlight (source->getHostRef(), 5000));
    // A separate buffer keeps the two threads from sharing sample memory; what they share is the
    // reader, which is the rule being tested.
    std::vector<float> other (10);
    void* otherBuffers[] = { other.data() };
    EXPECT_FALSE (reader->readAudioSamples (0, 10, otherBuffers));
    // The release must come before the join, since the first thread cannot finish while its read
    // is held.
    host.holdReads (source, false);
    first.join();
    EXPECT_TRUE (anyViolationContains (host, "Two threads read through audio reader"));

    host.setSampleAccess (source, false);
    EXPECT_FALSE (reader->readAudioSamples (0, 10, buffers));
    EXPECT_TRUE (anyViolationContains (host, "started while sample access was off"));

    // A reader kept past its source.
    host.edit ([&] { host.removeAudioSource (source); });
    // Two separate offences follow the removal: the reader still existing is reported by the
    // removal itself, and using it is reported by the next read. From here on source must not be
    // dereferenced.
    EXPECT_TRUE (anyViolationContains (host, "outlived its audio source"));
    EXPECT_FALSE (reader->readAudioSamples (0, 10, buffers));
    EXPECT_TRUE (anyViolationContains (host, "used audio source"));
    reader.reset();
}

TEST_F (PlainPlugIn, ContentReadersUsedAfterDestructionOrKeptPastTheirContextAreCaught)
{
    host.getContractChecker().expectViolations();
    // The host interface is called directly, so that the test chooses the moment of destruction
    // and can go on using the reader afterwards.
    auto& content = *host.getDocumentController().getHostContentAccessController();

    const auto reader = content.createMusicalContextContentReader (context->getHostRef(), ContentType::tempoEntries, nullptr);
    content.destroyContentReader (reader);
    // A destroyed reader answers with 0 events besides being reported, so the test can carry on
    // after the offence.
    EXPECT_EQ (content.getContentReaderEventCount (reader), 0);
    EXPECT_TRUE (anyViolationContains (host, "used content reader"));

    // The fixture gave the context tempo entries alone, so no reader is made for key signatures
    // and the returned reference is 0.
    EXPECT_EQ (content.createMusicalContextContentReader (context->getHostRef(), ContentType::keySignatures, nullptr), 0u);
    EXPECT_TRUE (anyViolationContains (host, "does not offer"));

    {
        // Lives until the end of the block and so is still there when the edit removes its
        // context, which is the moment the violation is raised.
        const HostContentReader<ContentTempoEntry> keptTooLong (*context);
        host.edit ([&] { host.removeMusicalContext (context); });
        EXPECT_TRUE (anyViolationContains (host, "outlived its musical context"));
    }
}

TEST_F (PlainPlugIn, ControllerCallsOffTheMessageThreadAreCaught)
{
    host.getContractChecker().expectViolations();
    auto& controller = host.getDocumentController();
    // Created on the test's own thread, so that the worker's calls are the only ones made from the
    // wrong place.
    const auto reader = controller.getHostContentAccessController()->createMusicalContextContentReader (context->getHostRef(),
                                                                                                        ContentType::tempoEntries,
                                                                                                        nullptr);
    std::thread worker ([&] {
        controller.getHostPlaybackController()->requestSetPlaybackPosition (1.0);
        controller.getHostContentAccessController()->getContentReaderEventCount (reader);
        controller.getHostArchivingController()->notifyDocumentArchivingProgress (0.5f);
    });
    // Joining first ensures that all three calls are done before the reader is destroyed and the
    // violations are examined.
    worker.join();
    controller.getHostContentAccessController()->destroyContentReader (reader);

    EXPECT_TRUE (anyViolationContains (host, "requestSetPlaybackPosition was called off the message thread"));
    EXPECT_TRUE (anyViolationContains (host, "getContentReaderEventCount was called off the message thread"));
    EXPECT_TRUE (anyViolationContains (host, "notifyDocumentArchivingProgress was called off the message thread"));
    EXPECT_EQ (host.getPlaybackRequests().getRequests().size(), 1u) << "the request is still recorded";
}

TEST_F (PlainPlugIn, PlaybackRequestsAreRecordedInOrder)
{
    auto* playback = host.getDocumentController().getHostPlaybackController();
    playback->requestEnableCycle (true);
    playback->requestSetCyclePosition (2.0, 4.0);
    playback->requestSetPlaybackPosition (2.0);

    const auto requests = host.getPlaybackRequests().getRequests();
    // An assertion rather than an expectation, because the lines below index the list and would
    // run past its end if a request were missing.
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_TRUE (requests[0].enable);
    EXPECT_EQ (requests[1].kind, arakit::host::PlaybackRequest::Kind::setCyclePosition);
    EXPECT_EQ (requests[1].duration, 4.0);
    EXPECT_EQ (requests[2].time, 2.0);
    EXPECT_TRUE (host.getContractChecker().getViolations().empty());
}

TEST (HostWithoutPlaybackController, OffersNone)
{
    const auto factory = makeFactory<DocumentController>();
    // The last of the three flags is off, and the controller then gets a null pointer for
    // playback. Plug-in code has to allow for that before it requests anything.
    SimulatedHost host (factory, { true, true, false });
    EXPECT_EQ (host.getDocumentController().getHostPlaybackController(), nullptr);
}

TEST_F (ThrowingPlugIn, ExceptionsEscapingCallbacksAreCaught)
{
    host.getContractChecker().expectViolations();
    // The controller throws while it is being told about the new sequence, within the host's
    // createRegionSequence call. That is why the violation names this call, and why the caller
    // receives null.
    host.edit ([&] { EXPECT_EQ (host.addRegionSequence ({ juce::String ("Drums") }), nullptr); });
    EXPECT_TRUE (anyViolationContains (host, "createRegionSequence let an exception escape: broken controller"));

    TestProcessor processor;
    host.bind (processor, { true, false, false });
    host.prepareToPlay (processor, 44100.0, 16);
    // The renderer's exception is caught and recorded during the render, so it does not reach the
    // test and the check below can run.
    host.render (processor, { juce::AudioProcessor::Realtime::yes, 16, 2, { std::nullopt } });
    EXPECT_TRUE (anyViolationContains (host, "processBlock let an exception escape: broken renderer"));
}
