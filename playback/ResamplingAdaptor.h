/*
 * Renders a region block by block and keeps the output continuous while the resident pages beneath
 * it come, go or change. After seek has pinned a scope and placed the chain, read pulls the audio
 * and runs three passes over the finished block in a fixed order: gain envelope, detection of
 * replaced pages, blend. These passes work from state the previous block left behind, which holds
 * just while a block starts where the last read ended with the same offset. requiredSourceRange
 * repeats the position arithmetic of seek and simulates the resampler without changing state, so
 * the two must be kept in step.
 */
#pragma once

#include "playback/CachedPlaybackReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace lyrax::ara
{
/** The reader chain of one ARA playback region: the region's CachedPlaybackReader inside a
    juce::AudioFormatReaderSource and, when the source's rate differs from the playback
    rate, a resampling source over it (SpeexResamplingSource, whose resampler state this
    class positions).

    Per block the renderer calls seek, then (real time, at a region's first sample)
    continueEnvelopeFrom, then read; offline it first asks requiredSourceRange. Positions
    called "output" are at the playback rate relative to the region's source offset,
    "source" positions at the source's rate.

    Besides resampling it hides cache gaps and updates in real time: an envelope fades the
    signal out before a page that is not resident and in after it; a blend from the last
    output value smooths a page whose content was replaced since the previous block; after
    a jump the resampler's filter memory is filled with the true preceding samples, and on
    continuation its memory and buffered input are re-read from the newest snapshot.

    Made on the message thread by the renderer (which prepares it); used by one rendering
    thread at a time. seek, continueEnvelopeFrom and read never allocate: every vector is
    sized here for the largest block. The scope pinned by seek is held until the end of
    read.
*/
template <typename ResamplerSource>
class ResamplingAdaptor
{
public:
    /** Takes the reader source (which owns the reader) and the resampler (null when the
        rates are equal), and prepares both for blocks of maxBlockSize at playbackRate. */
    ResamplingAdaptor (std::unique_ptr<juce::AudioFormatReaderSource> readerSourceToUse,
                       std::unique_ptr<ResamplerSource> resamplerToUse,
                       CachedPlaybackReader* readerInSource,
                       int maxBlockSize,
                       double playbackSampleRate)
        : readerSource (std::move (readerSourceToUse)),
          resampler (std::move (resamplerToUse)),
          reader (readerInSource),
          playbackRate (playbackSampleRate),
          fadeLength (PlaybackSampleCache::fadeLengthFor (playbackSampleRate)),
          passThrough (reader == nullptr || reader->sampleRate == playbackSampleRate)
    {
        readerSource->prepareToPlay (maxBlockSize, playbackRate);
        if (resampler != nullptr)
            resampler->prepareToPlay (maxBlockSize, playbackRate);

        // Measured in source samples and rounded down: a filter length of 64 with nothing buffered
        // gives 32. trackPageChanges widens the block by this much on both sides, because the
        // filter mixes in neighbouring samples.
        if (! passThrough && resampler != nullptr && resampler->getResampler() != nullptr)
            latency = (resampler->getResampler()->getFilterLength() + resampler->getBufferedSamples()) / 2;

        const auto ratio = reader != nullptr && playbackRate > 0.0 ? reader->sampleRate / playbackRate : 1.0;
        // Pages the largest block can touch, filter reach included. With 512 samples at 44100 to
        // 48000 and a latency of 32 this is ceil((470.4 + 64) / 65536) = 1, and the 2 added below
        // give 3 entries, since a range may begin in the middle of a page.
        const auto span = std::ceil ((std::max (maxBlockSize, 0) * ratio + 2.0 * latency) / PlaybackSampleCache::pageSize);
        const auto entries = static_cast<size_t> (std::isfinite (span) ? std::max (span, 0.0) : 0.0) + 2;
        // Both generation vectors get the same size because trackPageChanges swaps them, and
        // continueEnvelopeFrom copies from another adaptor just when the sizes agree.
        pageContentGenerations.assign (entries, 0);
        nextPageContentGenerations.assign (entries, 0);
        fadeStarts.assign (entries, 0);

        // Counted in source channels, not output channels; a mono source therefore holds one
        // value, which blendChangedContent applies to every output channel.
        const auto channels = reader != nullptr ? static_cast<size_t> (reader->numChannels) : size_t { 0 };
        lastSamples.assign (channels, 0.0f);
        heldSamples.assign (channels, 0.0f);
    }

    ~ResamplingAdaptor()
    {
        // The resampler goes first because it draws its input from the reader source. Destroying
        // the reader source also destroys the reader, so the raw reader pointer is dangling
        // afterwards.
        resampler.reset();
        readerSource.reset();
    }

    CachedPlaybackReader* getReader() const noexcept { return reader; }
    ResamplerSource* getResampler() const noexcept { return resampler.get(); }
    int getLatency() const noexcept { return latency; }
    bool isPassThrough() const noexcept { return passThrough; }
    // The envelope gain reached at the end of the last real-time read, from 0 (silent) to 1
    // (untouched).
    double getGain() const noexcept { return gain; }

    // Neither seek nor read writes this; the caller has to store it, and continueEnvelopeFrom
    // relies on it to tell whether another adaptor's state is recent enough.
    std::uint64_t lastBlockSerial = 0; // the renderer's block counter of the last read

    //==============================================================================
    /** The source samples that seek and read will need for numSamples output samples from
        outputStart with the given offset: the pass-through range, or the simulated input
        of the resampler (what it holds, its filter memory and what it will ask for). */
    juce::Range<long long> requiredSourceRange (juce::int64 sourceStart, juce::int64 outputStart, int numSamples, juce::int64 offset) const
    {
        if (passThrough || ! hasResamplerState())
            return { sourceStart, sourceStart + std::max (numSamples, 0) };

        const auto& core = *resampler->getResampler();
        const auto num = static_cast<juce::int64> (core.getRatioNum());
        const auto den = static_cast<juce::int64> (core.getRatioDen());
        const auto length = static_cast<juce::int64> (core.getFilterLength());
        // Must stay the same test as in seek, otherwise the range is predicted for a continuation
        // while seek performs a jump, or the reverse.
        const bool restart = ! (positioned && outputStart == outputPosition && offset == sourceOffset);

        juce::int64 inputPosition = 0, buffered = 0, phase = 0, pending = 0;

        if (restart)
        {
            // Finds the exact source position num/den per output sample. For position 1000 at
            // 147/160, q = 6 and r = 40, so the source sample is 882 + 36 = 918 with phase 120
            // (918.75). Splitting first keeps position * num from overflowing. Half the filter
            // length is added because the filter is centred on that position.
            const auto [q, r] = splitOutputPosition (outputStart + offset, den);
            inputPosition = q * num + (r * num) / den + length / 2;
            phase = (r * num) % den;
        }
        else
        {
            // On continuation the next read position already lies behind the samples still
            // buffered, which is why the buffered count is subtracted again when the start of the
            // range is computed.
            inputPosition = readerSource->getNextReadPosition();
            buffered = resampler->getBufferedSamples();
            phase = core.getPhase (0);
            pending = core.getInputPosition (0);
        }

        const auto ratio = reader->sampleRate / playbackRate;
        const auto capacity = static_cast<juce::int64> (std::max (resampler->getInputCapacity(), 1));
        auto end = inputPosition;
        auto remaining = static_cast<juce::int64> (numSamples);
        auto leftover = buffered;

        // One pass stands for one filling of the input buffer, capped at its capacity. A pass may
        // produce nothing when the pending skip exceeds the request; the skip then shrinks until
        // output is possible again.
        while (remaining > 0)
        {
            const auto request = std::clamp (static_cast<juce::int64> (std::ceil (static_cast<double> (remaining) * ratio)), juce::int64 { 1 }, capacity);
            // Room is counted in 1/den steps of a source sample, and each output advances num of
            // them, so the outputs that fit are room / num rounded up. From phase 120 with 512
            // outputs left at 147/160, request is 471, room is 75240 and 512 outputs fit.
            const auto room = (request - pending) * den - phase;
            const auto produced = room > 0 ? std::min (remaining, (room + num - 1) / num) : juce::int64 { 0 };
            const auto t = produced * num + phase;
            phase = t % den;
            pending += t / den;
            const auto consumed = std::min (pending, request);
            pending -= consumed;
            // Samples left over from the previous pass are still in the buffer, so just the
            // difference is newly fetched.
            end += request - leftover;
            leftover = request - consumed;
            remaining -= produced;
        }

        // Reaches back over the buffered samples and the filter memory, because seek re-reads
        // both. In the example above with a filter length of 64, the input position is 950 and the
        // result is [887, 1421).
        const auto start = inputPosition - (buffered + length - 1);
        return { start, std::max (end, start) };
    }

    /** Positions the chain for the next read: pins a scope, then either refreshes the
        resampler's memory and buffered input from the newest snapshot (when the block
        continues the last one) or jumps there, refilling the filter memory with the true
        preceding samples. */
    void seek (juce::int64 sourceStart, juce::int64 outputStart, juce::int64 offset)
    {
        // Has to come before refreshResampler, which reads through the held scope and would
        // otherwise fill the filter memory with zeros.
        if (reader != nullptr)
            reader->holdScope();

        // outputPosition was moved to the end of the last block by read, so equality means this
        // block follows on without a gap. sourceStart takes no part in the decision.
        const bool continuation = positioned && outputStart == outputPosition && offset == sourceOffset;

        if (continuation)
        {
            if (! passThrough && hasResamplerState())
                refreshResampler();
        }
        else
        {
            // A jump has no preceding output to stay continuous with. Clearing this state lets the
            // envelope adopt its first target without a ramp and keeps the blend from starting at
            // an unrelated sample. continueEnvelopeFrom may fill it in again afterwards.
            envelopeActive = false;
            pageCount = 0;
            publishCountAtRead = 0;
            fadePosition = -1;
            haveLastSamples = false;

            if (! passThrough && hasResamplerState())
            {
                auto& core = *resampler->getResampler();
                const auto num = static_cast<juce::int64> (core.getRatioNum());
                const auto den = static_cast<juce::int64> (core.getRatioDen());
                const auto [q, r] = splitOutputPosition (outputStart + offset, den);
                const auto phase = static_cast<std::uint32_t> ((r * num) % den);

                // The phase, read position and filter memory are written after the reset so that
                // they survive it. refreshResampler comes last because it derives its source range
                // from the read position set just before.
                resampler->Reset();
                for (int channel = 0; channel < core.getNumChannels(); ++channel)
                    core.setPhase (channel, phase);
                readerSource->setNextReadPosition (q * num + (r * num) / den + core.getFilterLength() / 2);
                refreshResampler();
            }
            else
            {
                readerSource->setNextReadPosition (sourceStart);
            }
        }

        // Holds the start of the block until read adds the block length; continueEnvelopeFrom
        // depends on this by comparing it with the end position of the other adaptor, so it must
        // be called between seek and read.
        outputPosition = outputStart;
        sourceOffset = offset;
        positioned = true;
    }

    /** Takes over the envelope and blend state of the adaptor whose last read ended where
        this one starts: in this block, or in the previous one when allowPrevious. */
    void continueEnvelopeFrom (const ResamplingAdaptor& other, std::uint64_t blockSerial, bool allowPrevious) noexcept
    {
        if (! other.positioned)
            return;

        const bool sameBlock = other.lastBlockSerial == blockSerial;
        // The check for a serial above 0 keeps blockSerial - 1 from wrapping round to the largest
        // value.
        const bool previousBlock = allowPrevious && blockSerial > 0 && other.lastBlockSerial == blockSerial - 1;

        if (! (sameBlock || previousBlock))
            return;

        // The positions must meet exactly, and the equal sizes guarantee that the copies below fit
        // without allocating.
        if (other.outputPosition != outputPosition || other.sourceOffset != sourceOffset
            || other.pageContentGenerations.size() != pageContentGenerations.size() || other.lastSamples.size() != lastSamples.size()
            || other.heldSamples.size() != heldSamples.size())
            return;

        gain = other.gain;
        envelopeActive = other.envelopeActive;
        pageCount = other.pageCount;
        firstPage = other.firstPage;
        publishCountAtRead = other.publishCountAtRead;
        fadePosition = other.fadePosition;
        haveLastSamples = other.haveLastSamples;
        // nextPageContentGenerations and fadeStarts are not taken over, because trackPageChanges
        // rebuilds what it uses of them in each block.
        std::copy (other.pageContentGenerations.begin(), other.pageContentGenerations.end(), pageContentGenerations.begin());
        std::copy (other.lastSamples.begin(), other.lastSamples.end(), lastSamples.begin());
        std::copy (other.heldSamples.begin(), other.heldSamples.end(), heldSamples.begin());
    }

    /** Renders info's region; returns whether every read of the block found its pages
        (true without reader). Gives the pinned scope back. */
    bool read (const juce::AudioSourceChannelInfo& info)
    {
        const auto n = info.numSamples;

        // Even an empty block must give back the scope that seek pinned, since a cache writer
        // waits for it before freeing pages.
        if (n < 1)
        {
            releaseScope();
            return true;
        }

        const auto ratio = reader != nullptr ? reader->sampleRate / playbackRate : 1.0;
        // Taken before the audio is pulled, because pulling it moves the read position. The result
        // is a fractional source position: output position 1000 at a ratio of 0.91875 gives
        // 918.75.
        const auto firstPosition = passThrough ? static_cast<double> (readerSource->getNextReadPosition())
                                               : static_cast<double> (sourceOffset + outputPosition) * ratio;

        if (passThrough || resampler == nullptr)
            readerSource->getNextAudioBlock (info);
        else
            resampler->getNextAudioBlock (info);

        auto& buffer = *info.buffer;
        const auto bufferChannels = buffer.getNumChannels();

        // Done before the envelope and blend so that the copies receive the same gain and
        // smoothing as channel 0. A buffer still marked as cleared is silent in every channel and
        // needs no copy.
        if (reader != nullptr && reader->numChannels == 1 && bufferChannels > 1 && ! buffer.hasBeenCleared())
            for (int channel = 1; channel < bufferChannels; ++channel)
                buffer.copyFrom (channel, info.startSample, buffer, 0, info.startSample, n);

        // A reader that insists on resident pages gets no smoothing. The state is dropped so that
        // a later block with smoothing does not continue from values that were not updated here.
        if (reader == nullptr || reader->requiresResidentPages())
        {
            envelopeActive = false;
            pageCount = 0;
            publishCountAtRead = 0;
            fadePosition = -1;
            haveLastSamples = false;
            outputPosition += n;
            const bool complete = reader == nullptr || reader->takeAllReadsComplete();
            releaseScope();
            return complete;
        }

        // The order matters: the blend works on samples that already carry the envelope gain, and
        // it needs the fade starts that trackPageChanges has just collected. The scope reference
        // is used up to releaseScope and no further.
        const auto& scope = reader->getHeldScope();
        applyEnvelope (info, scope, firstPosition, ratio);
        trackPageChanges (info, scope, firstPosition, ratio);
        blendChangedContent (info);

        // Taken after both effects, so the next block blends from what was really output. Source
        // channels that the buffer lacks are recorded as silence.
        for (size_t channel = 0; channel < lastSamples.size(); ++channel)
            lastSamples[channel] = static_cast<int> (channel) < bufferChannels
                                       ? buffer.getSample (static_cast<int> (channel), info.startSample + n - 1)
                                       : 0.0f;
        haveLastSamples = true;

        outputPosition += n;
        const bool complete = reader->takeAllReadsComplete();
        releaseScope();
        return complete;
    }

    /** Copies count samples of a source channel from sourceStart into destination through
        the reader's held scope, with the reader's checks; zeros and false when they fail.
        The outcome joins the reader's record for the block. */
    bool refillHistory (CachedPlaybackReader& from, int channel, float* destination, juce::int64 sourceStart, int count) noexcept
    {
        // Nothing is asked for, so this counts as success and leaves the reader's record alone.
        if (count < 1)
            return true;

        float* dest[] = { destination };
        const bool complete = from.holdsHeldScope()
                              && from.readThrough (from.getHeldScope(), dest, 1, 0, sourceStart, count, channel);

        // Without a held scope readThrough was skipped by the short-circuit above, and old samples
        // would remain in the filter memory unless they were overwritten here.
        if (! from.holdsHeldScope())
            std::fill_n (destination, count, 0.0f);

        from.noteHeldRead (complete);
        return complete;
    }

private:
    static std::pair<juce::int64, juce::int64> splitOutputPosition (juce::int64 position, juce::int64 den) noexcept
    {
        auto q = position / den;
        auto r = position - q * den;
        // Division truncates towards zero, so a negative position needs correcting to keep the
        // remainder, and with it the phase, non-negative. Position -10 with den 160 gives q = 0
        // and r = -10, which becomes q = -1 and r = 150.
        if (r < 0)
        {
            --q;
            r += den;
        }
        return { q, r };
    }

    bool hasResamplerState() const noexcept
    {
        // The demand for at least one channel is what permits requiredSourceRange to read phase
        // and input position from channel 0.
        return resampler != nullptr && resampler->getResampler() != nullptr && reader != nullptr && reader->numChannels > 0;
    }

    void releaseScope() noexcept
    {
        if (reader != nullptr)
            reader->releaseHeldScope();
    }

    /** Re-reads the filter memory and the buffered input of every channel from the
        pinned snapshot, for the source position the resampler stands at. */
    void refreshResampler() noexcept
    {
        auto& core = *resampler->getResampler();
        const auto buffered = resampler->getBufferedSamples();
        const auto history = core.getFilterLength() - 1;
        // The source position of the first buffered sample. The filter memory covers the history
        // samples just before it and the buffered input follows from it, so a read position of 950
        // with nothing buffered and a filter length of 64 refills 887 to 949. The read position
        // itself does not move.
        const auto next = readerSource->getNextReadPosition() - buffered;
        auto& input = resampler->getInputBuffer();
        const auto channels = std::min (core.getNumChannels(), input.getNumChannels());

        for (int channel = 0; channel < core.getNumChannels(); ++channel)
            refillHistory (*reader, channel, core.getHistory (channel), next - history, history);

        if (buffered > 0)
            for (int channel = 0; channel < channels; ++channel)
                refillHistory (*reader, channel, input.getWritePointer (channel), next, buffered);
    }

    static bool hasData (const PlaybackSampleCache::Snapshot* snapshot, juce::int64 page) noexcept
    {
        // A stale page still counts as having data, since its generation is not looked at; only
        // pages outside the table or without samples are gaps.
        const auto* entry = snapshot != nullptr ? snapshot->findPage (page) : nullptr;
        return entry != nullptr && entry->data != nullptr;
    }

    bool matchesReader (const PlaybackSampleCache::Snapshot* snapshot) const noexcept
    {
        // Page numbers of a snapshot laid out for another rate or channel count say nothing about
        // this reader, so the callers treat its pages as absent.
        return snapshot != nullptr && snapshot->sampleRate == reader->sampleRate
               && snapshot->numChannels == static_cast<int> (reader->numChannels);
    }

    void applyEnvelope (const juce::AudioSourceChannelInfo& info, const PlaybackSampleCache::ReadScope& scope, double firstPosition, double ratio)
    {
        constexpr auto pageShift = PlaybackSampleCache::pageShift;
        constexpr auto pageSize = static_cast<double> (PlaybackSampleCache::pageSize);
        const auto* snapshot = scope.snapshot;
        const bool matches = matchesReader (snapshot);
        const auto n = info.numSamples;
        const auto lastPosition = firstPosition + (n - 1) * ratio;
        const auto length = reader->lengthInSamples;
        const auto lastSourcePage = length > 0 ? (length - 1) >> pageShift : juce::int64 { 0 };

        const auto residentAround = [&] {
            if (! (matches && snapshot->lengthInSamples >= 1 && firstPosition >= 0.0
                   && lastPosition < static_cast<double> (snapshot->lengthInSamples)))
                return false;

            // Looks one page beyond the block on either side, because a missing neighbour already
            // starts a ramp inside the page being played. The clamping keeps page 0 and the last
            // source page from asking for neighbours that do not exist.
            const auto from = std::max (static_cast<juce::int64> (firstPosition) >> pageShift, juce::int64 { 1 }) - 1;
            const auto to = std::min ((static_cast<juce::int64> (lastPosition) >> pageShift) + 1, lastSourcePage);
            for (auto page = from; page <= to; ++page)
                if (! hasData (snapshot, page))
                    return false;
            return true;
        };

        // The shortcut leaves the samples untouched, so it is closed while an earlier fade still
        // has to climb back to 1. Without an active envelope the gain starts at 1 directly, with
        // no fade-in.
        if (! (envelopeActive && gain != 1.0) && residentAround())
        {
            gain = 1.0;
            envelopeActive = true;
            return;
        }

        // The ramps at page edges are measured in source samples, while step limits the change per
        // output sample. The lower bound of 1 avoids a division by zero for an empty scope.
        const auto scopeFade = static_cast<double> (std::max (scope.fadeSamples, 1));
        const auto step = 1.0 / fadeLength;
        auto& buffer = *info.buffer;

        for (int i = 0; i < n; ++i)
        {
            const auto x = firstPosition + i * ratio;
            double target = 0.0;

            // Outside the source the zeros are genuine silence and not a gap, so the gain need not
            // fall there.
            if (x < 0.0 || x >= static_cast<double> (length))
            {
                target = 1.0;
            }
            else if (matches && x < static_cast<double> (snapshot->lengthInSamples))
            {
                const auto page = static_cast<juce::int64> (x) >> pageShift;
                if (hasData (snapshot, page))
                {
                    target = 1.0;
                    // Rises from the page's first sample when the page before is missing. With a
                    // fade of 144 samples and page 0 absent, the target is 0 at 65536, 0.5 at
                    // 65608 and 1 from 65680 on.
                    if (page > 0 && ! hasData (snapshot, page - 1))
                        target = std::min (target, (x - page * pageSize) / scopeFade);
                    // Falls to 0 at the page's last sample when the next page is missing: with the
                    // same fade on page 0, the target leaves 1 after 65391 and reaches 0 at 65535.
                    if (page + 1 <= lastSourcePage && ! hasData (snapshot, page + 1))
                        target = std::min (target, ((page + 1) * pageSize - 1.0 - x) / scopeFade);
                    target = std::clamp (target, 0.0, 1.0);
                }
            }

            // The gain follows the target by at most one step per output sample, so a page that
            // appears or vanishes between blocks causes a ramp of up to fadeLength samples and not
            // a jump.
            if (envelopeActive)
                gain = gain < target ? std::min (gain + step, target) : std::max (gain - step, target);
            else
            {
                gain = target;
                envelopeActive = true;
            }

            // Repeated additions can end a rounding error away from the target, and both the
            // shortcut above and the multiplication below test for exactly 1.0.
            if (std::abs (target - gain) < 1e-12)
                gain = target;

            if (gain != 1.0)
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.getWritePointer (channel)[info.startSample + i] *= static_cast<float> (gain);
        }
    }

    void trackPageChanges (const juce::AudioSourceChannelInfo& info, const PlaybackSampleCache::ReadScope& scope, double firstPosition, double ratio)
    {
        constexpr auto pageShift = PlaybackSampleCache::pageShift;
        const auto* snapshot = scope.snapshot;
        const bool matches = matchesReader (snapshot);
        const auto n = info.numSamples;
        const auto first = std::max (juce::int64 { 0 }, static_cast<juce::int64> (std::floor (firstPosition - latency)));
        const auto lastValue = std::floor (firstPosition + latency + (n - 1) * ratio);
        // The cap keeps the conversion to a 64-bit integer within range. For a source of length 0
        // last becomes -1, which is below first, and no page is tracked.
        const auto last = std::min (reader->lengthInSamples - 1, static_cast<juce::int64> (std::min (lastValue, 9.0e18)));

        fadeStartCount = 0;
        int span = 0;
        const auto spanFirst = first >> pageShift;

        if (last >= first)
        {
            span = static_cast<int> (std::min (static_cast<juce::int64> (nextPageContentGenerations.size()), (last >> pageShift) - spanFirst + 1));

            for (int index = 0; index < span; ++index)
            {
                const auto page = spanFirst + index;
                const auto* entry = snapshot != nullptr ? snapshot->findPage (page) : nullptr;
                const bool present = entry != nullptr && entry->data != nullptr;
                // 0 stands for no usable samples; it cannot clash with a real generation because
                // the cache counts from 1.
                const auto generation = matches && present ? entry->contentGeneration : std::uint64_t { 0 };

                bool changed = false;
                if (pageCount > 0 && page >= static_cast<juce::int64> (firstPage) && page < static_cast<juce::int64> (firstPage) + pageCount)
                {
                    const auto previous = pageContentGenerations[static_cast<size_t> (page - static_cast<juce::int64> (firstPage))];
                    // Both sides must be known: a page that arrives or disappears is left to the
                    // envelope, and just the replacement of samples by others leads to a blend.
                    changed = previous != 0 && generation != 0 && previous != generation;
                }
                else
                {
                    // The previous block did not track this page, so the publication counts
                    // decide: samples changed by publication 8 are new to a block whose
                    // predecessor read at 7. First reads carry version 0 and do not qualify.
                    changed = present && publishCountAtRead < entry->contentVersion;
                }

                nextPageContentGenerations[static_cast<size_t> (index)] = generation;

                if (haveLastSamples && changed)
                {
                    // The first output sample the page can influence through the filter. For page
                    // 1 with a latency of 32, a first position of 65300 and a ratio of 0.91875
                    // this is ceil(204 / 0.91875) = 223.
                    const auto offset = std::ceil ((static_cast<double> (page) * PlaybackSampleCache::pageSize - latency - firstPosition) / ratio);
                    const auto* before = page > 0 && snapshot != nullptr ? snapshot->findPage (page - 1) : nullptr;
                    const auto beforeGeneration = before != nullptr && before->data != nullptr && matches ? before->contentGeneration : std::uint64_t { 0 };

                    // When the page begins inside the block and the one before it has the same
                    // content generation, the samples run on across the boundary and a second fade
                    // there is unnecessary. Pages are visited in increasing order, so the starts
                    // are stored in increasing order, which blendChangedContent relies on.
                    if (! (page > 0 && offset > 0.0 && beforeGeneration == generation) && fadeStartCount < fadeStarts.size())
                        fadeStarts[fadeStartCount++] = static_cast<int> (std::clamp (offset, 0.0, static_cast<double> (n - 1)));
                }
            }
        }

        // Swapping keeps this free of allocation; the older table becomes scratch space for the
        // next block.
        std::swap (pageContentGenerations, nextPageContentGenerations);
        firstPage = static_cast<std::uint64_t> (spanFirst);
        pageCount = span;
        publishCountAtRead = scope.publishCount;
    }

    void blendChangedContent (const juce::AudioSourceChannelInfo& info)
    {
        if (fadeStartCount == 0 && fadePosition < 0)
            return;

        auto& buffer = *info.buffer;
        const auto channels = buffer.getNumChannels();
        const bool mono = reader->numChannels == 1;
        size_t nextStart = 0;

        for (int i = 0; i < info.numSamples; ++i)
        {
            if (nextStart < fadeStartCount && fadeStarts[nextStart] == i)
            {
                // Several pages may share one start, for example after clamping to 0; they are
                // consumed together as a single fade.
                while (nextStart < fadeStartCount && fadeStarts[nextStart] == i)
                    ++nextStart;

                // Inside the block the preceding sample has already been through this loop, so a
                // fade that begins during another one picks up from the blended value without a
                // step. At the first sample the previous block's last output takes its place.
                for (size_t channel = 0; channel < heldSamples.size(); ++channel)
                    heldSamples[channel] = i == 0 || static_cast<int> (channel) >= channels
                                               ? lastSamples[channel]
                                               : buffer.getSample (static_cast<int> (channel), info.startSample + i - 1);
                fadePosition = 0;
            }

            if (fadePosition < 0)
                continue;

            // Starts at 0, so the first sample equals the held value exactly. Halfway, at 72 of
            // 144, a held value of 0.2 and a new sample of 0.8 give 0.5.
            const auto g = fadePosition < fadeLength ? static_cast<float> (fadePosition) / static_cast<float> (fadeLength) : 1.0f;

            for (int channel = 0; channel < channels; ++channel)
            {
                // Output channels beyond those of a source with several channels have no held
                // value and stay as they are.
                if (! mono && static_cast<size_t> (channel) >= heldSamples.size())
                    continue;
                if (heldSamples.empty())
                    continue;

                const auto held = heldSamples[mono ? 0 : static_cast<size_t> (channel)];
                auto& sample = buffer.getWritePointer (channel)[info.startSample + i];
                sample = (sample - held) * g + held;
            }

            // A fade longer than the rest of the block goes on in the next one, as fadePosition
            // and heldSamples keep their values between calls.
            if (++fadePosition >= fadeLength)
                fadePosition = -1;
        }
    }

    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<ResamplerSource> resampler;
    // Not owned here but through readerSource. It is declared before passThrough, whose
    // initialiser dereferences it.
    CachedPlaybackReader* reader;
    juce::int64 outputPosition = 0;
    juce::int64 sourceOffset = 0;
    double playbackRate;
    std::vector<std::uint64_t> pageContentGenerations;
    std::vector<std::uint64_t> nextPageContentGenerations;
    std::vector<int> fadeStarts;
    size_t fadeStartCount = 0;
    std::vector<float> lastSamples;
    std::vector<float> heldSamples;
    // The page number of pageContentGenerations[0]; of that table just the first pageCount entries
    // are meaningful.
    std::uint64_t firstPage = 0;
    std::uint64_t publishCountAtRead = 0;
    int pageCount = 0;
    int latency = 0;
    // Output samples already blended in the running fade, or -1 when none is running.
    int fadePosition = -1;
    bool haveLastSamples = false;
    double gain = 1.0;
    int fadeLength;
    bool passThrough;
    // False until the first seek, so that the initial zero positions are not mistaken for a block
    // to continue.
    bool positioned = false;
    bool envelopeActive = false;

    JUCE_DECLARE_NON_COPYABLE (ResamplingAdaptor)
};
} // namespace lyrax::ara
