/*
 * Answers the song timeline's questions from the content of the selected ARA musical context.
 * Conversions, bar and beat queries build fresh converters from the host on each call, while the
 * key signatures and the time snapper are kept as members and refreshed on selection and on
 * content updates. selectMusicalContext is the one place that changes the context and moves the
 * listener registration with it. Export turns the notes' seconds into ticks, shifts them to the
 * start bar, builds a matching meta track and hands both to the file writer.
 */
#include "model/timeline/SongDataModelAra.h"

#include "model/timeline/ARAMetaTrackBuilder.h"
#include "model/timeline/MidiFileWriter.h"
#include "platform/arakit/BarSignaturesConverter.h"
#include "platform/arakit/HostContentReader.h"
#include "platform/arakit/PitchInterpreter.h"
#include "platform/arakit/TempoConverter.h"

#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace
{
using TempoReader = arakit::HostContentReader<arakit::ContentTempoEntry>;
using BarReader = arakit::HostContentReader<arakit::ContentBarSignature>;
using KeyReader = arakit::HostContentReader<arakit::ContentKeySignature>;

constexpr float defaultDivisionLength = 0.25f; // seconds, when nothing is known
constexpr int minorThird = 3;                  // semitones above the root

/** The host's tempo converter of the context; 120 BPM from time 0 without tempo content. */
arakit::TempoConverter hostTempo (const arakit::MusicalContext& ctx)
{
    if (! TempoReader::isAvailable (ctx))
        return arakit::TempoConverter ({});
    return arakit::TempoConverter (TempoReader (ctx));
}

// Doesn't check that bar signatures are available, unlike hostTempo, so callers test
// hasTempoAndBars first.
arakit::BarSignaturesConverter hostBars (const arakit::MusicalContext& ctx)
{
    return arakit::BarSignaturesConverter (BarReader (ctx));
}

struct ModeSuffix
{
    int mask;
    const char* suffix;
};

// The scales a key's used intervals can name, as masks with semitone 0 in the highest of
// twelve bits, and what their mode adds to the root's name.
constexpr std::array<ModeSuffix, 7> modeSuffixes { {
    { 0xad5, "" },
    { 0xb5a, "m" },
    { 0xb56, " Dorian" },
    { 0xd5a, " Phrygian" },
    { 0xab5, " Lydian" },
    { 0xad6, " Mixolydian" },
    { 0xd6a, " Locrian" },
} };

// Names a key from its root and the semitones in use, counted from that root. Root D with
// semitones 0, 2, 3, 5, 7, 9 and 10 has the minor third, so keyName is "Dm", and its mask 0xb56
// makes modeName "D Dorian".
SongDataModel::KeySignature keySignatureOf (const arakit::ContentKeySignature& key, const arakit::TempoConverter& tempo)
{
    const auto root = arakit::PitchInterpreter::getNoteNameForCircleOfFifthIndex (key.root).toStdString();

    // Semitone 0 goes to bit 11 and semitone 11 to bit 0, the layout of modeSuffixes. The major
    // scale 0, 2, 4, 5, 7, 9, 11 gives 0xad5.
    int mask = 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (key.intervals[semitone] != 0)
            mask |= 1 << (11 - semitone);

    // Stays empty when the intervals match none of the listed scales; keyName is still filled.
    std::string modeName;
    for (const auto& mode : modeSuffixes)
        if (mode.mask == mask)
            modeName = root + mode.suffix;

    const auto keyName = root + (key.intervals[minorThird] != 0 ? "m" : "");
    return { tempo.getTimeForQuarter (key.position), keyName, modeName, MusicU::KeyTypeFromKeyName (keyName) };
}
} // namespace

SongDataModelAra::SongDataModelAra() = default;

SongDataModelAra::~SongDataModelAra()
{
    // A context outlives the timeline when the document's state goes first.
    if (musicalContext != nullptr)
        musicalContext->removeListener (this);
}

void SongDataModelAra::selectMusicalContext (arakit::MusicalContext* ctx)
{
    // The member changes before any listener is called, so a listener that asks for the context
    // already gets the new one.
    auto* previous = std::exchange (musicalContext, ctx);
    if (ctx == previous)
        return;

    if (previous != nullptr)
        previous->removeListener (this);
    if (ctx != nullptr)
        ctx->addListener (this);

    // A listener told of new keys here still finds the previous timeSnapper. onBeatsChanged comes
    // last, when keys and snapper are both in place.
    getKeySignatureContent (musicalContext);

    if (ctx != nullptr)
    {
        // Built in a local and moved in only when both maps are read, so timeSnapper never holds a
        // half-built one. A null context skips this block and leaves the last snapper in place.
        auto snapper = std::make_unique<zelk::TimeSnapperARAAdapter> (*ctx);
        snapper->buildTempoMapFromARA();
        snapper->buildBarsFromARA();
        timeSnapper = std::move (snapper);

        // Looks up timeSnapper on each call, so a snapper that replaces this one is used without
        // setting the function again. SnapTimeToSnapping reaches the snapper through these two
        // functions.
        secondsToQuarters = [this] (double seconds) {
            return timeSnapper != nullptr ? timeSnapper->secondsToQuarters (seconds) : secondsToQuarterNotes (seconds);
        };
        quartersToSeconds = [this] (double quarters) {
            return timeSnapper != nullptr ? timeSnapper->quartersToSeconds (quarters) : quarterNotesToSeconds (quarters);
        };
    }

    callListeners ([] (Listener& l) { l.onBeatsChanged(); });
}

void SongDataModelAra::getKeySignatureContent (arakit::MusicalContext* ctx)
{
    // The fallback for a missing context or missing key content. Available content with no events
    // leaves the list empty instead, which GetKeySignatureAtTime handles.
    keySignatures = { DefaultKeySignature() };
    if (ctx == nullptr || ! KeyReader::isAvailable (*ctx))
        return;

    keySignatures.clear();
    {
        // One tempo converter serves all the keys. The block releases it and the reader before the
        // listeners run.
        const auto tempo = hostTempo (*ctx);
        const KeyReader keys (*ctx);
        for (int i = 0; i < keys.getEventCount(); ++i)
            keySignatures.push_back (keySignatureOf (keys.getDataForEvent (i), tempo));
    }

    callListeners ([] (Listener& l) { l.onKeySignaturesChanged(); });
}

void SongDataModelAra::doUpdateMusicalContextContent (arakit::MusicalContext*, arakit::ContentUpdateScopes scopes)
{
    // Only the snapper needs rebuilding after a timing change: the conversions and the bar and
    // beat queries read the host again on each call.
    if (scopes.affectTiming() && timeSnapper != nullptr)
    {
        timeSnapper->buildTempoMapFromARA();
        timeSnapper->buildBarsFromARA();
    }

    if (scopes.affectHarmonics())
        getKeySignatureContent (musicalContext);
}

void SongDataModelAra::willDestroyMusicalContext (arakit::MusicalContext*)
{
    // Runs while the context still exists, so this listener can be removed from it and the pointer
    // cleared before it goes away.
    selectMusicalContext (nullptr);
}

arakit::MusicalContext* SongDataModelAra::GetMusicalContext()
{
    return musicalContext;
}

bool SongDataModelAra::hasTempoAndBars() const
{
    return musicalContext != nullptr && TempoReader::isAvailable (*musicalContext) && BarReader::isAvailable (*musicalContext);
}

double SongDataModelAra::secondsToQuarterNotes (double seconds) const
{
    // Builds a converter for every call, so code converting many times should build one and reuse
    // it, as writeMidi does. Without tempo content, 1.5 s gives 3 quarters.
    return musicalContext != nullptr ? hostTempo (*musicalContext).getQuarterForTime (seconds) : 0.0;
}

double SongDataModelAra::quarterNotesToSeconds (double quarterNotes) const
{
    return musicalContext != nullptr ? hostTempo (*musicalContext).getTimeForQuarter (quarterNotes) : 0.0;
}

std::pair<double, double> SongDataModelAra::GetBeginEndBarTimes (double start, double end)
{
    if (! hasTempoAndBars())
        return { start, end };

    const auto tempo = hostTempo (*musicalContext);
    const auto bars = hostBars (*musicalContext);
    const auto startBar = bars.getBarIndexForQuarter (tempo.getQuarterForTime (start));
    const auto endBar = bars.getBarIndexForQuarter (tempo.getQuarterForTime (end));

    // In 4/4 at 120 BPM from time 0 a bar lasts 2 s, so the range 1 to 3 touches bars 0 and 1 and
    // becomes 0 to 4. An end exactly on a bar line takes in the bar that starts there. The begin
    // is held at 0 even when its bar starts earlier.
    const auto begin = std::max (0.0, tempo.getTimeForQuarter (bars.getQuarterForBarIndex (startBar)));
    return { begin, tempo.getTimeForQuarter (bars.getQuarterForBarIndex (endBar + 1)) };
}

void SongDataModelAra::GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out)
{
    out.clear();
    if (musicalContext == nullptr)
        return;

    if (wholeBars)
        std::tie (start, end) = GetBeginEndBarTimes (start, end);

    if (! hasTempoAndBars())
        return;

    const auto tempo = hostTempo (*musicalContext);
    const auto bars = hostBars (*musicalContext);
    // Both ends are inclusive: a range of 0 to 4 s in 4/4 at 120 BPM covers beats 0 to 8, nine
    // lines, the last being the next bar's first beat.
    const auto firstBeat = static_cast<long long> (std::ceil (bars.getBeatForQuarter (tempo.getQuarterForTime (start))));
    const auto lastBeat = static_cast<long long> (std::floor (bars.getBeatForQuarter (tempo.getQuarterForTime (end))));

    for (auto beat = firstBeat; beat <= lastBeat; ++beat)
    {
        const auto quarter = bars.getQuarterForBeat (static_cast<double> (beat));
        const auto& signature = bars.getBarSignatureForQuarter (quarter);
        // Beats since the signature took effect, in units of its denominator. In 6/8, 3.5 quarters
        // after the signature make 7 eighths, and 7 modulo 6 leaves 1, the second beat of the bar.
        const auto x = (quarter - signature.position) * signature.denominator / 4.0;
        auto inBar = std::fmod (x, static_cast<double> (signature.numerator));
        if (x < 0.0)
            inBar += signature.numerator;
        const auto beatInBar = static_cast<int32_t> (std::lround (inBar));

        // Still zero-based here, so 0 marks a bar line; bar and beat get their 1 added when
        // stored.
        if (barsOnly && beatInBar != 0)
            continue;

        out.push_back ({ bars.getBarIndexForQuarter (quarter) + 1, tempo.getTimeForQuarter (quarter), beatInBar + 1, signature.denominator });
    }
}

float SongDataModelAra::GetSnappingDivisionLength (double seconds, SnappingValue v)
{
    if (musicalContext == nullptr)
        return defaultDivisionLength;

    const auto setting = GetSnappingSetting (v);
    if (! hasTempoAndBars())
        return defaultDivisionLength;

    const auto tempo = hostTempo (*musicalContext);
    const auto bars = hostBars (*musicalContext);
    const auto quarter = tempo.getQuarterForTime (seconds);
    const auto bar = bars.getBarIndexForQuarter (quarter);
    const auto barStart = tempo.getTimeForQuarter (bars.getQuarterForBarIndex (bar));
    const auto barEnd = tempo.getTimeForQuarter (bars.getQuarterForBarIndex (bar + 1));
    const auto numerator = bars.getBarSignatureForQuarter (quarter).numerator;
    // Divides the bar's length in seconds, so with a tempo change inside the bar the result is an
    // average. A 4/4 bar at 120 BPM lasts 2 s, and snapSixteenth gives 16 cells of 0.125 s. A
    // value without a grid yields the whole bar.
    return static_cast<float> ((barEnd - barStart) / GetSnappingAsNumBarSubdivisions (numerator, setting));
}

// The returned reference points into keySignatures in the usual case and is valid only until the
// keys are read again.
const SongDataModel::KeySignature& SongDataModelAra::GetKeySignatureAtTime (double seconds)
{
    if (keySignatures.empty())
        return defaultKeySignature;

    // Searching from the back finds the latest key at or before the time, which relies on the list
    // being in time order. With keys at 0 and 8 s, 7.9 s gets the first.
    for (auto it = keySignatures.rbegin(); it != keySignatures.rend(); ++it)
        if (it->time <= seconds)
            return *it;

    // A time before the first key takes that key rather than the default.
    return keySignatures.front();
}

bool SongDataModelAra::WriteMidiWithMeta (const juce::File& file, juce::MidiMessageSequence& notes,
                                          double start, double end, const MidiExportOptions& options)
{
    if (musicalContext == nullptr)
    {
        juce::Logger::writeToLog ("SongDataModelAra::WriteMidiWithMeta: No ARA musical context selected, cannot export MIDI.");
        return false;
    }

    // Turns a standard exception into a logged failure. The notes may already hold ticks by then,
    // so the sequence can't be used for another attempt.
    try
    {
        return writeMidi (file, notes, start, end, options);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Exception in WriteMidiWithMeta: " + juce::String (e.what()));
        return false;
    }
}

bool SongDataModelAra::writeMidi (const juce::File& file, juce::MidiMessageSequence& notes,
                                  double start, double end, const MidiExportOptions& options)
{
    const auto ppq = options.ticksPerQuarterNote;
    const auto tempo = hostTempo (*musicalContext);
    const auto startQuarter = tempo.getQuarterForTime (start);

    // Ticks count from the export start. At 120 BPM with a start of 2 s, a note at 3 s lies at
    // quarter 6, 2 quarters after the start, and gets tick 1920 at 960 per quarter.
    for (auto* holder : notes)
        holder->message.setTimeStamp ((tempo.getQuarterForTime (holder->message.getTimeStamp()) - startQuarter) * ppq);

    juce::int64 shift = 0;
    if (options.applyStartBar && options.startBar >= 2)
    {
        // The signature in force at time 0: the one with the latest time at or before it.
        int numerator = 4, denominator = 4;
        if (BarReader::isAvailable (*musicalContext))
        {
            double latest = -std::numeric_limits<double>::infinity();
            for (const auto& bar : BarReader (*musicalContext).getAllEvents())
            {
                const auto time = tempo.getTimeForQuarter (bar.position);
                // Signatures may come in any order; of two at the same time the later one read
                // wins. With none at or before time 0, the 4/4 above stays.
                if (time <= 0.0 && time >= latest)
                {
                    latest = time;
                    numerator = bar.numerator;
                    denominator = bar.denominator;
                }
            }
        }

        // The length of the bars before startBar, in ticks; the test avoids dividing by zero. In
        // 6/8 with startBar 2 and 960 ticks per quarter, one bar of 3 quarters gives 2880.
        if (denominator > 0)
            shift = std::llround (ppq * numerator * (options.startBar - 1) * 4.0 / denominator);

        if (shift > 0)
            for (auto* holder : notes)
                holder->message.addToTimeStamp (static_cast<double> (shift));
    }

    // Gets the same tempo, start, resolution and shift as the notes, so that meta events and notes
    // share one tick scale.
    const zelk::ARAMetaTrackBuilder builder (*musicalContext, tempo, start, end, ppq, shift);
    juce::MidiMessageSequence metaTrack;
    builder.addTempoEvents (metaTrack);
    builder.addTimeSignatureEvents (metaTrack);
    if (options.includeKeySignatures)
        builder.addKeySignatureEvents (metaTrack);
    // The events were added kind by kind; sorting puts them in time order across the kinds.
    metaTrack.sort();

    return lyrax::MidiFileWriter::write (file, metaTrack, notes, ppq).wasOk();
}
