// The mapping store's life, its reloads, the published state and the snapshots of
// mappings that exports use.

#include "drummidi/MappingStore.h"

#include "drummidi/BuiltInMappings.h"
#include "drummidi/DefaultMappingStore.h"
#include "drummidi/ScopedInterProcessLock.h"
#include "drummidi/Utf8Text.h"

#include <mutex>
#include <set>

namespace DrumMidi
{
namespace
{
    constexpr int reloadLockTimeoutMilliseconds = 100;

    // The lock names of the stores alive in this process. A second store on one folder
    // would open the lock file again, and closing either descriptor drops the fcntl lock
    // of both, so it is a programming error.
    class LiveLockNames
    {
    public:
        static bool add (const juce::String& name)
        {
            const std::lock_guard<std::mutex> guard (mutex());
            return names().insert (name).second;
        }

        static void remove (const juce::String& name)
        {
            const std::lock_guard<std::mutex> guard (mutex());
            names().erase (name);
        }

    private:
        // The mutex and the set are built on first use, so even a store constructed during static
        // initialisation finds them ready.
        static std::mutex& mutex()
        {
            static std::mutex instance;
            return instance;
        }

        static std::set<juce::String>& names()
        {
            static std::set<juce::String> instance;
            return instance;
        }
    };
} // namespace

// The lock name is taken from the member `folder`, since the parameter has been moved from by
// then. This relies on the class declaring `folder` before `lock`.
MappingStore::MappingStore (juce::File folderToUse, std::unique_ptr<MappingFileSystem> fileSystemToUse)
    : folder (std::move (folderToUse)),
      lock (lockNameFor (folder)),
      fileSystem (fileSystemToUse != nullptr ? std::move (fileSystemToUse) : std::make_unique<MappingFileSystem>())
{
    // The call stands outside the jassert, which does not evaluate its expression in a release
    // build; inside it, the name would not be registered there.
    const bool isOnlyStoreOfFolder = LiveLockNames::add (lockNameFor (folder));
    jassert (isOnlyStoreOfFolder); // one store per folder and process: use MappingStore::Default()
    juce::ignoreUnused (isOnlyStoreOfFolder);

    Reload();
}

MappingStore::~MappingStore()
{
    LiveLockNames::remove (lockNameFor (folder));
}

MappingStore& MappingStore::Default()
{
    return DefaultMappingStore::getInstance()->store;
}

juce::String MappingStore::lockNameFor (const juce::File& folderToLock)
{
    // The path is hashed as text, so processes exclude one another only while they spell the
    // folder's path the same way.
    const auto hash = static_cast<juce::uint64> (folderToLock.getFullPathName().hashCode64());
    return "ZodivodOruri.DrumMidiMappings." + juce::String::toHexString (hash);
}

//==============================================================================
juce::Result MappingStore::Reload()
{
    const ScopedInterProcessLock folderLock (lock, reloadLockTimeoutMilliseconds);
    if (! folderLock.isLocked())
    {
        status = "Drum mapping folder is busy.";
        return juce::Result::fail (status);
    }

    // Reading into a separate state keeps the published presets intact when the read fails.
    State fresh;
    juce::StringArray warnings;

    if (auto result = read (fresh, warnings); result.failed())
    {
        status = result.getErrorMessage();
    }
    else
    {
        publish (std::move (fresh));
        // Ignored files do not stop the publishing: with one bad file among five, four presets are
        // published and the result is still a failure.
        status = warnings.joinIntoString ("\n");
    }

    return status.isEmpty() ? juce::Result::ok() : juce::Result::fail (status);
}

Mapping MappingStore::GetMappingSnapshot (std::string id, juce::StringArray* warnings)
{
    auto localStatus = Reload().getErrorMessage();

    // The first built-in serves twice: its id stands in for an empty id, and it is the mapping
    // returned when the lookup finds nothing. Reordering the built-ins would change both.
    auto snapshot = BuiltInMappings().front();
    if (const auto* found = find (state, id.empty() ? snapshot.id : id); found != nullptr)
        snapshot = *found;
    else
        localStatus << " Selected drum mapping is unavailable; using General MIDI: " << toJuceString (id);

    if (localStatus.isNotEmpty())
    {
        // After a clean reload the text starts with the blank that separates the two messages,
        // hence the trim.
        const auto trimmed = localStatus.trim();

        if (warnings != nullptr)
            warnings->add (trimmed);

        if (localStatus != lastLoggedStatus)
            juce::Logger::writeToLog ("Drum MIDI mappings: " + trimmed);
    }

    // This is stored even when empty, so a problem that goes away and returns is logged again:
    // busy, busy, fine, busy writes two log lines.
    lastLoggedStatus = localStatus;
    return snapshot;
}

void MappingStore::publish (State newState)
{
    juce::Array<juce::var> presets;
    for (const auto& mapping : newState.mappings)
        presets.add (encodePreset (mapping));

    auto* root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", 1);
    root->setProperty ("userPresets", presets);
    const auto newFingerprint = juce::JSON::toString (juce::var (root), true);

    if (newFingerprint != fingerprint)
    {
        fingerprint = newFingerprint;
        // The message is delivered later from the message loop, so listeners already see the state
        // assigned below. A synchronous message here would show them the old presets.
        sendChangeMessage();
    }

    // The state is replaced even when the fingerprint is equal, because the fingerprint leaves out
    // the files: a preset file renamed on disk changes only `files`.
    state = std::move (newState);
}

//==============================================================================
Mapping GetSelectedMappingSnapshot (MappingStore& store, const SelectionSettings& selection, juce::StringArray* warnings)
{
    const auto selectedId = selection.selectedId();
    auto snapshot = store.GetMappingSnapshot (selectedId, warnings);

    // The General MIDI fallback leaves the stored selection alone, so that a preset that
    // comes back is used again.
    if (snapshot.id != selectedId || selection.selectedName() == snapshot.name)
        return snapshot;

    if (auto result = selection.refreshSelectedName (snapshot); result.failed() && warnings != nullptr)
        warnings->add (result.getErrorMessage());

    // The selection may hold another id by now than the one read at the start. The mapping for
    // that id is then looked up once more, so that the result matches what is stored.
    if (const auto storedId = selection.selectedId(); storedId != selectedId)
        return store.GetMappingSnapshot (storedId, warnings);

    return snapshot;
}
} // namespace DrumMidi
