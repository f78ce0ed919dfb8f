#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace lyrax
{
/** An asynchronous alert that closes with its holder.

    Move-only. Destroying it, assigning another box to it or calling close() dismisses
    the alert without calling its result callback. Message thread only.
*/
class ScopedMessageBox
{
public:
    ScopedMessageBox() = default;
    ~ScopedMessageBox();

    ScopedMessageBox (ScopedMessageBox&& other) noexcept;
    ScopedMessageBox& operator= (ScopedMessageBox&& other) noexcept;
    ScopedMessageBox (const ScopedMessageBox&) = delete;
    ScopedMessageBox& operator= (const ScopedMessageBox&) = delete;

    /** Dismisses the alert, if it is still open, without calling its callback. */
    void close();

    /** Whether the alert is still on screen waiting for an answer. */
    bool isOpen() const;

    /** The alert's window while it is open (for tests that press its buttons). */
    juce::AlertWindow* getAlertWindow() const;

    struct State;

private:
    friend ScopedMessageBox showScopedAsync (const juce::MessageBoxOptions&, std::function<void (int)>);
    explicit ScopedMessageBox (std::shared_ptr<State> stateToHold);

    std::shared_ptr<State> state;
};

/** Shows an alert asynchronously. The callback receives the answer: with one button 0;
    with two buttons 1 for the first and 0 for the second; with three 1, 2 and 0.
    Keep the returned box for as long as the question may stay open. */
ScopedMessageBox showScopedAsync (const juce::MessageBoxOptions& options, std::function<void (int)> callback);

/** A question with "Yes" (answer 1) and "No" (answer 0). */
juce::MessageBoxOptions makeOptionsYesNo (juce::MessageBoxIconType iconType,
                                          const juce::String& title,
                                          const juce::String& message,
                                          const juce::String& yesButtonText = "Yes",
                                          const juce::String& noButtonText = "No",
                                          juce::Component* associatedComponent = nullptr);

/** A question with "OK" (answer 1) and "Cancel" (answer 0). */
juce::MessageBoxOptions makeOptionsOkCancel (juce::MessageBoxIconType iconType,
                                             const juce::String& title,
                                             const juce::String& message,
                                             const juce::String& okButtonText = "OK",
                                             const juce::String& cancelButtonText = "Cancel",
                                             juce::Component* associatedComponent = nullptr);

/** A notice with one "OK" button (answer 0). */
juce::MessageBoxOptions makeOptionsOk (juce::MessageBoxIconType iconType,
                                       const juce::String& title,
                                       const juce::String& message,
                                       const juce::String& buttonText = "OK",
                                       juce::Component* associatedComponent = nullptr);
} // namespace lyrax
