#pragma once

#include "editor/LyraxToolbarFactory.h"
#include "editor/SnapGridSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of both editor views.

    It fills a juce::Toolbar with the factory's default items, turns clicks on its choice
    and toggle items into the callbacks below, and keeps the note-editing buttons'
    enabled and ticked states in step with the note editor's commands. Buttons that stand
    for a command invoke it themselves through the command manager. Owned by the editor
    view base, which installs the callbacks. Message thread only.
*/
class LyraxToolbarComponent : public juce::Component,
                              private juce::ApplicationCommandManagerListener
{
public:
    /** @param manager         the editor's command manager; outlives the toolbar
        @param araMode         the ARA editor's item set (track selector, "DAW", loop)
        @param showLoopButton  in ARA mode, place the loop button */
    LyraxToolbarComponent (juce::ApplicationCommandManager& manager, bool araMode, bool showLoopButton);
    ~LyraxToolbarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Enables the items for an edited track with (`hasResults`) or without results. The
        second argument is not used. */
    void OnEditorHasResults (bool hasResults, bool);

    /** Sets the "DAW" button, without a report; nothing without it. */
    void SetFollowDawSelection (bool on);

    /** Sets the loop button, without a report; nothing without it. */
    void SetIsLooping (bool on);

    /** Mirrors the note editor's tool and note commands on their buttons, and enables
        "Actions" with the Smart tool. */
    void updateNoteEditingControlState();

    /** The item of that id, also inside button groups; null when absent. */
    juce::ToolbarItemComponent* findItemById (int itemId) const;

    std::function<void (const juce::String&)> onTrackSelected;
    std::function<void (const juce::String&)> onAlgorithmSelected;
    std::function<void (const SnapGridSelector::Choice&)> onSnapChoiceSelected;
    std::function<void (bool)> onFollowDawToggled;
    std::function<void (bool)> onLoopToggled;
    std::function<void (bool)> onCaptureToggled;

    juce::ApplicationCommandManager& commandManager;
    juce::Toolbar toolbar;
    LyraxToolbarFactory factory;
    bool isAraMode;

private:
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override;

    void buildIcons();
    void installItemHandlers();
    void setItemEnabled (int itemId, bool enabled);
    void showActionsMenu (juce::Component& actionsButton);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxToolbarComponent)
};
