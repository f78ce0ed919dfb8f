/*
 * Fills the toolbar in two steps: a list of item ids in display order, then a component for an id
 * when the toolbar asks for it. Icon buttons all end in MakeSvgButton and note-editing text
 * buttons in MakeNoteTextButton, and both bind commands; the other items are constructed directly
 * in createItem. Mode flags, icon colour, images and command manager are read while items are
 * listed or made, so they have to be set before the toolbar is filled. The image members are used
 * up as their buttons are made, whereas note buttons get fresh images from SVG text each time.
 */
#include "editor/LyraxToolbarFactory.h"

#include "editor/ButtonHeightToolbarSeparator.h"
#include "editor/ButtonToolbarItemComponent.h"
#include "editor/CaptureAudioToolbarButton.h"
#include "editor/EditorCommandIds.h"
#include "editor/SnapToComboToolbarItem.h"
#include "editor/TextToolbarButton.h"
#include "editor/ToolbarButtonGroup.h"
#include "editor/ToolbarColours.h"
#include "editor/ToolbarIcons.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "ui/AssetHelpers.h"

namespace
{
constexpr int buttonSize = 22; // the square a button is made with before its icon size is set
constexpr int groupButtonWidth = 22;
// Equals the width MakeNoteButton gives the "Qs" button; change the two together.
constexpr int quantizeButtonWidth = 32;
constexpr int textButtonHeight = 22;
} // namespace

LyraxToolbarFactory::LyraxToolbarFactory() = default;
LyraxToolbarFactory::~LyraxToolbarFactory() = default;

// The order of the ids is the order on screen, because getDefaultItemSet passes this list on
// unchanged. With isAraMode and showLoopButton set it starts logo, track, DAW, spacer, analyse,
// spacer, loop; without isAraMode it starts logo, spacer, capture, spacer, analyse, and
// showLoopButton has no effect.
void LyraxToolbarFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    ids.add (logoItem);

    if (isAraMode)
        ids.addArray (std::initializer_list<int> { trackItem, followDawItem });
    else
        ids.addArray (std::initializer_list<int> { spacerId, captureItem });

    ids.addArray (std::initializer_list<int> { spacerId, analyzeItem });

    if (isAraMode && showLoopButton)
        ids.addArray (std::initializer_list<int> { spacerId, loopItem });

    // The spacer ids belong to JUCE and are handled by juce::Toolbar itself, while separatorItem
    // is this factory's own id and comes back through createItem. The two flexible spacers share
    // the spare width, which keeps the note tools between the left and right blocks.
    ids.addArray (std::initializer_list<int> { spacerId, snapItem, flexibleSpacerId, separatorItem, toolGroupItem, separatorItem, quantizeGroupItem,
                                               flexibleSpacerId, undoItem, redoItem, settingsItem, noteHelpItem, websiteItem });
}

void LyraxToolbarFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    getAllToolbarItemIds (ids);
}

bool LyraxToolbarFactory::isToggleTool (int itemId)
{
    switch (itemId)
    {
        case captureItem:
        case followDawItem:
        case loopItem:
        // This id and the three after it count as toggle tools for their look only: MakeSvgButton
        // binds them to commands, so their ticked state follows the command and not the click.
        case smartToolItem:
        case splitToolItem:
        case deleteToolItem:
        case velocityToolItem:
            return true;
        default:
            return false;
    }
}

// Each call returns a new component that the caller takes over. For an image member such as
// undoDrawables, a second call for the same id finds the set empty unless it has been filled
// again.
juce::ToolbarItemComponent* LyraxToolbarFactory::createItem (int itemId)
{
    switch (itemId)
    {
        case logoItem:
            return MakeSvgButton (itemId, logoDrawables, iconColour, {}, EditorCommandIds::about, 97, 56, false);

        case captureItem:
            return new CaptureAudioToolbarButton();

        case trackItem:
        {
            // Preferred and maximum width are equal, so the item may shrink from 300 down to 150
            // but not grow.
            auto* item = new TrackSelectorToolbarItem (itemId, "Track:", 50);
            item->minSize = 150;
            item->preferredSize = 300;
            item->maxSize = 300;
            // A borrowed pointer to the track item made last. The toolbar owns the item, so the
            // pointer is valid only as long as the toolbar keeps it; modelSelector and
            // snapSelector follow the same rule.
            trackSelector = item;
            return item;
        }

        case followDawItem:
            return new TextToolbarButton (itemId, "DAW", true, "Follow selected track in DAW", 36, true);

        case modelItem:
        {
            auto* item = new LabeledComboToolbarItem (itemId, "Model:", 40);
            item->minSize = 140;
            item->preferredSize = 156;
            item->maxSize = 156;
            modelSelector = item;
            return item;
        }

        case analyzeItem:
            return MakeSvgButton (itemId, analyzeDrawables, iconColour, "Re-analyze the track", EditorCommandIds::analyze, 18, 18, false);

        case snapItem:
        {
            auto* item = new SnapToComboToolbarItem();
            item->minSize = 130;
            item->preferredSize = 140;
            item->maxSize = 150;
            snapSelector = item;
            return item;
        }

        case loopItem:
            // Command 0 because the loop button flips on its own click and is not bound to a
            // command.
            return MakeSvgButton (itemId, loopDrawables, iconColour, "Toggle Looping", 0, 22, 22, false);
        case undoItem:
            return MakeSvgButton (itemId, undoDrawables, iconColour, "Undo", juce::StandardApplicationCommandIDs::undo, 18, 18, true);
        case redoItem:
            return MakeSvgButton (itemId, redoDrawables, iconColour, "Redo", juce::StandardApplicationCommandIDs::redo, 18, 18, true);
        case settingsItem:
            return MakeSvgButton (itemId, settingsDrawables, iconColour, "Settings", EditorCommandIds::settings, 22, 22, true);
        case helpItem:
            return MakeSvgButton (itemId, helpDrawables, iconColour, "Help", EditorCommandIds::documentation, 22, 22, true);
        case websiteItem:
            return MakeSvgButton (itemId, websiteDrawables, iconColour, "Visit our website", EditorCommandIds::website, 22, 22, true);

        case toolGroupItem:
        {
            // The group is one toolbar item holding several buttons, here three slots of 22, or 66
            // pixels of buttons. An id added to the list must be one MakeNoteButton knows, since
            // its result goes to AddButton without a null check.
            auto* group = new ToolbarButtonGroup (itemId);
            for (auto id : { smartToolItem, velocityToolItem, deleteToolItem })
                group->AddButton (MakeNoteButton (id), groupButtonWidth);
            return group;
        }

        case quantizeGroupItem:
        {
            auto* group = new ToolbarButtonGroup (itemId);
            group->AddButton (MakeNoteButton (quantizeStartsItem), quantizeButtonWidth);
            return group;
        }

        case separatorItem:
            return new ButtonHeightToolbarSeparator (itemId);

        default:
            // Single note buttons are made here; of the default set only noteHelpItem takes this
            // path. An id unknown to MakeNoteButton as well gives null.
            return MakeNoteButton (itemId);
    }
}

ButtonToolbarItemComponent* LyraxToolbarFactory::MakeNoteButton (int itemId)
{
    using namespace EditorCommandIds;

    switch (itemId)
    {
        case smartToolItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::smartTool,
                                      "Use the Smart tool for selecting, moving, and resizing notes", smartTool, 14, 14);
        case splitToolItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::splitTool,
                                      "Use the Split tool; click notes to split until you switch back to Smart", splitTool, 22, 22);
        case deleteToolItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::deleteTool,
                                      "Use the Delete tool; click notes to delete until you switch back to Smart", deleteTool, 22, 22);
        case quantizeStartsItem:
            return MakeNoteTextButton (itemId, "Qs", "Quantize the start time of the selected notes", quantizeStarts, 32, false);
        case quantizeDurationsItem:
            return MakeNoteTextButton (itemId, "Qd", "Quantize the duration of the selected notes", quantizeDurations, 32, false);
        case joinNotesItem:
            return MakeNoteTextButton (itemId, "Jn", "Join the selected notes", joinNotes, 22, false);
        case legatoItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::legato, "Make the selected notes legato", legato, 22, 22);
        case fixedLengthItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::fixedLength, "Set the selected notes to a fixed length", fixedLength, 22, 22);
        case actionsItem:
            // Command 0 leaves this button unbound, as it does for noteHelpItem below, so a click
            // does nothing until a handler is installed on the button.
            return MakeNoteTextButton (itemId, "Actions", "Show note editing actions", 0, 66, true);
        case noteHelpItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::help, "Help and documentation", 0, 22, 22);
        case velocityToolItem:
            return MakeNoteSvgButton (itemId, ToolbarIcons::velocityTool,
                                      "Edit Velocity: select notes and drag up or down to adjust their velocities", velocityTool, 22, 18);
        default:
            return nullptr;
    }
}

ButtonToolbarItemComponent* LyraxToolbarFactory::MakeNoteSvgButton (int itemId,
                                                                    const char* svgText,
                                                                    const juce::String& tooltip,
                                                                    juce::CommandID commandId,
                                                                    int iconWidth,
                                                                    int iconHeight)
{
    SvgButtonDrawables drawables;
    drawables.normal = ToolbarIcons::fromSvgText (svgText);
    // The copy has to be taken before MakeSvgButton recolours the images: it replaces white, and a
    // normal image that is already dimmed would have no white left to replace. If the SVG text
    // gives no drawable, both images stay null and the button is still made.
    if (drawables.normal != nullptr)
        drawables.toggledOn = drawables.normal->createCopy();

    return MakeSvgButton (itemId, drawables, iconColour, tooltip, commandId, iconWidth, iconHeight, true);
}

ButtonToolbarItemComponent* LyraxToolbarFactory::MakeNoteTextButton (int itemId,
                                                                     const juce::String& label,
                                                                     const juce::String& tooltip,
                                                                     juce::CommandID commandId,
                                                                     int width,
                                                                     bool isMenu)
{
    // Text buttons carry no images, so the label is what they show, and the height is 22 for all
    // of them; only the width varies, for example 66 for "Actions" and 32 for "Qs".
    auto* button = new ButtonToolbarItemComponent (itemId, label, nullptr, nullptr, textButtonHeight);
    button->labelText = label;
    button->isMenu = isMenu;
    button->setIconSize (width, textButtonHeight);
    button->setTooltip (tooltip);

    // The last argument lets JUCE build the tooltip from the command's description and shortcuts
    // in place of the text set above. Calling setTooltip after this would switch that off again.
    if (commandId != 0 && commandManager != nullptr)
        button->setCommandToTrigger (commandManager, commandId, true);

    return button;
}

ButtonToolbarItemComponent* LyraxToolbarFactory::MakeSvgButton (int itemId,
                                                                SvgButtonDrawables& drawables,
                                                                juce::Colour colour,
                                                                const juce::String& tooltip,
                                                                juce::CommandID commandId,
                                                                int iconWidth,
                                                                int iconHeight,
                                                                bool recolourWhite)
{
    // Moving the images out leaves the caller's set empty. Either may be null, which is why each
    // use below is checked.
    auto normal = std::move (drawables.normal);
    auto toggledOn = std::move (drawables.toggledOn);

    const auto toggleTool = isToggleTool (itemId);
    // Toggle tools show "off" by a dimmed normal image and "on" by the full colour. Other items
    // use the full colour for both.
    const auto normalColour = toggleTool ? ToolbarColours::dimmedIconColour (colour) : colour;

    if (recolourWhite)
    {
        if (toggledOn != nullptr)
            toggledOn->replaceColour (juce::Colours::white, colour);
        if (normal != nullptr)
            normal->replaceColour (juce::Colours::white, normalColour);
    }
    else
    {
        if (toggledOn != nullptr)
            AssetHelpers::ApplyToggleStyle (*toggledOn, colour);
        if (normal != nullptr)
            AssetHelpers::ApplyToggleStyle (*normal, normalColour);
    }

    // Must come before the images are moved into the button, after which both local pointers are
    // null.
    for (auto* image : { normal.get(), toggledOn.get() })
        if (image != nullptr)
            image->setBounds (0, 0, iconWidth, iconHeight);

    auto* button = new ButtonToolbarItemComponent (itemId, "label", std::move (normal), std::move (toggledOn), buttonSize);
    button->setIconSize (iconWidth, iconHeight);
    button->setTooltip (tooltip);

    // The logo keeps the colours set above and takes no accent styling. For the others,
    // lookAndFeelChanged is called directly, after setAccentRestyling, so that it runs with those
    // settings in place.
    if (itemId != logoItem)
    {
        button->setAccentRestyling (colour, toggleTool);
        button->lookAndFeelChanged();
    }

    // Flipping on click and triggering a command exclude each other: JUCE expects a command button
    // to take its toggle state from the command's ticked flag, and a click that also flipped it
    // would work against that. With no command manager set, the remaining buttons are made
    // unbound.
    if (itemId == captureItem || itemId == followDawItem || itemId == loopItem)
        button->setClickingTogglesState (true);
    else if (commandId != 0 && commandManager != nullptr)
        button->setCommandToTrigger (commandManager, commandId, true);

    return button;
}
