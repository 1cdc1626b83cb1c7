#pragma once

#include <functional>

namespace test
{
// Runs the test process's message loop (the calling thread is its message thread) for ms
// milliseconds, or until done() holds; false when the time ran out first.
void pump (int ms);
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000);
}
