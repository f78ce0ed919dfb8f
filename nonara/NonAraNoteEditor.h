#pragma once

#include "editor/NoteEditorInterface.h"
#include "editor/NoteEditorListener.h"
#include "model/timeline/SongDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppSettings;
class PitchModel;
class PlayHeadState;
class ViewModel;

/** The note editor as the capture workspace and its view use it: the edited track's
    layers below the clip lane, with its header (keyboard or drum-lane column) beside it
    and the two zoom scrollbars of the time and note axes.

    The workspace gets the four parts from a NonAraNoteEditor::Maker and lays them out;
    it never looks inside them. Message thread only.
*/
class NonAraNoteEditor : public juce::Component,
                         public NoteEditorInterface
{
public:
    /** The header beside the note editor. */
    class Header : public juce::Component
    {
    public:
        /** Shows the column of `track`. */
        virtual void EditTrack (const juce::String& track) = 0;

        /** The key signature the keyboard column shows. */
        virtual const SongDataModel::KeySignature& getKeySignature() const = 0;

        /** Stores a key signature and repaints the keyboard column. */
        virtual void setKeySignature (const SongDataModel::KeySignature& key) = 0;
    };

    /** What a maker builds: the note editor (already given its header), the header, and
        the horizontal (time) and vertical (notes) zoom scrollbars over the view's
        ViewModel, attached to the note editor. */
    struct Parts
    {
        std::unique_ptr<NonAraNoteEditor> editor;
        std::unique_ptr<Header> header;
        std::unique_ptr<juce::Component> horizontalScrollbar;
        std::unique_ptr<juce::Component> verticalScrollbar;
    };

    /** What the parts are built over; all outlive them. */
    struct Context
    {
        PlayHeadState& playHead;
        PitchModel& pitchModel;
        ViewModel& viewModel;
        SongDataModel& songModel;
        AppSettings& appSettings;
        juce::ApplicationCommandManager& commandManager;
        juce::UndoManager& undoManager;
        juce::MidiKeyboardState& keyboardState;
    };

    using Maker = std::function<Parts (const Context&)>;

    /** The maker the plug-in's capture editor uses: the real note editor, header and
        scrollbars (NonAraNoteEditorAdapter::makeParts) unless replaced. */
    static Maker& defaultMaker();

    //==============================================================================
    virtual void addListener (NoteEditorListener* listener) = 0;
    virtual void removeListener (NoteEditorListener* listener) = 0;

    /** Shows the layers of `track` and hides the others. */
    virtual void EditTrack (const juce::String& track) = 0;

    /** Sets the visible note range (note-editor units). */
    virtual void RestoreFullMidiVerticalRange (juce::Range<double> range) = 0;

    /** Forgets the scrollbars, before they are destroyed. */
    virtual void DetachScrollbars() = 0;

    /** The note axis: its whole length and the visible part (note-editor units). */
    virtual double getVerticalTotal() const = 0;
    virtual juce::Range<double> getVerticalVisibleRange() const = 0;

    /** Whether it shows any layer, and whether it holds any note layer. */
    virtual bool hasShownLayers() const = 0;
    virtual bool hasNoteLayers() const = 0;
};
