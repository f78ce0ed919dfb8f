#include "playback/LyraxAraAudioSource.h"

LyraxAraAudioSource::LyraxAraAudioSource (arakit::Document& document, arakit::HostRef reference)
    : arakit::AudioSource (document, reference)
{
}

LyraxAraAudioSource::~LyraxAraAudioSource()
{
    playbackReader.reset();
    analysisReader.reset();
}

void LyraxAraAudioSource::ensureAudioToMidiReader()
{
    if (! isSampleAccessEnabled() || isDeactivatedForUndoHistory())
        return;

    if (analysisReader == nullptr)
        analysisReader = std::make_unique<arakit::HostAudioReader> (*this);

    if (playbackReader == nullptr)
        playbackReader = std::make_unique<arakit::HostAudioReader> (*this);
}

void LyraxAraAudioSource::destroyReaders()
{
    analysisReader.reset();
    playbackReader.reset();
}

bool LyraxAraAudioSource::isReadyForTranscription() const noexcept
{
    return isSampleAccessEnabled() && ! isDeactivatedForUndoHistory() && analysisReader != nullptr;
}
