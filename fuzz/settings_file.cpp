// The application settings file: the bytes are the file, read as a new instance reads it
// and asked for every key the system reads.

#include "fuzz/FuzzSupport.h"
#include "model/AppSettings.h"

#include <juce_graphics/juce_graphics.h>

// The input goes to disk first, because the reader under test takes a file and picks its form from
// the leading bytes.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();

    // Static, so the path is made once per process and each run replaces the contents of the same
    // file.
    static const auto file = lyrax::fuzz::scratchFile ("Lyrax Dizud.settings.xml");
    if (! file.replaceWithData (data, size))
        return 0;

    // This is never null: a refused file gives an object without keys, so the reads below run for
    // every input.
    const auto properties = AppSettings::readSettingsFile (file);

    // A missing key gives empty text here, and any stored text goes through the colour parser,
    // whatever the key is for.
    for (const auto* key : { AppSettings::Keys::captureFolder, AppSettings::Keys::drumMidiMappingId,
                             AppSettings::Keys::drumMidiMappingName, AppSettings::Keys::drumTheme,
                             AppSettings::Keys::algoName, AppSettings::Keys::midiNoteColor,
                             AppSettings::Keys::waveformColor, AppSettings::Keys::snapSettings })
        juce::Colour::fromString (properties->getValue (key));

    properties->getIntValue (AppSettings::Keys::mouseWheelAction, AppSettings::Defaults::mouseWheelAction);
    properties->getBoolValue (AppSettings::Keys::reverseMouseWheel, AppSettings::Defaults::reverseMouseWheel);
    properties->getBoolValue (AppSettings::Keys::compactDrumRows, AppSettings::Defaults::compactDrumRows);
    properties->getBoolValue (AppSettings::Keys::followDawSelection, AppSettings::Defaults::followDawSelection);
    return 0;
}
