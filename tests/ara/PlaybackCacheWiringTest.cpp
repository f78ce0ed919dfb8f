/*
 * Drives a document through editing cycles, access changes, read faults and content updates, and
 * checks when the source's playback cache is filled, kept, dropped and refilled. An edit that adds
 * a region makes the source's loader request the pages the region needs; they are read in the
 * background, and the tests follow progress by comparing the loader's requested and completed
 * serials. Loads are therefore polled with a time limit, whereas effects that must be complete
 * when a host call returns are checked at once.
 */
#include "playback/CachedPlaybackReader.h"
#include "playback/LyraxAraAudioSource.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/model/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace lyrax::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 3 * 65536;

// The values repeat after 1000 samples and the second channel is one step higher, so a mixed-up
// channel or scale shows. At full scale, sample 70000 is 0 in channel 0 and 0.001 in channel 1.
juce::AudioBuffer<float> ramp (float scale)
{
    juce::AudioBuffer<float> samples (2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            samples.setSample (channel, i, scale * static_cast<float> ((i % 1000) + channel) / 1000.0f);
    return samples;
}

// Tests the condition before the clock, so one that already holds passes without sleeping. The
// ten-second limit keeps a load that never ends from hanging the run.
template <typename Condition>
bool eventually (Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** A document with one stereo source of three pages at 48 kHz and a region over its
    middle, sample access on. */
class PlaybackCacheWiringTest : public AraDocumentFixture
{
protected:
    PlaybackCacheWiringTest()
    {
        host->edit ([this] {
            arakit::AudioSourceProperties properties;
            properties.persistentID = "source";
            properties.sampleRate = rate;
            source = static_cast<LyraxAraAudioSource*> (host->addAudioSource (properties, ramp (1.0f)));
            host->setSampleAccess (source, true);
            arakit::AudioModificationProperties modificationProperties;
            modificationProperties.persistentID = "source";
            modification = host->addAudioModification (source, modificationProperties);
            track = addTrack ("Drums");
        });
    }

    // The region plays samples 70000 to 135535 of the source. That crosses from page 1 (65536 to
    // 131071) into page 2 and leaves page 0 unused, which the read count and the offline wait rely
    // on.
    void addRegionOverTheMiddle()
    {
        host->edit ([this] { region = addRegion (modification, track, 0.0, 65536.0 / rate, 70000.0 / rate); });
    }

    bool regionResident() const { return source->playbackCache.isReady (rate, 2, length, { 70000, 70000 + 65536 }); }
    // Equal serials mean that no request is outstanding, not that it succeeded: a failed load
    // completes its serial too. Tests that need the samples ask for regionResident() as well.
    bool settled() const { return source->cacheLoader.getCompletedSerial() == source->cacheLoader.getRequestedSerial(); }

    /** Whether another thread (as a renderer) could read-lock the processing lock now: the
        message thread's own try would succeed while it holds the write lock. */
    bool renderThreadGetsTheLock()
    {
        bool locked = false;
        std::thread renderer ([&] { locked = controller().getProcessingLock().isLocked(); });
        renderer.join();
        return locked;
    }

    float cachedSample (int channel, juce::int64 index)
    {
        lyrax::ara::CachedPlaybackReader reader (source->playbackCache, rate, 2, length);
        juce::AudioBuffer<float> out (2, 1);
        reader.readSamples (reinterpret_cast<int* const*> (out.getArrayOfWritePointers()), 2, 0, index, 1);
        return out.getSample (channel, 0);
    }

    LyraxAraAudioSource* source = nullptr;
    arakit::AudioModification* modification = nullptr;
    arakit::RegionSequence* track = nullptr;
    arakit::PlaybackRegion* region = nullptr;
};
} // namespace

TEST_F (PlaybackCacheWiringTest, TheEndOfAnEditingCycleStagesTheCacheAndLoadsItAfterTheLock)
{
    host->beginEditing();
    region = addRegion (modification, track, 0.0, 65536.0 / rate, 70000.0 / rate);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (host->getAudioAccess().getReadCount (source->getHostRef()), 0) << "nothing loads during the cycle";

    // The hold is set before the cycle ends, because the load could otherwise finish before the
    // lock is probed.
    host->holdReads (source, true);
    host->endEditing();

    // The first page read runs while nobody holds the processing lock for writing.
    ASSERT_TRUE (host->getAudioAccess().waitForReadInFlight (source->getHostRef(), 5000));
    EXPECT_TRUE (renderThreadGetsTheLock());
    host->holdReads (source, false);

    ASSERT_TRUE (eventually ([this] { return settled(); }));
    EXPECT_TRUE (source->cacheLoader.didLastPreparationSucceed());
    EXPECT_TRUE (regionResident());
    EXPECT_EQ (cachedSample (1, 70000), ramp (1.0f).getSample (1, 70000));
    EXPECT_EQ (host->getAudioAccess().getReadCount (source->getHostRef()), 2) << "pages 1 and 2, with the margins";

    // A cycle that changes nothing stages nothing new.
    const auto serial = source->cacheLoader.getRequestedSerial();
    host->edit ([] {});
    EXPECT_EQ (source->cacheLoader.getRequestedSerial(), serial);
}

TEST_F (PlaybackCacheWiringTest, FailedReadsAreStagedAgainAtTheNextCycle)
{
    ScopedLogCapture log;
    host->setReadFaults (source, { 0, 0 });
    addRegionOverTheMiddle();
    ASSERT_TRUE (eventually ([this] { return settled(); }));
    EXPECT_TRUE (source->cacheLoader.isIdleAfterFailure());
    EXPECT_FALSE (regionResident());
    EXPECT_TRUE (log.contains ("ARA playback sample preparation failed or was invalidated"));

    // The same empty cycle that stages nothing after a successful load starts a new request here,
    // because the last one failed. The faults are cleared first so that this request can succeed.
    host->setReadFaults (source, {});
    host->edit ([] {});
    ASSERT_TRUE (eventually ([this] { return settled(); }));
    EXPECT_TRUE (regionResident());
}

TEST_F (PlaybackCacheWiringTest, WithdrawingAccessWaitsForTheRunningPageRead)
{
    host->setReadFaults (source, { 100 });
    addRegionOverTheMiddle();

    // The contract checker fails the test if a page read still runs once access is gone.
    ASSERT_TRUE (host->withdrawSampleAccessDuringRead (source));
    // Checked without polling: the withdrawal itself must have ended the request before it
    // returned.
    EXPECT_TRUE (settled());
    EXPECT_EQ (source->playbackReader, nullptr);

    host->setReadFaults (source, {});
    host->setSampleAccess (source, true);
    ASSERT_TRUE (eventually ([this] { return settled() && regionResident(); }));
}

TEST_F (PlaybackCacheWiringTest, ChangedSamplesAreReadAgainAndUndoDeactivationReturnsTheMemory)
{
    addRegionOverTheMiddle();
    ASSERT_TRUE (eventually ([this] { return settled() && regionResident(); }));

    host->updateAudioSourceContent (source, arakit::ContentUpdateScopes::everythingIsAffected(), ramp (0.5f));
    ASSERT_TRUE (eventually ([this] { return settled() && regionResident(); }));
    // Residency alone could be met by the old pages, so a sample decides: index 70010 was 0.010
    // and is 0.005 at half scale. Index 70000 would not do, as channel 0 is 0 there at either
    // scale.
    EXPECT_EQ (cachedSample (0, 70010), ramp (0.5f).getSample (0, 70010));

    host->edit ([this] { host->deactivateAudioSourceForUndo (source, true); });
    EXPECT_FALSE (source->playbackCache.isReady (rate, 2, length, { 70000, 70001 }));
    // Not being ready could also mean pages that are kept but stale, so the snapshot is opened to
    // see that none are left.
    auto scope = source->playbackCache.acquireReadScope();
    EXPECT_TRUE (scope.snapshot->pages.empty());
    source->playbackCache.releaseReadScope (scope);

    host->edit ([this] { host->deactivateAudioSourceForUndo (source, false); });
    ASSERT_TRUE (eventually ([this] { return settled() && regionResident(); }));
}

TEST_F (PlaybackCacheWiringTest, TheOfflineWaitReturnsOnceNothingIsInFlight)
{
    addRegionOverTheMiddle();
    // No polling comes first, so the call has to wait for the load that the edit just started.
    EXPECT_TRUE (source->waitForPlaybackSamples ({ 70000, 70000 + 65536 }));
    EXPECT_FALSE (source->waitForPlaybackSamples ({ 1000, 2000 })) << "no region needs page 0, and the request has finished";
    EXPECT_TRUE (source->waitForPlaybackSamples ({ length + 10, length + 20 })) << "outside the source";
}
