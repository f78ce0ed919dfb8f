#pragma once

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingDialogWindow.h"
#include "drummidi/MappingEditorComponent.h"
#include "model/AppSettings.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/MessagePump.h"
#include "ui/DefaultLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace DrumMidi::test
{
/** The component with `id` anywhere below `root`, or null. */
juce::Component* findById (juce::Component& root, const juce::String& id);

/** The button of `alert` with the caption `text`, or null. */
juce::Button* findButton (juce::Component& alert, const juce::String& text);

/** The window that stands for the note editor header: owner of the dialog. */
class HeaderStandIn : public juce::Component
{
public:
    HeaderStandIn();
    void paint (juce::Graphics&) override;
};

/** A mapping dialog on a store of its own temporary folder, with a selection bound to
    application settings of their own whose saving can be made to fail. */
class MappingDialogTest : public PresetFolderTest
{
protected:
    void TearDown() override;

    /** A selection on `settings`; its selectMapping fails while `failSelection` is set. */
    SelectionSettings selection();

    /** Opens (or brings to the front) the dialog as the header's button does. */
    void open();

    MappingEditorComponent& editor() { return *getMappingEditor (window.get()); }

    /** A control of the dialog by its component id. */
    template <typename Type>
    Type& part (const juce::String& id)
    {
        auto* found = dynamic_cast<Type*> (findById (*window, id));
        jassert (found != nullptr); // every id of the dialog exists
        return *found;
    }

    MappingEditorComponent::NoteInput& note (const char* classKey) { return part<MappingEditorComponent::NoteInput> (juce::String ("mappingNote.") + classKey); }

    /** Saves a user preset: General MIDI's notes with `snare`, named `name`; returns its id. */
    std::string addPreset (const std::string& name, int snare = 38, const std::string& description = {});

    /** Makes `id` the stored selection directly. */
    void storeSelection (const std::string& id);

    /** The stored selection's id. */
    juce::String storedSelection() const { return settings.properties->getValue ("DrumMidiMappingId"); }

    /** Chooses the catalogue entry named `name` in the box, as a choice from its menu does. */
    void choose (const juce::String& name);

    /** Clicks a button of the dialog (by component id) and lets the click arrive. */
    void click (const juce::String& id);

    /** Answers the discard question. */
    void answer (const juce::String& button);

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    MappingStore store { folder };
    AppSettings settings { temporary.getChildFile ("settings.xml") };
    bool failSelection = false;
    HeaderStandIn header;
    std::unique_ptr<juce::DialogWindow> window;
};
} // namespace DrumMidi::test
