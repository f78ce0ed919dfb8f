#pragma once

#include "model/InstrumentProfile.h"

#include <map>
#include <string>

/** A table of instrument profiles keyed by their name in lower case (each byte through
    the C library's tolower; spaces and punctuation count). Message thread only. */
class InstrumentProfiles
{
public:
    /** Registers `profile` under the lower-cased name; when a profile is registered there
        already, its values (profileName included) are replaced and the key stays. */
    void Add (std::string name, const InstrumentProfile& profile);

    /** The profile registered under the lower-cased name, or null. The pointer stays
        valid until that profile is removed. */
    InstrumentProfile* Get (std::string name);

    /** Erases the profile registered under the lower-cased name, when there is one. */
    void Remove (std::string name);

    std::map<std::string, InstrumentProfile> profiles;
};
