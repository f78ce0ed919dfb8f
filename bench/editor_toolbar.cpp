// Figures of the editor toolbar in software on one core (run it pinned, for example with
// taskset -c 0): building the toolbar with its icons and items, one repaint at 1200 x 56,
// one updateNoteEditingControlState against a command target that answers the note
// commands, and one layout and paint of the note editor's help pop-up at its ideal size.
// Each figure is the median of repeated runs after one that warms the caches.

#include "editor/EditorCommandIds.h"
#include "editor/LyraxNoteEditorHelpPopup.h"
#include "editor/LyraxToolbarComponent.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
double medianMicroseconds (int repeats, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back ((juce::Time::getMillisecondCounterHiRes() - start) * 1000.0);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

// Answers the note editor's tool and note commands, as the editor view does.
class NoteCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        namespace Cmd = EditorCommandIds;
        commands.addArray ({ Cmd::smartTool, Cmd::splitTool, Cmd::deleteTool, Cmd::quantizeStarts, Cmd::quantizeDurations,
                             Cmd::joinNotes, Cmd::legato, Cmd::fixedLength, Cmd::velocityTool });
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Note command", {}, "Editing", 0);
        info.setTicked (id == EditorCommandIds::smartTool);
    }

    bool perform (const InvocationInfo&) override { return true; }
};
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    juce::ApplicationCommandManager commands;
    NoteCommandTarget target;
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);

    const auto construction = medianMicroseconds (50, [&] {
        LyraxToolbarComponent toolbar (commands, true, true);
        toolbar.setSize (1200, 56);
    });

    LyraxToolbarComponent toolbar (commands, true, true);
    toolbar.setSize (1200, 56);
    toolbar.OnEditorHasResults (true, true);
    const auto repaint = medianMicroseconds (200, [&] { paint (toolbar); });
    const auto update = medianMicroseconds (2000, [&] { toolbar.updateNoteEditingControlState(); });

    const auto help = medianMicroseconds (50, [&] {
        LyraxNoteEditorHelpPopup popup;
        popup.setSize (400, 440);
        paint (popup);
    });

    std::cout << "Toolbar construction (ARA, 1200 x 56): " << construction / 1000.0 << " ms (target 15 ms)\n"
              << "Toolbar repaint at 1200 x 56: " << repaint / 1000.0 << " ms (target 1 ms)\n"
              << "updateNoteEditingControlState: " << update << " us (target 50 us)\n"
              << "Help pop-up layout and paint (400 x 440): " << help / 1000.0 << " ms (target 3 ms)\n";
    return 0;
}
