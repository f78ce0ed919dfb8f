// One clip's analysis result block from outside, as the document archive and the saved
// state hold it: the first byte picks the version of the container that wrote it, the rest
// is the block. What is read is written again and read back.

#include "ara/PersistIO.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();
    if (size == 0)
        return 0;

    // Versions 0 to 9 cover every layout: below 5, 5 and 6, 7 and above; with and without
    // the drum flag and the clip length.
    const int version = data[0] % 10;
    juce::MemoryInputStream input (data + 1, size - 1, false);
    const auto results = PersistIO::readAudioToPitchResults (input, version);
    if (results == nullptr)
        return 0;

    juce::MemoryOutputStream output;
    if (PersistIO::writeAudioToPitchData (output, results.get(), false))
    {
        juce::MemoryInputStream again (output.getData(), output.getDataSize(), false);
        PersistIO::readAudioToPitchResults (again, 8);
    }
    return 0;
}
