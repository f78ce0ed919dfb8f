// Pictures of the note editing a person can look at: the selection band mid-drag, the
// header's context menu, the cursors, and 500 hits before and after a move. Each also
// checks what the picture is meant to show.

#include "tests/noteeditor/NoteGestureSupport.h"

#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

#include <LyraxBinaryData.h>

namespace lyrax::test
{
namespace
{
    using Mods = juce::ModifierKeys;

    class NoteGestureScreenshotXDisplay : public NoteGestureFixture
    {
    protected:
        /** The one top-level window that is not the test window (a menu), or null. */
        juce::Component* otherWindow() const
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &window && c->isShowing())
                    return c;
            return nullptr;
        }

        /** The texts of a menu's items, in order, "-" for separators. */
        static std::vector<std::string> itemTexts (const juce::PopupMenu& menu)
        {
            std::vector<std::string> texts;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                texts.push_back (it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
            return texts;
        }
    };

    TEST_F (NoteGestureScreenshotXDisplay, TheSelectionBandShowsItsCaptionOnlyAboveThirtyByFourteen)
    {
        auto& layer = edit ({ { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 }, { 5.0f, 6.0f, 64 } }, false);
        PeerInput input (*editor);
        input.press (at (1.5, 66), Mods (Mods::leftButtonModifier));
        input.dragTo (at (3.5, 59));
        ASSERT_TRUE (layer.m_bandActive);
        saveScreenshot (*editor, "selection-band");

        // The caption is drawn in the bright outline colour: count its pixels inside the band.
        auto captionPixels = [&] (juce::Rectangle<int> band) {
            layer.m_selectionBand = band;
            const auto image = paintEditor();
            int count = 0;
            for (int y = band.getY() + 2; y < band.getBottom() - 1; ++y)
                for (int x = band.getX() + 2; x < band.getRight() - 1; ++x)
                    count += pixel (image, x, y).getBrightness() > 0.6f ? 1 : 0;
            return count;
        };
        EXPECT_EQ (captionPixels ({ 300, 40, 30, 14 }), 0);
        EXPECT_GT (captionPixels ({ 300, 40, 31, 15 }), 0);
        input.release (at (3.5, 59));
        EXPECT_EQ (describeSelection (layer), "1/60 3/62");
    }

    TEST_F (NoteGestureScreenshotXDisplay, ARightPressSelectsTheNoteUnderIt)
    {
        auto& layer = edit ({ { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 38 } }, true);
        select (layer, { 1 });
        PeerInput input (*editor);
        input.click (at (1.0, 36, 6.0f), Mods (Mods::rightButtonModifier));
        EXPECT_EQ (describeSelection (layer), "1/36"); // the clicked hit instead of the other
        input.click (at (2.0, 38, 6.0f), Mods (Mods::rightButtonModifier | Mods::shiftModifier));
        EXPECT_EQ (describeSelection (layer), "1/36 2/38"); // with Shift added
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);

        // Each press opened the layer's menu: it goes before the editor does.
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return otherWindow() == nullptr; }));
    }

    TEST_F (NoteGestureScreenshotXDisplay, TheLayerMenuListsItsItemsInOrderAndTheHeaderMenuItsOne)
    {
        // The tools, quantize, add, the clipboard, the layer's own items and undo come
        // from a command manager; commands without a registered name are left out.
        struct Target : juce::ApplicationCommandTarget
        {
            juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
            void getAllCommands (juce::Array<juce::CommandID>& ids) override
            {
                ids.addArray ({ 0x302213, 0x302215, 0x302212, 0x1004, 0x1005, 0x1003, 0x1002, 0x1008, 0x1009, 0x302226 });
            }
            void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
            {
                const std::map<int, const char*> names { { 0x302213, "Smart Tool" }, { 0x302215, "Delete Tool" },
                                                         { 0x302212, "Add Note" },   { 0x1004, "Copy" },
                                                         { 0x1005, "Paste" },        { 0x1003, "Cut" },
                                                         { 0x1002, "Delete" },
                                                         { 0x1008, "Undo" },         { 0x1009, "Redo" },
                                                         { 0x302226, "Compact Drum Rows" } };
                info.setInfo (names.at (static_cast<int> (id)), {}, "Editing", 0);
                if (id == 0x302226)
                    info.setTicked (true);
            }
            bool perform (const InvocationInfo&) override { return true; }
        } target;
        commandManager.registerAllCommandsForTarget (&target);
        commandManager.setFirstCommandTarget (&target);
        commandManager.getKeyMappings()->addKeyPress (0x1002, juce::KeyPress ('x'));
        commandManager.getKeyMappings()->addKeyPress (0x1002, juce::KeyPress (juce::KeyPress::deleteKey));

        auto& layer = edit ({ { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 38 } }, true);
        PeerInput input (*editor);
        input.click (at (1.0, 36, 6.0f), Mods (Mods::rightButtonModifier));
        ASSERT_TRUE (pumpUntil ([&] { return otherWindow() != nullptr; }));
        EXPECT_EQ (describeSelection (layer), "1/36"); // the clicked hit is selected
        saveScreenshot (*otherWindow(), "layer-menu");
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return otherWindow() == nullptr; }));

        // The same menu's items in order; commands without a name are left out, and a
        // one-character key reads "shortcut: 'X'". (The press made the editor the first
        // target; the test's target answers here.)
        commandManager.setFirstCommandTarget (&target);
        auto menu = layer.buildContextMenu();
        EXPECT_EQ (itemTexts (menu), (std::vector<std::string> { "Tools", "-", "Add Note", "-", "Copy", "Paste", "Cut",
                                                                 "Delete", "Select All", "-", "Undo", "Redo", "-",
                                                                 "Compact Drum Rows", "Restore previous Zoom" }));
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.text == "Tools")
            {
                EXPECT_EQ (itemTexts (*item.subMenu), (std::vector<std::string> { "Smart Tool", "Delete Tool" }));
            }
            if (item.text == "Delete")
            {
                EXPECT_TRUE (item.shortcutKeyDescription.startsWith ("shortcut: 'X', ")) << item.shortcutKeyDescription;
            }
            if (item.text == "Compact Drum Rows")
            {
                EXPECT_TRUE (item.isTicked);
            }
            if (item.text == "Restore previous Zoom")
            {
                EXPECT_FALSE (item.isEnabled); // nothing to restore
            }
        }

        // A layer that is not being edited offers only its view items.
        layer.m_isEditing = false;
        editor->pushZoomAreaToStack (editor->getVisibleArea(), { 0.0, 5.0 });
        menu = layer.buildContextMenu();
        EXPECT_EQ (itemTexts (menu), (std::vector<std::string> { "Compact Drum Rows", "Restore previous Zoom" }));
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text == "Restore previous Zoom")
            {
                EXPECT_TRUE (it.getItem().isEnabled);
            }
        }
        // Its answer goes back to that zoom.
        NoteLayer::popupItemChosen (NoteLayer::restorePreviousZoomItem, editor->findLayer ("drums|c:midi"));
        EXPECT_TRUE (editor->getZoomStack().empty());
        EXPECT_EQ (models.viewModel.visibleRange, juce::Range<double> (0.0, 5.0));
        layer.m_isEditing = true;
        commandManager.setFirstCommandTarget (nullptr);

        // The header's menu, filled by the editor.
        juce::PopupMenu headerMenu;
        header.menuFiller (headerMenu);
        EXPECT_EQ (itemTexts (headerMenu), (std::vector<std::string> { "Edit Label Set..." }));
        headerMenu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (editor->getScreenBounds().withSize (1, 1)));
        ASSERT_TRUE (pumpUntil ([&] { return otherWindow() != nullptr; }));
        saveScreenshot (*otherWindow(), "header-menu");
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return otherWindow() == nullptr; }));
    }

    TEST_F (NoteGestureScreenshotXDisplay, TheCursorsAreDrawnAndABrokenDrawingGivesTheDefault)
    {
        const auto pencil = juce::ImageCache::getFromMemory (LyraxBinaryData::pencil_cursor_png,
                                                             LyraxBinaryData::pencil_cursor_pngSize);
        const auto split = NoteLayer::drawSvgCursorImage (NoteLayer::splitCursorSvg);
        const auto remove = NoteLayer::drawSvgCursorImage (NoteLayer::deleteCursorSvg);
        ASSERT_EQ (pencil.getBounds(), juce::Rectangle<int> (0, 0, 32, 32));
        ASSERT_EQ (split.getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
        ASSERT_EQ (remove.getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
        EXPECT_GT (pencil.getPixelAt (4, 26).getAlpha(), 0); // the tip, next to the hot spot
        EXPECT_EQ (pencil.getPixelAt (28, 28).getAlpha(), 0);
        EXPECT_GT (split.getPixelAt (12, 12).getAlpha(), 0);
        EXPECT_GT (remove.getPixelAt (17, 17).getAlpha(), 0); // the disc of the minus sign

        EXPECT_TRUE (NoteLayer::createMouseCursorFromSvg ("not a drawing", 1, 1) == juce::MouseCursor());
        EXPECT_FALSE (NoteLayer::drawSvgCursorImage ("<x/>").isValid());

        // The three on a grey strip, four times their size.
        juce::Image strip (juce::Image::ARGB, 3 * 4 * 36, 4 * 36, true);
        {
            juce::Graphics g (strip);
            g.fillAll (juce::Colours::grey);
            int x = 0;
            for (const auto& image : { pencil, split, remove })
            {
                g.drawImage (image, juce::Rectangle<float> (static_cast<float> (x + 8), 8.0f, image.getWidth() * 4.0f,
                                                            image.getHeight() * 4.0f));
                x += 4 * 36;
            }
        }
        saveScreenshot (strip, "cursors");
    }

    TEST_F (NoteGestureScreenshotXDisplay, FiveHundredHitsBeforeAndAfterAMove)
    {
        std::vector<FixtureNote> hits;
        for (int i = 0; i < 500; ++i)
            hits.push_back ({ 0.01f + 0.0190f * static_cast<float> (i), 0.05f + 0.0190f * static_cast<float> (i),
                              LyraxMidiRows::drumNotes[static_cast<size_t> (2 + i % 7)], 0.2f + 0.0016f * static_cast<float> (i) });
        auto& layer = edit (hits, true);
        models.song.SetSnapping (snapNone, nullptr);
        layer.selectAll();
        saveScreenshot (*editor, "500-hits-before");

        PeerInput input (*editor);
        const auto first = *layer.GetNoteEvents()->events.front(); // a copy: the list changes
        input.press (at (first.startSecs, first.note, 4.0f), Mods (Mods::leftButtonModifier));
        input.dragTo (at (first.startSecs + 0.5, first.note, 4.0f, -44.0f));
        input.release (at (first.startSecs + 0.5, first.note, 4.0f, -44.0f));
        saveScreenshot (*editor, "500-hits-after");

        // Every hit half a second later and one lane up, in one step.
        EXPECT_EQ (undoManager.getUndoDescription(), "Move Notes");
        EXPECT_EQ (layer.GetSelection().size(), 500u);
        EXPECT_NEAR (layer.GetNoteEvents()->events.front()->startSecs, 0.51f, 0.01f); // from the rounded press
        for (const auto& hit : layer.GetNoteEvents()->events)
            ASSERT_LT (LyraxMidiRows::laneOfNote (hit->note), 8) << "every hit one lane up";
    }
} // namespace
} // namespace lyrax::test
