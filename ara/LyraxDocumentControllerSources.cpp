// The host's changes of an audio source's sample access, and the processing lock around
// them.

#include "ara/LyraxDocumentController.h"

void LyraxDocumentController::willEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool)
{
    // When access is withdrawn, later work pauses the analysis reads of the source, stops
    // its cache loader, drops its host readers and cancels its spectrogram tasks here.

    // Inside an editing cycle the lock is held already.
    if (! isHostEditingDocument())
        processingLock.enterWrite();
}

void LyraxDocumentController::didEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool)
{
    // When access is granted, later work makes the source's readers, stages its playback
    // cache, lets paused analysis reads go on and schedules cancelled spectrograms here.

    if (! isHostEditingDocument())
        processingLock.exitWrite();

    // After the lock, later work starts the cache loader and the next analysis tasks.
}
