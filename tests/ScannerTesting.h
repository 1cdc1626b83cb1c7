#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <vector>

// What the tests of the scanner program, its client and the scans share.
namespace test
{
using Clock = std::chrono::steady_clock;
double secondsSince (Clock::time_point start);

// The probe time-out of the tests whose scans hold the hanging fixture, which waits that long for
// it: far beyond any real probe (a fixture's takes tens of milliseconds, a Zam's a few hundred),
// also in a sanitizer build on a machine busy with other work. Scans of real plug-ins alone keep
// the library's own time-out.
constexpr int probeTimeoutMs = 10000 * ORVANTEL_TEST_SLOWNESS;

// How long a hanging scanner lives before it ends by itself (JUCE's wait for its peer): a stop
// that returns before it has ended the scanner itself.
constexpr double scannerOwnEndSeconds = 8.0;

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
