#pragma once

#include "platform/arakit/HostArchivingController.h"
#include "platform/arakit/HostAudioAccessController.h"
#include "platform/arakit/HostContentAccessController.h"
#include "platform/arakit/HostModelUpdateController.h"
#include "platform/arakit/HostPlaybackController.h"

namespace arakit
{
/** The services a host gives a document controller when it creates a document. Audio
    access and archiving are always given; the others may be missing (null). The host
    keeps them alive for as long as the document controller lives. */
struct HostInterfaces
{
    HostAudioAccessController* audioAccess = nullptr;
    HostArchivingController* archiving = nullptr;
    HostContentAccessController* contentAccess = nullptr;
    HostModelUpdateController* modelUpdate = nullptr;
    HostPlaybackController* playback = nullptr;
};
} // namespace arakit
