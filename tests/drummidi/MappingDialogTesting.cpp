#include "tests/drummidi/MappingDialogTesting.h"

namespace DrumMidi::test
{
juce::Component* findById (juce::Component& root, const juce::String& id)
{
    // Depth first with root included, so the first match in child order wins if an id repeats.
    if (root.getComponentID() == id)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;
    return nullptr;
}

juce::Button* findButton (juce::Component& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

HeaderStandIn::HeaderStandIn()
{
    setBounds (60, 60, 700, 700);
    addToDesktop (0);
    setVisible (true);
}

void HeaderStandIn::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void MappingDialogTest::TearDown()
{
    // The window goes first; the pump then delivers what it left queued while store, settings and
    // header still exist.
    window.reset();
    lyrax::test::pumpMessages (20);
}

SelectionSettings MappingDialogTest::selection()
{
    auto bound = SettingsFor (settings);
    // The init-capture copies the original selectMapping before the assignment replaces it, so
    // inner does not call itself. failSelection is read at each call and can be switched at any
    // time.
    bound.selectMapping = [this, inner = bound.selectMapping] (const Mapping& mapping) {
        if (failSelection)
            return juce::Result::fail ("Cannot save the selected drum mapping to application settings.");
        return inner (mapping);
    };
    return bound;
}

void MappingDialogTest::open()
{
    openMappingDialog (window, store, selection(), header);
    ASSERT_NE (getMappingEditor (window.get()), nullptr);
}

std::string MappingDialogTest::addPreset (const std::string& name, int snare, const std::string& description)
{
    auto mapping = BuiltInMappings().front();
    mapping.name = name;
    mapping.notes[1] = snare;
    mapping.description = description;
    std::string id;
    // A failed save marks the test as failed but does not stop it.
    const auto result = store.SaveUserPreset (mapping, id, nullptr, nullptr, true);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return id;
}

void MappingDialogTest::storeSelection (const std::string& id)
{
    const auto* mapping = MappingStore::find (store.getState(), id);
    ASSERT_NE (mapping, nullptr);
    ASSERT_TRUE (SettingsFor (settings).selectMapping (*mapping).wasOk());
}

void MappingDialogTest::choose (const juce::String& name)
{
    auto& box = part<juce::ComboBox> ("mappingPresets");
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == name)
        {
            // A synchronous notification means the box's listeners have run before choose()
            // returns.
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return;
        }
    FAIL() << "no entry " << name;
}

void MappingDialogTest::click (const juce::String& id)
{
    part<juce::Button> (id).triggerClick();
    lyrax::test::pumpMessages (30);
}

void MappingDialogTest::answer (const juce::String& button)
{
    auto* alert = editor().getMessageBox().getAlertWindow();
    ASSERT_NE (alert, nullptr);
    auto* b = findButton (*alert, button);
    ASSERT_NE (b, nullptr);
    b->triggerClick();
    // triggerClick only posts the click, so this waits until the box has closed.
    ASSERT_TRUE (lyrax::test::pumpUntil ([this] { return ! editor().getMessageBox().isOpen(); }));
}
} // namespace DrumMidi::test
