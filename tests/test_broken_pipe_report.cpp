// The test program's report of a SIGPIPE (tests/BrokenPipeReport.h), in fresh processes: a write
// to a pipe whose reader has gone names its thread, descriptor and backtrace and ends the
// process; a write to an X server's connection that the server closed is reported and fails.
#include "tests/BrokenPipeReport.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// Writes one byte to fd from a thread of the given name; the result of write(2) and its errno.
std::pair<long, int> writeFromThread (int fd, const char* name)
{
    std::pair<long, int> result;
    std::thread ([&] {
        juce::Thread::setCurrentThreadName (name);
        const char byte = 1;
        result.first = (long) write (fd, &byte, 1);
        result.second = errno;
    }).join();
    return result;
}

// A Unix socket connected to a listener at an abstract address whose accepted end is closed
// again, as a server closes a client's connection.
int connectionClosedByItsServer (const std::string& abstractName)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path + 1, abstractName.data(), abstractName.size());
    const auto size = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + abstractName.size());

    const int listener = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind (listener, reinterpret_cast<sockaddr*> (&address), size) != 0 || listen (listener, 1) != 0)
        return -1;
    const int client = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || connect (client, reinterpret_cast<sockaddr*> (&address), size) != 0)
        return -1;
    close (accept (listener, nullptr, nullptr));
    close (listener);
    return client;
}
}

TEST (BrokenPipeReport, ReportsTheWriterAndEndsTheProcess)
{
    juce::String output;
    EXPECT_FALSE (test::runInFreshProcess ("BrokenPipeReportChild.WriteToAPipeWithoutReader", {}, &output));
    EXPECT_TRUE (output.contains ("SIGPIPE in thread ")) << output;
    EXPECT_TRUE (output.contains ("\"pipe writer\"")) << output;
    EXPECT_TRUE (output.contains ("(pipe:[")) << output;
    EXPECT_TRUE (output.contains ("orvantel_tests(")) << output; // a frame of this program
    EXPECT_TRUE (output.contains ("ending the process with SIGPIPE")) << output;
    EXPECT_FALSE (output.contains ("still running after the write")) << output;
}

TEST (BrokenPipeReport, AnXServerConnectionClosedByTheServerFailsTheWriteOnly)
{
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("BrokenPipeReportChild.WriteToAClosedXServerConnection", {}, &output)) << output;
    EXPECT_TRUE (output.contains ("SIGPIPE in thread ")) << output;
    EXPECT_TRUE (output.contains ("\"X client\"")) << output;
    EXPECT_TRUE (output.contains ("Unix socket whose peer is @/tmp/.X11-unix/X")) << output;
    EXPECT_TRUE (output.contains ("the X server closed this connection")) << output;
}

TEST (BrokenPipeReport, XServerAddresses)
{
    struct Case
    {
        const char* path;
        bool xServer;
    };
    for (const auto& c : { Case { "/tmp/.X11-unix/X0", true }, Case { "/tmp/.X11-unix/X101", true },
                           Case { "/tmp/.X11-unix/", false }, Case { "/tmp/.ICE-unix/42", false },
                           Case { "/run/user/0/bus", false }, Case { "", false }, Case { nullptr, false } })
        EXPECT_EQ (test::isXServerAddress (c.path), c.xServer) << (c.path == nullptr ? "null" : c.path);
}

TEST (BrokenPipeReportChild, WriteToAPipeWithoutReader)
{
    ORVANTEL_CHILD_ONLY;
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);
    close (ends[0]);
    writeFromThread (ends[1], "pipe writer");
    std::printf ("still running after the write\n");
}

TEST (BrokenPipeReportChild, WriteToAClosedXServerConnection)
{
    ORVANTEL_CHILD_ONLY;
    // An abstract address of the X servers' folder that no server takes (X servers listen on
    // "/tmp/.X11-unix/X<display number>").
    const int fd = connectionClosedByItsServer ("/tmp/.X11-unix/X-orvantel-" + std::to_string (getpid()));
    ASSERT_GE (fd, 0) << std::strerror (errno);
    const auto [result, error] = writeFromThread (fd, "X client");
    EXPECT_EQ (result, -1);
    EXPECT_EQ (error, EPIPE);
    close (fd);
}
