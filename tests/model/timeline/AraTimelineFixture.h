#pragma once

// A simulated ARA host with one musical context whose content a test chooses, for the
// tests of the ARA song timeline and its MIDI export.

#include "platform/arakit/host/SimulatedHost.h"

#include <initializer_list>

namespace lyrax::test
{
/** Content with the given tempo entries (time, quarter) and bar signatures. */
inline arakit::host::MusicalContextContent araContent (std::vector<arakit::ContentTempoEntry> tempo,
                                                       std::optional<std::vector<arakit::ContentBarSignature>> bars = std::nullopt)
{
    arakit::host::MusicalContextContent content;
    content.tempoEntries = std::move (tempo);
    content.barSignatures = std::move (bars);
    return content;
}

/** A key at a quarter position whose scale uses the given semitones above the root. */
inline arakit::host::HostKeySignature araKey (int root, std::initializer_list<int> semitones, double quarterPosition = 0.0)
{
    arakit::host::HostKeySignature key;
    key.root = root;
    for (auto semitone : semitones)
        key.intervals[static_cast<size_t> (semitone)] = true;
    key.quarterPosition = quarterPosition;
    return key;
}

/** The host with its document; addContext makes a musical context in one editing cycle. */
class AraTimelineHost
{
public:
    AraTimelineHost()
        : factory ({}, arakit::Factory::makerFor<arakit::DocumentController>()),
          host (factory)
    {
    }

    arakit::MusicalContext* addContext (const arakit::host::MusicalContextContent& content)
    {
        arakit::MusicalContext* context = nullptr;
        host.edit ([&] { context = host.addMusicalContext ({ juce::String ("Song") }, content); });
        return context;
    }

    arakit::Factory factory;
    arakit::host::SimulatedHost host;
};
} // namespace lyrax::test
