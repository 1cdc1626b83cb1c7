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

// Under the sanitizers (GCC 12's runtimes) a process forked while another thread of a busy
// process is inside the sanitizer's allocator or stack store can spin for ever before it runs the
// program it was started for: JUCE's launch allocates between fork and exec. A scanner started
// from the window tests' process, whose message thread allocates all the time, then now and
// again fails to start. The window tests that need every scanner of a scan to start skip that
// part there; they run whole in the Release build, and the scans' own tests run under the
// sanitizers.
constexpr bool forkedScannersMayHang =
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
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
