#pragma once

// A report of every SIGPIPE the test process receives, so that a write to a pipe or socket whose
// reader has gone names its writer.
namespace test
{
// Installs a handler of SIGPIPE for the whole process. It writes to standard error the thread
// that received the signal (its ID and name), the descriptor the interrupted write went to, what
// that descriptor is (pipe or socket, and a socket's peer address) and a backtrace of the thread.
// A write to an X server's connection then fails with EPIPE and the program carries on: the
// server closed the connection (Xvfb drops the connections it has not finished setting up when
// it resets after its last client left), so the X library sees the failure and opens no display
// or reports the loss. Any other SIGPIPE then ends the process with the default action, as it
// would without the handler. Call it first thing in main (JUCE's named pipes replace the handler
// later, when a test opens one).
void reportBrokenPipes();

// The peer address of a Unix socket names an X server's connection ("/tmp/.X11-unix/X<n>",
// abstract or in the file system).
bool isXServerAddress (const char* unixSocketPath);
}
