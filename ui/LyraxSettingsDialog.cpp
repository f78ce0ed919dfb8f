/*
 * Builds the settings window around a tabbed page, runs it modally without blocking, and ties its
 * lifetime to the host that opened it. The window owns the panel, and the tabs own the page.
 * Closing with Ok first lets each page write its values and then saves the file. The host keeps a
 * weak pointer to the window, so its destructor can take down one that is still open.
 */
#include "ui/LyraxSettingsDialog.h"

#include "ui/DialogPanelWithOkClose.h"
#include "ui/GeneralSettingsComponent.h"
#include "ui/LyraxColourIds.h"

LyraxSettingsDialog::Host::~Host()
{
    // The page goes now, while the settings still exist, and before its window, as when
    // the window closes; the window's completion callback then finds nothing left to do.
    if (auto* window = settingsWindow.getComponent())
    {
        // The window holds its content through a pointer that clears itself, so its own destructor
        // does not delete the content again.
        delete window->getContentComponent();
        delete window;
    }
    captureFolderMessage.close();
}

void LyraxSettingsDialog::showSettings (juce::Component* parent, bool isAra, LyraxLookAndFeel& lookAndFeel)
{
    auto* host = dynamic_cast<Host*> (parent);
    if (host == nullptr)
    {
        jassertfalse; // the editor view opens the window
        juce::Logger::writeToLog ("The settings window was asked for without an editor view; it stays closed.");
        return;
    }

    auto& appSettings = host->getAppSettings();

    auto* tabs = new juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop);
    tabs->setSize (windowWidth, windowHeight);

    auto* page = new GeneralSettingsComponent (appSettings, ! isAra, lookAndFeel, host->captureFolderMessage);
    page->setSize (400, 400);
    tabs->addTab ("General", juce::Colours::transparentBlack, page, true);

    auto* panel = new DialogPanelWithOkClose (tabs, 0, tabs->findColour (LyraxColourIds::panelColourId), true, true);
    juce::Component::SafePointer<DialogPanelWithOkClose> safePanel (panel);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour = parent->findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (panel);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    auto* window = options.create();
    window->setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    window->centreAroundComponent (parent, windowWidth, windowHeight);

    // The tabs are held weakly, but the settings by plain reference, so the settings have to
    // outlive the window.
    panel->closeCallback = [safeTabs = juce::Component::SafePointer<juce::TabbedComponent> (tabs), &appSettings] (bool ok) {
        if (! ok)
            return true;

        if (auto* tabbed = safeTabs.getComponent())
            for (int i = 0; i < tabbed->getNumTabs(); ++i)
                if (auto* settingsPage = dynamic_cast<LyraxSettingsPage*> (tabbed->getTabContentComponent (i)))
                    settingsPage->SaveSettings();

        // The file is written after the loop, because it has to contain what the pages have just
        // stored.
        appSettings.properties->save();
        return true;
    };

    host->settingsWindow = window;
    // On closing, the callback deletes the panel before the modal manager deletes the window.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safePanel] (int) { delete safePanel.getComponent(); }),
                             true);
    panel->grabKeyboardFocus();
}
