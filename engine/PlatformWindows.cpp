// Windows: what the plug-in and its scanner need of the system beyond JUCE (the build picks this
// file instead of Platform.cpp).
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "engine/Platform.h"

#include <algorithm>
#include <vector>

namespace ov::platform
{
juce::String userLanguage()
{
    // The ISO 639 name of the user locale's language; JUCE gives "en" when there is none.
    return juce::SystemStats::getUserLanguage();
}

juce::String scannerFileName()
{
    return "ORVANTEL Escaner.exe";
}

bool canRun (const juce::File& program)
{
    // Whether the file is a program that starts is only known when it is started: JUCE's launch
    // reports that here.
    return program.existsAsFile();
}

void nameThisThread (const juce::String& name)
{
    // Since Windows 10 version 1607; earlier systems have no thread names.
    using SetThreadDescriptionFunction = HRESULT (WINAPI*) (HANDLE, PCWSTR);
    static const auto setThreadDescription = reinterpret_cast<SetThreadDescriptionFunction> (
        reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "SetThreadDescription")));
    if (setThreadDescription != nullptr)
        setThreadDescription (GetCurrentThread(), name.toWideCharPointer());
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    // Opening a device or a pipe does not wait here either; what is not a file on a disk (a
    // device name such as CON or NUL, a pipe, a folder) is refused before anything is read.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    BY_HANDLE_FILE_INFORMATION info {};
    bool ok = GetFileType (handle) == FILE_TYPE_DISK && GetFileInformationByHandle (handle, &info)
              && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
              && ((juce::uint64) info.nFileSizeHigh << 32 | info.nFileSizeLow) <= maxBytes;
    if (ok)
    {
        // One byte more than allowed tells a file that grew meanwhile.
        data.setSize (maxBytes + 1);
        size_t total = 0;
        while (total <= maxBytes)
        {
            DWORD got = 0;
            const auto wanted = (DWORD) juce::jmin<size_t> (maxBytes + 1 - total, 1u << 30);
            if (! ReadFile (handle, static_cast<char*> (data.getData()) + total, wanted, &got, nullptr))
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        ok = ok && total <= maxBytes;
        if (ok)
            data.setSize (total);
    }
    CloseHandle (handle);
    if (! ok)
        data.reset();
    return ok;
}

void openFolder (const juce::File& folder)
{
    // Explorer's own verb for folders: a path that is not a folder opens nothing.
    if (! folder.isDirectory())
        return;
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof (info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"explore";
    const auto path = folder.getFullPathName();
    info.lpFile = path.toWideCharPointer();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW (&info);
}

// JUCE's own choice on Windows, Verdana, has the glyphs the window needs.
juce::String preferredSansSerifTypeface() { return {}; }

//==============================================================================
namespace
{
// The processes that this process started and that have not ended yet.
std::vector<DWORD> childrenOfThisProcess()
{
    std::vector<DWORD> ids;
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;

    const auto self = GetCurrentProcessId();
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    for (auto more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (entry.th32ParentProcessID == self)
            ids.push_back (entry.th32ProcessID);

    CloseHandle (snapshot);
    return ids;
}
}

LaunchedProcess::~LaunchedProcess() { end (0); }

bool LaunchedProcess::launch (const std::function<bool()>& start)
{
    end (0);
    pid = 0;
    const auto before = childrenOfThisProcess();
    const bool started = start();

    std::vector<DWORD> fresh;
    for (auto child : childrenOfThisProcess())
        if (std::find (before.begin(), before.end(), child) == before.end())
            fresh.push_back (child);

    // JUCE still holds its own handle of the child it started, so the ID cannot have gone to
    // another process yet. Two new children mean that another thread launched one as well: which
    // is this one's cannot be told, so neither is taken.
    if (fresh.size() == 1)
    {
        handle = OpenProcess (SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, fresh.front());
        if (handle != nullptr)
            pid = (int) fresh.front();
    }
    return started;
}

bool LaunchedProcess::isRunning()
{
    if (pid <= 0)
        return pid == 0;

    if (WaitForSingleObject (handle, 0) == WAIT_TIMEOUT)
        return true;

    CloseHandle (handle);
    handle = nullptr;
    pid = -1;
    return false;
}

void LaunchedProcess::end (int graceMs)
{
    if (pid <= 0)
        return;

    if (WaitForSingleObject (handle, (DWORD) juce::jmax (0, graceMs)) == WAIT_TIMEOUT)
    {
        TerminateProcess (handle, 1);
        WaitForSingleObject (handle, 10000); // ending is asynchronous, and quick
    }
    CloseHandle (handle);
    handle = nullptr;
    pid = -1;
}
}
