#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ButtonToolbarItemComponent;
class LabeledComboToolbarItem;
class SnapToComboToolbarItem;
class TrackSelectorToolbarItem;

/** The two images of an icon button: normal and toggled on. A button takes both out. */
struct SvgButtonDrawables
{
    std::unique_ptr<juce::Drawable> normal;
    std::unique_ptr<juce::Drawable> toggledOn;
};

/** Makes the editor toolbar's items, and the default item set of the ARA or the non-ARA
    editor.

    Item ids: 1 logo (About), 2 "Capture Audio", 3 "Track:", 4 "DAW", 5 "Model:",
    6 analyse, 7 "Snap:", 8 loop, 9 undo, 10 redo, 11 settings, 12 help, 13 website,
    15 to 24 and 28 the note-editing buttons, 25 and 26 groups of them, 27 a separator.
    Buttons that stand for a command are bound to the command manager, except 2, 4 and 8,
    which toggle on click and report through the toolbar component.

    Held by the toolbar component; the toolbar owns the items it makes. Message thread
    only.
*/
class LyraxToolbarFactory : public juce::ToolbarItemFactory
{
public:
    enum ItemIds
    {
        logoItem = 1,
        captureItem = 2,
        trackItem = 3,
        followDawItem = 4,
        modelItem = 5,
        analyzeItem = 6,
        snapItem = 7,
        loopItem = 8,
        undoItem = 9,
        redoItem = 10,
        settingsItem = 11,
        helpItem = 12,
        websiteItem = 13,
        smartToolItem = 15,
        splitToolItem = 16,
        deleteToolItem = 17,
        quantizeStartsItem = 18,
        quantizeDurationsItem = 19,
        joinNotesItem = 20,
        legatoItem = 21,
        fixedLengthItem = 22,
        actionsItem = 23,
        noteHelpItem = 24,
        toolGroupItem = 25,
        quantizeGroupItem = 26,
        separatorItem = 27,
        velocityToolItem = 28
    };

    LyraxToolbarFactory();
    ~LyraxToolbarFactory() override;

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    /** An icon button. Takes both images out of `drawables`. With `recolourWhite` white
        is replaced by `colour` (dimmed in the normal image of toggle tools); otherwise
        every fill and stroke is restyled to it. Bound to `commandId` unless it is 0 or
        the item toggles on click (2, 4, 8). */
    ButtonToolbarItemComponent* MakeSvgButton (int itemId,
                                               SvgButtonDrawables& drawables,
                                               juce::Colour colour,
                                               const juce::String& tooltip,
                                               juce::CommandID commandId,
                                               int iconWidth,
                                               int iconHeight,
                                               bool recolourWhite);

    /** The note-editing buttons 15 to 24 and 28; null for other ids. */
    ButtonToolbarItemComponent* MakeNoteButton (int itemId);

    ButtonToolbarItemComponent* MakeNoteSvgButton (int itemId,
                                                   const char* svgText,
                                                   const juce::String& tooltip,
                                                   juce::CommandID commandId,
                                                   int iconWidth,
                                                   int iconHeight);

    ButtonToolbarItemComponent* MakeNoteTextButton (int itemId,
                                                    const juce::String& label,
                                                    const juce::String& tooltip,
                                                    juce::CommandID commandId,
                                                    int width,
                                                    bool isMenu);

    /** Whether an item toggles on click and shows a dimmed icon while off. */
    static bool isToggleTool (int itemId);

    juce::Colour iconColour { juce::Colours::white };
    juce::ApplicationCommandManager* commandManager = nullptr;
    SvgButtonDrawables logoDrawables;
    SvgButtonDrawables websiteDrawables;
    SvgButtonDrawables loopDrawables;
    SvgButtonDrawables settingsDrawables;
    SvgButtonDrawables helpDrawables;
    SvgButtonDrawables undoDrawables;
    SvgButtonDrawables redoDrawables;
    SvgButtonDrawables analyzeDrawables;
    TrackSelectorToolbarItem* trackSelector = nullptr;
    LabeledComboToolbarItem* modelSelector = nullptr;
    SnapToComboToolbarItem* snapSelector = nullptr;
    bool isAraMode = true;
    bool showLoopButton = true;

    JUCE_DECLARE_NON_COPYABLE (LyraxToolbarFactory)
};
