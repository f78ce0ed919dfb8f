/*
 * Plays the part of REAPER for code that looks for it through the VST3 host object. The code asks
 * FakeHost for the REAPER interface, gets FakeReaper, and fetches the transport functions from it
 * by name. Those functions answer from the one global transport record, which is shared by the
 * whole test program, so a test has to set it up afresh.
 */
#pragma once

#include "plugin/ReaperHostApplication.h"

#include <cstring>
#include <map>
#include <string>

namespace lyrax::test
{
// What the fake REAPER's API functions answer. They are plain functions, as REAPER's
// are, so they read it from here.
struct ReaperTransport
{
    void* expectedProject = nullptr;
    int playState = 0;
    double playPosition = 0.0;
    double cursorPosition = 0.0;
    int calls = 0;
    // Stays true once set, so a single call with another project shows even after correct ones.
    bool wrongProject = false;
};

inline ReaperTransport reaper;

// Notes a mismatch but returns the project as given. A wrong, non-null project therefore still
// gets the normal answers, and just a null one gets the fallback values below.
inline void* checkedProject (void* project)
{
    ++reaper.calls;
    if (project != reaper.expectedProject)
        reaper.wrongProject = true;
    return project;
}

inline double getPlayPositionEx (void* project) { return checkedProject (project) != nullptr ? reaper.playPosition : -1.0; }
inline double getCursorPositionEx (void* project) { return checkedProject (project) != nullptr ? reaper.cursorPosition : -1.0; }
inline int getPlayStateEx (void* project) { return checkedProject (project) != nullptr ? reaper.playState : 0; }

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor") // COM-style interfaces

// REAPER's host-application interface, counting its references.
class FakeReaper final : public lyrax::ReaperHostApplication
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    // Counts without ever deleting: the test owns the object, and a count back at 0 shows that the
    // references were balanced.
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32> (++references); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32> (--references); }

    void* PLUGIN_API getReaperApi (Steinberg::FIDString name) override
    {
        const auto it = functions.find (name);
        return it != functions.end() ? it->second : nullptr;
    }

    void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) override
    {
        ++parentQueries;
        return kind == projectParent ? project : nullptr;
    }

    // The functions travel as void*, so a caller must cast them back to these exact signatures.
    // Erasing an entry makes the lookup give null for that name.
    std::map<std::string, void*> functions {
        { "GetPlayPositionEx", reinterpret_cast<void*> (&getPlayPositionEx) },
        { "GetCursorPositionEx", reinterpret_cast<void*> (&getCursorPositionEx) },
        { "GetPlayStateEx", reinterpret_cast<void*> (&getPlayStateEx) },
    };
    void* project = nullptr;
    int references = 0;
    int parentQueries = 0;
};

// The VST3 host application object, which hands out REAPER's interface when it has one.
class FakeHost final : public Steinberg::FUnknown
{
public:
    explicit FakeHost (FakeReaper* reaperInterface)
        : reaperApplication (reaperInterface)
    {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        // A TUID parameter is really a pointer, so the size is taken from the type to compare the
        // whole identifier.
        if (reaperApplication != nullptr && std::memcmp (wanted, lyrax::ReaperHostApplication::iid, sizeof (Steinberg::TUID)) == 0)
        {
            // The reference belongs to the caller, who has to release it.
            reaperApplication->addRef();
            *obj = static_cast<lyrax::ReaperHostApplication*> (reaperApplication);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    // Not owned, and null for a host that is not REAPER.
    FakeReaper* reaperApplication;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
} // namespace lyrax::test
