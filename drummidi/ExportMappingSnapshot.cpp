#include "drummidi/ExportMappingSnapshot.h"

#include "drummidi/Utf8Text.h"
#include "platform/ScopedMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace DrumMidi
{
namespace
{
    /** The warning text of the previous export; empty at start and after an export without
    warnings. */
    juce::String& lastShownWarning()
    {
        static juce::String text;
        return text;
    }
} // namespace

Mapping GetExportMappingSnapshot (MappingStore& store, const SelectionSettings& selection)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray warnings;
    auto mapping = GetSelectedMappingSnapshot (store, selection, &warnings);
    const auto joined = warnings.joinIntoString (" ");

    if (joined.isNotEmpty() && joined != lastShownWarning())
    {
        // The alert belongs to no window and closes itself; the export goes on meanwhile.
        const auto message = joined + "\n\nThis export uses \"" + toJuceString (mapping.name) + "\".";
        juce::AlertWindow::showAsync (lyrax::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, "Drum Mapping", message),
                                      static_cast<juce::ModalComponentManager::Callback*> (nullptr));
    }

    lastShownWarning() = joined;
    return mapping;
}
} // namespace DrumMidi
