#pragma once

#include "editor/LyraxEditorViewBase.h"
#include "platform/arakit/AudioProcessorEditorExtension.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class GlobalState;
class LyraxPluginProcessor;
class WaveformCache;

/** The plug-in's editor window content.

    It chooses the ARA editor (the host bound the instance in the editor view role) or the
    non-ARA editor, builds that view on the document's state, joins the document's open
    editors (which lets the document accept analysis requests), restores its size and the
    view's state from the processor's UI tree and writes them back when it closes. The
    shell itself only paints a background, gives its whole area to the view, turns
    Ctrl+Z and Ctrl+Shift+Z into the view's undo and redo and refuses file drops.

    Made by the processor's createEditor, one at a time; the host destroys it. Message
    thread only.
*/
class LyraxEditor : public juce::AudioProcessorEditor,
                    public arakit::AudioProcessorEditorExtension,
                    public juce::FileDragAndDropTarget
{
public:
    /** What a view is built from, in the order the views' constructors take it. */
    struct ViewArguments
    {
        juce::ValueTree uiTree; // a copy of the handle on the UI tree
        GlobalState& globalState;
        PlayHeadState& playHeadState;
        PitchModel& pitchModel;
        juce::MidiKeyboardState& keyboardState;
        WaveformCache& waveformCache;
        AppSettings& appSettings;
        bool isAra;
        bool showLoopButton;
        LyraxLookAndFeel& lookAndFeel;
        LyraxPluginProcessor& processor;
    };

    /** Makes the view of one mode; null while that mode has no view. */
    using ViewMaker = std::function<std::unique_ptr<LyraxEditorViewBase> (const ViewArguments&)>;

    /** The one place per mode where the view is made. The ARA and non-ARA view issues
        install theirs; tests install doubles derived from the real base. */
    static ViewMaker& araViewMaker();
    static ViewMaker& nonAraViewMaker();

    /** The plug-in's ARA view: the ARA editor view over the processor's editor view, its
        workspace holding the real note editor; it keeps the processor's display key on
        the edited track. Null when the processor has no editor view. */
    static std::unique_ptr<LyraxEditorViewBase> makeAraView (const ViewArguments& arguments);

    /** The size the editor opens at when the UI tree holds none (or a value outside
        1...maximumStoredWidth x 1...maximumStoredHeight). */
    static constexpr int defaultWidth = 1024;
    static constexpr int defaultHeight = 600;

    /** The limits of later resizing. */
    static constexpr int minimumWidth = 300;
    static constexpr int minimumHeight = 233;
    static constexpr int maximumWidth = 4000;
    static constexpr int maximumHeight = 3000;

    explicit LyraxEditor (LyraxPluginProcessor& owner);
    ~LyraxEditor() override;

    /** Writes "editorWidth" and "editorHeight" into the UI tree, then the view's state. */
    void SaveUiToState();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray&, int, int) override {}

    /** The line painted when the editor runs without ARA. */
    static constexpr const char* noAraHostText = "ARA host isn't detected. This plugin only supports ARA mode";

    juce::SharedResourcePointer<DefaultLookAndFeel> sharedLookAndFeel;
    juce::ValueTree uiTree;
    std::unique_ptr<LyraxEditorViewBase> view;
    juce::TooltipWindow tooltipWindow;
    GlobalState* nonAraState = nullptr;

private:
    /** The state the editor joined, or null when there is none. */
    GlobalState* findGlobalState();
    void buildView (GlobalState& state);
    void applyStoredSize();
    void invokeLater (juce::CommandID commandId);

    LyraxPluginProcessor& lyraxProcessor;
    GlobalState* joinedState = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxEditor)
};
