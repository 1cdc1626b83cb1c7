#include "tests/HangReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test
{
namespace
{
using Clock = std::chrono::steady_clock;

// The test that runs now: a number that each start changes, and when it started.
// Threading: written by the thread that runs the tests, read by the watchdog.
std::atomic<long> currentTest { 0 };
std::atomic<Clock::rep> startedAt { 0 };
std::atomic<int> reportAfter { 0 };
std::atomic<int> reportsWritten { 0 };

class TestStarts final : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        startedAt.store (Clock::now().time_since_epoch().count());
        currentTest.fetch_add (1);
    }

    void OnTestEnd (const ::testing::TestInfo&) override { currentTest.fetch_add (1); }
};

void writeStacks()
{
    const auto pid = std::to_string (getpid());
    const char* args[] = { "gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    if (posix_spawnp (&child, "gdb", &actions, nullptr, const_cast<char* const*> (args), environ) == 0)
        waitpid (child, nullptr, 0);
    else
        std::fprintf (stderr, "(no gdb to show the threads' stacks)\n");
    posix_spawn_file_actions_destroy (&actions);
}

// Threading: a thread of its own, which lives as long as the process.
void watch()
{
    long reported = -1;
    for (;;)
    {
        std::this_thread::sleep_for (std::chrono::seconds (1));
        const long test = currentTest.load();
        if (test % 2 == 0 || test == reported)
            continue; // between tests, or this one's stacks are out already
        const auto started = Clock::time_point (Clock::duration (startedAt.load()));
        const int reportAfterSeconds = reportAfter.load();
        if (Clock::now() - started < std::chrono::seconds (reportAfterSeconds) || currentTest.load() != test)
            continue;
        reported = test;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf (stderr, "\n=== %s.%s has run for %d s; the stacks of every thread:\n",
                      info != nullptr ? info->test_suite_name() : "?", info != nullptr ? info->name() : "?",
                      reportAfterSeconds);
        std::fflush (stderr);
        writeStacks();
        std::fprintf (stderr, "=== end of the stacks\n");
        std::fflush (stderr);
        reportsWritten.fetch_add (1);
    }
}
} // namespace

void reportHangs (int reportAfterSeconds)
{
    if (reportAfter.exchange (reportAfterSeconds) != 0)
        return; // watched already; the new time holds

    // Where the kernel lets only a process's ancestors trace it (Yama), gdb, a child, may too.
    prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append (new TestStarts());
    std::thread (watch).detach();
}

int hangReportsWritten()
{
    return reportsWritten.load();
}
} // namespace test
