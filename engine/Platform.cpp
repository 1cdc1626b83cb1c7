// Linux: what the plug-in and its scanner need of the system beyond JUCE (the Windows build
// takes PlatformWindows.cpp instead).
#include "engine/Platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ov::platform
{
juce::String userLanguage()
{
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
}

juce::String scannerFileName()
{
    return "ORVANTEL Escaner";
}

bool canRun (const juce::File& program)
{
    return program.existsAsFile() && access (program.getFullPathName().toRawUTF8(), X_OK) == 0;
}

void nameThisThread (const juce::String& name)
{
    constexpr size_t limit = 15;
    auto shortName = name;
    while (shortName.getNumBytesAsUTF8() > limit)
        shortName = shortName.dropLastCharacters (1);
    juce::Thread::setCurrentThreadName (shortName);
}

//==============================================================================
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info = {};
    bool ok = fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::uint64) info.st_size <= maxBytes;
    if (ok)
    {
        // One byte more than allowed tells a file that grew meanwhile.
        data.setSize (maxBytes + 1);
        size_t total = 0;
        while (total <= maxBytes)
        {
            const auto got = read (fd, static_cast<char*> (data.getData()) + total, maxBytes + 1 - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                ok = got == 0;
                break;
            }
            total += (size_t) got;
        }
        ok = ok && total <= maxBytes;
        data.setSize (ok ? total : 0);
    }
    close (fd);
    return ok;
}

FileStamp fileStamp (const juce::File& file)
{
    FileStamp stamp;
    struct stat info = {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = (juce::int64) info.st_size;
    stamp.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    stamp.identity = (juce::uint64) info.st_ino ^ ((juce::uint64) info.st_dev << 40);
    return stamp;
}

juce::String realPath (const juce::File& folder)
{
    char* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
}

namespace
{
juce::String findProgramOnPath (const juce::String& name)
{
    auto* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};

    for (auto& folder : juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {}))
    {
        if (! folder.startsWithChar ('/'))
            continue; // the working directory is no place to take programs from
        const auto candidate = folder + "/" + name;
        struct stat info = {};
        if (stat (candidate.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
            && access (candidate.toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
}

void openFolder (const juce::File& folder)
{
    const auto program = findProgramOnPath ("xdg-open");
    if (program.isEmpty())
        return;

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::string programPath = program.toStdString(), name = "xdg-open";
    std::string path = folder.getFullPathName().toStdString();
    char* arguments[] = { name.data(), path.data(), nullptr };

    // The intermediate child starts the opener and ends at once, so the opener belongs to init
    // and this process has only the intermediate child to reap.
    const pid_t child = fork();
    if (child == 0)
    {
        if (fork() == 0)
        {
            setsid();
            if (close_range (3, ~0u, 0) != 0)
                for (int fd = 3; fd < 1024; ++fd)
                    close (fd);
            execve (programPath.c_str(), arguments, environ);
            _exit (127);
        }
        _exit (0);
    }
    if (child > 0)
    {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {}
    }
}

juce::String preferredSansSerifTypeface() { return "DejaVu Sans"; }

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
    tracking = Tracking::notIdentified;
    const auto before = childrenOfThisThread();
    const bool started = start();
    for (int child : childrenOfThisThread())
    {
        if (std::find (before.begin(), before.end(), child) == before.end())
        {
            pid = child;
            tracking = Tracking::unreaped;
        }
    }
    return started;
}

bool LaunchedProcess::isRunning()
{
    if (tracking != Tracking::unreaped)
        return tracking == Tracking::notIdentified;

    int status = 0;
    if (waitpid (pid, &status, WNOHANG) == 0)
        return true;

    tracking = Tracking::reaped; // reaped, or no child of this process any more
    return false;
}

void LaunchedProcess::end (int graceMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, graceMs);
    while (tracking == Tracking::unreaped && isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            // Still an unreaped child of this process, so the ID cannot belong to anybody else.
            kill (pid, SIGKILL);
            int status = 0;
            while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {}
            tracking = Tracking::reaped;
            return;
        }
        juce::Thread::sleep (2);
    }
}

//==============================================================================
void closeInheritedDescriptors()
{
    // Before anything of this process opens a descriptor of its own, so every one above the
    // standard streams is inherited.
 #ifdef SYS_close_range
    if (syscall (SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
 #endif

    // Kernels before 5.9: every descriptor that /proc lists, but the listing's own.
    std::vector<int> inherited;
    if (auto* folder = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (folder))
            if (const int fd = std::atoi (entry->d_name); fd > 2 && fd != dirfd (folder))
                inherited.push_back (fd);
        closedir (folder);
    }
    for (int fd : inherited)
        close (fd);
}
}

//==============================================================================
// Plug-in modules loaded for hosting stay loaded and initialised until the process ends.
//
// JUCE's VST3 hosting keeps one handle per module in a cache that JUCE deletes when its last user
// in this module goes (for the plug-in: when the host removes the last ORVANTEL instance). It
// then calls the module's ModuleExit and closes it. The host process may well run the same
// plug-in itself, on a track of its own; a module that does not count its entries and exits
// (the DPF ones, such as the Zam plug-ins, do not) then tears down what the host's own instance
// still uses, and the host crashes in it. JUCE's cache can be neither kept from that deletion nor
// reached from outside, so the build hands every dlsym call of this program's code to the
// function below (the linker's --wrap=dlsym; see CMakeLists.txt), which:
// - when JUCE looks up a module's ModuleEntry (it has just opened the module), marks the module
//   as never to be unloaded (RTLD_NODELETE), so that closing JUCE's handle, or unloading this
//   plug-in, leaves it where it is;
// - when JUCE looks up ModuleExit, answers that there is none, so that JUCE never calls it.
// The cost is intended: every plug-in module this process ever hosted through this program stays
// mapped and initialised for the life of the process (as it would if the host had loaded it
// itself), and a module opened again later (by a later copy of this plug-in) is entered again.
extern "C" void* __real_dlsym (void* handle, const char* symbol);

extern "C" void* __wrap_dlsym (void* handle, const char* symbol)
{
    if (symbol != nullptr && handle != RTLD_DEFAULT && handle != RTLD_NEXT)
    {
        if (std::strcmp (symbol, "ModuleExit") == 0)
            return nullptr;

        if (std::strcmp (symbol, "ModuleEntry") == 0)
        {
            link_map* module = nullptr;
            if (dlinfo (handle, RTLD_DI_LINKMAP, &module) == 0 && module != nullptr
                && module->l_name != nullptr && module->l_name[0] != 0)
                if (auto* again = dlopen (module->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose (again); // the mark stays with the module
        }
    }
    return __real_dlsym (handle, symbol);
}
