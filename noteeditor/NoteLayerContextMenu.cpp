// The note layer's context menu: the tools, the note commands, the clipboard and the
// layer's own items while edits are allowed, then the view's items.

#include "noteeditor/NoteLayer.h"

#include "noteeditor/NoteEditor.h"

namespace
{
constexpr int restorePreviousZoomItem = 10;

// Standard command ids of the menu, and the note commands it shows.
constexpr int deleteCommand = 0x1002, cutCommand = 0x1003, copyCommand = 0x1004, pasteCommand = 0x1005,
              selectAllCommand = 0x1006, undoCommand = 0x1008, redoCommand = 0x1009;
constexpr int quantizeStartsCommand = 0x302201, smartToolCommand = 0x302213, velocityToolCommand = 0x302208,
              deleteToolCommand = 0x302215, addNoteCommand = 0x302212, compactDrumRowsCommand = 0x302226;
} // namespace

juce::PopupMenu NoteLayer::buildContextMenu()
{
    auto& commands = m_editor.getCommandManager();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&m_editor.getLookAndFeel());

    auto addCommand = [&commands] (juce::PopupMenu& target, int id) {
        const auto* registered = commands.getCommandForID (id);
        if (registered == nullptr)
            return;
        auto info = *registered;
        commands.getTargetForCommand (id, info);
        if (info.shortName.isNotEmpty())
            target.addCommandItem (&commands, id);
    };

    auto addOwn = [this, &commands] (juce::PopupMenu& target, int id) {
        juce::ApplicationCommandInfo info (id);
        GetCommandInfo (id, info);
        juce::StringArray keys;
        if (auto* mappings = commands.getKeyMappings())
        {
            for (const auto& key : mappings->getKeyPressesAssignedToCommand (id))
            {
                auto text = key.getTextDescriptionWithIcons();
                if (text.length() == 1 && text[0] < 128)
                    text = "shortcut: '" + text + "'";
                keys.add (text);
            }
        }
        juce::PopupMenu::Item item (info.shortName);
        item.itemID = id;
        item.isEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
        item.shortcutKeyDescription = keys.joinIntoString (", ").trim();
        target.addItem (std::move (item));
    };

    if (m_isEditing)
    {
        juce::PopupMenu tools;
        addCommand (tools, smartToolCommand);
        addCommand (tools, velocityToolCommand);
        addCommand (tools, deleteToolCommand);
        menu.addSubMenu (juce::translate ("Tools"), tools);
        menu.addSeparator();
        addCommand (menu, quantizeStartsCommand);
        addCommand (menu, addNoteCommand);
        menu.addSeparator();
        addCommand (menu, copyCommand);
        addCommand (menu, pasteCommand);
        addCommand (menu, cutCommand);
        addOwn (menu, deleteCommand);
        addOwn (menu, selectAllCommand);
        menu.addSeparator();
        addCommand (menu, undoCommand);
        addCommand (menu, redoCommand);
    }
    menu.addSeparator();
    if (m_isDrumLayer)
        addCommand (menu, compactDrumRowsCommand);
    menu.addItem (restorePreviousZoomItem, juce::translate ("Restore previous Zoom"),
                  ! m_editor.getZoomStack().empty());
    return menu;
}

void NoteLayer::showContextMenu()
{
    auto menu = buildContextMenu();

    // The menu may be answered after the layer is gone: it holds the layer weakly.
    std::weak_ptr<ViewableLayer> weakLayer;
    for (const auto& layer : m_editor.getLayers())
        if (layer.get() == this)
            weakLayer = layer;
    menu.showMenuAsync (juce::PopupMenu::Options(), [weakLayer] (int result) { popupItemChosen (result, weakLayer); });
}
