/*
 * Forwards each tick of a juce::Timer to a stored function that can be replaced.
 */
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A juce::Timer whose callback is a function. Message thread only. */
class LambdaTimer : public juce::Timer
{
public:
    LambdaTimer() = default;
    explicit LambdaTimer (std::function<void()> callbackToUse)
        : callback (std::move (callbackToUse))
    {}
    /* Stops before `callback` is destroyed, so no later tick calls a dead function. */
    ~LambdaTimer() override { stopTimer(); }

    void setCallback (std::function<void()> callbackToUse) { callback = std::move (callbackToUse); }

    void timerCallback() override
    {
        /* Calling an empty std::function would throw. */
        if (callback)
            callback();
    }

private:
    std::function<void()> callback;
};
