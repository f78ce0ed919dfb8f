#pragma once

#include "analysis/APitchActivationsToNotes.h"

#include <cstdint>
#include <string>

/** A named analysis preset. A track names one in its Profile property and takes its
    default sensitivity (config.sensitivity) and its default for showing pitch bends
    (config.showPitchBendsDefault) from it; nothing else of a profile is read. */
struct InstrumentProfile
{
    std::string profileName;
    APitchActivationsToNotes::Config config;
    int32_t reservedProfileValue = 0;
};

/** The profile that users fall back to when a name is not registered: the values of
    "general" with an empty name. */
inline const InstrumentProfile g_default { "", { 21, 127, false, false, 0.6f, 0.3f, -2.0f, 5 }, 0 };
