// Seeded random gestures and keys through the window's peer on a clip of 2,000 notes:
// after every step the list and the selection keep their orders and every note its
// range; undoing everything gives the clip back note for note, and redoing everything
// gives the end state again.

#include "tests/noteeditor/NoteGestureSupport.h"

#include <cstdio>
#include <random>
#include <set>

namespace lyrax::test
{
namespace
{
    using Mods = juce::ModifierKeys;

    /** Mouse events and keys handed to the window's peer as the window system would, but
        without moving the window system's pointer: thousands of them run quickly, and
        no motion event of the window system's own comes between them. */
    class DirectPeerInput
    {
    public:
        explicit DirectPeerInput (juce::Component& c) : component (c) {}

        // Buttons travel in the modifiers: JUCE reads a press, a drag or a release from how the
        // button flags differ from the previous event. The component must be in a window, since
        // the event goes through its peer.
        void send (juce::Point<float> position, Mods mods)
        {
            auto& peer = *component.getPeer();
            // Code that asks for the current modifiers instead of the event's own must see the
            // same state.
            Mods::currentModifiers = mods;
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                   peer.globalToLocal (component.localPointToGlobal (position)), mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   juce::Time::currentTimeMillis());
        }
        void press (juce::Point<float> position, Mods mods)
        {
            // The first event moves the pointer with no button down, so the press that follows
            // starts at this position.
            send (position, mods.withoutMouseButtons());
            held = mods;
            send (position, mods);
        }
        void dragTo (juce::Point<float> position) { send (position, held); }
        void release (juce::Point<float> position)
        {
            // The keys stay down while the button goes up: a Ctrl drag ends with an event that
            // carries Ctrl alone.
            const auto keys = held.withoutMouseButtons();
            held = {};
            send (position, keys);
        }
        void wheel (juce::Point<float> position, float deltaY)
        {
            // Moves the pointer first and clears the modifiers, so the wheel turns with no key
            // held.
            send (position, {});
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;
            auto& peer = *component.getPeer();
            peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                   peer.globalToLocal (component.localPointToGlobal (position)),
                                   juce::Time::currentTimeMillis(), details);
        }
        void pressKey (const juce::KeyPress& key)
        {
            auto& peer = *component.getPeer();
            // Adds the held button and keys to the key's own modifiers, so Escape in the middle of
            // a drag does not look like a release.
            Mods::currentModifiers = key.getModifiers().withFlags (held.getRawFlags());
            peer.handleKeyPress (key);
            // Back to the drag's state, or to nothing between gestures; otherwise the Ctrl of a
            // shortcut would appear to stay down.
            Mods::currentModifiers = held;
        }

    private:
        juce::Component& component;
        Mods held;
    };

    class NoteGestureRandomXDisplay : public NoteGestureFixture
    {
    protected:
        /** Every field a gesture may change, exactly. */
        static std::string exactNotes (const NoteLayer& layer)
        {
            std::string text;
            char buffer[96];
            for (const auto& n : layer.GetNoteEvents()->events)
            {
                // Nine significant digits tell any two float values apart, so equal texts mean
                // equal values. Four numbers of at most 15 characters, an integer of at most 11,
                // five separators and the end mark come to 77, within the 96.
                std::snprintf (buffer, sizeof (buffer), "%.9g-%.9g/%d/%.9g/%.9g ", static_cast<double> (n->startSecs),
                               static_cast<double> (n->endSecs), n->note, static_cast<double> (n->velocity),
                               static_cast<double> (n->amplitude));
                text += buffer;
            }
            return text;
        }

        /** Every invariant a gesture must keep; returns the first one broken, or "". */
        static std::string brokenInvariant (const NoteLayer& layer)
        {
            const auto& list = *layer.GetNoteEvents();
            std::set<const NoteEvent*> inList;
            for (size_t i = 0; i < list.events.size(); ++i)
            {
                const auto& note = *list.events[i];
                inList.insert (&note);
                if (note.note < 0 || note.note > 127)
                    return "a note outside 0 .. 127";
                // Written as a negation so that a NaN time fails too; endSecs < startSecs would be
                // false for it.
                if (! (note.endSecs >= note.startSecs))
                    return "a note ending before it starts";
                // Asks whether this note belongs before its predecessor, so notes that compare
                // equal pass in either order.
                if (i > 0 && NoteEventList::_compareSorted (list.events[i], list.events[i - 1]))
                    return "the list out of order";
            }
            if (list.endSorted.size() != list.events.size())
                return "the end order missing notes";
            for (size_t i = 1; i < list.endSorted.size(); ++i)
                if (NoteEventList::compareEndSort (list.endSorted[i], list.endSorted[i - 1]))
                    return "the end order out of order";

            const auto& selected = layer.GetSelection().get();
            for (size_t i = 0; i < selected.size(); ++i)
            {
                // Looked up by address before the comparison below reads it, since a selected note
                // that was deleted may no longer be read.
                if (inList.count (selected[i]) == 0)
                    return "a selected note not in the list";
                // Strict, unlike the two list checks: a note that does not come after its
                // predecessor is rejected, which also catches the same note twice.
                if (i > 0 && ! NoteLayer::Selection::_compareSortedVals (selected[i - 1], selected[i]))
                    return "the selection out of order or holding a note twice";
            }
            return {};
        }
    };

    TEST_F (NoteGestureRandomXDisplay, RandomGesturesKeepTheOrdersAndUndoBackToTheClip)
    {
        constexpr int steps = 400;
        // Fixed seeds repeat the same run on one standard library; the distributions may give
        // other values on another.
        for (const unsigned seed : { 7u, 2024u })
        {
            SCOPED_TRACE (seed);
            std::mt19937 random (seed);
            const auto uniform = [&random] (double a, double b) { return std::uniform_real_distribution<double> (a, b) (random); };
            const auto chance = [&random] (double p) { return std::bernoulli_distribution (p) (random); };

            std::vector<FixtureNote> notes;
            for (int i = 0; i < 2000; ++i)
            {
                // Starts below 58 and lengths up to 1 keep these notes inside the 60 s shown;
                // pitches cut to whole numbers run from 50 to 71.
                const auto start = static_cast<float> (uniform (0.0, 58.0));
                notes.push_back ({ start, start + static_cast<float> (uniform (0.05, 1.0)),
                                   static_cast<int> (uniform (50.0, 72.0)), static_cast<float> (uniform (0.1, 1.0)) });
            }
            // A note already outside the rows moves no further out.
            notes.push_back ({ 30.0f, 31.0f, 110 });
            notes.push_back ({ 31.0f, 32.0f, 15 });

            models.show (0.0, 60.0, 60.0);
            auto& layer = edit (notes, false);
            models.show (0.0, 60.0, 60.0);
            models.song.SetSnapping (chance (0.5) ? snapSixteenth : snapNone, nullptr);
            // The history must hold every step, or the undoing below would stop short of the clip.
            // Clearing it then drops what the setup and the previous seed left behind.
            undoManager.setMaxNumberOfStoredUnits (1 << 30, 100000);
            undoManager.clearUndoHistory();
            const auto clip = exactNotes (layer);

            ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));
            DirectPeerInput input (*editor);
            const auto point = [&] (bool mayLeave) {
                const auto y = mayLeave && chance (0.1) ? -40.0 : uniform (0.0, 399.0);
                return juce::Point<float> (static_cast<float> (uniform (0.0, 799.0)), static_cast<float> (y));
            };
            const int keySets[] = { 0, Mods::shiftModifier, Mods::ctrlModifier, Mods::altModifier };

            for (int step = 0; step < steps; ++step)
            {
                const auto kind = uniform (0.0, 1.0);
                if (kind < 0.7)
                {
                    // A press on or near a note, dragged through a few places (some off
                    // the rows above the window), with Escape now and then.
                    juce::Point<float> start = point (false);
                    const auto& events = layer.GetNoteEvents()->events;
                    // The empty check also keeps the index range valid, as size - 1 would be -1.
                    if (! events.empty() && chance (0.6))
                    {
                        const auto& n = *events[static_cast<size_t> (uniform (0.0, static_cast<double> (events.size()) - 1.0))];
                        // Aims at the middle of the note in both directions. Rows are 9 units high
                        // with note 108 at the top, so note 60 is at (108 - 60 + 0.5) * 9 = 436.5.
                        // Note 110 gives -13.5, and rows out of view are pulled back to the
                        // nearest edge by the next line.
                        start = { editor->timeToX ((n.startSecs + n.endSecs) * 0.5), editor->unitToY ((108 - n.note + 0.5) * 9.0) };
                        start.y = juce::jlimit (0.0f, 399.0f, start.y);
                    }
                    const auto keys = keySets[static_cast<size_t> (uniform (0.0, 3.999))];
                    input.press (start, Mods (Mods::leftButtonModifier | keys));
                    const auto drags = static_cast<int> (uniform (0.0, 3.999));
                    auto last = start;
                    for (int d = 0; d < drags; ++d)
                    {
                        last = chance (0.5) ? start + juce::Point<float> (static_cast<float> (uniform (-60.0, 60.0)),
                                                                           static_cast<float> (uniform (-40.0, 40.0)))
                                            : point (true);
                        input.dragTo (last);
                        // The button stays down after Escape, so later drags and the release still
                        // reach the editor.
                        if (chance (0.08))
                            input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
                    }
                    input.release (last);
                }
                else if (kind < 0.8)
                {
                    input.pressKey (chance (0.5) ? juce::KeyPress (juce::KeyPress::deleteKey)
                                                 : juce::KeyPress ('d', Mods::ctrlModifier, 0));
                }
                else if (kind < 0.9)
                {
                    const auto key = chance (0.5) ? juce::KeyPress::rightKey : juce::KeyPress::leftKey;
                    input.pressKey (juce::KeyPress (key, Mods::ctrlModifier | Mods::shiftModifier, 0));
                }
                else
                {
                    input.wheel (point (false), static_cast<float> (uniform (-0.5, 0.5)));
                    // The wheel may have moved or zoomed the view, so the whole song is shown
                    // again for the next gesture.
                    models.show (0.0, 60.0, 60.0);
                }

                const auto broken = brokenInvariant (layer);
                ASSERT_EQ (broken, "") << "after step " << step;
                // A press must be over after each step, even one interrupted by Escape.
                ASSERT_FALSE (layer.isPressActive()) << "after step " << step;
            }

            const auto end = exactNotes (layer);
            // If nothing had changed, the undo checks below would prove nothing.
            EXPECT_NE (end, clip);
            EXPECT_EQ (models.viewModel.userInteractionCount, 0);

            int undone = 0;
            // Each call must use up a step of the history, or the loop would not end.
            while (undoManager.canUndo())
            {
                editor->PerformUndoRedo (true);
                ++undone;
            }
            EXPECT_GT (undone, 10);
            EXPECT_EQ (exactNotes (layer), clip);
            EXPECT_EQ (brokenInvariant (layer), "");

            while (undoManager.canRedo())
                editor->PerformUndoRedo (false);
            EXPECT_EQ (exactNotes (layer), end);
            EXPECT_EQ (brokenInvariant (layer), "");
        }
    }
} // namespace
} // namespace lyrax::test
