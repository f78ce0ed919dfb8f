/*
 * Folds each name to lower case before it reaches the map, so that adding, finding and removing
 * meet on one key whatever the capitals.
 */
#include "model/InstrumentProfiles.h"

#include <cctype>

namespace
{
std::string toLowerCaseKey (std::string name)
{
    for (auto& c : name)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return name;
}
} // namespace

void InstrumentProfiles::Add (std::string name, const InstrumentProfile& profile)
{
    // The lookup gets a copy, because the name is still needed for the new key below.
    if (auto* registered = Get (name))
    {
        *registered = profile;
        return;
    }

    profiles.emplace (toLowerCaseKey (std::move (name)), profile);
}

InstrumentProfile* InstrumentProfiles::Get (std::string name)
{
    const auto found = profiles.find (toLowerCaseKey (std::move (name)));
    return found != profiles.end() ? &found->second : nullptr;
}

void InstrumentProfiles::Remove (std::string name)
{
    profiles.erase (toLowerCaseKey (std::move (name)));
}
