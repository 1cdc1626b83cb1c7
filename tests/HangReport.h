#pragma once

// A report of a test that hangs, so that a hang that the test runner ends names where each
// thread waits.
namespace test
{
// Starts a watchdog for the whole process. When one test has run for reportAfterSeconds (less
// than the time after which the test runner ends it), gdb writes the stacks of every thread of
// the process to standard error, once per test; the test then goes on as before. Nothing is
// reported when gdb is missing or may not attach. Call it after InitGoogleTest; a later call
// changes the time only.
void reportHangs (int reportAfterSeconds);

// How many reports have been written so far.
int hangReportsWritten();
}
