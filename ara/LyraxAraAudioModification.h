#pragma once

#include "platform/arakit/AudioModification.h"

/** The plug-in's audio modification: one for every audio modification of the host, also
    for one the host makes as a clone. Its regions' clip IDs begin with its persistent ID.
    Message thread only. */
class LyraxAraAudioModification : public arakit::AudioModification
{
public:
    using arakit::AudioModification::AudioModification;
};
