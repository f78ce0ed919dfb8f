/*
 * Draws a time range of a source as one path per channel and keeps the paths until something they
 * depend on changes. draw compares a key of source, revision, detail budget, geometry, times and
 * scale; on a difference it reads one peak per physical pixel column under the source's mutex,
 * from detail blocks where they exist and from the overview elsewhere, and hands the columns to
 * buildPaths after unlocking. The paths are then stroked as a line or filled as an envelope. A
 * component watcher calls release when the component can no longer be seen, and the next draw that
 * has something to show attaches and builds again.
 */
#include "views/waveform/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lyrax::waveform
{
namespace
{
    constexpr long long maximumDetailWindowSamples = 8323072;

    /** The whole pixels around an area, saturating at the limits of int. */
    juce::Rectangle<int> enclosingPixels (juce::Rectangle<float> area)
    {
        // Clamps while still in double, because casting a value outside the range of int is
        // undefined.
        const auto toInt = [] (double v) {
            return static_cast<int> (std::clamp (v, static_cast<double> (std::numeric_limits<int>::min()), static_cast<double> (std::numeric_limits<int>::max())));
        };
        const auto left = toInt (std::floor (area.getX()));
        const auto top = toInt (std::floor (area.getY()));
        const auto right = toInt (std::ceil (static_cast<double> (area.getRight())));
        const auto bottom = toInt (std::ceil (static_cast<double> (area.getBottom())));
        return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    }

    /** The detail resolution for a zoom: raw samples below 2 samples per column, else the
        coarsest power of two up to 32768 that keeps at least one value per column. */
    int detailLevelFor (double samplesPerColumn)
    {
        if (samplesPerColumn < 2.0)
            return 0;
        int level = 2;
        // Stops at the last power of two not above the zoom: 480 samples per column give 256,
        // since 512 would leave some columns without a value of their own.
        while (level < Source::maximumDetailSamplesPerPeak && level * 2 <= samplesPerColumn)
            level *= 2;
        return level;
    }

    long long clampToLength (double sample, long long length)
    {
        return static_cast<long long> (std::clamp (sample, 0.0, static_cast<double> (length)));
    }

    long long blockStartOf (long long sample)
    {
        // Expects a sample of 0 or more, which clampToLength ensures for its callers: for a
        // negative one the remainder is negative too, and the result would round towards zero
        // instead of down.
        return sample - sample % Source::blockFrames;
    }
} // namespace

Renderer::Renderer (juce::Component* component)
    : watcher (std::make_unique<VisibilityWatcher> (component, *this))
{
}

Renderer::~Renderer()
{
    // The watcher goes first, since it holds a reference to this renderer and its callbacks call
    // release on it.
    watcher.reset();
    paths.clear();
    detail.reset();
    view.reset();
}

void Renderer::clearKey()
{
    // A null source matches no source passed to draw, so this alone forces the next draw to
    // rebuild; the other fields just return to their defaults.
    cachedSource = nullptr;
    cachedRevision = 0;
    cachedDetailBudgetChange = 0;
    cachedArea = {};
    cachedVisible = {};
    cachedStartTime = 0.0;
    cachedEndTime = 0.0;
    cachedScale = 0.0f;
}

void Renderer::release()
{
    detail.reset();
    view.reset();
    // The key and the paths must go together. Were the key kept, a draw with the same arguments
    // would take the empty paths for current and show nothing.
    clearKey();
    paths.clear();
}

void Renderer::draw (juce::Graphics& g,
                     Source& source,
                     juce::Rectangle<float> area,
                     juce::Rectangle<float> clip,
                     double startTime,
                     double endTime)
{
    // Nothing to show lets go of the source.
    const auto visible = area.getIntersection (clip);
    const auto finite = [] (juce::Rectangle<float> r) {
        return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getRight()) && std::isfinite (r.getBottom());
    };
    // The comparisons are negated rather than reversed so that NaN, which compares false, also
    // ends up here. Past this point the division by the area's width and the conversion to pixels
    // have usable values.
    if (! finite (area) || ! finite (visible) || ! (visible.getWidth() > 0.0f) || ! (visible.getHeight() > 0.0f) || ! (endTime > startTime) || ! (area.getWidth() > 0.0f))
    {
        release();
        return;
    }

    // Outside what is being painted: keep everything for the next paint.
    const auto pixels = enclosingPixels (visible);
    // This comes before attaching, so a paint that touches only other parts neither counts as
    // activity nor disturbs the key.
    if (! g.clipRegionIntersects (pixels))
        return;

    // Attach, counting this renderer in the source's activity.
    if (view.owner.lock() != source.viewOwner && source.viewOwner != nullptr)
    {
        // The old attachment is reset while view still names its owner; only then is the new owner
        // stored and counted. An owner that has since died locks to null, differs from a live one
        // and so leads here as well.
        view.reset();
        view.owner = source.viewOwner;
        source.updateActivity (+1, std::nullopt);
    }

    // Draw the kept paths when nothing relevant changed.
    const auto scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    std::uint64_t revisionNow = 0;
    {
        // The lock is held just for this read, so a draw that can reuse its paths hardly delays
        // other users of the source.
        const Source::Lock lock (source.mutex);
        revisionNow = source.revision;
    }
    const auto budgetChanges = MemoryBudget::detail().getChanges();

    const bool keyUnchanged = cachedSource == &source && cachedRevision == revisionNow && cachedDetailBudgetChange == budgetChanges
                              && cachedArea == area && cachedVisible == visible && cachedStartTime == startTime
                              && cachedEndTime == endTime && cachedScale == scale;

    if (! keyUnchanged)
    {
        // A new key: one column per physical pixel of the visible part.
        cachedSource = &source;
        cachedArea = area;
        cachedVisible = visible;
        cachedStartTime = startTime;
        cachedEndTime = endTime;
        cachedScale = scale;
        paths.clear();
        // Rounds up so that a partly covered last pixel gets a column: a visible width of 300.25
        // at scale 2 gives 601 columns. The minimum of 1 also keeps the later divisions by
        // numColumns valid.
        const auto numColumns = std::max (1, static_cast<int> (std::ceil (scale * visible.getWidth())));

        // A request made on another source goes.
        if (detail.owner.lock() != source.viewOwner)
            detail.reset();

        Source::Columns columns;
        bool lineCandidate = false;
        bool wakeWorker = false;
        {
            // The source is read under its mutex; the paths are built after.
            const Source::Lock lock (source.mutex);
            // Read again under the lock that also covers the peaks, because the revision may have
            // moved on since the comparison above. The key then names the state that was really
            // drawn.
            cachedRevision = source.revision;

            const auto length = source.length;
            const auto rate = source.sampleRate;
            const auto channels = source.numChannels;

            // The times span the whole area, while only the visible part gets columns. For an area
            // 1000 wide from x = 0 showing 0 to 10 s, with 200 to 700 visible, a pixel is 0.01 s,
            // t0 is 2 and t1 is 7.
            const auto secondsPerPixel = (endTime - startTime) / area.getWidth();
            const auto t0 = startTime + (visible.getX() - area.getX()) * secondsPerPixel;
            const auto t1 = startTime + (visible.getRight() - area.getX()) * secondsPerPixel;

            if (! source.overviewActive || channels <= 0 || rate <= 0.0 || ! std::isfinite (t0) || ! std::isfinite (t1) || t1 <= t0)
            {
                // The columns stay empty on this branch, so buildPaths adds nothing and the draw
                // shows nothing. The key is already set, and a new revision of the source leads to
                // another try.
                detail.detach();
                source.pruneDetail();
            }
            else
            {
                // Continuing the example at 48000 Hz and scale 1: 240000 samples over 500 columns
                // make 480 per column, firstSample is 96000 and the level is 256.
                const auto windowSamples = (t1 - t0) * rate;
                const auto samplesPerColumn = windowSamples / numColumns;
                const auto firstSample = t0 * rate;
                const auto level = detailLevelFor (samplesPerColumn);

                // Detail only for windows finer than the overview and not too long.
                bool useDetail = false;
                if (windowSamples <= maximumDetailWindowSamples && samplesPerColumn < static_cast<double> (source.samplesPerPeak))
                {
                    const auto rangeStart = blockStartOf (clampToLength (std::floor (firstSample), length));
                    // The extra sample is for the line: its last column interpolates towards the
                    // following sample, which can lie exactly at the window's end, and rangeEnd is
                    // exclusive.
                    const auto rangeEnd = clampToLength (std::ceil (rate * t1) + 1.0, length);
                    bool granted = false;
                    useDetail = source.requestDetail (detail, rangeStart, rangeEnd, level, granted);
                    wakeWorker = granted;
                }
                else
                {
                    detail.detach();
                }

                source.pruneDetail();
                lineCandidate = samplesPerColumn <= 1.0;

                // One Peak per column and channel, from detail where it exists.
                columns.assign (static_cast<size_t> (channels), std::vector<Peak> (static_cast<size_t> (numColumns)));
                // The pointer leads into the source's own map, so it may be used only while the
                // lock above is held. All lookups come after pruneDetail, so none is taken before
                // blocks may be dropped.
                const auto findBlock = [&source] (long long start, int resolution) -> const Source::DetailBlock* {
                    const auto it = source.detailBlocks.find ({ start, resolution });
                    return it != source.detailBlocks.end() ? &it->second : nullptr;
                };
                // Returns false when the raw block is absent, has no samples or ends before this
                // one. The column then falls back to the overview.
                const auto rawSample = [&] (int ch, long long sample, float& value) {
                    const auto* block = findBlock (blockStartOf (sample), 0);
                    const auto offset = sample - blockStartOf (sample);
                    if (block == nullptr || block->samples == nullptr || offset >= block->frames)
                        return false;
                    value = block->samples->getSample (ch, static_cast<int> (offset));
                    return true;
                };

                for (int ch = 0; ch < channels; ++ch)
                {
                    for (int c = 0; c < numColumns; ++c)
                    {
                        const auto x = c * samplesPerColumn + firstSample;
                        // Rounding outwards lets neighbouring columns share a sample, so none
                        // falls between them: from sample 0 at 2.5 per column, column 0 reads [0,
                        // 3) and column 1 reads [2, 5).
                        const auto colStart = clampToLength (std::floor (x), length);
                        const auto colEnd = clampToLength (std::ceil (x + samplesPerColumn), length);
                        Peak peak;
                        bool found = false;

                        if (x >= 0.0 && x < static_cast<double> (length) && useDetail)
                        {
                            if (samplesPerColumn <= 1.0)
                            {
                                float s0 = 0.0f;
                                float s1 = 0.0f;
                                // At the end of the source the last sample serves as its own
                                // neighbour, which keeps the line level there instead of failing
                                // the lookup.
                                if (rawSample (ch, colStart, s0) && rawSample (ch, std::min (colStart + 1, length - 1), s1))
                                {
                                    // Interpolates linearly at the column's left edge: between 0.2
                                    // at sample 10 and 0.6 at sample 11, x = 10.25 gives 0.3. The
                                    // clamp comes before the cast so that the double fits a float.
                                    const auto v = static_cast<float> (std::clamp (s0 + (s1 - s0) * (x - std::floor (x)),
                                                                                   -static_cast<double> (std::numeric_limits<float>::max()),
                                                                                   static_cast<double> (std::numeric_limits<float>::max())));
                                    peak = { v, v };
                                    found = true;
                                }
                            }
                            else
                            {
                                // A column may span several detail blocks; each turn handles the
                                // part inside one block and moves pos to where that part ends.
                                for (auto pos = colStart; pos < colEnd;)
                                {
                                    const auto b = blockStartOf (pos);
                                    const auto* block = findBlock (b, level);
                                    const auto blockEnd = block != nullptr ? std::min (b + block->frames, colEnd) : pos;
                                    // True when the block is absent or ends at or before pos. What
                                    // was merged so far is thrown away, so that the overview
                                    // supplies the whole column instead of a partial range passing
                                    // for the full one. It also guarantees that the loop moves
                                    // forward.
                                    if (blockEnd <= pos)
                                    {
                                        peak = Peak::empty();
                                        break;
                                    }

                                    if (level >= 2)
                                    {
                                        // The peaks lie channel after channel, perChannel for
                                        // each, with a short last one counted in full. At level
                                        // 256, offsets 300 to 780 give first = 1 and last = 1035 /
                                        // 256 - 1 = 3, so peaks cut by the column's edges are
                                        // included whole.
                                        const auto perChannel = static_cast<long long> ((block->frames + level - 1) / level);
                                        const auto first = (pos - b) / level;
                                        const auto last = (blockEnd - b + level - 1) / level - 1;
                                        const auto* peaks = block->peaks.data() + ch * perChannel;
                                        for (auto i = first; i <= last && i < perChannel; ++i)
                                            peak.merge (peaks[i].unpack());
                                    }
                                    else if (block->samples != nullptr)
                                    {
                                        const auto* data = block->samples->getReadPointer (ch);
                                        for (auto i = pos - b; i < blockEnd - b; ++i)
                                            peak.merge ({ data[i], data[i] });
                                    }
                                    pos = blockEnd;
                                }
                                // Still empty when nothing could be merged, for instance because
                                // the values were all NaN; the overview is asked then.
                                found = ! peak.isEmpty();
                            }
                        }

                        if (! found)
                        {
                            // The overview also covers the columns before sample 0 and
                            // after the end (which stay empty); any such column makes
                            // the whole draw an envelope.
                            peak = source.queryOverviewLocked (ch, colStart, colEnd);
                            lineCandidate = false;
                        }
                        columns[static_cast<size_t> (ch)][static_cast<size_t> (c)] = peak;
                    }
                }
            }
        }

        // Waits until the source's lock has been released, and happens only if the request
        // reported a grant.
        if (wakeWorker)
            source.moveToFrontOfQueue();

        // Read anew after the request and the pruning, so that budget changes they made themselves
        // do not cause another rebuild at the next paint.
        cachedDetailBudgetChange = MemoryBudget::detail().getChanges();
        // Must be set before buildPaths, which reads it to choose the shape. It stays with the
        // kept paths, so later paints stroke or fill them the way they were built.
        lineMode = lineCandidate;
        buildPaths (columns, area, visible, scale);
        ++buildCount;
    }

    // Restores the caller's clip region on return. The colour or fill is whatever the caller has
    // set on g; it is not part of the key, so changing it needs no rebuild.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (pixels);
    for (const auto& path : paths)
    {
        // A width of 1 / scale is one physical pixel.
        if (lineMode)
            g.strokePath (path, juce::PathStrokeType (1.0f / scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        else
            g.fillPath (path);
    }
}

void Renderer::buildPaths (const Source::Columns& columns, juce::Rectangle<float> area, juce::Rectangle<float> visible, float scale)
{
    const auto channels = static_cast<int> (columns.size());
    if (channels == 0)
        return;

    const auto numColumns = static_cast<int> (columns.front().size());
    // Lanes divide the full area, not the visible part, so clipping does not change the vertical
    // scale. An area 100 high with two channels has lanes of 50, centres at 25 and 75 and an
    // amplitude of 23. Lanes under 4 px high get amplitude 0, a flat trace.
    const auto laneHeight = area.getHeight() / static_cast<float> (channels);
    const auto amplitude = std::max (0.0f, laneHeight / 2.0f - 2.0f); // full scale stays 2 px inside the lane
    const auto halfPixel = 0.5f / scale;
    const auto columnWidth = visible.getWidth() / static_cast<float> (numColumns);
    const auto columnX = [&] (int c) { return visible.getX() + static_cast<float> (c) * columnWidth; };

    paths.resize (static_cast<size_t> (channels));
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto& peaks = columns[static_cast<size_t> (ch)];
        const auto centreY = area.getY() + laneHeight / 2.0f + static_cast<float> (ch) * laneHeight;
        const auto top = [&] (int c) { return centreY - juce::jlimit (-1.0f, 1.0f, peaks[static_cast<size_t> (c)].maximum) * amplitude; };
        const auto bottom = [&] (int c) { return centreY - juce::jlimit (-1.0f, 1.0f, peaks[static_cast<size_t> (c)].minimum) * amplitude; };
        // At least one physical pixel thick around the middle of the column's range.
        const auto upper = [&] (int c) { return std::min (top (c), (top (c) + bottom (c)) / 2.0f - halfPixel); };
        const auto lower = [&] (int c) { return std::max (bottom (c), (top (c) + bottom (c)) / 2.0f + halfPixel); };

        auto& path = paths[static_cast<size_t> (ch)];
        path.preallocateSpace (3 * (2 * numColumns + 8)); // three floats per line, two lines per column
        for (int a = 0; a < numColumns;)
        {
            if (peaks[static_cast<size_t> (a)].isEmpty())
            {
                ++a;
                continue;
            }
            // Finds the end of the run [a, b) of columns that have data. Each run becomes a
            // sub-path of its own, so empty columns stay gaps and are not bridged.
            auto b = a + 1;
            while (b < numColumns && ! peaks[static_cast<size_t> (b)].isEmpty())
                ++b;

            if (lineMode)
            {
                // The points sit on the left edges of the columns, because that is where the
                // sample values were interpolated. Minimum and maximum are equal here, so top
                // alone gives the height.
                path.startNewSubPath (columnX (a), top (a));
                for (int c = a + 1; c < b; ++c)
                    path.lineTo (columnX (c), top (c));
            }
            else
            {
                // Traces the upper edge from left to right through the column centres, then the
                // lower edge back. The points at columnX (a) and columnX (b) extend the outline by
                // half a column at both ends, so even a run of one column has its full width.
                path.startNewSubPath (columnX (a), upper (a));
                for (int c = a; c < b; ++c)
                    path.lineTo (columnX (c) + columnWidth / 2.0f, upper (c));
                path.lineTo (columnX (b), upper (b - 1));
                path.lineTo (columnX (b), lower (b - 1));
                for (int c = b - 1; c >= a; --c)
                    path.lineTo (columnX (c) + columnWidth / 2.0f, lower (c));
                path.lineTo (columnX (a), lower (a));
                path.closeSubPath();
            }
            a = b;
        }
    }
}

Renderer::VisibilityWatcher::VisibilityWatcher (juce::Component* watched, Renderer& owner)
    : juce::ComponentMovementWatcher (watched),
      renderer (owner)
{
}

void Renderer::VisibilityWatcher::componentMovedOrResized (bool, bool) { releaseIfHidden(); }
void Renderer::VisibilityWatcher::componentPeerChanged() { releaseIfHidden(); }
void Renderer::VisibilityWatcher::componentVisibilityChanged() { releaseIfHidden(); }

void Renderer::VisibilityWatcher::releaseIfHidden()
{
    auto* watched = getComponent();
    // The component is null once it has been deleted. isShowing is also false when a parent is
    // hidden or there is no window, so those cases need no test of their own.
    if (watched == nullptr || ! watched->isShowing())
    {
        renderer.release();
        return;
    }

    // Scrolled completely out of any ancestor (a viewport, a clipped row): let go.
    auto bounds = watched->getLocalBounds();
    // Carries the still visible rectangle up through the parents, converting it to each parent's
    // coordinates and cutting it to that parent's bounds. A row 40 high at y = 500 in a parent 400
    // high comes out empty and is released; one that is partly in view keeps its paths.
    for (auto* child = watched; auto* parent = child->getParentComponent(); child = parent)
    {
        bounds = parent->getLocalArea (child, bounds).getIntersection (parent->getLocalBounds());
        if (bounds.isEmpty())
        {
            renderer.release();
            return;
        }
    }
}
} // namespace lyrax::waveform
