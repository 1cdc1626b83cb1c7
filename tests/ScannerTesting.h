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

// The non-empty lines of a file.
juce::StringArray lines (const juce::File& file);

// The processes that the test process started and has not reaped, finished ones included.
std::vector<int> childProcesses();

// A program that appends its process ID to a log and then becomes the real scanner program, so
// that a test can count the scanners that were started and reach them.
juce::File countingScanner (const juce::File& folder, const juce::File& log);
}
