// Figures of the drum mapping dialog with 10, 100 and 1,000 user presets, in software on
// one core: opening (the dialog's construction less one reload of the preset folder,
// which it does once), refreshCatalog with updateState, a mapping choice from the box
// end to end (reload, selection stored, mapping loaded), and a repaint of the whole
// dialog. Each figure is the median of repeated runs after one that warms the caches.
// Needs an X display (run it under xvfb-run, pinned with taskset).

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingEditorComponent.h"
#include "model/AppSettings.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
double medianMilliseconds (int repeats, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// Writes `count` preset files into `folder` as the store writes them.
void writePresets (const juce::File& folder, int count)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
    {
        auto mapping = DrumMidi::BuiltInMappings()[(size_t) (i % 8)];
        mapping.builtIn = false;
        mapping.id = "user.bench" + std::to_string (i);
        mapping.name = "Kit " + std::to_string (count - i);
        auto* file = new juce::DynamicObject();
        file->setProperty ("schemaVersion", 1);
        file->setProperty ("preset", DrumMidi::MappingStore::encodePreset (mapping));
        folder.getChildFile ("Kit " + juce::String (count - i) + ".json").replaceWithText (juce::JSON::toString (juce::var (file)));
    }
}

void report (int presets, const char* what, double milliseconds, double target)
{
    std::cout << presets << " presets, " << what << ": " << juce::String (milliseconds, 3) << " ms";
    if (target > 0)
        std::cout << " (target at 1,000: " << target << " ms)";
    std::cout << std::endl;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;

    for (const int count : { 10, 100, 1000 })
    {
        juce::TemporaryFile root;
        root.getFile().createDirectory();
        const auto folder = root.getFile().getChildFile ("DrumMidiMappings");
        writePresets (folder, count);
        DrumMidi::MappingStore store (folder);
        AppSettings settings (root.getFile().getChildFile ("settings.xml"));
        const auto selection = DrumMidi::SettingsFor (settings);

        const auto reload = medianMilliseconds (10, [&store] { store.Reload(); });
        const auto construction = medianMilliseconds (10, [&store, &selection] { DrumMidi::MappingEditorComponent editor (store, selection); });
        report (count, "opening beyond the reload", juce::jmax (0.0, construction - reload), 30.0);
        report (count, "(the folder's reload)", reload, 0.0);

        DrumMidi::MappingEditorComponent editor (store, selection);
        report (count, "refreshCatalog + updateState", medianMilliseconds (20, [&editor] {
                    editor.refreshCatalog();
                    editor.updateState();
                }),
                5.0);

        int next = 0;
        const auto& catalog = editor.getCatalog();
        report (count, "a mapping choice, end to end", medianMilliseconds (10, [&editor, &catalog, &next] {
                    editor.selectMapping (catalog[(size_t) (8 + (next++ % 8))].id);
                }),
                80.0);

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        report (count, "repaint", medianMilliseconds (20, [&editor, &image] {
                    juce::Graphics g (image);
                    editor.paintEntireComponent (g, true);
                }),
                3.0);
        root.getFile().deleteRecursively();
    }
    return 0;
}
