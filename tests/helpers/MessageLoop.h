#pragma once

#include <functional>

namespace test
{
// A wait's time-out that only ends a hang: whatever a test waits for comes long before it, also
// on a machine busy with other work.
constexpr int hangTimeoutMs = 60000;

// Runs the test process's message loop (the calling thread is its message thread) for ms
// milliseconds, and then until every message posted by then has been delivered, however long
// a busy machine makes the message thread wait for its turns.
void pump (int ms);

// Runs the message loop until done() holds; false when the time ran out first.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = hangTimeoutMs);

// Runs the message loop until every message posted before the call has been delivered (they are
// delivered in the order they were posted): what they were to do is done, and what they did not
// do they will not do. False on a hang.
bool pumpPostedMessages();

// Runs the message loop until a timer of intervalMs started now has fired `ticks` times. JUCE
// calls its timers in the order they come due: every timer of the process with that interval or
// a shorter one has fired at least ticks - 1 times meanwhile. False on a hang.
bool pumpTimerTicks (int intervalMs, int ticks);
}
