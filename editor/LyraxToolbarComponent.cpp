/*
 * Hosts the editor's toolbar and connects its items to the rest of the editor. The constructor
 * fills the factory, lets the toolbar create its items from it and then attaches click handlers,
 * which forward to callbacks the owner may set later. Item state comes from two sources:
 * OnEditorHasResults sets it from whether there are results, while the note tools ask the command
 * manager for the state of their command. The second kind is refreshed whenever the command
 * manager reports a change. Items are looked up by id, and one that the current mode lacks is
 * skipped.
 */
#include "editor/LyraxToolbarComponent.h"

#include "editor/EditorCommandIds.h"
#include "editor/LyraxNoteEditorHelpPopup.h"
#include "editor/SnapToComboToolbarItem.h"
#include "editor/ToolbarButtonGroup.h"
#include "editor/ToolbarIcons.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "ui/LyraxColourIds.h"

namespace
{
// Gives the normal and toggled states separate drawables with the same picture. The copy has to be
// made before the move, which leaves image empty. A null image yields an empty pair.
SvgButtonDrawables pairOf (std::unique_ptr<juce::Drawable> image)
{
    SvgButtonDrawables pair;
    if (image != nullptr)
        pair.toggledOn = image->createCopy();
    pair.normal = std::move (image);
    return pair;
}
} // namespace

LyraxToolbarComponent::LyraxToolbarComponent (juce::ApplicationCommandManager& manager, bool araMode, bool showLoopButton)
    : commandManager (manager),
      isAraMode (araMode)
{
    factory.iconColour = juce::Colours::white;
    factory.commandManager = &commandManager;
    factory.isAraMode = araMode;
    factory.showLoopButton = showLoopButton;
    factory.iconColour = getLookAndFeel().findColour (LyraxColourIds::iconColourId);

    // The factory has to be complete before addDefaultItems, which makes it create the items. The
    // handlers come after that because they need the items to exist.
    buildIcons();

    addAndMakeVisible (toolbar);
    toolbar.addDefaultItems (factory);

    installItemHandlers();

    commandManager.addListener (this);
    updateNoteEditingControlState();
}

// The command manager is used by reference and must outlive this component; without the removal it
// would go on calling a deleted listener.
LyraxToolbarComponent::~LyraxToolbarComponent()
{
    commandManager.removeListener (this);
}

void LyraxToolbarComponent::buildIcons()
{
    factory.logoDrawables = pairOf (ToolbarIcons::embedded ("toolbar_logo_png"));
    factory.websiteDrawables = pairOf (ToolbarIcons::fromSvgText (ToolbarIcons::website));
    factory.settingsDrawables = pairOf (ToolbarIcons::embedded ("toolbar_settings_svg"));
    factory.helpDrawables = pairOf (ToolbarIcons::fromSvgText (ToolbarIcons::help));
    factory.undoDrawables = pairOf (ToolbarIcons::fromSvgText (ToolbarIcons::undo));
    factory.redoDrawables = pairOf (ToolbarIcons::fromSvgText (ToolbarIcons::redo));
    factory.loopDrawables = pairOf (ToolbarIcons::embedded ("toolbar_loop_svg"));
    factory.analyzeDrawables = pairOf (ToolbarIcons::embedded ("toolbar_analyze_svg"));
}

void LyraxToolbarComponent::installItemHandlers()
{
    // The callback is tested when a choice is made, not here, because the owner can assign it only
    // after the constructor has run this method.
    if (auto* snap = factory.snapSelector)
        snap->selector.onChoice = [this] (const SnapGridSelector::Choice& choice) {
            if (onSnapChoiceSelected)
                onSnapChoiceSelected (choice);
        };

    // Takes a pointer to the callback member, not its present value, so a click finds whatever is
    // assigned by then. The callback receives the item's toggle state at that moment. An id with
    // no item, such as a loop button that was not created, is ignored.
    const auto onClickOf = [this] (int itemId, std::function<void (bool)> LyraxToolbarComponent::*callback) {
        if (auto* item = findItemById (itemId))
            item->onClick = [this, item, callback] {
                if (this->*callback)
                    (this->*callback) (item->getToggleState());
            };
    };

    if (isAraMode)
    {
        if (auto* tracks = factory.trackSelector)
            tracks->onTrackChosen = [this] (const juce::String& name) {
                // The items are updated before the owner hears of the choice, so whatever its
                // callback sets afterwards stands.
                OnEditorHasResults (name.isNotEmpty(), false); // empty for the "<None>" entry
                if (onTrackSelected)
                    onTrackSelected (name);
            };

        onClickOf (LyraxToolbarFactory::followDawItem, &LyraxToolbarComponent::onFollowDawToggled);
        onClickOf (LyraxToolbarFactory::loopItem, &LyraxToolbarComponent::onLoopToggled);
    }
    else
    {
        onClickOf (LyraxToolbarFactory::captureItem, &LyraxToolbarComponent::onCaptureToggled);
    }

    if (auto* actions = findItemById (LyraxToolbarFactory::actionsItem))
        actions->onClick = [this, actions] { showActionsMenu (*actions); };

    if (auto* help = findItemById (LyraxToolbarFactory::noteHelpItem))
        help->onClick = [help] { LyraxNoteEditorHelpPopup::show (*help); };
}

// Looks at the toolbar's own items and at the buttons one level down inside a group. The first
// match wins, and null means that the toolbar has no such item.
juce::ToolbarItemComponent* LyraxToolbarComponent::findItemById (int itemId) const
{
    for (int i = 0; i < toolbar.getNumItems(); ++i)
    {
        auto* item = toolbar.getItemComponent (i);

        if (item == nullptr)
            continue;

        if (item->getItemId() == itemId)
            return item;

        if (auto* group = dynamic_cast<ToolbarButtonGroup*> (item))
            for (auto* button : group->buttons)
                if (button->getItemId() == itemId)
                    return button;
    }

    return nullptr;
}

void LyraxToolbarComponent::setItemEnabled (int itemId, bool enabled)
{
    if (auto* item = findItemById (itemId))
        item->setEnabled (enabled);
}

// Analyze, undo, redo and, in ARA mode, loop follow hasResults; the other items set here stay
// enabled without results, so a track or a capture can still be started from an empty editor. The
// second argument is ignored.
void LyraxToolbarComponent::OnEditorHasResults (bool hasResults, bool)
{
    using Ids = LyraxToolbarFactory;

    setItemEnabled (Ids::logoItem, true);
    setItemEnabled (Ids::modelItem, true);
    setItemEnabled (Ids::analyzeItem, hasResults);
    setItemEnabled (Ids::snapItem, true);

    if (isAraMode)
    {
        setItemEnabled (Ids::trackItem, true);
        setItemEnabled (Ids::followDawItem, true);
        setItemEnabled (Ids::loopItem, hasResults);
    }
    else
    {
        setItemEnabled (Ids::captureItem, true);
    }

    setItemEnabled (Ids::undoItem, hasResults);
    setItemEnabled (Ids::redoItem, hasResults);
    setItemEnabled (Ids::noteHelpItem, true);
    setItemEnabled (Ids::websiteItem, true);

    // Comes last to bring the note tools up to date; their state depends on their commands and not
    // on hasResults.
    updateNoteEditingControlState();
}

void LyraxToolbarComponent::SetFollowDawSelection (bool on)
{
    // Sent without notification, since this only mirrors a state decided elsewhere; a notification
    // could report it back as if the user had clicked.
    if (auto* item = findItemById (LyraxToolbarFactory::followDawItem))
        item->setToggleState (on, juce::dontSendNotification);
}

void LyraxToolbarComponent::SetIsLooping (bool on)
{
    if (auto* item = findItemById (LyraxToolbarFactory::loopItem))
        item->setToggleState (on, juce::dontSendNotification);
}

void LyraxToolbarComponent::updateNoteEditingControlState()
{
    using Ids = LyraxToolbarFactory;
    namespace Cmd = EditorCommandIds;

    // Pairs each toolbar item with the command whose enabled and ticked state it shows. A new note
    // tool needs an entry here to follow its command.
    static constexpr std::pair<int, juce::CommandID> noteControls[] = {
        { Ids::smartToolItem, Cmd::smartTool },
        { Ids::splitToolItem, Cmd::splitTool },
        { Ids::deleteToolItem, Cmd::deleteTool },
        { Ids::quantizeStartsItem, Cmd::quantizeStarts },
        { Ids::quantizeDurationsItem, Cmd::quantizeDurations },
        { Ids::joinNotesItem, Cmd::joinNotes },
        { Ids::legatoItem, Cmd::legato },
        { Ids::fixedLengthItem, Cmd::fixedLength },
        { Ids::velocityToolItem, Cmd::velocityTool },
    };

    auto smartToolEnabled = false;

    for (const auto& [itemId, commandId] : noteControls)
    {
        auto* item = findItemById (itemId);
        if (item == nullptr)
            continue;

        // Starts out neither disabled nor ticked, so the flags alone cannot tell that nobody
        // handles the command. The test for a null target below is what disables the item then.
        juce::ApplicationCommandInfo info (commandId);
        juce::ApplicationCommandTarget* target = nullptr;

        // The first target may not perform the command itself; getTargetForCommand follows the
        // chain to the one that lists it.
        if (auto* first = commandManager.getFirstCommandTarget (commandId))
            if ((target = first->getTargetForCommand (commandId)) != nullptr)
                target->getCommandInfo (commandId, info);

        const auto enabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        item->setEnabled (enabled);
        item->setToggleState ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, juce::dontSendNotification);

        if (itemId == Ids::smartToolItem)
            smartToolEnabled = enabled;
    }

    // The actions menu has no command of its own and borrows the smart tool's state. If that item
    // is absent, the menu stays disabled.
    setItemEnabled (Ids::actionsItem, smartToolEnabled);
    setItemEnabled (Ids::noteHelpItem, true);
}

// JUCE calls this after commands are registered and after commandStatusChanged, so code that
// changes a command's state needs that call for the toolbar to follow.
void LyraxToolbarComponent::applicationCommandListChanged()
{
    updateNoteEditingControlState();
}

void LyraxToolbarComponent::showActionsMenu (juce::Component& actionsButton)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Command items take their name, tick and enabled state from the command manager and are
    // invoked through it, so the menu needs no result callback. A command that is not registered
    // adds no item.
    menu.addCommandItem (&commandManager, EditorCommandIds::velocityTool);
    menu.addSeparator();
    menu.addCommandItem (&commandManager, EditorCommandIds::quantizeStarts);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&actionsButton)
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards));
}

void LyraxToolbarComponent::paint (juce::Graphics& g)
{
    // Asks first because looking up a colour that the look and feel does not define triggers a
    // JUCE assertion.
    g.fillAll (getLookAndFeel().isColourSpecified (LyraxColourIds::panelColourId) ? findColour (LyraxColourIds::panelColourId)
                                                                                  : juce::Colours::black);
}

void LyraxToolbarComponent::resized()
{
    toolbar.setBounds (getLocalBounds());
}
