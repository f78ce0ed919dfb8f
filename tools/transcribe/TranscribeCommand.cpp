/*
 * Turns one audio file into a MIDI file of drum hits and prints a summary. run() checks both paths
 * first, then loads the model, computes the notes, builds a sequence timed in seconds, writes it
 * and counts hits per drum class. Failures on the way go through fail(), which shares
 * lastPercentShown with showProgress() so that an unfinished progress line is ended before the
 * message. Log lines from the libraries reach the same error stream while run() is working.
 */
#include "tools/transcribe/TranscribeCommand.h"

#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "model/timeline/SongModelNonAra.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iomanip>
#include <map>
#include <ostream>
#include <set>

namespace
{
constexpr const char* programName = "lyrax-transcribe";
// JUCE numbers MIDI channels from 1 to 16, so this is passed to its message functions as it is.
constexpr int drumChannel = 10;
constexpr float defaultSensitivity = 0.5f;    // a new track's sensitivity
constexpr double longRecordingSeconds = 30.0; // progress is shown from this length on
constexpr double noteLengthSeconds = 0.01;    // drum hits last one frame; never less than this

/** Library log lines go to the error stream, marked with the program's name. JUCE's
    audio readers may fail the same assertion on every chunk of a damaged file: each
    assertion is shown once. */
class ErrorStreamLogger : public juce::Logger
{
public:
    // The logger keeps a reference to the stream and registers itself as JUCE's global logger, so
    // the stream has to outlive it. The destructor clears the registration, or JUCE would be left
    // with a dangling pointer.
    explicit ErrorStreamLogger (std::ostream& stream)
        : err (stream)
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~ErrorStreamLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        // insert() reports false in `second` when the text is already in the set, which is how a
        // repeat is recognised. Messages without the assertion prefix skip the set and are printed
        // every time.
        if (message.startsWith ("JUCE Assertion failure") && ! assertionsShown.insert (message).second)
            return;

        err << programName << ": " << message << std::endl;
    }

private:
    std::ostream& err;
    std::set<juce::String> assertionsShown;
};

// Maps 0...1 to 1...127: 0.8 gives 101.6 and so 102, while 0.003 gives 0.381, rounds to 0 and is
// raised to 1.
juce::uint8 midiVelocity (float velocity)
{
    // A note-on with velocity 0 would be a note-off: the softest hit is 1.
    return static_cast<juce::uint8> (juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f)));
}

juce::MidiMessageSequence drumSequence (const NoteEventList& notes, const juce::String& trackName)
{
    juce::MidiMessageSequence sequence;
    // Meta event type 3 is the track name in a Standard MIDI File.
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);

    for (const auto& note : notes.events)
    {
        const auto start = static_cast<double> (note->startSecs);
        // A hit with start and end both at 1.0 s ends at 1.01 s, so its note-off cannot share the
        // time of its note-on.
        const auto end = std::max (static_cast<double> (note->endSecs), start + noteLengthSeconds);
        sequence.addEvent (juce::MidiMessage::noteOn (drumChannel, note->note, midiVelocity (note->velocity)), start);
        sequence.addEvent (juce::MidiMessage::noteOff (drumChannel, note->note), end);
    }

    // Orders by time stamp and leaves events of equal time in their present order, so a hit at 0.0
    // stays behind the track name.
    sequence.sort();
    return sequence;
}
} // namespace

TranscribeCommand::TranscribeCommand (std::ostream& outStream, std::ostream& errStream)
    : out (outStream),
      err (errStream)
{
}

// Returns the exit code 1 so that callers can report and leave in one statement.
int TranscribeCommand::fail (const juce::String& message)
{
    if (lastPercentShown >= 0)
        err << std::endl; // end the progress line

    err << programName << ": " << message << std::endl;
    return 1;
}

void TranscribeCommand::showProgress (float fraction)
{
    if (! showsProgress)
        return;

    // The cast truncates, so 0.999 shows as 99 and 100 needs a fraction of at least 1. After a
    // mark at 0%, a call with 0.07 is dropped as the same tenth, and one with 0.135 prints 13%.
    const auto percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0f));

    // One mark per tenth is enough: the model itself reports nothing while it runs.
    if (lastPercentShown >= 0 && percent / 10 == lastPercentShown / 10 && percent != 100)
        return;

    if (lastPercentShown < 0)
        err << "Transcribing:";

    err << ' ' << percent << '%' << std::flush;
    lastPercentShown = percent;

    // Going back to -1 marks the line as ended, so a later fail() adds no empty line.
    if (percent == 100)
    {
        err << std::endl;
        lastPercentShown = -1;
    }
}

int TranscribeCommand::run (const juce::StringArray& arguments)
{
    if (arguments.size() != 2)
    {
        err << "usage: " << programName << " <audio file: WAV, AIFF or FLAC> <MIDI file to write>" << std::endl;
        return 2;
    }

    ErrorStreamLogger logger (err);
    // Relative arguments are resolved against the working directory; an absolute path is taken as
    // it stands.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (arguments[0]);
    const auto output = cwd.getChildFile (arguments[1]);

    // Everything about the two files is checked before the long work starts.
    if (! input.existsAsFile())
        return fail ("cannot read " + input.getFullPathName().quoted() + ": no such file.");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String problem;
    const auto audio = AudioFileInput::open (formats, input, problem);

    if (audio == nullptr)
        return fail ("cannot read " + input.getFullPathName().quoted() + ": " + problem);

    if (output.isDirectory())
        return fail ("cannot write " + output.getFullPathName().quoted() + ": it is a folder.");

    if (! output.getParentDirectory().isDirectory())
        return fail ("cannot write " + output.getFullPathName().quoted() + ": its folder does not exist.");

    if (! output.getParentDirectory().hasWriteAccess())
        return fail ("cannot write " + output.getFullPathName().quoted() + ": its folder is not writable.");

    // 1,323,000 samples at 44,100 Hz are exactly 30 s, which already counts as long.
    const auto seconds = static_cast<double> (audio->getLengthInSamples()) / audio->getSampleRate();
    showsProgress = seconds >= longRecordingSeconds;
    // Taken before the model is loaded, so the time in the summary includes the loading.
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    auto algorithm = LyraxProcessingAlgorithmFactory::Create ({}, {}, defaultSensitivity,
                                                              DrumTranscription::kDefaultClassThresholds);

    if (algorithm == nullptr || ! algorithm->LoadModel ("derod"))
        return fail ("the drum model could not be loaded.");

    std::shared_ptr<AAudioToPitch::OutputResults> results;
    AudioFileAnalysisCallbacks callbacks (*audio, [this] (float fraction) { showProgress (fraction); });

    try
    {
        results = algorithm->ComputeMidi (&callbacks, 0, audio->getLengthInSamples(), audio->getSampleRate(),
                                          audio->getNumChannels(), nullptr, true);
    }
    catch (const std::exception& e)
    {
        return fail ("the transcription failed: " + juce::String (e.what()));
    }

    // An empty note list is not a failure: the file is then written with the track name and no
    // hits, and the summary shows zeros.
    if (results == nullptr || results->notes == nullptr)
        return fail ("the transcription gave no result for " + input.getFullPathName().quoted()
                     + " (it may be too short: at least 0.05 s of audio are needed).");

    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    // The track is named after the input, so "loop.wav" gives "loop".
    auto sequence = drumSequence (*results->notes, input.getFileNameWithoutExtension());

    SongModelNonAra song;

    if (! song.WriteMidiWithMeta (output, sequence, 0.0, seconds, {}))
        return 1; // the writer has said why

    // Keyed by MIDI note. Looking up a note without hits in the summary loop inserts a zero, so
    // every class gets its row.
    std::map<int, int> hitsPerNote;

    for (const auto& note : results->notes->events)
        ++hitsPerNote[note->note];

    // Two decimals for the durations; the integer counts are not affected.
    out << std::fixed << std::setprecision (2);
    out << input.getFileName() << ": " << seconds << " s at " << juce::String (audio->getSampleRate(), 0) << " Hz, "
        << audio->getNumChannels() << (audio->getNumChannels() == 1 ? " channel" : " channels") << std::endl;
    out << "Found " << results->notes->size() << " drum hits in " << elapsedSeconds << " s:" << std::endl;

    for (const auto& drumClass : DrumTranscription::kClasses)
        out << "  " << std::left << std::setw (10) << drumClass.className << std::right << std::setw (5)
            << hitsPerNote[drumClass.midiNote] << "  (note " << drumClass.midiNote << ")" << std::endl;

    out << "Wrote " << arguments[1] << ": channel 10, 120 BPM, 4/4, " << song.GetTicksPerQuarterNote()
        << " ticks per quarter note" << std::endl;
    return 0;
}
