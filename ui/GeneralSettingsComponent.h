#pragma once

#include "model/AppSettings.h"
#include "platform/ScopedMessageBox.h"
#include "ui/LyraxLookAndFeel.h"
#include "ui/LyraxSettingsPage.h"
#include "ui/PropertyGroupComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "General" tab of the settings window: the colour theme (previewed at once), the
    mouse wheel and, without ARA, the waveform colour and the capture folder.

    The page edits values of its own and writes them to the settings only in
    SaveSettings (Ok). A theme chosen in the page is applied to the look and feel at
    once; when the page goes, the look and feel takes back the stored theme, which undoes
    a preview that was not saved.

    A changed capture folder is stored on Ok; the question whether to move the captured
    files to it is asked afterwards, in `captureFolderMessage`, which belongs to the
    editor view and closes with it: the answer never reaches settings that are gone.
    A path that cannot serve as the folder is not stored; a one-button warning in the
    same holder says why.

    Message thread only.
*/
class GeneralSettingsComponent : public juce::Component, public LyraxSettingsPage, private juce::Value::Listener
{
public:
    /** `appSettings` and `lookAndFeel` must outlive the page; `captureFolderMessage`
        must live as long as `appSettings` may be used by its answer, and no longer. */
    GeneralSettingsComponent (AppSettings& appSettings,
                              bool isNonAra,
                              LyraxLookAndFeel& lookAndFeel,
                              lyrax::ScopedMessageBox& captureFolderMessage);

    /** Puts the stored theme back into the look and feel when it differs. */
    ~GeneralSettingsComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void SaveSettings() override;

    /** Fills the row group from the current values. */
    void buildProps();

    /** Asks whether to move the files of `oldFolder` into `newFolder`, in the message
        holder. */
    void promptAndMoveCaptureFiles (const juce::File& oldFolder, const juce::File& newFolder);

    /** The answer to that question: for Yes (1), moves the plain files directly inside
        `oldFolder` into `newFolder`, creating it when it is missing; a file whose name
        is taken in `newFolder` stays where it is. When `newFolder` cannot serve as a
        folder any more, stores `oldFolder` again. Any other answer does nothing. */
    static void moveCaptureFiles (int answer, const juce::File& oldFolder, const juce::File& newFolder, AppSettings& appSettings);

    PropertyGroupComponent& getPropertyGroup() noexcept { return propertyGroup; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    juce::Value themeValue;
    juce::Value midiNoteColourValue;
    juce::Value waveformColourValue;
    juce::Value captureFolderValue;
    juce::Value reverseWheelValue;
    juce::Value wheelActionValue;

private:
    void valueChanged (juce::Value&) override;

    /** Checks and stores the capture folder of the page; asks about the move or warns. */
    void saveCaptureFolder();
    void warnAboutCaptureFolder (const juce::String& message);

    juce::Viewport viewport;
    PropertyGroupComponent propertyGroup;
    AppSettings& appSettings;
    bool isNonAra;
    LyraxLookAndFeel& lookAndFeel;
    lyrax::ScopedMessageBox& captureFolderMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsComponent)
};
