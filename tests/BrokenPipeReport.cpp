#include "tests/BrokenPipeReport.h"

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <ucontext.h>
#include <unistd.h>

namespace test
{
namespace
{
// A line of the report, built without allocating (the handler may run in the middle of malloc)
// and written with one write(2).
class Line
{
public:
    Line& operator<< (const char* text)
    {
        while (text != nullptr && *text != 0 && used < sizeof (text_) - 1)
            text_[used++] = *text++;
        return *this;
    }

    Line& operator<< (long number)
    {
        char digits[24];
        size_t n = 0;
        auto value = number < 0 ? 0ul - (unsigned long) number : (unsigned long) number;
        do
        {
            digits[n++] = (char) ('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (number < 0)
            *this << "-";
        while (n > 0 && used < sizeof (text_) - 1)
            text_[used++] = digits[--n];
        return *this;
    }

    const char* text() const { return text_; }

    void write()
    {
        text_[used++] = '\n';
        for (size_t done = 0; done < used;)
        {
            const auto n = ::write (STDERR_FILENO, text_ + done, used - done);
            if (n <= 0)
                return;
            done += (size_t) n;
        }
    }

private:
    char text_[512] = {};
    size_t used = 0;
};

// The descriptor a write went to, when the signal came on the return from that system call (the
// kernel raises SIGPIPE inside the call, and the call fails with EPIPE); -1 when unknown.
int descriptorOfTheFailedCall (const void* context)
{
#if defined(__x86_64__)
    const auto& registers = static_cast<const ucontext_t*> (context)->uc_mcontext.gregs;
    const auto* next = reinterpret_cast<const unsigned char*> (registers[REG_RIP]);
    // The instruction before is "syscall" (0f 05), its result -EPIPE; the first argument of
    // write, writev, send and sendmsg alike, rdi, survives the call.
    if (registers[REG_RAX] == -EPIPE && next[-2] == 0x0f && next[-1] == 0x05)
        return (int) registers[REG_RDI];
#else
    (void) context;
#endif
    return -1;
}

void reportBrokenPipe (int, siginfo_t*, void* context)
{
    const int savedErrno = errno;

    char threadName[17] = {};
    prctl (PR_GET_NAME, threadName, 0, 0, 0);
    (Line() << "SIGPIPE in thread " << (long) syscall (SYS_gettid) << " \"" << threadName << "\" of process " << (long) getpid()
            << ": a write to a pipe or socket whose reader has gone")
        .write();

    bool xServer = false;
    const int fd = descriptorOfTheFailedCall (context);
    if (fd >= 0)
    {
        Line line;
        line << "  fd " << (long) fd;
        Line path;
        path << "/proc/self/fd/" << (long) fd;
        char target[128] = {};
        if (readlink (path.text(), target, sizeof (target) - 1) > 0)
            line << " (" << target << ")";

        sockaddr_un peer = {};
        socklen_t size = sizeof (peer);
        if (getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &size) == 0 && peer.sun_family == AF_UNIX)
        {
            const auto pathBytes = size > offsetof (sockaddr_un, sun_path) ? size - offsetof (sockaddr_un, sun_path) : 0;
            char name[sizeof (peer.sun_path) + 2] = {};
            if (pathBytes == 0)
                std::strcpy (name, "(unnamed: a socketpair)");
            else if (peer.sun_path[0] == 0)
            {
                name[0] = '@'; // abstract
                std::memcpy (name + 1, peer.sun_path + 1, pathBytes - 1);
            }
            else
                std::memcpy (name, peer.sun_path, pathBytes);
            line << ", Unix socket whose peer is " << name;
            xServer = isXServerAddress (name[0] == '@' ? name + 1 : name);
        }
        line.write();
    }
    else
    {
        (Line() << "  fd unknown (the signal did not interrupt a failed write)").write();
    }

    (Line() << "  backtrace of the thread (module(+offset) resolves with: addr2line -Cfe module offset):").write();
    void* frames[64];
    backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);

    if (xServer)
    {
        (Line() << "  the X server closed this connection: the write fails with EPIPE, the program carries on").write();
        errno = savedErrno;
        return;
    }

    (Line() << "  ending the process with SIGPIPE").write();
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    sigaction (SIGPIPE, &defaultAction, nullptr);
    // Blocked until the handler returns, then delivered to this thread with the default action.
    raise (SIGPIPE);
    errno = savedErrno;
}
}

bool isXServerAddress (const char* unixSocketPath)
{
    constexpr const char* folder = "/tmp/.X11-unix/X";
    return unixSocketPath != nullptr && std::strncmp (unixSocketPath, folder, std::strlen (folder)) == 0;
}

void reportBrokenPipes()
{
    // The first backtrace loads the unwinder; a handler must not be the one to do that.
    void* frames[4];
    backtrace (frames, 4);

    struct sigaction action = {};
    action.sa_sigaction = reportBrokenPipe;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGPIPE, &action, nullptr);
}
}
