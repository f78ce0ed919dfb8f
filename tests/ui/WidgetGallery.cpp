/*
 * Builds a single component with the widgets laid out at fixed coordinates, so that one painting
 * of it shows their states without any mouse input. The constructor does nearly all the work: it
 * creates each widget, puts it into its state and hands it to the local add function, which
 * records ownership and places it. Hover and press cannot be set on a JUCE button, so two small
 * subclasses paint with stored flags instead. The toolbar differs, because its items come from a
 * factory and hold children that nothing else owns. The destructor therefore frees those children
 * before the owning array deletes the toolbar.
 */
#include "tests/ui/WidgetGallery.h"

#include "ui/LyraxColourIds.h"
#include "ui/ProgressGaugeGuiAttachment.h"

class WidgetGallery::ShownButton : public juce::TextButton
{
public:
    ShownButton (const juce::String& caption, bool hovered, bool pressed)
        : juce::TextButton (caption),
          over (hovered),
          down (pressed)
    {
    }

    // The two unnamed flags are the real mouse state that JUCE passes in, and they are dropped.
    // Toggle and enabled states are not forced here, since the drawing reads them from the button
    // itself.
    void paintButton (juce::Graphics& g, bool, bool) override { juce::TextButton::paintButton (g, over, down); }

private:
    bool over, down;
};

class WidgetGallery::ShownToggle : public juce::ToggleButton
{
public:
    ShownToggle (const juce::String& caption, bool hovered)
        : juce::ToggleButton (caption),
          over (hovered)
    {
    }

    // The last argument is fixed at false, so a toggle can be shown hovered but not pressed.
    void paintButton (juce::Graphics& g, bool, bool) override { juce::ToggleButton::paintButton (g, over, false); }

private:
    bool over;
};

namespace
{
// A toolbar item that shows a label or a combo box, or is a plain button of an id.
class GalleryItem : public juce::ToolbarItemComponent
{
public:
    GalleryItem (int id, const juce::String& caption, int itemWidth, bool toggledOn = false)
        : juce::ToolbarItemComponent (id, caption, true),
          preferredWidth (itemWidth)
    {
        setToggleState (toggledOn, juce::dontSendNotification);
    }

    // Toolbar depth and orientation are ignored. Equal preferred, minimum and maximum sizes stop
    // the toolbar from stretching or squeezing the item, and returning true tells it that the item
    // can be shown.
    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        preferred = minSize = maxSize = preferredWidth;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    // Runs when the toolbar sizes the item, so a child has to be added before that, as createItem
    // does. The inset takes 4 pixels off the width and 16 off the height: an area of 140 x 40
    // gives a child of 136 x 24.
    void contentAreaChanged (const juce::Rectangle<int>& area) override
    {
        for (auto* child : getChildren())
            child->setBounds (area.reduced (2, 8));
    }

private:
    int preferredWidth;
};

class GalleryToolbarFactory : public juce::ToolbarItemFactory
{
public:
    // Each id listed here needs a case in createItem. The default set is the same list, so
    // addDefaultItems creates one item of each, in this order.
    void getAllToolbarItemIds (juce::Array<int>& ids) override { ids.addArray ({ 1, 2, 5, 7 }); }
    void getDefaultItemSet (juce::Array<int>& ids) override { getAllToolbarItemIds (ids); }
    // The caller takes ownership of the returned item, but not of a combo box or label inside it:
    // a JUCE component does not delete its children. deleteItemChildren does that for the gallery.
    juce::ToolbarItemComponent* createItem (int itemId) override
    {
        switch (itemId)
        {
            case 1:
                return new GalleryItem (1, "Logo", 60);
            case 2:
                return new GalleryItem (2, "Toggled", 90, true);
            case 5:
            {
                auto* item = new GalleryItem (5, "Algorithm", 160);
                auto* combo = new juce::ComboBox();
                combo->addItem ("Drums", 1);
                combo->setSelectedId (1);
                item->addAndMakeVisible (combo);
                return item;
            }
            case 7:
            {
                auto* item = new GalleryItem (7, "Snap", 140);
                auto* label = new juce::Label ({}, "Snap: 1/16");
                item->addAndMakeVisible (label);
                return item;
            }
            default:
                return nullptr;
        }
    }
};

GalleryToolbarFactory toolbarFactory;

// Owned children of the toolbar items, deleted with them.
void deleteItemChildren (juce::Toolbar& toolbar)
{
    // The inner loop counts down because deleting a component also removes it from its parent,
    // which would shift the indexes of the children after it. The items themselves stay in place
    // and remain the toolbar's to delete.
    for (int i = 0; i < toolbar.getNumItems(); ++i)
        if (auto* item = toolbar.getItemComponent (i))
            for (int c = item->getNumChildComponents(); --c >= 0;)
                delete item->getChildComponent (c);
}
} // namespace

WidgetGallery::WidgetGallery()
{
    const auto add = [this] (juce::Component* c, juce::Rectangle<int> bounds) {
        // This array is the owner; addAndMakeVisible merely links the component as a child. Being
        // a member, the array is destroyed before the Component base, so the widgets can still
        // detach themselves from a live parent.
        widgets.add (c);
        c->setBounds (bounds);
        addAndMakeVisible (c);
        return c;
    };

    // Row 1: text buttons of every style and state.
    struct ButtonState
    {
        const char* text;
        bool hovered, pressed, toggledOn, enabled;
    };
    // "Press" is hovered as well, as a button under a held mouse would be. "Off on" combines
    // disabled with toggled on.
    const ButtonState states[] { { "Rest", false, false, false, true }, { "Hover", true, false, false, true }, { "Press", true, true, false, true }, { "Toggled", false, false, true, true }, { "Disabled", false, false, false, false }, { "Off on", false, false, true, false } };
    // Lays out one button per state, 100 wide and 110 apart: x runs 20, 130, ... 570, so the row
    // ends at 670, clear of the joined pair at 700. Rows differ in their height on the page, the
    // component name and the optional property.
    const auto buttonRow = [&] (int y, const juce::String& name, const char* property) {
        int x = 20;
        for (const auto& s : states)
        {
            auto* b = new ShownButton (s.text, s.hovered, s.pressed);
            // Replaces the name that the button took from its caption. The visible text is stored
            // separately and stays, so the first row has captions but empty names.
            b->setName (name);
            if (property != nullptr)
                b->getProperties().set (property, true);
            b->setToggleState (s.toggledOn, juce::dontSendNotification);
            b->setEnabled (s.enabled);
            add (b, { x, y, 100, 30 });
            // True exactly once: the first row is the one with neither name nor property, and
            // "Toggled" is its one state both on and enabled. That is the button at x = 350, y =
            // 20, which toggledButton() returns.
            if (name.isEmpty() && property == nullptr && s.toggledOn && s.enabled)
                toggled = b;
            x += 110;
        }
    };
    buttonRow (20, {}, nullptr);
    buttonRow (60, "Text", nullptr);
    buttonRow (100, "OnDlg", "compactAutoFit");
    buttonRow (140, "keep-noUp-", "secondaryAction");

    auto* left = new ShownButton ("Left", false, false);
    // The pair touches: 700 + 80 = 780 is where the right button starts, and the edges marked as
    // connected are the two that meet.
    left->setConnectedEdges (juce::Button::ConnectedOnRight);
    add (left, { 700, 20, 80, 30 });
    auto* right = new ShownButton ("Right", true, false);
    right->setConnectedEdges (juce::Button::ConnectedOnLeft);
    add (right, { 780, 20, 80, 30 });

    // Row 2: check boxes and radio buttons.
    int x = 20;
    for (const auto& [text, on, hovered, enabled, radio] :
         { std::tuple { "Check", false, false, true, false }, std::tuple { "Checked", true, false, true, false },
           std::tuple { "Hovered", true, true, true, false }, std::tuple { "Disabled", true, false, false, false },
           std::tuple { "Radio", false, false, true, true }, std::tuple { "Chosen", true, false, true, true },
           std::tuple { "Off", true, false, false, true } })
    {
        // State and radio group are both set before add gives the button a parent. JUCE switches
        // off the other members of a radio group among siblings, so here "Chosen" and "Off" can
        // both stay on. Joining the group after add would turn "Chosen" off when "Off" joined.
        auto* t = new ShownToggle (text, hovered);
        t->setToggleState (on, juce::dontSendNotification);
        t->setEnabled (enabled);
        if (radio)
            t->setRadioGroupId (1);
        add (t, { x, 190, 120, 26 });
        x += 125;
    }

    // Row 3: combo boxes, labels and text editors.
    for (const auto& [text, enabled, bounds] : { std::tuple { "Combo", true, juce::Rectangle<int> (20, 240, 150, 28) },
                                                 std::tuple { "Disabled", false, juce::Rectangle<int> (180, 240, 150, 28) } })
    {
        auto* combo = new juce::ComboBox();
        // Item ids start at 1 because JUCE reserves 0 for "nothing selected".
        combo->addItem (text, 1);
        combo->setSelectedId (1);
        combo->setEnabled (enabled);
        add (combo, bounds);
    }
    add (new juce::Label ({}, "A label"), { 350, 240, 100, 28 });
    auto* disabledLabel = new juce::Label ({}, "Disabled label");
    disabledLabel->setEnabled (false);
    add (disabledLabel, { 450, 240, 120, 28 });
    auto* arial = new juce::Label ({}, "Arial text");
    arial->setFont (juce::Font ("Arial", "Regular", 15.0f));
    add (arial, { 580, 240, 100, 28 });
    auto* single = new juce::TextEditor();
    single->setText ("Single line");
    add (single, { 700, 240, 150, 24 });
    auto* multi = new juce::TextEditor();
    multi->setMultiLine (true);
    multi->setText ("Two\nlines");
    add (multi, { 860, 240, 150, 40 });
    auto* readOnly = new juce::TextEditor();
    readOnly->setText ("Read only");
    readOnly->setReadOnly (true);
    add (readOnly, { 1020, 240, 150, 24 });

    // Row 4: sliders.
    for (const auto& [style, bounds] : { std::pair { juce::Slider::LinearHorizontal, juce::Rectangle<int> (20, 300, 200, 30) },
                                         std::pair { juce::Slider::TwoValueHorizontal, juce::Rectangle<int> (20, 340, 200, 30) },
                                         std::pair { juce::Slider::ThreeValueHorizontal, juce::Rectangle<int> (20, 380, 200, 30) },
                                         std::pair { juce::Slider::LinearBar, juce::Rectangle<int> (20, 420, 200, 24) },
                                         std::pair { juce::Slider::LinearVertical, juce::Rectangle<int> (230, 300, 30, 150) } })
    {
        auto* slider = new juce::Slider (style, juce::Slider::NoTextBox);
        // The range comes first because a slider clamps its values to it.
        slider->setRange (0.0, 1.0);
        // A two-value slider has no single value, so it gets just the outer thumbs. A three-value
        // slider gets both calls, outer thumbs first, because its middle value is held between
        // them: 0.2, 0.5, 0.8.
        if (slider->isTwoValue() || slider->isThreeValue())
            slider->setMinAndMaxValues (0.2, 0.8, juce::dontSendNotification);
        if (! slider->isTwoValue())
            slider->setValue (0.5, juce::dontSendNotification);
        add (slider, bounds);
    }
    int knobX = 280;
    for (const auto& [value, enabled, readout] : { std::tuple { 0.0, true, false }, std::tuple { 0.6, true, false },
                                                   std::tuple { 0.6, false, false }, std::tuple { 0.4, true, true } })
    {
        // The readout knob has a text box below it and 40 extra pixels of height to hold it. The
        // four knobs start at x = 280, 390, 500 and 610, ending at 710, before the tabs at 740.
        auto* knob = new juce::Slider (juce::Slider::RotaryVerticalDrag, readout ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        if (readout)
            knob->getProperties().set ("sensitivityReadout", true);
        knob->setRange (0.0, 1.0);
        knob->setValue (value, juce::dontSendNotification);
        knob->setEnabled (enabled);
        add (knob, { knobX, 300, 100, readout ? 140 : 100 });
        knobX += 110;
    }

    // Row 5: tabs, a group, property rows.
    auto* tabs = new juce::TabbedButtonBar (juce::TabbedButtonBar::TabsAtTop);
    // Index -1 appends, so the tabs keep the order of this list.
    for (auto* name : { "First", "Second", "Third" })
        tabs->addTab (name, juce::Colours::transparentBlack, -1);
    tabs->setCurrentTabIndex (0);
    add (tabs, { 740, 300, 440, 30 });
    auto* group = new juce::GroupComponent ({}, "Group");
    add (group, { 740, 340, 200, 110 });
    auto* panel = new juce::PropertyPanel();
    // The panel takes ownership of these rows in addProperties, so they must not go through add as
    // well, or they would be deleted twice.
    juce::Array<juce::PropertyComponent*> rows;
    rows.add (new juce::TextPropertyComponent (juce::Value (juce::var ("Text")), "Text row", 40, false));
    rows.add (new juce::BooleanPropertyComponent (juce::Value (juce::var (true)), "Boolean row", "On"));
    // The value 1 is matched against the list { 1, 2 }, not used as an index, so the row shows
    // "One".
    rows.add (new juce::ChoicePropertyComponent (juce::Value (juce::var (1)), "Choice row", { "One", "Two" }, { 1, 2 }));
    panel->addProperties (rows);
    add (panel, { 950, 340, 230, 110 });

    // Row 6: progress, scrollbars, the gauge, a resizer bar and the toolbar.
    add (new juce::ProgressBar (halfDone), { 20, 480, 200, 20 });
    // A value outside 0 to 1, here -1.0, makes JUCE draw the bar as indeterminate. Both bars keep
    // a reference to their double, so halfDone and busy must outlive them; they do, being declared
    // before widgets and so destroyed after it.
    add (new juce::ProgressBar (busy), { 20, 510, 200, 20 });
    auto* vertical = new juce::ScrollBar (true);
    vertical->setRangeLimits (0.0, 100.0);
    // The arguments are start and size: this thumb covers 20 to 50 of 100, and the horizontal one
    // below covers 50 to 70.
    vertical->setCurrentRange (20.0, 30.0);
    add (vertical, { 240, 470, 8, 120 });
    auto* horizontal = new juce::ScrollBar (false);
    horizontal->setRangeLimits (0.0, 100.0);
    horizontal->setCurrentRange (50.0, 20.0);
    add (horizontal, { 260, 470, 200, 8 });
    auto* gauge = new ProgressGaugeGuiAttachment ("Extracting Drums", nullptr);
    gauge->indeterminate = true;
    gauge->updateProgressBar();
    add (gauge, { 480, 480, 250, 25 });
    add (new juce::StretchableLayoutResizerBar (nullptr, 0, true), { 760, 470, 8, 120 });

    auto* toolbar = new juce::Toolbar();
    toolbar->addDefaultItems (toolbarFactory);
    add (toolbar, { 20, 620, 1160, 56 });
}

WidgetGallery::~WidgetGallery()
{
    // Has to happen in the destructor body. Once the array has deleted the toolbar and its items,
    // there is no way left to reach the combo box and the label.
    for (auto* c : widgets)
        if (auto* toolbar = dynamic_cast<juce::Toolbar*> (c))
            deleteItemChildren (*toolbar);
}

juce::Component& WidgetGallery::toggledButton()
{
    // Set by the first buttonRow call in the constructor. The button belongs to widgets, so the
    // reference is good for as long as the gallery lives.
    return *toggled;
}

void WidgetGallery::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::backgroundColourId));
}
