// Accuracy of the drum transcription on the held-out test kits, through the product's own
// path: ComputeMidi with the embedded model and the drum decoder at the default sensitivity.
//
//   bench_drum_accuracy [test folder]
//
// The test folder (default: test in the training tool's data folder, $DRUM_MODEL_DATA, else
// lyrax/drum-model in the user's cache folder, $XDG_CACHE_HOME or ~/.cache) holds one folder
// per kit with <clip>.wav and <clip>.csv ("time_s,class,velocity", class in model row order);
// tools/drum-model/make_data.py heldout makes it. Hits are matched one to one per class
// within +-50 ms and +-25 ms; the figures are printed per class and micro-averaged, also
// folded to five classes (kick, snare, toms, hi-hat, cymbals) and three (kick, snare, hi-hat),
// and per kit. For the hits matched at +-50 ms the onset error (detected minus played time)
// is printed per class: its median, its 10th and 90th percentiles and the share within 6 ms.

#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

namespace
{
// Goes to the algorithm factory in transcribe and into the header line that main prints, so the
// printed figure matches the one used.
constexpr float defaultSensitivity = 0.5f;

// One drum hit, from the reference or from the transcription; both kinds share this form so that
// match and count can compare them directly.
struct Hit
{
    double seconds;
    // Lies in 0 to kNumClasses - 1: readReference and transcribe drop what falls outside, and
    // count indexes a fold with it unchecked.
    int classIndex;
    // Compared by plain subtraction in count, so the CSV and the transcription must use the same
    // scale.
    double velocity;
};

// One recording with its two hit lists. Both lists must be in time order, because count passes
// them on to match in the order they have here.
struct Clip
{
    juce::String kit;
    std::vector<Hit> reference;
    std::vector<Hit> detected;
};

using Fold = std::array<int, DrumTranscription::kNumClasses>;

// Folds of the classes; -1 leaves a class out.
const Fold nineFold { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
// The value at a class's row is its index in the names given to printTable: rows 2 and 3 merge
// into 3 (hi-hat), rows 4 to 6 into 2 (toms), rows 7 and 8 into 4 (cymbals).
const Fold fiveFold { 0, 1, 3, 3, 2, 2, 2, 4, 4 };
// Rows 4 to 8 equal no folded index, so count leaves them out of both lists and they raise neither
// the misses nor the false alarms.
const Fold threeFold { 0, 1, 2, 2, -1, -1, -1, -1, -1 };

// Running totals with one entry per folded class. count adds to them, so one object passed for
// several clips gathers the sum over all of them.
struct Counts
{
    explicit Counts (size_t classes)
        : tp (classes),
          fp (classes),
          fn (classes)
    {}
    std::vector<long> tp, fp, fn;
};

struct Score
{
    double precision, recall, f;
};

// Gives 0 in place of a division by zero, so a class with no hits at all scores 0, not NaN. With
// tp 8, fp 2 and fn 8, precision is 0.8, recall 0.5 and F 0.8 / 1.3 = 0.615.
Score prf (long tp, long fp, long fn)
{
    const double p = tp + fp > 0 ? double (tp) / double (tp + fp) : 0.0;
    const double r = tp + fn > 0 ? double (tp) / double (tp + fn) : 0.0;
    return { p, r, p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0 };
}

// One-to-one matching of two time-sorted lists within +-tolerance; greedy in time order,
// which is maximal for points on a line. Returns the matched index pairs.
std::vector<std::pair<size_t, size_t>> match (const std::vector<const Hit*>& reference,
                                              const std::vector<const Hit*>& detected, double tolerance)
{
    std::vector<std::pair<size_t, size_t>> pairs;
    size_t i = 0, j = 0;
    while (i < reference.size() && j < detected.size())
    {
        const auto difference = detected[j]->seconds - reference[i]->seconds;
        // The earliest possible pair is taken even if a closer one follows. With references at
        // 1.00 and 1.04, detections at 1.03 and 1.08 and a tolerance of 0.05, this gives two
        // pairs; pairing 1.03 with the closer 1.04 would leave 1.00 and 1.08 unmatched. When the
        // difference is too large, the earlier hit is dropped, since later hits of the other list
        // lie even further away.
        if (std::abs (difference) <= tolerance)
            pairs.emplace_back (i++, j++);
        else if (difference < 0.0)
            ++j;
        else
            ++i;
    }
    return pairs;
}

// Filters both lists by folded class and matches what is left, so classes that fold together can
// match each other: a detection in row 3 satisfies a reference in row 2 under fiveFold, but not
// under nineFold. The two error lists are optional and are filled from matched pairs alone.
void count (const Clip& clip, const Fold& fold, size_t folded, double tolerance, Counts& counts,
            std::vector<double>* velocityErrors = nullptr, std::vector<std::vector<double>>* onsetErrors = nullptr)
{
    for (size_t c = 0; c < folded; ++c)
    {
        // Pointers into the clip's own vectors, valid while the clip is unchanged; filtering keeps
        // the time order that match relies on.
        std::vector<const Hit*> reference, detected;
        for (const auto& hit : clip.reference)
            if (fold[static_cast<size_t> (hit.classIndex)] == int (c))
                reference.push_back (&hit);
        for (const auto& hit : clip.detected)
            if (fold[static_cast<size_t> (hit.classIndex)] == int (c))
                detected.push_back (&hit);

        const auto pairs = match (reference, detected, tolerance);
        // A detection without a partner is a false positive and a reference without one a false
        // negative, so tp + fn is the number of references, which printTable shows as refs.
        counts.tp[c] += long (pairs.size());
        counts.fp[c] += long (detected.size() - pairs.size());
        counts.fn[c] += long (reference.size() - pairs.size());

        // Absolute errors of all folded classes go into one list.
        if (velocityErrors != nullptr)
            for (const auto& [r, d] : pairs)
                velocityErrors->push_back (std::abs (detected[d]->velocity - reference[r]->velocity));

        // Signed, so late detections are positive. The list is indexed by folded class, so the
        // caller must size it to at least `folded` entries beforehand.
        if (onsetErrors != nullptr)
            for (const auto& [r, d] : pairs)
                (*onsetErrors)[c].push_back (detected[d]->seconds - reference[r]->seconds);
    }
}

// The number of names sets how many folded classes are counted, and their order must follow the
// fold's values.
void printTable (const char* title, const std::vector<Clip>& clips, const Fold& fold,
                 const std::vector<const char*>& names)
{
    // Each tolerance gets its own matching. A detection 40 ms from its lone reference is a true
    // positive in wide, but both a false positive and a false negative in narrow.
    Counts wide (names.size()), narrow (names.size());
    for (const auto& clip : clips)
    {
        count (clip, fold, names.size(), 0.050, wide);
        count (clip, fold, names.size(), 0.025, narrow);
    }

    std::printf ("%s            +-50 ms: P      R      F      +-25 ms: P      R      F\n", title);
    // The micro row adds up the counts before computing the ratios, so classes with many hits
    // weigh more than rare ones.
    long tp50 = 0, fp50 = 0, fn50 = 0, tp25 = 0, fp25 = 0, fn25 = 0;
    for (size_t c = 0; c < names.size(); ++c)
    {
        const auto a = prf (wide.tp[c], wide.fp[c], wide.fn[c]);
        const auto b = prf (narrow.tp[c], narrow.fp[c], narrow.fn[c]);
        std::printf ("  %-10s %6ld refs  %.3f  %.3f  %.3f           %.3f  %.3f  %.3f\n", names[c],
                     wide.tp[c] + wide.fn[c], a.precision, a.recall, a.f, b.precision, b.recall, b.f);
        tp50 += wide.tp[c];
        fp50 += wide.fp[c];
        fn50 += wide.fn[c];
        tp25 += narrow.tp[c];
        fp25 += narrow.fp[c];
        fn25 += narrow.fn[c];
    }
    const auto a = prf (tp50, fp50, fn50);
    const auto b = prf (tp25, fp25, fn25);
    std::printf ("  %-10s %6ld refs  %.3f  %.3f  %.3f           %.3f  %.3f  %.3f\n\n", "micro", tp50 + fn50,
                 a.precision, a.recall, a.f, b.precision, b.recall, b.f);
}

// Keeps the order of the rows, so the CSV must be sorted by time for match to work.
std::vector<Hit> readReference (const juce::File& csv)
{
    std::vector<Hit> hits;
    juce::StringArray lines;
    csv.readLines (lines);
    for (int i = 1; i < lines.size(); ++i) // the first line is the header
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
        // Skips rows without exactly three fields, such as a blank line.
        if (fields.size() != 3)
            continue;
        const auto classIndex = fields[1].getIntValue();
        if (classIndex < 0 || classIndex >= DrumTranscription::kNumClasses)
            continue;
        hits.push_back ({ fields[0].getDoubleValue(), classIndex, fields[2].getDoubleValue() });
    }
    return hits;
}

// Returns the first class that has this note, or -1 if none has it; transcribe drops such notes,
// so they don't count as false positives.
int classOfNote (int midiNote)
{
    for (size_t i = 0; i < DrumTranscription::kClasses.size(); ++i)
        if (DrumTranscription::kClasses[i].midiNote == midiNote)
            return int (i);
    return -1;
}

// Appends the hits to `hits`. Returns false if the audio can't be opened, the model can't be
// loaded or no notes object comes back; an empty list of notes still counts as success.
bool transcribe (juce::AudioFormatManager& formats, const juce::File& wav, std::vector<Hit>& hits)
{
    juce::String problem;
    const auto audio = AudioFileInput::open (formats, wav, problem);
    if (audio == nullptr)
        return false;

    auto algorithm = LyraxProcessingAlgorithmFactory::Create ({}, {}, defaultSensitivity,
                                                              DrumTranscription::kDefaultClassThresholds);
    if (algorithm == nullptr || ! algorithm->LoadModel ("derod"))
        return false;

    AudioFileAnalysisCallbacks callbacks (*audio, [] (float) {});
    const auto results = algorithm->ComputeMidi (&callbacks, 0, audio->getLengthInSamples(), audio->getSampleRate(),
                                                 audio->getNumChannels(), nullptr, true);
    if (results == nullptr || results->notes == nullptr)
        return false;

    for (const auto& note : results->notes->events)
        if (const auto classIndex = classOfNote (note->note); classIndex >= 0)
            hits.push_back ({ double (note->startSecs), classIndex, double (note->velocity) });
    return true;
}

// An unset variable and an empty one both come back as an empty string, so callers fall back alike
// in both cases.
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

// Where the training tool keeps its data (tools/drum-model/dm/common.py decides alike).
juce::File defaultTestFolder()
{
    if (const auto data = environment ("DRUM_MODEL_DATA"); data.isNotEmpty())
        return juce::File (data).getChildFile ("test");

    auto cache = environment ("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = environment ("HOME") + "/.cache";
    return juce::File (cache).getChildFile ("lyrax/drum-model/test");
}

// Takes the values by copy, since it sorts them. They must not be empty: size() - 1 would wrap
// around.
double percentile (std::vector<double> values, double share)
{
    // Linear interpolation between the closest ranks, as numpy's default does.
    std::sort (values.begin(), values.end());
    const auto position = share * static_cast<double> (values.size() - 1);
    // With five values and a share of 0.9 the position is 3.6, so the result lies 0.6 of the way
    // from the fourth value to the fifth. At a share of 1 the min keeps `above` on the last value.
    const auto below = static_cast<size_t> (std::floor (position));
    const auto above = std::min (below + 1, values.size() - 1);
    return values[below] + (position - static_cast<double> (below)) * (values[above] - values[below]);
}

void printOnsetErrors (const std::vector<Clip>& clips)
{
    std::vector<std::vector<double>> errors (DrumTranscription::kClasses.size());
    // count needs somewhere to put its totals; just the onset errors are used here.
    Counts unused (DrumTranscription::kClasses.size());
    for (const auto& clip : clips)
        count (clip, nineFold, errors.size(), 0.050, unused, nullptr, &errors);

    std::printf ("onset error, detected minus played (hits matched at +-50 ms), ms:\n"
                 "              hits   median     p10     p90   within 6 ms\n");
    for (size_t c = 0; c < errors.size(); ++c)
    {
        // Keeps percentile and the share below from working on an empty list.
        if (errors[c].empty())
            continue;
        // The share is of matched hits, so missed ones don't lower it.
        const auto within = std::count_if (errors[c].begin(), errors[c].end(), [] (double e) { return std::abs (e) <= 0.006; });
        std::printf ("  %-10s %6zu  %7.2f %7.2f %7.2f   %.3f\n", DrumTranscription::kClasses[c].className, errors[c].size(),
                     1000.0 * percentile (errors[c], 0.5), 1000.0 * percentile (errors[c], 0.1),
                     1000.0 * percentile (errors[c], 0.9), double (within) / double (errors[c].size()));
    }
    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute one as it is.
    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : defaultTestFolder();
    if (! folder.isDirectory())
    {
        std::fprintf (stderr, "No held-out test set at %s; make it with tools/drum-model/make_data.py heldout.\n",
                      folder.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<Clip> clips;
    double seconds = 0.0, cpuSeconds = 0.0;
    auto wavs = folder.findChildFiles (juce::File::findFiles, true, "*.wav");
    wavs.sort();

    for (const auto& wav : wavs)
    {
        // A recording without a CSV beside it is passed over silently.
        const auto csv = wav.withFileExtension ("csv");
        if (! csv.existsAsFile())
            continue;

        Clip clip { wav.getParentDirectory().getFileName(), readReference (csv), {} };
        // The measured time takes in all of transcribe, with opening the file and loading the
        // model for every clip.
        const auto start = std::clock();
        // One failure ends the run, so the figures can't quietly cover just part of the set.
        if (! transcribe (formats, wav, clip.detected))
        {
            std::fprintf (stderr, "Could not transcribe %s.\n", wav.getFullPathName().toRawUTF8());
            return 1;
        }
        cpuSeconds += double (std::clock() - start) / CLOCKS_PER_SEC;

        if (const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav)); reader != nullptr)
            seconds += double (reader->lengthInSamples) / reader->sampleRate;
        clips.push_back (std::move (clip));
    }

    if (clips.empty())
    {
        std::fprintf (stderr, "No clips with reference hits in %s.\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // The map orders kits by name, which fixes the order of the tables below.
    std::map<juce::String, int> kits;
    for (const auto& clip : clips)
        ++kits[clip.kit];

    std::printf ("%zu clips, %.1f minutes, kits:", clips.size(), seconds / 60.0);
    for (const auto& [kit, n] : kits)
        std::printf (" %s (%d)", kit.toRawUTF8(), n);
    std::printf ("\nsensitivity %.1f, default class thresholds; %.2f s of process CPU per minute of audio\n\n",
                 double (defaultSensitivity), cpuSeconds / (seconds / 60.0));

    std::vector<const char*> nine;
    for (const auto& drumClass : DrumTranscription::kClasses)
        nine.push_back (drumClass.className);

    printTable ("nine classes", clips, nineFold, nine);
    printTable ("five classes", clips, fiveFold, { "kick", "snare", "toms", "hi-hat", "cymbals" });
    printTable ("three classes", clips, threeFold, { "kick", "snare", "hi-hat" });

    for (const auto& [kit, n] : kits)
    {
        std::vector<Clip> ofKit;
        // The init-capture is there because C++17 lambdas can't capture a structured binding
        // directly.
        std::copy_if (clips.begin(), clips.end(), std::back_inserter (ofKit), [&kit = kit] (const Clip& clip) { return clip.kit == kit; });
        // The temporary string lives until the call returns, so the title pointer stays valid
        // throughout printTable.
        printTable (("kit " + kit).toRawUTF8(), ofKit, nineFold, nine);
    }

    printOnsetErrors (clips);

    std::vector<double> velocityErrors;
    Counts unused (DrumTranscription::kClasses.size());
    for (const auto& clip : clips)
        count (clip, nineFold, DrumTranscription::kClasses.size(), 0.050, unused, &velocityErrors);
    double sum = 0.0;
    for (const auto e : velocityErrors)
        sum += e;
    std::printf ("velocity mean absolute error (hits matched at +-50 ms): %.3f\n",
                 velocityErrors.empty() ? 0.0 : sum / double (velocityErrors.size()));
    return 0;
}
