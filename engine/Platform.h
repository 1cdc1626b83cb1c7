#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The few places where the plug-in meets its operating system beyond what JUCE hides.
namespace ov::platform
{
// The per-user folder of the settings file and the plug-in list file, the same through JUCE on
// every system (~/.config/Quimerafonte, %APPDATA%\Quimerafonte).
inline juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quimerafonte");
}

// The user's language as a name or code ("es", "es_ES", "en", ...); empty when unknown.
juce::String userLanguage();

// File name of the scanner program that lives beside the plug-in's module file.
juce::String scannerFileName();

// Whether a program file exists and may be started.
bool canRun (const juce::File& program);

// Names the calling thread for the system's tools. Linux allows 15 bytes, where JUCE's own
// attempt with a longer name fails without a word; the name is cut to fit there. On Windows JUCE
// names threads only in debug builds of Microsoft's compiler; the whole name is given there.
// JUCE's juce::Thread::getThreadName keeps the whole name.
void nameThisThread (const juce::String& name);

// Reads a whole file into data when it is a regular file of at most maxBytes bytes. Opening
// never waits (a FIFO or a device is refused, not read), and a file that grows past maxBytes
// while it is read is refused too. False, with data emptied, for anything else.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

// What tells one version of a file from another: its size, its modification time as finely as
// the system keeps it (JUCE's is in whole seconds on Linux) and, where the system has one, the
// identity of the file itself (an atomic replace makes a new file). All zero for a missing file.
struct FileStamp
{
    juce::int64 size = 0;
    juce::int64 modified = 0;
    juce::uint64 identity = 0;
    bool exists = false;

    bool operator== (const FileStamp& other) const noexcept
    {
        return size == other.size && modified == other.modified && identity == other.identity && exists == other.exists;
    }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};
FileStamp fileStamp (const juce::File& file);

// The folder's path with every link on the way resolved, so that two paths to one folder give
// the same text; empty when the folder cannot be reached.
juce::String realPath (const juce::File& folder);

// Shows a folder in the desktop's file browser and returns at once. The path reaches the
// browser as it is, never through a shell; nothing it starts is left behind unreaped.
void openFolder (const juce::File& folder);

// The sans-serif typeface the window should use when the system has it; empty when JUCE's
// own choice is right. JUCE 7 on Linux prefers faces that lack many glyphs (Verdana, Vera,
// Luxi, Liberation Sans) to DejaVu Sans and draws nothing where a glyph is missing.
juce::String preferredSansSerifTypeface();

// Closes every descriptor the process inherited beyond the standard streams. For a program
// started as a child process, before it opens anything of its own: JUCE's launch on Linux
// hands the child every descriptor of its parent that is not marked close-on-exec (a host's
// audio devices, sockets and files). Does nothing on Windows (see PlatformWindows.cpp).
void closeInheritedDescriptors();

// Plug-in modules that this program loads for hosting stay loaded and initialised until the
// process ends (see Platform.cpp and PlatformWindows.cpp); nothing to call.

// A child process that JUCE starts from the calling thread. JUCE neither tells its process ID
// nor can it end a child that no longer listens, and on Linux it never reaps it, so every
// finished child would stay behind as a zombie; this keeps hold of it so that it can be ended
// and reaped. On Windows it holds a handle of its own to the process, closed once the process
// has ended.
//
// Threading: one thread at a time; launch on the thread that JUCE starts the child from.
class LaunchedProcess
{
public:
    LaunchedProcess() = default;
    ~LaunchedProcess();

    // Calls start, which launches at most one child process from the calling thread, keeps
    // hold of the process it launched and gives start's result.
    bool launch (const std::function<bool()>& start);

    // False once the process has ended (it is then reaped); true while it runs, and also when
    // it could not be identified (Linux without /proc/thread-self/children; Windows when
    // another thread's child appeared at the same time).
    bool isRunning();

    // Gives the process up to graceMs to end by itself, kills it when it has not, and reaps it.
    void end (int graceMs);

private:
    enum class Tracking
    {
        notIdentified, // counted as running
        unreaped,      // pid is the process's ID (Windows: handle is open on it)
        reaped
    };
    Tracking tracking = Tracking::notIdentified;
    int pid = 0;
    [[maybe_unused]] void* handle = nullptr; // Windows only

    JUCE_DECLARE_NON_COPYABLE (LaunchedProcess)
};
}
