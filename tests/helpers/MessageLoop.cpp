/*
 * Drives the JUCE message loop for tests. pump runs it for a fixed time and then flushes posted
 * messages. pumpUntil polls a condition in 5 ms slices until it holds or the timeout passes.
 * pumpPostedMessages waits for a marker posted behind earlier messages. pumpTimerTicks waits until
 * a Timer has fired the given number of times.
 */
#include "tests/helpers/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace test
{
namespace
{
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
}

void pump (int ms)
{
    runLoop (ms);
    pumpPostedMessages();
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runLoop (5);
    }
    return true;
}

bool pumpPostedMessages()
{
    // Shared with the message, which a hang leaves queued.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    // Messages posted earlier are dispatched before the marker, so a true result means they have
    // all run.
    return pumpUntil ([&] { return delivered->load(); });
}

bool pumpTimerTicks (int intervalMs, int ticks)
{
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    } ticker;
    ticker.startTimer (intervalMs);
    return pumpUntil ([&] { return ticker.count >= ticks; });
}
}
