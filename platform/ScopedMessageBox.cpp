/*
 * Shows JUCE alert windows asynchronously and ties each one to a move-only holder. The holder and
 * the modal callback meet in a shared State, which the callback references only weakly, so an
 * answer reaches the caller only while a holder still has that state and has not dismissed the
 * alert. Once shown, the window belongs to JUCE's modal manager and the state merely watches it.
 * The option builders at the end just fill in a juce::MessageBoxOptions for showScopedAsync.
 */
#include "platform/ScopedMessageBox.h"

namespace lyrax
{
// Lives on the heap so that moving the holder moves only the pointer and the callback keeps
// finding the same state.
struct ScopedMessageBox::State
{
    // Turns null by itself when the window is deleted, whoever deletes it.
    juce::Component::SafePointer<juce::AlertWindow> window;
    bool dismissedByOwner = false;
};

ScopedMessageBox::ScopedMessageBox (std::shared_ptr<State> stateToHold)
    : state (std::move (stateToHold))
{}

ScopedMessageBox::~ScopedMessageBox()
{
    close();
}

ScopedMessageBox::ScopedMessageBox (ScopedMessageBox&& other) noexcept
    : state (std::move (other.state))
{}

ScopedMessageBox& ScopedMessageBox::operator= (ScopedMessageBox&& other) noexcept
{
    // Without this test, assigning a box to itself would close its own alert.
    if (this != &other)
    {
        // The alert held so far has to go first, or overwriting the state would leave its window
        // on screen with no holder to close it.
        close();
        state = std::move (other.state);
    }
    return *this;
}

void ScopedMessageBox::close()
{
    if (state == nullptr)
        return;

    // Emptying the member first makes a repeated or nested close() do nothing, while the local
    // pointer keeps the state alive until the window is gone.
    auto closing = std::move (state);
    // Must precede exitModalState: if the callback runs while this function still holds the state,
    // only this flag keeps it from passing 0 on as an answer.
    closing->dismissedByOwner = true;

    if (auto* window = closing->window.getComponent())
    {
        // Deleted at once rather than later by the modal manager: the window keeps a raw
        // pointer to the component it is centred on, which may be going away with the
        // holder, and a look-and-feel change before a later deletion would lay the window
        // out around it. The modal manager then drops the window and calls the (now
        // silenced) callback.
        window->exitModalState (0);
        delete window;
    }
}

bool ScopedMessageBox::isOpen() const
{
    // An answered window can exist a little longer, until the modal manager deals with it, so a
    // non-null pointer alone does not mean that an answer is still awaited.
    return state != nullptr && state->window != nullptr && state->window->isCurrentlyModal();
}

juce::AlertWindow* ScopedMessageBox::getAlertWindow() const
{
    return state != nullptr ? state->window.getComponent() : nullptr;
}

ScopedMessageBox showScopedAsync (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* associated = options.getAssociatedComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel()
                                              : juce::LookAndFeel::getDefaultLookAndFeel();

    // The look-and-feel gives the buttons their answers: 0 alone, 1/0 as a pair, 1/2/0 as three.
    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                              options.getButtonText (0),
                                                                              options.getButtonText (1),
                                                                              options.getButtonText (2),
                                                                              options.getIconType(),
                                                                              options.getNumButtons(),
                                                                              associated));
    // The caller then gets an empty box, and the callback is dropped without being called.
    if (window == nullptr)
        return {};

    auto state = std::make_shared<ScopedMessageBox::State>();
    state->window = window.get();

    // The weak capture keeps the callback from prolonging the state's life; a failed lock means
    // that the holder has closed or is gone.
    auto onFinished = [weakState = std::weak_ptr<ScopedMessageBox::State> (state),
                       callback = std::move (callback)] (int answer) {
        const auto held = weakState.lock();
        if (held == nullptr || held->dismissedByOwner)
            return;
        // Cleared before the callback runs, so that a callback which asks the holder finds it
        // closed, and one which destroys the holder does not delete the window a second time.
        held->window = nullptr;
        if (callback)
            callback (answer);
    };

    // The first true gives the window keyboard focus; the last has it deleted on dismissal, which
    // is why the unique_ptr must let go right after.
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onFinished)), true);
    window.release(); // the modal manager deletes it when it is dismissed
    return ScopedMessageBox (std::move (state));
}

namespace
{
    juce::MessageBoxOptions makeOptions (juce::MessageBoxIconType iconType,
                                         const juce::String& title,
                                         const juce::String& message,
                                         juce::Component* associatedComponent)
    {
        return juce::MessageBoxOptions()
            .withIconType (iconType)
            .withTitle (title)
            .withMessage (message)
            .withAssociatedComponent (associatedComponent);
    }
} // namespace

juce::MessageBoxOptions makeOptionsYesNo (juce::MessageBoxIconType iconType, const juce::String& title,
                                          const juce::String& message, const juce::String& yesButtonText,
                                          const juce::String& noButtonText, juce::Component* associatedComponent)
{
    // The order of the calls matters: swapping them would swap the answers 1 and 0.
    return makeOptions (iconType, title, message, associatedComponent).withButton (yesButtonText).withButton (noButtonText);
}

juce::MessageBoxOptions makeOptionsOkCancel (juce::MessageBoxIconType iconType, const juce::String& title,
                                             const juce::String& message, const juce::String& okButtonText,
                                             const juce::String& cancelButtonText, juce::Component* associatedComponent)
{
    return makeOptions (iconType, title, message, associatedComponent).withButton (okButtonText).withButton (cancelButtonText);
}

juce::MessageBoxOptions makeOptionsOk (juce::MessageBoxIconType iconType, const juce::String& title,
                                       const juce::String& message, const juce::String& buttonText,
                                       juce::Component* associatedComponent)
{
    // With a single button, the answer 0 means acknowledged, not refused.
    return makeOptions (iconType, title, message, associatedComponent).withButton (buttonText);
}
} // namespace lyrax
