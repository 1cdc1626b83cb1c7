#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <vector>

// What the tests of the scanner program, its client and the scans share.
namespace test
{
using Clock = std::chrono::steady_clock;
double secondsSince (Clock::time_point start);

// A time-out long enough for a real probe, even in a sanitizer build under load.
constexpr int probeTimeoutMs = 1000 * ORVANTEL_TEST_SLOWNESS;

// Under the thread sanitizer (GCC 12's runtime) a process forked while another thread of a busy
// process is inside the sanitizer's stack store can spin for ever before it runs the program it
// was started for: JUCE's launch allocates between fork and exec. A scanner started from the
// window tests' process, whose message thread allocates all the time, then fails to start.
// Those tests do not rely on every scanner starting there; the same scans run in the other
// builds, and the scans' own tests run under the thread sanitizer.
constexpr bool forkedScannersMayHang =
#if defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// The non-empty lines of a file.
juce::StringArray lines (const juce::File& file);

// The processes that the test process started and has not reaped, finished ones included.
std::vector<int> childProcesses();

// A program that appends its process ID to a log and then becomes the real scanner program, so
// that a test can count the scanners that were started and reach them.
juce::File countingScanner (const juce::File& folder, const juce::File& log);
}
