/*
 * Each string sits behind a shared pointer that is swapped atomically, so a reader still copies
 * the complete old string while a rename stores the next one. New sequences start with a fresh
 * random identity.
 */
#include "ara/LyraxAraRegionSequence.h"

#include <atomic>

LyraxAraRegionSequence::SharedString::SharedString (const juce::String& initial)
    : value (std::make_shared<const juce::String> (initial))
{
}

juce::String LyraxAraRegionSequence::SharedString::load() const
{
    return *std::atomic_load (&value);
}

void LyraxAraRegionSequence::SharedString::store (const juce::String& newValue)
{
    std::atomic_store (&value, std::make_shared<const juce::String> (newValue));
}

LyraxAraRegionSequence::LyraxAraRegionSequence (arakit::Document& document, arakit::HostRef reference)
    : arakit::RegionSequence (document, reference),
      trackIdentity (juce::Uuid().toString())
{
}
