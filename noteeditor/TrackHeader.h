#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The plain header strip at the left end of a timeline row that is not an audio track
    (the ruler's "Bars" header, and the base of the note editor's header): a title on
    the raised header background, and a context menu whose items and whose answer come
    from outside through onPopulateMenu and onMenuItemChosen.

    A right click opens the menu while the header, its owner and their parents are
    enabled and onPopulateMenu is set; the title lets clicks through to the header.
    Message thread only.
*/
class TrackHeader : public juce::Component
{
public:
    /** The chevron button that can open the menu; a class of its own for the look and
        feel, with no behaviour of its own. */
    class ContextMenuButton : public juce::DrawableButton
    {
    public:
        using juce::DrawableButton::DrawableButton;
    };

    /** @param title     the title shown, also the title label's name
        @param owner     the component the header belongs to (the ruler, the note
                         editor); may be null, and then the menu never opens; not owned
        @param showMenuButton  false, as every header of the editor is built, keeps the
                         chevron button hidden; true shows it at the top right, where
                         a click on it opens the menu */
    TrackHeader (const juce::String& title, juce::Component* owner, bool showMenuButton);
    ~TrackHeader() override;

    /** Fills the context menu just before it is shown. */
    std::function<void (juce::PopupMenu&)> onPopulateMenu;

    /** Receives the id of the chosen item; 0 when the menu was dismissed. */
    std::function<void (int)> onMenuItemChosen;

    /** Opens the context menu at the mouse; nothing while onPopulateMenu is empty. */
    void showPopupMenu();

    /** The menu's answer: passed on to `header`'s onMenuItemChosen, if the header and its
        callback exist. */
    static void popupItemChosen (int result, TrackHeader* header);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getTitleLabel() noexcept { return m_titleLabel; }
    ContextMenuButton& getContextMenuButton() noexcept { return m_contextMenuButton; }

private:
    juce::Label m_titleLabel;
    juce::Component* m_owner;
    ContextMenuButton m_contextMenuButton;

    JUCE_DECLARE_NON_COPYABLE (TrackHeader)
};
