#pragma once
// Dispatching JUCE's messages from a test's main thread (the message thread),
// as the message loop would.
#include "support/EventWait.h"

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace messagepump
{
// Dispatches messages for the given time.
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Dispatches messages until the condition holds; false after the timeout.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = qmrtest::kEventWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (5);
    }
    return true;
}
} // namespace messagepump
