// The test program's report of a test that hangs (tests/HangReport.h), in a fresh process whose
// report comes after one second: the test's name, then the stack of every thread through gdb.
#include "tests/HangReport.h"
#include "tests/TestHost.h"
#include "tests/helpers/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// Where the report must find the test's thread.
[[gnu::noinline]] bool waitForTheReport()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (test::hangTimeoutMs);
    while (test::hangReportsWritten() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return test::hangReportsWritten() > 0;
}
}

TEST (HangReport, NamesTheTestAndWhereEachThreadWaits)
{
    if (! juce::File::createFileWithoutCheckingPath ("/usr/bin/gdb").existsAsFile())
        GTEST_SKIP() << "no gdb";
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("HangReportChild.WaitsPastTheReport", {}, &output)) << output;
    EXPECT_TRUE (output.contains ("=== HangReportChild.WaitsPastTheReport has run for 1 s")) << output;
    EXPECT_TRUE (output.contains ("waitForTheReport")) << output;
    EXPECT_TRUE (output.contains ("=== end of the stacks")) << output;
}

TEST (HangReportChild, WaitsPastTheReport)
{
    ORVANTEL_CHILD_ONLY;
    test::reportHangs (1);
    EXPECT_TRUE (waitForTheReport());
}
