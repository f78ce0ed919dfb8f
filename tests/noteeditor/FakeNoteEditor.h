#pragma once

#include "noteeditor/NoteEditorHeaderHost.h"

#include <functional>
#include <vector>

namespace lyrax::test
{
/** A note editor for the header and its column: the row layout of the real one over a
    note area the test sets, and a record of what it was asked to do.

    The vertical axis has 792 units: 88 rows of 9 (note 108 at the top) or, in compact
    drum rows of a drum context, 9 rows of 88 (49, 51, 46, 42, 50, 47, 43, 38, 36). */
class FakeNoteEditor : public juce::Component,
                       public NoteEditorHeaderHost
{
public:
    explicit FakeNoteEditor (AppSettings& settings);

    // What the test sets.
    juce::String track;
    bool ara = false;
    bool drum = false;
    bool compactSetting = true;
    double visibleStart = 0.0;
    double visibleSpan = 792.0;
    juce::Rectangle<int> noteArea { 0, 0, 60, 792 };

    /** What SaveMidiInTrack does; records the file in `savedFiles` first. */
    std::function<juce::Result (const juce::File&)> save;

    /** Run when the hovered drum row changes (the header's RepaintPiano in use). */
    std::function<void()> onHoveredRowChanged;

    // What the editor was asked.
    std::vector<juce::File> savedFiles;
    std::vector<bool> compactRequests;
    std::vector<int> selectedRows; // the MIDI notes of SelectNotesOfRow
    std::vector<juce::ModifierKeys> wheels;
    int mouseDowns = 0;
    int hoveredRow = -1;

    const juce::String& getEditingTrack() const override { return track; }
    bool isAraMode() const override { return ara; }
    AppSettings& getAppSettings() override { return settings; }
    juce::Result SaveMidiInTrack (juce::File file) override;

    bool IsDrumEditingContext() const override { return drum; }
    bool IsCompactDrumRows() const override { return compactSetting && drum; }
    void SetCompactDrumRows (bool on) override;
    float getHeightOfNoteRow() override;
    int GetMidiNoteForDisplayRow (int row) const override;
    int GetDisplayRowAtY (float y) const override;
    float unitToY (double unit) const override;
    double yToUnit (float y) const override;
    double getTotalVerticalEnd() const override { return 792.0; }

    void SetHoveredDrumRow (int y) override;
    int getHoveredDrumRow() const override { return hoveredRow; }
    void NotifyEditorMouseDown() override { ++mouseDowns; }
    bool SelectNotesOfRow (int midiNote) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    double rowUnits() const { return IsCompactDrumRows() ? 88.0 : 9.0; }

    AppSettings& settings;
};
} // namespace lyrax::test
