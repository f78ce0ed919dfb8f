#pragma once

#include "drummidi/MappingStore.h"
#include "drummidi/SelectionSettings.h"

namespace DrumMidi
{
/** The mapping a MIDI export uses: the selected mapping as GetSelectedMappingSnapshot
    finds it (General MIDI when the selection cannot be used).

    When the lookup warns, an asynchronous "Drum Mapping" alert names the mapping the
    export uses; the same warning text is shown once, and again only after an export
    with a different warning or with none. The last warning text lives for the whole
    process. Message thread only. */
Mapping GetExportMappingSnapshot (MappingStore& store, const SelectionSettings& selection);
} // namespace DrumMidi
