// The note layer's context menu: the tools, the note commands, the clipboard and the
// layer's own items while edits are allowed, then the view's items.

#include "noteeditor/NoteLayer.h"

#include "editor/EditorCommandIds.h"
#include "noteeditor/NoteEditor.h"

namespace
{
namespace Cmd = EditorCommandIds;
namespace Std = juce::StandardApplicationCommandIDs;
} // namespace

// Builds the menu anew for each request, so names, ticks and enabled states are current. Two local
// helpers do the adding: addCommand goes through the command manager, addOwn asks this layer
// directly.
juce::PopupMenu NoteLayer::buildContextMenu()
{
    auto& commands = m_editor.getCommandManager();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&m_editor.getLookAndFeel());

    // An id that isn't registered is skipped. The registered info is copied because
    // getTargetForCommand overwrites it with the current target's state; a command whose short
    // name is then empty gets no item.
    auto addCommand = [&commands] (juce::PopupMenu& target, int id) {
        const auto* registered = commands.getCommandForID (id);
        if (registered == nullptr)
            return;
        auto info = *registered;
        commands.getTargetForCommand (id, info);
        if (info.shortName.isNotEmpty())
            target.addCommandItem (&commands, id);
    };

    // These items carry only an id and no command manager, so choosing one comes back as the
    // menu's result and reaches popupItemChosen. State and shortcut text must therefore be filled
    // in by hand.
    auto addOwn = [this, &commands] (juce::PopupMenu& target, int id) {
        juce::ApplicationCommandInfo info (id);
        GetCommandInfo (id, info);
        juce::StringArray keys;
        if (auto* mappings = commands.getKeyMappings())
        {
            for (const auto& key : mappings->getKeyPressesAssignedToCommand (id))
            {
                auto text = key.getTextDescriptionWithIcons();
                // A bare single ASCII character is hard to read as a shortcut, so "a" becomes
                // "shortcut: 'a'", while longer descriptions stay as they are.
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
        addCommand (tools, Cmd::smartTool);
        addCommand (tools, Cmd::velocityTool);
        addCommand (tools, Cmd::deleteTool);
        menu.addSubMenu (juce::translate ("Tools"), tools);
        menu.addSeparator();
        addCommand (menu, Cmd::quantizeStarts);
        addCommand (menu, Cmd::addNote);
        menu.addSeparator();
        addCommand (menu, Std::copy);
        addCommand (menu, Std::paste);
        addCommand (menu, Std::cut);
        addOwn (menu, Std::del);
        addOwn (menu, Std::selectAll);
        menu.addSeparator();
        addCommand (menu, Std::undo);
        addCommand (menu, Std::redo);
    }
    menu.addSeparator();
    if (m_isDrumLayer)
        addCommand (menu, Cmd::compactDrums);
    // Greyed out while the zoom stack is empty, since there is no earlier zoom to return to.
    menu.addItem (restorePreviousZoomItem, juce::translate ("Restore previous Zoom"),
                  ! m_editor.getZoomStack().empty());
    return menu;
}

void NoteLayer::showContextMenu()
{
    auto menu = buildContextMenu();

    // The menu may be answered after the layer is gone: it holds the layer weakly.
    std::weak_ptr<ViewableLayer> weakLayer;
    // Only the shared pointer in the editor's layer list can yield a weak one, so the layer looks
    // itself up there.
    for (const auto& layer : m_editor.getLayers())
        if (layer.get() == this)
            weakLayer = layer;
    // The callback captures the weak pointer and not this, because the menu returns at once and is
    // answered later.
    menu.showMenuAsync (juce::PopupMenu::Options(), [weakLayer] (int result) { popupItemChosen (result, weakLayer); });
}
