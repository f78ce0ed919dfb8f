/*
 * Turns a sample definition into a decoded sound that samplers share, and drops it once the cache
 * alone holds it. getOrLoad derives a key, then returns the stored sound or opens a reader,
 * decodes and stores. A size of zero marks a file sample, whose data is a path string. One lock
 * spans lookup, decode and insert, so two callers cannot decode the same sample twice.
 */
#include "playback/sampler/AudioSampleCache.h"

#include "playback/sampler/ZelkSamplerSound.h"

AudioSampleCache g_SampleCache;

juce::String AudioSampleCache::keyFor (const SampleDefinition& definition)
{
    if (definition.size != 0)
        return "bin_" + juce::String (static_cast<juce::uint64> (reinterpret_cast<uintptr_t> (definition.data)));
    return juce::String (static_cast<const char*> (definition.data));
}

std::unique_ptr<juce::AudioFormatReader> AudioSampleCache::openReader (const SampleDefinition& definition,
                                                                       juce::AudioFormatManager& formats)
{
    if (definition.size != 0)
    {
        // Offered to every format in turn, rewound after each refusal; the stream reads
        // the embedded bytes in place.
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (definition.data, static_cast<size_t> (definition.size), false)));
    }

    const juce::File file (juce::String (static_cast<const char*> (definition.data)));
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    juce::WavAudioFormat wav;
    // The stream is handed over here; true makes the format delete it if opening fails.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

juce::SynthesiserSound::Ptr AudioSampleCache::getOrLoad (const SampleDefinition& definition,
                                                         juce::AudioFormatManager& formats)
{
    const juce::ScopedLock scope (lock);

    // The key covers only the audio's source, so a later definition with the same data gets the
    // first one's notes, root, attack and release.
    const auto key = keyFor (definition);
    if (const auto found = sounds.find (key); found != sounds.end())
        return found->second;

    const auto reader = openReader (definition, formats);
    if (reader == nullptr)
        return nullptr;

    juce::BigInteger notes;
    // Both ends are playable: 36 to 38 sets 38 - 36 + 1 = 3 bits.
    notes.setRange (definition.lowestNote, definition.highestNote - definition.lowestNote + 1, true);
    juce::SynthesiserSound::Ptr sound (new ZelkSamplerSound (definition.name, *reader, notes, definition.rootNote,
                                                             definition.attack, definition.release));
    sounds[key] = sound;
    return sound;
}

int AudioSampleCache::pruneUnused()
{
    const juce::ScopedLock scope (lock);

    int removed = 0;
    for (auto it = sounds.begin(); it != sounds.end();)
    {
        // A count of 1 is the map's own reference. getOrLoad needs this lock too, so it cannot
        // hand the sound out between this test and the erase.
        if (it->second->getReferenceCount() == 1)
        {
            it = sounds.erase (it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    return removed;
}

int AudioSampleCache::size() const
{
    const juce::ScopedLock scope (lock);
    return static_cast<int> (sounds.size());
}
