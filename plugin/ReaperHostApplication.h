#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/funknown.h>

namespace lyrax
{
/** REAPER's host-application interface, which REAPER hands out behind the VST3 host
    application object when asked for `iid`.

    It belongs to the host: the slot order below is the host's binary layout and must
    not change. Pointers obtained from it are owned by the host.
*/
// A COM-style interface has no virtual destructor: adding one would move the slots.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")
class ReaperHostApplication : public Steinberg::FUnknown
{
public:
    /** The REAPER API function named `functionName`, or null when there is none. */
    virtual void* PLUGIN_API getReaperApi (Steinberg::FIDString functionName) = 0;

    /** An object the plug-in lives in, by kind (projectParent: the project), or null. */
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) = 0;

    /** The kind of parent that is the plug-in's project. */
    static constexpr Steinberg::uint32 projectParent = 3;

    /** 79655E36-77EE4267-A573FEF7-4912C27C, in the byte order of the host's platform. */
    static constexpr Steinberg::TUID iid = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);

protected:
    // Interfaces are released through release(), never deleted through this type.
    ~ReaperHostApplication() = default;
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
} // namespace lyrax
