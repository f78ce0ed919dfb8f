/*
 * Builds a settings page whose rows edit juce::Value members, and writes those to AppSettings when
 * SaveSettings is called. The constructor loads the values, buildProps ties rows to them, and
 * resized stacks the rows in a scrolling viewport. The theme alone acts before saving:
 * valueChanged hands it to the look and feel, and the destructor puts the stored one back if the
 * two differ. A new capture folder is checked and stored during saving, while the question about
 * moving old files is answered later, by a static function that does not need the page.
 */
#include "ui/GeneralSettingsComponent.h"

#include "model/LyraxDrumThemes.h"
#include "ui/ColourPropertyComponent.h"
#include "ui/FilePathPropertyComponent.h"
#include "ui/LyraxColourIds.h"
#include "ui/LyraxLabelPropertyComponent.h"
#include "ui/ViewCaptureFolderComponent.h"

#include <cmath>
#include <cstring>

namespace
{
using Keys = AppSettings::Keys;
using Defaults = AppSettings::Defaults;

constexpr int rowHeight = 25;
constexpr int rowGap = 10;
// Rows start at x 40, which leaves the strip on their left to the info buttons: 16 pixels wide and
// centred on x 16, they cover x 8 to 24.
constexpr int rowLeft = 40;
constexpr int infoButtonSize = 16;
constexpr int infoButtonCentreX = 16;

const char* const captureFolderNotChangedTitle = "Capture Folder Not Changed";

// Rows whose children the layout gives the preferred height, centred where they were.
bool takesRowHeightChildren (juce::PropertyComponent& row)
{
    // A multi-line editor keeps the height its row gave it; squeezed to the preferred height it
    // could hide its lines.
    if (auto* text = dynamic_cast<juce::TextPropertyComponent*> (&row))
        return ! text->isTextEditorMultiLine();
    return dynamic_cast<juce::ChoicePropertyComponent*> (&row) != nullptr
           || dynamic_cast<juce::ButtonPropertyComponent*> (&row) != nullptr
           || dynamic_cast<juce::BooleanPropertyComponent*> (&row) != nullptr;
}
} // namespace

GeneralSettingsComponent::GeneralSettingsComponent (AppSettings& settings,
                                                    bool isNonAraMode,
                                                    LyraxLookAndFeel& sharedLookAndFeel,
                                                    lyrax::ScopedMessageBox& messageHolder)
    : appSettings (settings),
      isNonAra (isNonAraMode),
      lookAndFeel (sharedLookAndFeel),
      captureFolderMessage (messageHolder)
{
    themeValue = juce::String (appSettings.GetDrumTheme().id);
    // With ARA the colour and folder values stay void, so buildProps and SaveSettings test the
    // same flag before they use them.
    if (isNonAra)
    {
        midiNoteColourValue = appSettings.GetMidiNoteColor();
        waveformColourValue = appSettings.GetClipColor();
        captureFolderValue = appSettings.GetCaptureFolder().getFullPathName();
    }
    wheelActionValue = appSettings.properties->getIntValue (Keys::mouseWheelAction, Defaults::mouseWheelAction);
    reverseWheelValue = appSettings.properties->getBoolValue (Keys::reverseMouseWheel, Defaults::reverseMouseWheel);

    propertyGroup.descriptionText.append ("General Settings",
                                          juce::Font (18.0f),
                                          propertyGroup.getLookAndFeel().findColour (LyraxColourIds::textColourId));
    propertyGroup.descriptionText.setLineSpacing (5.0f);
    propertyGroup.descriptionText.setJustification (juce::Justification::centredLeft);
    propertyGroup.descriptionText.setWordWrap (juce::AttributedString::byWord);

    // Passing false leaves ownership here: propertyGroup is a member, and a viewport that deleted
    // it too would destroy it twice.
    viewport.setViewedComponent (&propertyGroup, false);
    addAndMakeVisible (viewport);
    buildProps();

    themeValue.addListener (this);
}

GeneralSettingsComponent::~GeneralSettingsComponent()
{
    themeValue.removeListener (this);

    // After a save the stored theme matches the one shown and nothing happens; a preview that was
    // not saved differs by id and is replaced. The ids are C strings, so strcmp compares their
    // text and not their addresses.
    const auto& stored = appSettings.GetDrumTheme();
    if (std::strcmp (lookAndFeel.getCurrentTheme().id, stored.id) != 0)
        lookAndFeel.applyTheme (stored);
}

void GeneralSettingsComponent::buildProps()
{
    PropertyListBuilder rows;
    const auto sectionTitle = [this] (const char* title) {
        return new LyraxLabelPropertyComponent (lookAndFeel, TRANS (title), rowHeight, true,
                                                juce::Font (16.0f, juce::Font::bold), juce::Justification::centredLeft);
    };

    // Both arrays are filled in the same order, because the choice row pairs them by index:
    // picking the third name writes the third id into themeValue. The value thus holds an id, not
    // a list position, and reordering the themes leaves stored choices intact.
    juce::StringArray themeNames;
    juce::Array<juce::var> themeIds;
    for (const auto* theme : LyraxDrumThemes::all)
    {
        themeNames.add (theme->name);
        themeIds.add (juce::String (theme->id));
    }

    rows.add (sectionTitle ("Appearance"));
    rows.add (new juce::ChoicePropertyComponent (themeValue, "Theme", themeNames, themeIds),
              "Preview the interface accent and MIDI velocity colors immediately. Click OK to keep the theme or Cancel to "
              "restore it.");

    if (isNonAra)
    {
        rows.add (sectionTitle ("Colors"));
        rows.add (new ColourPropertyComponent ("Waveform Color", waveformColourValue, juce::Colours::white,
                                               std::make_unique<ColorPicker> (ColorPicker::showAlphaChannel
                                                                              | ColorPicker::showColourAtTop
                                                                              | ColorPicker::showSliders
                                                                              | ColorPicker::showColourspace)));
        rows.add (sectionTitle ("Captured Audio"));
        rows.add (new FilePathPropertyComponent (captureFolderValue, "Capture Audio Path", true),
                  "[non-Ara mode] This is the directory used to save captured audio.");
        rows.add (new ViewCaptureFolderComponent (TRANS ("Cache folder"), appSettings),
                  "View the the Captured audio folder.\n\nAudio captured by Lyrax Dizud are saved to this folder.");
    }

    rows.add (sectionTitle ("Mouse"));
    rows.add (new juce::ChoicePropertyComponent (wheelActionValue, "Mouse Wheel Action", { "Zoom", "Scroll" }, { 0, 1 }),
              "This determines what happens when the mouse wheel is moved.");
    rows.add (new juce::BooleanPropertyComponent (reverseWheelValue, "Reverse mouse wheel", {}),
              "Select this option to reverse the direction when scrolling with the mouse wheel.");

    propertyGroup.setProperties (rows);
}

void GeneralSettingsComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    viewport.setBounds (0, 0, width, height);

    int y = 10;
    // The layout is created first because its height decides where the rows begin. A title 21.6
    // pixels high counts as 21, so y goes from 10 to 41; with no height the rows start at 10.
    propertyGroup.descriptionLayout.createLayout (propertyGroup.descriptionText, static_cast<float> (width - 50));
    if (const auto descriptionHeight = static_cast<int> (propertyGroup.descriptionLayout.getHeight()); descriptionHeight > 0)
        y += descriptionHeight + 10;

    for (auto* row : propertyGroup.propertyComponents)
    {
        const int preferred = row->getPreferredHeight();
        // The multiplier adds further preferred heights to the first: 25 with a multiplier of 2
        // gives 25 + 2 * 25 = 75.
        const int rowTotal = preferred + propertyGroup.getHeightMultiplier (*row) * preferred;

        if (auto* info = propertyGroup.getInfoButtonFor (*row))
            info->setBounds (juce::Rectangle<int> (infoButtonSize, infoButtonSize).withCentre ({ infoButtonCentreX, y + rowTotal / 2 }));

        // The row is sized before its children are adjusted, since a size change runs the row's
        // own layout, which would undo the adjustment.
        row->setBounds (rowLeft, y, width - 60, rowTotal);

        // Each child is resized around its own centre: at y 2 and 71 high with a preferred height
        // of 25, it moves to 2 + 46 / 2 = 25. A second pass changes nothing, because the height
        // then equals the preferred one and the offset is 0.
        if (takesRowHeightChildren (*row))
            for (auto* child : row->getChildren())
                child->setBounds (child->getX(), child->getY() + (child->getHeight() - preferred) / 2, child->getWidth(), preferred);

        y += row->getHeight() + rowGap;
    }

    // The total height is known only now. When y exceeds the page height, the group outgrows the
    // viewport and can be scrolled.
    propertyGroup.setBounds (0, 0, width - 10, juce::jmax (height, y));
}

// This listener is registered on themeValue alone, so the argument needs no check. The change
// reaches the look and feel but not the settings, which is what lets the destructor undo it.
void GeneralSettingsComponent::valueChanged (juce::Value&)
{
    const auto& theme = LyraxDrumThemes::FindById (themeValue.toString().toRawUTF8());
    if (std::strcmp (theme.id, lookAndFeel.getCurrentTheme().id) != 0)
        lookAndFeel.applyTheme (theme);
}

void GeneralSettingsComponent::SaveSettings()
{
    if (isNonAra)
    {
        appSettings.StoreAndSave (Keys::midiNoteColor, midiNoteColourValue.toString());
        appSettings.StoreAndSave (Keys::waveformColor, waveformColourValue.toString());
        saveCaptureFolder();
    }

    appSettings.StoreAndSave (Keys::mouseWheelAction, static_cast<int> (wheelActionValue.getValue()));
    appSettings.StoreAndSave (Keys::reverseMouseWheel, static_cast<bool> (reverseWheelValue.getValue()));
    appSettings.StoreAndSave (Keys::drumTheme, juce::String (LyraxDrumThemes::FindById (themeValue.toString().toRawUTF8()).id));

    // Listeners are told last, so that they read the new settings as a full set. The move question
    // may still be open at this point.
    appSettings.listeners.call ([] (AppSettings::Listener& l) { l.appSettingsChanged(); });
}

void GeneralSettingsComponent::saveCaptureFolder()
{
    const auto oldFolder = appSettings.GetCaptureFolder();
    const auto text = captureFolderValue.toString();

    // A relative path would resolve against whatever the host's working folder is.
    if (! juce::File::isAbsolutePath (text))
    {
        warnAboutCaptureFolder ("The capture folder must be a full path, such as /home/me/Captures. Captured audio stays in "
                                + oldFolder.getFullPathName() + ".");
        return;
    }

    // Paths compare as the file system does: on this system letter case matters.
    const juce::File newFolder (text);
    // An unchanged folder brings neither a write nor a question. File drops a trailing separator,
    // so /home/me/Captures/ equals /home/me/Captures.
    if (newFolder == oldFolder)
        return;

    if (! newFolder.isDirectory())
    {
        const auto created = newFolder.createDirectory();
        if (created.failed() || ! newFolder.isDirectory())
        {
            juce::Logger::writeToLog ("Cannot create the capture folder " + newFolder.getFullPathName() + ".");
            warnAboutCaptureFolder ("Cannot create the folder " + newFolder.getFullPathName() + ". Captured audio stays in "
                                    + oldFolder.getFullPathName() + ".");
            return;
        }
    }

    // The call only opens the question; the answer comes after this method has returned. The new
    // folder is therefore stored first, and if moveCaptureFiles later puts the old one back, that
    // is not overwritten. Answering No still keeps the new folder and merely leaves the files
    // behind.
    promptAndMoveCaptureFiles (oldFolder, newFolder);
    appSettings.SetCaptureFolder (text);
}

void GeneralSettingsComponent::warnAboutCaptureFolder (const juce::String& message)
{
    captureFolderMessage = lyrax::showScopedAsync (lyrax::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                         captureFolderNotChangedTitle, message, "OK", this),
                                                   nullptr);
}

void GeneralSettingsComponent::promptAndMoveCaptureFiles (const juce::File& oldFolder, const juce::File& newFolder)
{
    auto options = lyrax::makeOptionsYesNo (juce::MessageBoxIconType::QuestionIcon,
                                            "Move Captured Audio Files",
                                            "Do you want to move all files from the current capture folder to the new one?",
                                            "Yes",
                                            "No",
                                            this);

    // The folders are captured by value, since the references passed in may end with the caller.
    // The settings are captured by reference and the page not at all, so handling the answer does
    // not touch the page.
    captureFolderMessage = lyrax::showScopedAsync (options, [oldFolder, newFolder, &settings = appSettings] (int answer) {
        moveCaptureFiles (answer, oldFolder, newFolder, settings);
    });
}

void GeneralSettingsComponent::moveCaptureFiles (int answer,
                                                 const juce::File& oldFolder,
                                                 const juce::File& newFolder,
                                                 AppSettings& settings)
{
    if (answer != 1)
        return;
    if (oldFolder == newFolder || oldFolder.getFullPathName().isEmpty() || ! oldFolder.isDirectory())
        return;

    if (newFolder.getFullPathName().isEmpty() || ! newFolder.exists())
        newFolder.createDirectory();

    if (! newFolder.isDirectory())
    {
        juce::Logger::writeToLog ("The capture folder " + newFolder.getFullPathName()
                                  + " is gone; captured audio stays in " + oldFolder.getFullPathName() + ".");
        // The new path was stored when the question opened, so it has to be replaced here, or the
        // settings would keep naming a folder that is not there.
        settings.SetCaptureFolder (oldFolder.getFullPathName());
        return;
    }

    // The list is complete before the first move, so moving files out does not disturb the loop.
    // Subfolders stay behind.
    for (const auto& file : oldFolder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        const auto target = newFolder.getChildFile (file.getFileName());
        // moveFileTo deletes an existing target first, so without this test a kick.wav in the new
        // folder would be lost to the old one.
        if (target.exists())
        {
            juce::Logger::writeToLog ("Kept " + file.getFullPathName() + " in the old capture folder: "
                                      + newFolder.getFullPathName() + " already holds a file of that name.");
            continue;
        }
        if (! file.moveFileTo (target))
            juce::Logger::writeToLog ("Cannot move " + file.getFullPathName() + " to " + newFolder.getFullPathName() + ".");
    }
}
