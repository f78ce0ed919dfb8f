#pragma once

#include "playback/sampler/SampleDefinition.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

/** The process-wide cache of decoded sampler sounds, g_SampleCache.

    Keyed "bin_" + the decimal address of an embedded sample's data, or by a file
    sample's path, so each sample is decoded once per process and shared by every
    sampler of every document. Entries stay until pruneUnused, which each document
    state calls when it is destroyed. Message thread (any thread but the audio thread):
    every lookup and every decode runs under the cache's lock.
*/
class AudioSampleCache
{
public:
    AudioSampleCache() = default;

    /** The cached sound of the definition, decoded and stored first when the cache lacks
        it; null when its audio cannot be read (nothing is stored then). */
    juce::SynthesiserSound::Ptr getOrLoad (const SampleDefinition& definition, juce::AudioFormatManager& formats);

    /** Removes every sound that no sampler holds any more; returns how many went. */
    int pruneUnused();

    /** The number of cached sounds. */
    int size() const;

    /** "bin_" and the data's address for an embedded sample, the path for a file sample. */
    static juce::String keyFor (const SampleDefinition& definition);

private:
    static std::unique_ptr<juce::AudioFormatReader> openReader (const SampleDefinition& definition,
                                                                juce::AudioFormatManager& formats);

    juce::CriticalSection lock;
    std::map<juce::String, juce::SynthesiserSound::Ptr> sounds;

    JUCE_DECLARE_NON_COPYABLE (AudioSampleCache)
};

/** The one cache of the process, made at load and destroyed at exit. */
extern AudioSampleCache g_SampleCache;
