#include "engine/Platform.h"

#include <cstdlib>

#if JUCE_LINUX
 #include <algorithm>
 #include <cerrno>
 #include <csignal>
 #include <fstream>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace ov::platform
{
juce::String userLanguage()
{
   #if JUCE_WINDOWS
    return juce::SystemStats::getUserLanguage();
   #else
    // JUCE's own query changes the process locale here; the locale variables say the same.
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        if (auto* value = std::getenv (name); value != nullptr && *value != 0)
        {
            auto text = juce::String::fromUTF8 (value);
            auto end = text.indexOfAnyOf ("_.@");
            if (end >= 0)
                text = text.substring (0, end);
            if (text == "C" || text == "POSIX")
                return {};
            return text;
        }
    }
    return {};
   #endif
}

juce::String scannerFileName()
{
   #if JUCE_WINDOWS
    return "ORVANTEL Escaner.exe";
   #else
    return "ORVANTEL Escaner";
   #endif
}

bool canRun (const juce::File& program)
{
   #if JUCE_WINDOWS
    return program.existsAsFile();
   #else
    return program.existsAsFile() && access (program.getFullPathName().toRawUTF8(), X_OK) == 0;
   #endif
}

void nameThisThread (const juce::String& name)
{
   #if JUCE_LINUX
    constexpr size_t limit = 15;
    auto shortName = name;
    while (shortName.getNumBytesAsUTF8() > limit)
        shortName = shortName.dropLastCharacters (1);
    juce::Thread::setCurrentThreadName (shortName);
   #else
    juce::Thread::setCurrentThreadName (name);
   #endif
}

//==============================================================================
#if JUCE_LINUX
namespace
{
// The children of the calling thread that were not reaped yet, finished ones included.
std::vector<int> childrenOfThisThread()
{
    std::vector<int> pids;
    std::ifstream list ("/proc/thread-self/children");
    for (int pid = 0; list >> pid;)
        pids.push_back (pid);
    return pids;
}
}

LaunchedProcess::~LaunchedProcess() { end (0); }

bool LaunchedProcess::launch (const std::function<bool()>& start)
{
    end (0);
    pid = 0;
    const auto before = childrenOfThisThread();
    const bool started = start();
    for (int child : childrenOfThisThread())
        if (std::find (before.begin(), before.end(), child) == before.end())
            pid = child;
    return started;
}

bool LaunchedProcess::isRunning()
{
    if (pid <= 0)
        return pid == 0;

    int status = 0;
    if (waitpid (pid, &status, WNOHANG) == 0)
        return true;

    pid = -1; // reaped, or no child of this process any more
    return false;
}

void LaunchedProcess::end (int graceMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, graceMs);
    while (pid > 0 && isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            // Still an unreaped child of this process, so the ID cannot belong to anybody else.
            kill (pid, SIGKILL);
            int status = 0;
            while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
            pid = -1;
            return;
        }
        juce::Thread::sleep (2);
    }
}
#else
LaunchedProcess::~LaunchedProcess() = default;
bool LaunchedProcess::launch (const std::function<bool()>& start) { return start(); }
bool LaunchedProcess::isRunning() { return true; }
void LaunchedProcess::end (int) {}
#endif
}
