#pragma once

#include "model/AppSettings.h"
#include "platform/ScopedMessageBox.h"
#include "ui/LyraxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The modal settings window: one tab, "General", above "Ok" and "Cancel".

    Ok saves every page and the settings file; Cancel, Escape or the window's close
    button discard the page's values, and a previewed theme is taken back. Message
    thread only.
*/
class LyraxSettingsDialog
{
public:
    /** What the window needs of the editor view that opens it: the document's settings,
        and a home for the window and for the capture-folder message that outlives it.

        Both close when the host goes (an editor closes before its document), so nothing
        they hold can reach settings that are gone. Closing the window this way discards
        its values; closing the message answers nothing.
    */
    class Host
    {
    public:
        virtual ~Host();

        /** The settings the window edits; they outlive the host. */
        virtual AppSettings& getAppSettings() = 0;

        /** The settings window while it is open, else null. */
        juce::DialogWindow* getSettingsWindow() const noexcept { return settingsWindow.getComponent(); }

        /** The move question or capture-folder warning, while one is open. */
        const lyrax::ScopedMessageBox& getCaptureFolderMessage() const noexcept { return captureFolderMessage; }

    private:
        friend class LyraxSettingsDialog;

        juce::Component::SafePointer<juce::DialogWindow> settingsWindow;
        lyrax::ScopedMessageBox captureFolderMessage;
    };

    /** Opens the window, modal and centred on `parent`, and returns at once. `parent` is
        the editor view and must be a Host; `isAra` leaves out the rows that only the
        capture mode has. */
    static void showSettings (juce::Component* parent, bool isAra, LyraxLookAndFeel& lookAndFeel);

    /** The size the window opens at, and its limits. */
    static constexpr int windowWidth = 500;
    static constexpr int windowHeight = 600;
    static constexpr int minimumWidth = 300;
    static constexpr int minimumHeight = 300;
    static constexpr int maximumWidth = 800;
    static constexpr int maximumHeight = 1000;
};
