// The ARA waveform cache driven by the simulated host, with the cache's real worker:
// readers made and dropped as sample access and undo deactivation change, content and
// property updates, destruction, a host that gives no reader and failing reads. The
// host's contract checker fails any test in which the cache breaks a reading rule.

#include "views/waveform/WaveformCache.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/views/WaveformTestSupport.h"

#include <gtest/gtest.h>

using namespace lyrax::waveform;
using namespace lyrax::waveform::test;
using arakit::host::SimulatedHost;

namespace
{
// The factory makes the library's plain document controller, so no plug-in controller drives the
// cache here; the tests call `prepareSource` themselves where one would.
arakit::Factory makeFactory()
{
    arakit::Factory::Configuration config;
    config.factoryID = "test.lyrax.waveform";
    config.plugInName = "Test";
    config.manufacturerName = "Test";
    config.version = "1.0.0";
    config.documentArchiveID = "test.lyrax.waveform.archive";
    config.analyzeableContentTypes = { arakit::ContentType::notes };
    return arakit::Factory (config, arakit::Factory::makerFor<arakit::DocumentController>());
}

/** Samples that differ per channel and position, scaled. */
juce::AudioBuffer<float> ramp (int channels, int length, float scale = 1.0f)
{
    // Each channel repeats every 1000 samples. Channel 0 runs from -0.5 to 0.499 and the others
    // are its mirror image, so swapped channels show up; `scale` multiplies the peaks, 0.5 giving
    // about 0.25.
    juce::AudioBuffer<float> samples (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            samples.setSample (ch, i, scale * (static_cast<float> (i % 1000) / 1000.0f - 0.5f) * (ch == 0 ? 1.0f : -1.0f));
    return samples;
}

constexpr int oneSecond = 48000;
constexpr int waitLimitMs = 20000;

class WaveformCacheFixture : public ::testing::Test
{
protected:
    arakit::AudioSource* addSource (juce::AudioBuffer<float> samples, bool access = true)
    {
        arakit::AudioSource* source = nullptr;
        // The sample count is passed as 0, yet the waveform later reports the buffer's length: the
        // simulated host takes the format from the samples. Access is switched on after the edit,
        // when the source exists.
        host.edit ([&] { source = host.addAudioSource ({ juce::String ("Kit"), "kit-1", 0, 48000.0 }, std::move (samples)); });
        if (access)
            host.setSampleAccess (source, true);
        return source;
    }

    /** The waveform of the source, prepared as the document controller does at the end
        of every editing cycle. */
    std::shared_ptr<Source> preparedWaveform (arakit::AudioSource* source)
    {
        auto waveform = cache.getOrCreateWaveform (source);
        cache.prepareSource (source);
        return waveform;
    }

    /** Waits, pumping messages, until the waveform's overview scan reached its end. */
    static bool waitForScan (const Source& waveform)
    {
        return lyrax::test::pumpUntil ([&] {
            const auto status = waveform.getStatus();
            // The length check keeps an emptied waveform from counting as scanned, since 0 >= 0
            // would hold. A `rescanEnd` other than 0 means changed samples are still to be read
            // again.
            return status.overviewActive && status.length > 0 && status.scanPosition >= status.length && status.rescanEnd == 0;
        },
                                       waitLimitMs);
    }

    void expectContractKept()
    {
        EXPECT_TRUE (host.getContractChecker().getViolations().empty());
    }

    arakit::Factory factory = makeFactory();
    // Members are destroyed in reverse order, so the cache goes first, while the clock and the
    // host it works with still exist.
    SimulatedHost host { factory };
    TestClock clock;
    WaveformCache cache { clock };
};
} // namespace

TEST_F (WaveformCacheFixture, PreparesAReaderOnlyWhileTheHostAllowsReading)
{
    auto* source = addSource (ramp (2, 3 * oneSecond), false);
    const auto waveform = cache.getOrCreateWaveform (source);
    EXPECT_EQ (cache.getOrCreateWaveform (source), waveform);

    auto status = waveform->getStatus();
    // The format is known before the host allows any reading, since it comes from the source's
    // properties.
    EXPECT_EQ (status.length, 3 * oneSecond);
    EXPECT_EQ (status.numChannels, 2);
    EXPECT_EQ (status.sampleRate, 48000.0);

    cache.prepareSource (source); // access is off: nothing
    EXPECT_FALSE (waveform->hasReader());

    host.setSampleAccess (source, true); // the cache prepares it itself
    EXPECT_TRUE (waveform->hasReader());

    waveform->updateActivity (+1, std::nullopt); // a view
    ASSERT_TRUE (waitForScan (*waveform));
    // The ramp peaks at 0.499 in channel 0 and at -0.499 in channel 1, so 0.49 leaves a small
    // margin.
    EXPECT_GE (waveform->queryOverview (0, 0, 3 * oneSecond).maximum, 0.49f);
    EXPECT_LE (waveform->queryOverview (1, 0, 3 * oneSecond).minimum, -0.49f);

    const auto revision = waveform->getStatus().revision;
    cache.prepareSource (source); // it has a reader: nothing changes
    EXPECT_EQ (waveform->getStatus().revision, revision);
    expectContractKept();
}

TEST_F (WaveformCacheFixture, AccessWithdrawnDuringAReadWaitsForItAndComesBackWhenEnabled)
{
    auto* source = addSource (ramp (2, 10 * oneSecond));
    const auto waveform = preparedWaveform (source);
    // The faults are in place before a view is counted in, so they already apply when the overview
    // scan begins.
    host.setReadFaults (source, { 20, -1 });
    waveform->updateActivity (+1, std::nullopt);

    EXPECT_TRUE (host.withdrawSampleAccessDuringRead (source));
    EXPECT_FALSE (waveform->hasReader());
    // The count is taken once access is gone and must be the same after 50 ms of messages: a
    // worker that went on reading would raise it.
    const auto reads = host.getAudioAccess().getReadCount (source->getHostRef());
    lyrax::test::pumpMessages (50);
    EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), reads);
    expectContractKept();

    // The faults are cleared before access returns, so that the new scan can reach the end.
    host.setReadFaults (source, {});
    host.setSampleAccess (source, true);
    EXPECT_TRUE (waveform->hasReader());
    ASSERT_TRUE (waitForScan (*waveform));
    expectContractKept();
}

TEST_F (WaveformCacheFixture, UndoDeactivationReturnsTheOverviewMemoryAtOnce)
{
    auto* source = addSource (ramp (2, 5 * oneSecond));
    const auto waveform = preparedWaveform (source);
    waveform->updateActivity (+1, std::nullopt);
    ASSERT_TRUE (waitForScan (*waveform));

    const auto held = waveform->getStatus().overviewBytes;
    // With nothing held, the comparison of the budget below would pass without proving anything.
    ASSERT_GT (held, 0u);
    // The budget is shared beyond this waveform, so the test compares the change in it rather than
    // an absolute amount.
    const auto usedBefore = MemoryBudget::overview().getUsed();

    host.edit ([&] { host.deactivateAudioSourceForUndo (source, true); });
    // The status is read straight after the edit with no messages pumped, so the memory has to be
    // returned within the host's call and not later by the worker.
    auto status = waveform->getStatus();
    EXPECT_FALSE (status.overviewActive);
    EXPECT_EQ (status.overviewBytes, 0u);
    EXPECT_FALSE (status.hasReader);
    EXPECT_EQ (MemoryBudget::overview().getUsed(), usedBefore - held);
    EXPECT_EQ (status.activity, 1); // the view is still there

    host.edit ([&] { host.deactivateAudioSourceForUndo (source, false); });
    EXPECT_TRUE (waveform->getStatus().overviewActive);
    EXPECT_TRUE (waveform->hasReader());
    // The overview was given up on deactivation, so the scan has to run again. The test does not
    // call `prepareSource`: the cache installs the reader itself on reactivation.
    ASSERT_TRUE (waitForScan (*waveform));
    expectContractKept();
}

TEST_F (WaveformCacheFixture, ASourceCreatedWhileDeactivatedHasNoOverviewUntilReactivated)
{
    auto* source = addSource (ramp (1, oneSecond));
    // The source is deactivated before its waveform exists, so the new waveform has to take on the
    // state the source is already in.
    host.edit ([&] { host.deactivateAudioSourceForUndo (source, true); });
    const auto waveform = cache.getOrCreateWaveform (source);
    waveform->updateActivity (+1, std::nullopt);
    // Sample access is on here, so deactivation alone has to keep the reader from being made.
    cache.prepareSource (source);
    EXPECT_FALSE (waveform->getStatus().overviewActive);
    EXPECT_FALSE (waveform->hasReader());

    host.edit ([&] { host.deactivateAudioSourceForUndo (source, false); });
    ASSERT_TRUE (waitForScan (*waveform));
    expectContractKept();
}

TEST_F (WaveformCacheFixture, DestroyingTheAudioSourceLeavesViewsAnEmptyWaveform)
{
    auto* source = addSource (ramp (2, 2 * oneSecond));
    const auto waveform = preparedWaveform (source);
    waveform->updateActivity (+1, std::nullopt);
    ASSERT_TRUE (waitForScan (*waveform));

    // The test's shared pointer keeps the waveform alive after its source is gone, as a view's
    // would, and querying it must give an empty result.
    host.edit ([&] { host.removeAudioSource (source); });
    const auto status = waveform->getStatus();
    EXPECT_EQ (status.length, 0);
    EXPECT_EQ (status.numChannels, 0);
    EXPECT_FALSE (status.hasReader);
    EXPECT_TRUE (waveform->queryOverview (0, 0, 1000).isEmpty());
    expectContractKept(); // no reader outlived its source

    // A new source gets a waveform of its own.
    auto* next = addSource (ramp (1, oneSecond));
    // The old waveform is still held, so its address cannot be reused and the comparison is
    // meaningful, even if the new audio source lands at the address of the removed one.
    EXPECT_NE (cache.getOrCreateWaveform (next), waveform);
}

TEST_F (WaveformCacheFixture, WithoutAHostReaderNoneIsInstalledAndTheNextPreparationTriesAgain)
{
    // Access starts off so that the refusal is set before the cache first asks for a reader.
    auto* source = addSource (ramp (1, 2 * oneSecond), false);
    arakit::host::ReadFaults refuse;
    refuse.refuseReaders = true;
    host.setReadFaults (source, refuse);
    const auto waveform = cache.getOrCreateWaveform (source);
    waveform->updateActivity (+1, std::nullopt);

    // The capture starts just before access is granted, so the line looked for comes from this
    // attempt.
    const lyrax::test::ScopedLogCapture logged;
    host.setSampleAccess (source, true);
    EXPECT_FALSE (waveform->hasReader());
    EXPECT_TRUE (logged.lines().joinIntoString ("\n").contains ("The host gave no audio reader for audio source \"Kit\""));
    lyrax::test::pumpMessages (50);
    // A view is waiting and messages are pumped, yet without a reader no read may reach the host.
    EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), 0);

    host.setReadFaults (source, {});
    // Access stays on throughout, so a further preparation is enough to get the reader once the
    // host gives one.
    cache.prepareSource (source);
    EXPECT_TRUE (waveform->hasReader());
    ASSERT_TRUE (waitForScan (*waveform));
    expectContractKept(); // no host call ever named reader 0
}

TEST_F (WaveformCacheFixture, HostSourcesWithNothingToReadAreNeverRead)
{
    struct Case
    {
        int channels;
        int length;
        double rate;
    };
    int index = 0;
    // One case each for no samples, no channels and no sample rate; the other two values are
    // valid, so each is tested alone.
    for (const auto& c : { Case { 2, 0, 48000.0 }, Case { 0, 1000, 48000.0 }, Case { 2, 1000, 0.0 } })
    {
        arakit::AudioSource* source = nullptr;
        // The sources stay together in one host document, so each gets an ID of its own, "empty-1"
        // to "empty-3".
        const auto id = "empty-" + juce::String (++index);
        host.edit ([&] { source = host.addAudioSource ({ id, id, 0, c.rate }, juce::AudioBuffer<float> (c.channels, c.length)); });
        host.setSampleAccess (source, true);
        const auto waveform = preparedWaveform (source);
        waveform->updateActivity (+1, std::nullopt);

        lyrax::test::pumpMessages (30);
        EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), 0) << id;
        EXPECT_TRUE (waveform->queryOverview (0, 0, 1000).isEmpty()) << id;
    }
    expectContractKept();
}

TEST_F (WaveformCacheFixture, FailingHostReadsBackOff)
{
    auto* source = addSource (ramp (1, 2 * oneSecond));
    // The faults make the reads fail until they are cleared below.
    host.setReadFaults (source, { 0, 0 });
    const auto waveform = preparedWaveform (source);
    waveform->updateActivity (+1, std::nullopt);

    // The clock stands still: one failed read, then the source waits.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return waveform->getStatus().overviewBackoff.delayMs == 200; }, waitLimitMs));
    lyrax::test::pumpMessages (50);
    // Real time passes while messages are pumped, but the wait is measured on the test's clock, so
    // there is no second read.
    EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), 1);

    // Exactly the delay is enough to allow the next read. It fails too and doubles the delay from
    // 200 to 400 ms.
    clock.advance (200);
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return waveform->getStatus().overviewBackoff.delayMs == 400; }, waitLimitMs));
    EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), 2);

    // The fault is cleared before the clock moves, or the retry could fail again. A successful
    // read sets the delay back to 0.
    host.setReadFaults (source, {});
    clock.advance (400);
    ASSERT_TRUE (waitForScan (*waveform));
    EXPECT_EQ (waveform->getStatus().overviewBackoff.delayMs, 0);
    expectContractKept();
}

TEST_F (WaveformCacheFixture, FollowsPropertyUpdatesThatChangeTheFormat)
{
    auto* source = addSource (ramp (2, 2 * oneSecond));
    const auto waveform = preparedWaveform (source);
    waveform->updateActivity (+1, std::nullopt);
    ASSERT_TRUE (waitForScan (*waveform));

    // Only the name differs from the source as added; ID, 96000 samples, rate and channel count
    // are the same, so what was scanned stays valid.
    auto properties = arakit::AudioSourceProperties { juce::String ("Kit renamed"), "kit-1", 2 * oneSecond, 48000.0, 2 };
    const auto revision = waveform->getStatus().revision;
    host.edit ([&] { host.updateAudioSourceProperties (source, properties); });
    EXPECT_EQ (waveform->getStatus().revision, revision); // the same format: untouched

    // The host shortens the source: the waveform starts over at the new length.
    host.getAudioAccess().replaceSamples (source->getHostRef(), ramp (2, oneSecond));
    // The samples were replaced before the new count is announced, so a read at the new length
    // finds matching data. The length has to be right as soon as the edit ends.
    properties.sampleCount = oneSecond;
    host.edit ([&] { host.updateAudioSourceProperties (source, properties); });
    EXPECT_EQ (waveform->getStatus().length, oneSecond);
    EXPECT_TRUE (waveform->hasReader());
    ASSERT_TRUE (waitForScan (*waveform));
    expectContractKept();
}

TEST_F (WaveformCacheFixture, ContentUpdatesHoldAndRescanUnlessTheSamplesStayTheSame)
{
    // Half scale peaks at about 0.25, below the 0.3 checked here; the later content at scale 1.6
    // peaks at about 0.8, above 0.7. The two limits thus tell old samples from new.
    auto* source = addSource (ramp (1, 3 * oneSecond, 0.5f));
    const auto waveform = preparedWaveform (source);
    waveform->updateActivity (+1, std::nullopt);
    ASSERT_TRUE (waitForScan (*waveform));
    EXPECT_LT (waveform->queryOverview (0, 0, 3 * oneSecond).maximum, 0.3f);

    const auto revision = waveform->getStatus().revision;
    // This scope says the samples are unchanged, so neither a hold nor a new revision may follow.
    host.updateAudioSourceContent (source, arakit::ContentUpdateScopes (arakit::ContentUpdateScopes::samplesAreNotAffected));
    EXPECT_EQ (waveform->getStatus().revision, revision);
    EXPECT_EQ (waveform->getStatus().holdUntil, 0.0);

    host.updateAudioSourceContent (source, arakit::ContentUpdateScopes::everythingIsAffected(), ramp (1, 3 * oneSecond, 1.6f));
    auto status = waveform->getStatus();
    // The test's clock does not move by itself, so the end of the 200 ms hold can be compared
    // exactly. The whole length, 144000 samples, is due to be read again.
    EXPECT_EQ (status.holdUntil, clock.getMillisecondCounterHiRes() + 200.0);
    EXPECT_EQ (status.rescanEnd, 3 * oneSecond);
    lyrax::test::pumpMessages (50);
    EXPECT_LT (waveform->queryOverview (0, 0, 3 * oneSecond).maximum, 0.3f); // held

    clock.advance (200);
    // The first new peak shows that the hold has ended, not that the rescan has finished, so the
    // full scan is awaited separately.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return waveform->queryOverview (0, 0, 3 * oneSecond).maximum > 0.7f; }, waitLimitMs));
    ASSERT_TRUE (waitForScan (*waveform));
    // The last third is queried by itself to show that the rescan replaced the samples up to the
    // end and not just the first peaks.
    EXPECT_GT (waveform->queryOverview (0, 2 * oneSecond, 3 * oneSecond).maximum, 0.7f);
    expectContractKept();
}
