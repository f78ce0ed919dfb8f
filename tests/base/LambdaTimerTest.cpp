/*
 * Runs a timer against a pumped message loop and checks that its function repeats on the message
 * thread, falls silent after stopTimer, and may be left out altogether.
 */
#include "base/LambdaTimer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

TEST (LambdaTimer, CallsItsFunctionOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = false;
    LambdaTimer timer ([&] {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    timer.startTimer (10);
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return calls >= 2; }, 2000));
    timer.stopTimer();
    EXPECT_TRUE (onMessageThread);

    // Taken after stopTimer, so a call that still slipped through in the next 50 ms would change
    // it.
    const auto callsWhenStopped = calls;
    lyrax::test::pumpMessages (50);
    EXPECT_EQ (calls, callsWhenStopped);
}

TEST (LambdaTimer, WithoutAFunctionDoesNothing)
{
    LambdaTimer timer;
    timer.startTimer (5);
    lyrax::test::pumpMessages (30);
    EXPECT_TRUE (timer.isTimerRunning());
}
