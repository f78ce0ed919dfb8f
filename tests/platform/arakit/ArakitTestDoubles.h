/*
 * Lets tests of the ARA layer compare a whole run with an expected list of text lines. A
 * RecordingController hands its transcript to the renderers it makes, so model notifications and
 * the renderers' region hooks land in one vector in the order in which they happen. The pointer is
 * copied at that moment, so it must be set before a renderer is made, and the vector must outlive
 * its writers. Audio takes another path: TestProcessor passes each block on to the extension, the
 * playback renderer fills it with positions and the editor renderer adds an offset, while each
 * keeps its counts in a RendererLog.
 */
#pragma once

// Test doubles for the ARA layer: a recorder of every notification (usable as the
// document controller itself or as an object listener), renderers that record their
// hooks and write recognisable samples, and a processor with the ARA extension.

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/Factory.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "platform/arakit/RegionSequence.h"
#include "tests/support/StubAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace arakit::test
{
using Transcript = std::vector<std::string>;

// A name that is not set gives "?", so a property update without a name reads "-> ?".
inline std::string nameOf (const std::optional<juce::String>& name)
{
    return name.has_value() ? name->toStdString() : std::string ("?");
}

// Serves the model objects alike, as long as getName fits the overload above. A null pointer gives
// "null", so a line can be written even when there is no object.
template <typename Object>
std::string nameOf (const Object* object)
{
    return object != nullptr ? nameOf (object->getName()) : std::string ("null");
}

// Lower-case digits without leading zeros: flags of 10 read "0xa" and no flags "0x0". Expected
// lines must be written the same way.
inline std::string hex (std::uint32_t flags)
{
    return "0x" + juce::String::toHexString (static_cast<int> (flags)).toStdString();
}

/** The archive identifiers the test factories declare. */
inline const juce::String currentArchiveID = "test.lyrax.archive.2";
// makeFactory lists this one as compatible only; currentArchiveID is the factory's own.
inline const juce::String olderArchiveID = "test.lyrax.archive.1";

/** A factory for a controller class, with the identifiers above. */
template <typename ControllerType>
Factory makeFactory()
{
    Factory::Configuration config;
    config.factoryID = "test.lyrax.factory";
    config.plugInName = "Test";
    config.manufacturerName = "Test";
    config.version = "1.0.0";
    config.documentArchiveID = currentArchiveID;
    config.compatibleDocumentArchiveIDs.add (olderArchiveID);
    config.analyzeableContentTypes = { ContentType::notes };
    // The controller class enters only here, so factories for different classes share one
    // configuration.
    return Factory (config, Factory::makerFor<ControllerType>());
}

/** Writes one line per notification into a transcript, with " [editing]" appended
    while the host edits the document. Base is DocumentController (the recorder is the
    controller) or AllListeners (the recorder listens to objects). */
template <typename Base>
class Recording : public Base
{
public:
    // Passes on whatever the base needs: a host and a factory for DocumentController, nothing for
    // AllListeners.
    template <typename... Args>
    explicit Recording (Args&&... args)
        : Base (std::forward<Args> (args)...)
    {
    }

    // Not owned. While it is null, record returns at once, so notifications before a test sets it
    // leave no line.
    Transcript* transcript = nullptr;
    std::string prefix;                                // written before every line
    // Not owned either. While it is null no line gets the suffix. RecordingController points it at
    // itself; for a listener the test has to set it.
    const DocumentController* editingSource = nullptr; // whose editing flag is shown

    void record (const std::string& line)
    {
        if (transcript == nullptr)
            return;
        // Asked anew for each line, so the suffix shows which notifications fall inside an edit.
        // With the prefix "1: ", a source named A added during an edit gives "1:
        // didAddAudioSourceToDocument A [editing]".
        const bool editing = editingSource != nullptr && editingSource->isHostEditingDocument();
        transcript->push_back (prefix + line + (editing ? " [editing]" : ""));
    }

    // Document
    void willBeginEditing (Document*) override { record ("willBeginEditing"); }
    void didEndEditing (Document*) override { record ("didEndEditing"); }
    void willNotifyModelUpdates (Document*) override { record ("willNotifyModelUpdates"); }
    void willUpdateDocumentProperties (Document* d, const DocumentProperties& p) override
    {
        // The object's present name, then the one in the new properties: a rename from A to B
        // reads "A -> B" as long as the object has not changed yet. The other will-update lines
        // are built the same way.
        record ("willUpdateDocumentProperties " + nameOf (d) + " -> " + nameOf (p.name));
    }
    // Takes the name from the object itself, so the line shows whether the update has reached it.
    void didUpdateDocumentProperties (Document* d) override { record ("didUpdateDocumentProperties " + nameOf (d)); }
    void didAddMusicalContextToDocument (Document*, MusicalContext* c) override { record ("didAddMusicalContextToDocument " + nameOf (c)); }
    void willRemoveMusicalContextFromDocument (Document*, MusicalContext* c) override
    {
        // Reads the name through the pointer, so the object must still be alive here, as in the
        // other remove and destroy notifications.
        record ("willRemoveMusicalContextFromDocument " + nameOf (c));
    }
    void didAddRegionSequenceToDocument (Document*, RegionSequence* s) override { record ("didAddRegionSequenceToDocument " + nameOf (s)); }
    void willRemoveRegionSequenceFromDocument (Document*, RegionSequence* s) override
    {
        record ("willRemoveRegionSequenceFromDocument " + nameOf (s));
    }
    // The line says nothing about the new order; a test has to read that from the document.
    void didReorderRegionSequencesInDocument (Document*) override { record ("didReorderRegionSequencesInDocument"); }
    void didAddAudioSourceToDocument (Document*, AudioSource* s) override { record ("didAddAudioSourceToDocument " + nameOf (s)); }
    void willRemoveAudioSourceFromDocument (Document*, AudioSource* s) override
    {
        record ("willRemoveAudioSourceFromDocument " + nameOf (s));
    }

    // Musical context
    void willUpdateMusicalContextProperties (MusicalContext* c, const MusicalContextProperties& p) override
    {
        record ("willUpdateMusicalContextProperties " + nameOf (c) + " -> " + nameOf (p.name));
    }
    void didUpdateMusicalContextProperties (MusicalContext* c) override { record ("didUpdateMusicalContextProperties " + nameOf (c)); }
    void doUpdateMusicalContextContent (MusicalContext* c, ContentUpdateScopes s) override
    {
        // The scopes appear as raw flags, so an expected line holds a number and not the names of
        // the scopes.
        record ("doUpdateMusicalContextContent " + nameOf (c) + " " + hex (s.getFlags()));
    }
    void didAddRegionSequenceToMusicalContext (MusicalContext* c, RegionSequence* s) override
    {
        // Owner first, then the member, as in the other lines that name two objects.
        record ("didAddRegionSequenceToMusicalContext " + nameOf (c) + " " + nameOf (s));
    }
    void willRemoveRegionSequenceFromMusicalContext (MusicalContext* c, RegionSequence* s) override
    {
        record ("willRemoveRegionSequenceFromMusicalContext " + nameOf (c) + " " + nameOf (s));
    }
    void willDestroyMusicalContext (MusicalContext* c) override { record ("willDestroyMusicalContext " + nameOf (c)); }

    // Region sequence
    void willUpdateRegionSequenceProperties (RegionSequence* s, const RegionSequenceProperties& p) override
    {
        record ("willUpdateRegionSequenceProperties " + nameOf (s) + " -> " + nameOf (p.name));
    }
    void didUpdateRegionSequenceProperties (RegionSequence* s) override { record ("didUpdateRegionSequenceProperties " + nameOf (s)); }
    void didAddPlaybackRegionToRegionSequence (RegionSequence* s, PlaybackRegion* r) override
    {
        // A region can be reported here for its sequence and further down for its audio
        // modification, in separate lines.
        record ("didAddPlaybackRegionToRegionSequence " + nameOf (s) + " " + nameOf (r));
    }
    void willRemovePlaybackRegionFromRegionSequence (RegionSequence* s, PlaybackRegion* r) override
    {
        record ("willRemovePlaybackRegionFromRegionSequence " + nameOf (s) + " " + nameOf (r));
    }
    void willDestroyRegionSequence (RegionSequence* s) override { record ("willDestroyRegionSequence " + nameOf (s)); }

    // Audio source
    void willUpdateAudioSourceProperties (AudioSource* s, const AudioSourceProperties& p) override
    {
        record ("willUpdateAudioSourceProperties " + nameOf (s) + " -> " + nameOf (p.name));
    }
    void didUpdateAudioSourceProperties (AudioSource* s) override { record ("didUpdateAudioSourceProperties " + nameOf (s)); }
    void doUpdateAudioSourceContent (AudioSource* s, ContentUpdateScopes scopes) override
    {
        record ("doUpdateAudioSourceContent " + nameOf (s) + " " + hex (scopes.getFlags()));
    }
    void willEnableAudioSourceSamplesAccess (AudioSource* s, bool enable) override
    {
        // Two states in one line: " on" or " off" is the one asked for, the part in brackets is
        // the source's own at this moment. If access is being turned on but has not changed yet,
        // the line ends in " on (access off)"; the did line that follows shows whether it has.
        record ("willEnableAudioSourceSamplesAccess " + nameOf (s) + (enable ? " on" : " off") + access (s));
    }
    void didEnableAudioSourceSamplesAccess (AudioSource* s, bool enable) override
    {
        record ("didEnableAudioSourceSamplesAccess " + nameOf (s) + (enable ? " on" : " off") + access (s));
    }
    void willDeactivateAudioSourceForUndoHistory (AudioSource* s, bool deactivate) override
    {
        // Here " on" means deactivating, so an active source that is about to be deactivated ends
        // in " on (active)".
        record ("willDeactivateAudioSourceForUndoHistory " + nameOf (s) + (deactivate ? " on" : " off") + undo (s));
    }
    void didDeactivateAudioSourceForUndoHistory (AudioSource* s, bool deactivate) override
    {
        record ("didDeactivateAudioSourceForUndoHistory " + nameOf (s) + (deactivate ? " on" : " off") + undo (s));
    }
    void didAddAudioModificationToAudioSource (AudioSource* s, AudioModification* m) override
    {
        record ("didAddAudioModificationToAudioSource " + nameOf (s) + " " + nameOf (m));
    }
    void willRemoveAudioModificationFromAudioSource (AudioSource* s, AudioModification* m) override
    {
        record ("willRemoveAudioModificationFromAudioSource " + nameOf (s) + " " + nameOf (m));
    }
    void willDestroyAudioSource (AudioSource* s) override { record ("willDestroyAudioSource " + nameOf (s)); }

    // Audio modification
    void willUpdateAudioModificationProperties (AudioModification* m, const AudioModificationProperties& p) override
    {
        record ("willUpdateAudioModificationProperties " + nameOf (m) + " -> " + nameOf (p.name));
    }
    void didUpdateAudioModificationProperties (AudioModification* m) override
    {
        record ("didUpdateAudioModificationProperties " + nameOf (m));
    }
    void didUpdateAudioModificationContent (AudioModification* m, ContentUpdateScopes s) override
    {
        // Modifications and regions report content with a did call, contexts and sources with a
        // doUpdate call, but the line has the same form: name, then flags.
        record ("didUpdateAudioModificationContent " + nameOf (m) + " " + hex (s.getFlags()));
    }
    void willDeactivateAudioModificationForUndoHistory (AudioModification* m, bool deactivate) override
    {
        // Same wording as for audio sources: the requested change first, then the state found at
        // the call.
        record ("willDeactivateAudioModificationForUndoHistory " + nameOf (m) + (deactivate ? " on" : " off") + undo (m));
    }
    void didDeactivateAudioModificationForUndoHistory (AudioModification* m, bool deactivate) override
    {
        record ("didDeactivateAudioModificationForUndoHistory " + nameOf (m) + (deactivate ? " on" : " off") + undo (m));
    }
    void didAddPlaybackRegionToAudioModification (AudioModification* m, PlaybackRegion* r) override
    {
        record ("didAddPlaybackRegionToAudioModification " + nameOf (m) + " " + nameOf (r));
    }
    void willRemovePlaybackRegionFromAudioModification (AudioModification* m, PlaybackRegion* r) override
    {
        record ("willRemovePlaybackRegionFromAudioModification " + nameOf (m) + " " + nameOf (r));
    }
    void willDestroyAudioModification (AudioModification* m) override { record ("willDestroyAudioModification " + nameOf (m)); }

    // Playback region
    void willUpdatePlaybackRegionProperties (PlaybackRegion* r, const PlaybackRegionProperties& p) override
    {
        record ("willUpdatePlaybackRegionProperties " + nameOf (r) + " -> " + nameOf (p.name));
    }
    void didUpdatePlaybackRegionProperties (PlaybackRegion* r) override { record ("didUpdatePlaybackRegionProperties " + nameOf (r)); }
    void didUpdatePlaybackRegionContent (PlaybackRegion* r, ContentUpdateScopes s) override
    {
        record ("didUpdatePlaybackRegionContent " + nameOf (r) + " " + hex (s.getFlags()));
    }
    void willDestroyPlaybackRegion (PlaybackRegion* r) override { record ("willDestroyPlaybackRegion " + nameOf (r)); }

private:
    static std::string access (const AudioSource* s) { return s->isSampleAccessEnabled() ? " (access on)" : " (access off)"; }

    // A template, because audio sources and audio modifications both go through it.
    template <typename Object>
    static std::string undo (const Object* o)
    {
        return o->isDeactivatedForUndoHistory() ? " (deactivated)" : " (active)";
    }
};

/** All six listener interfaces, as the base of a recording listener. */
class AllListeners : public DocumentListener,
                     public MusicalContextListener,
                     public RegionSequenceListener,
                     public AudioSourceListener,
                     public AudioModificationListener,
                     public PlaybackRegionListener
{
};

using RecordingListener = Recording<AllListeners>;

/** A controller that records every notification, and makes recording renderers. */
class RecordingController : public Recording<DocumentController>
{
public:
    RecordingController (const HostInterfaces& host, const Factory& factory)
        : Recording<DocumentController> (host, factory)
    {
        // The controller is its own source for the flag, so its lines are marked without any
        // set-up by the test.
        editingSource = this;
    }

protected:
    // Both are defined further down, because the renderer classes they make are not declared yet
    // at this point.
    std::unique_ptr<PlaybackRenderer> doCreatePlaybackRenderer() override;
    std::unique_ptr<EditorRenderer> doCreateEditorRenderer() override;
};

/** What a recording renderer was asked to do. */
struct RendererLog
{
    // Each string begins with the kind of renderer, as in "playback 44100 512 2 single". The
    // editor renderer leaves the precision out.
    std::vector<std::string> prepareCalls; // "rate block channels precision"
    int releaseCount = 0;
    // Atomic, like the flags below, so that one thread can render while another reads or sets
    // them. The two fields above are plain and must not be read while a prepare or release call is
    // running.
    std::atomic<int> blocks { 0 };
    // This flag and the next two are set by TestPlaybackRenderer and not cleared by it, so each
    // means "at least once". TestEditorRenderer leaves them false.
    std::atomic<bool> renderedOnMessageThread { false };
    std::atomic<bool> sawRealtime { false };
    std::atomic<bool> sawOffline { false };
    // The samples are written all the same; only the answer changes.
    std::atomic<bool> failBlocks { false }; // processBlock then answers false
};

/** Writes, for every sample, the block's time in samples (or -1 without one) plus the
    sample's index in the block, so that the output shows which position each block had. */
class TestPlaybackRenderer : public PlaybackRenderer
{
public:
    explicit TestPlaybackRenderer (DocumentController& controller)
        : PlaybackRenderer (controller)
    {}

    // Filled in by the controller that makes the renderer; while it is null the hooks leave no
    // lines.
    Transcript* transcript = nullptr;
    RendererLog log;

    void prepareToPlay (double rate, int block, int channels, juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime) override
    {
        // The rate is cut to a whole number, so 44100.0 reads "44100".
        log.prepareCalls.push_back ("playback " + std::to_string (static_cast<int> (rate)) + " " + std::to_string (block) + " "
                                    + std::to_string (channels) + (precision == juce::AudioProcessor::singlePrecision ? " single" : " double"));
    }

    void releaseResources() override { ++log.releaseCount; }

    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime, const juce::AudioPlayHead::PositionInfo& position) override
    {
        ++log.blocks;
        // Tells apart blocks rendered on the message thread. The statement after it picks one of
        // two flags, so a block marks either sawRealtime or sawOffline.
        if (juce::MessageManager::existsAndIsCurrentThread())
            log.renderedOnMessageThread = true;
        (realtime == juce::AudioProcessor::Realtime::yes ? log.sawRealtime : log.sawOffline) = true;

        // A block at 512 holds 512, 513, 514 and so on in every channel; one without a time holds
        // -1, 0, 1. A float is exact for whole numbers only up to 16777216, so tests that compare
        // samples should use positions below that.
        const auto start = position.getTimeInSamples().hasValue() ? static_cast<float> (*position.getTimeInSamples()) : -1.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, start + static_cast<float> (i));
        return ! log.failBlocks;
    }

protected:
    // The prefix names the kind of renderer, which tells these lines from the controller's in the
    // shared transcript.
    void willAddPlaybackRegion (PlaybackRegion* r) override { record ("playback renderer: willAddPlaybackRegion " + nameOf (r)); }
    void didAddPlaybackRegion (PlaybackRegion* r) override { record ("playback renderer: didAddPlaybackRegion " + nameOf (r)); }
    void willRemovePlaybackRegion (PlaybackRegion* r) override { record ("playback renderer: willRemovePlaybackRegion " + nameOf (r)); }
    void didRemovePlaybackRegion (PlaybackRegion* r) override { record ("playback renderer: didRemovePlaybackRegion " + nameOf (r)); }

private:
    void record (const std::string& line)
    {
        // The flag comes from the renderer's own controller, so there is no editingSource to set
        // here.
        if (transcript != nullptr)
            transcript->push_back (line + (getDocumentController().isHostEditingDocument() ? " [editing]" : ""));
    }
};

/** Adds 1000 to every sample it is given, after the playback renderer. */
class TestEditorRenderer : public EditorRenderer
{
public:
    explicit TestEditorRenderer (DocumentController& controller)
        : EditorRenderer (controller)
    {}

    Transcript* transcript = nullptr;
    RendererLog log;

    void prepareToPlay (double rate, int block, int channels, juce::AudioProcessor::ProcessingPrecision, AlwaysNonRealtime) override
    {
        log.prepareCalls.push_back ("editor " + std::to_string (static_cast<int> (rate)) + " " + std::to_string (block) + " "
                                    + std::to_string (channels));
    }

    void releaseResources() override { ++log.releaseCount; }

    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime, const juce::AudioPlayHead::PositionInfo&) override
    {
        ++log.blocks;
        // Adds to what is there, so the result shows the order of the renderers. At position 512
        // the first sample becomes 512 + 1000 = 1512; had this renderer run first, the playback
        // renderer would have overwritten its work and left 512.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, buffer.getSample (channel, i) + 1000.0f);
        return ! log.failBlocks;
    }

protected:
    void willAddPlaybackRegion (PlaybackRegion* r) override { record ("editor renderer: willAddPlaybackRegion " + nameOf (r)); }
    void didAddPlaybackRegion (PlaybackRegion* r) override { record ("editor renderer: didAddPlaybackRegion " + nameOf (r)); }
    void willRemovePlaybackRegion (PlaybackRegion* r) override { record ("editor renderer: willRemovePlaybackRegion " + nameOf (r)); }
    void didRemovePlaybackRegion (PlaybackRegion* r) override { record ("editor renderer: didRemovePlaybackRegion " + nameOf (r)); }
    // Whole region sequences can be assigned here as well as single regions; TestPlaybackRenderer
    // records regions only.
    void willAddRegionSequence (RegionSequence* s) override { record ("editor renderer: willAddRegionSequence " + nameOf (s)); }
    void didAddRegionSequence (RegionSequence* s) override { record ("editor renderer: didAddRegionSequence " + nameOf (s)); }
    void willRemoveRegionSequence (RegionSequence* s) override { record ("editor renderer: willRemoveRegionSequence " + nameOf (s)); }
    void didRemoveRegionSequence (RegionSequence* s) override { record ("editor renderer: didRemoveRegionSequence " + nameOf (s)); }

private:
    void record (const std::string& line)
    {
        // No " [editing]" suffix, unlike the playback renderer, so expected lines must leave it
        // out even during an edit.
        if (transcript != nullptr)
            transcript->push_back (line);
    }
};

// Marked inline because it stands outside the class: several test files can then include this
// header without a clash at link time.
inline std::unique_ptr<PlaybackRenderer> RecordingController::doCreatePlaybackRenderer()
{
    auto renderer = std::make_unique<TestPlaybackRenderer> (*this);
    // The controller's prefix is not passed on, so renderer lines begin with the renderer's kind
    // even when the controller has one.
    renderer->transcript = transcript;
    return renderer;
}

inline std::unique_ptr<EditorRenderer> RecordingController::doCreateEditorRenderer()
{
    auto renderer = std::make_unique<TestEditorRenderer> (*this);
    renderer->transcript = transcript;
    return renderer;
}

/** A stereo-out processor with the ARA extension that hands its work to the renderers
    when bound, as a plug-in's processor does. */
class TestProcessor : public lyrax::test::StubAudioProcessor, public AudioProcessorExtension
{
public:
    // Declares an output bus only, since the playback renderer overwrites whatever the buffer
    // holds.
    TestProcessor()
        : StubAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
    {}

    // A count and not a flag, so that a second binding would show.
    int bindCount = 0;
    // The result of the latest block only. It starts as true, so it tells nothing before the first
    // block has run.
    std::atomic<bool> lastBlockSucceeded { true };

    // These two are meant for renderers made by a RecordingController, which is what creates these
    // types.
    TestPlaybackRenderer* playback() const { return getPlaybackRenderer<TestPlaybackRenderer>(); }
    TestEditorRenderer* editor() const { return getEditorRenderer<TestEditorRenderer>(); }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        // Without a binding there are no renderers to prepare, and the call does nothing.
        if (isBoundToARA())
            prepareToPlayForARA (sampleRate, maximumBlockSize, getMainBusNumOutputChannels(), getProcessingPrecision());
    }

    void releaseResources() override
    {
        // The same condition as in prepareToPlay, so the two calls stay paired as long as the
        // binding does not change between them.
        if (isBoundToARA())
            releaseResourcesForARA();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Stays without a time when there is no play head or it gives no position; the playback
        // renderer then counts from -1.
        juce::AudioPlayHead::PositionInfo position;
        if (auto* hostPlayHead = getPlayHead())
            if (auto hostPosition = hostPlayHead->getPosition())
                position = *hostPosition;

        // Follows the processor's own mode, so a test reaches sawOffline by calling setNonRealtime
        // (true) before the block.
        const auto realtime = isNonRealtime() ? juce::AudioProcessor::Realtime::no : juce::AudioProcessor::Realtime::yes;
        // Called whether bound or not, unlike the prepare and release calls; the answer is kept
        // for the test to read.
        lastBlockSucceeded = processBlockForARA (buffer, realtime, position);
    }

protected:
    void didBindToARA() override { ++bindCount; }
};

/** A few seconds of audio whose sample i of channel c is c * 1000 + i (exact in float). */
inline juce::AudioBuffer<float> rampSamples (int channels, int length)
{
    // A new AudioBuffer holds undefined samples, so the loops must set every one. Sample 5 of
    // channel 1 becomes 1 * 1000 + 5 = 1005. From 1000 samples on, the channels' ranges meet:
    // sample 1000 of channel 0 equals sample 0 of channel 1, so a value alone names its channel
    // only in ramps of up to 1000 samples.
    juce::AudioBuffer<float> samples (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            samples.setSample (c, i, static_cast<float> (c * 1000 + i));
    return samples;
}
} // namespace arakit::test
