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
#include <cstring>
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

FileStamp fileStamp (const juce::File& file)
{
    FileStamp stamp;
    // Opened for no access at all: only what the file system keeps about the file is read.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return stamp;

    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileInformationByHandle (handle, &info))
    {
        stamp.exists = true;
        stamp.size = (juce::int64) ((juce::uint64) info.nFileSizeHigh << 32 | info.nFileSizeLow);
        stamp.modified = (juce::int64) ((juce::uint64) info.ftLastWriteTime.dwHighDateTime << 32
                                        | info.ftLastWriteTime.dwLowDateTime);
        stamp.identity = (juce::uint64) info.nFileIndexHigh << 32 | info.nFileIndexLow;
    }
    CloseHandle (handle);
    return stamp;
}

juce::String realPath (const juce::File& folder)
{
    // JUCE resolves Windows links and junctions to the final path.
    return folder.exists() ? folder.getLinkedTarget().getFullPathName() : juce::String();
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
    tracking = Tracking::notIdentified;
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
        {
            pid = (int) fresh.front();
            tracking = Tracking::unreaped;
        }
    }
    return started;
}

bool LaunchedProcess::isRunning()
{
    if (tracking != Tracking::unreaped)
        return tracking == Tracking::notIdentified;

    if (WaitForSingleObject (handle, 0) == WAIT_TIMEOUT)
        return true;

    CloseHandle (handle);
    handle = nullptr;
    tracking = Tracking::reaped;
    return false;
}

void LaunchedProcess::end (int graceMs)
{
    if (tracking != Tracking::unreaped)
        return;

    if (WaitForSingleObject (handle, (DWORD) juce::jmax (0, graceMs)) == WAIT_TIMEOUT)
    {
        TerminateProcess (handle, 1);
        WaitForSingleObject (handle, 10000); // ending is asynchronous, and quick
    }
    CloseHandle (handle);
    handle = nullptr;
    tracking = Tracking::reaped;
}

//==============================================================================
// JUCE's launch (CreateProcess with bInheritHandles TRUE) hands the child every handle of the
// parent that was created inheritable, and the child cannot tell those from its own pipe ends:
// the cure there belongs to the launch, which is JUCE's. Nothing to close here.
void closeInheritedDescriptors() {}
}

//==============================================================================
// Plug-in modules loaded for hosting stay loaded and initialised until the process ends.
//
// JUCE's VST3 hosting keeps one handle per module in a cache that JUCE deletes when its last user
// in this module goes (for the plug-in: when the host removes the last ORVANTEL instance). It
// then calls the module's ExitDll and FreeLibrary. The host process may well run the same plug-in
// itself, on a track of its own; a module that does not count its entries and exits then tears
// down what the host's own instance still uses, and a module unloaded while a window class, a
// timer or a thread of its own lives on takes the host down with it. JUCE's cache can be neither
// kept from that deletion nor reached from outside, and JUCE finds both functions through
// GetProcAddress; so when this program's module starts, its own import of GetProcAddress is
// pointed at the function below, which:
// - when JUCE looks up a module's InitDll or GetPluginFactory (it has just loaded the module),
//   pins the module, so that FreeLibrary, or unloading this plug-in, leaves it where it is;
// - when JUCE looks up ExitDll, answers that there is none, so that JUCE never calls it.
// The cost is intended: every plug-in module this process ever hosted through this program stays
// mapped and initialised for the life of the process (as it would if the host had loaded it
// itself).
namespace
{
using GetProcAddressFunction = FARPROC (WINAPI*) (HMODULE, LPCSTR);
GetProcAddressFunction systemGetProcAddress = nullptr;

FARPROC WINAPI getProcAddressKeepingModules (HMODULE module, LPCSTR name)
{
    // A name below 0x10000 is an ordinal, not text.
    if (module != nullptr && (reinterpret_cast<ULONG_PTR> (name) >> 16) != 0)
    {
        if (std::strcmp (name, "ExitDll") == 0)
            return nullptr;

        if (std::strcmp (name, "InitDll") == 0 || std::strcmp (name, "GetPluginFactory") == 0)
        {
            HMODULE pinned = nullptr;
            GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                reinterpret_cast<LPCWSTR> (module), &pinned);
        }
    }
    return systemGetProcAddress (module, name);
}

// Points this module's import of kernel32's GetProcAddress at getProcAddressKeepingModules.
bool redirectGetProcAddress()
{
    HMODULE self = nullptr;
    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR> (&getProcAddressKeepingModules), &self))
        return false;

    auto* const base = reinterpret_cast<BYTE*> (self);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + reinterpret_cast<const IMAGE_DOS_HEADER*> (base)->e_lfanew);
    const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;

    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); library->Name != 0; ++library)
    {
        if (lstrcmpiA (reinterpret_cast<const char*> (base + library->Name), "kernel32.dll") != 0 || library->OriginalFirstThunk == 0)
            continue;

        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*> (base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot)
        {
            if (IMAGE_SNAP_BY_ORDINAL (name->u1.Ordinal)
                || std::strcmp (reinterpret_cast<const char*> (reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + name->u1.AddressOfData)->Name), "GetProcAddress") != 0)
                continue;

            DWORD protection = 0;
            if (! VirtualProtect (&slot->u1.Function, sizeof (slot->u1.Function), PAGE_READWRITE, &protection))
                return false;
            systemGetProcAddress = reinterpret_cast<GetProcAddressFunction> (slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR> (&getProcAddressKeepingModules);
            VirtualProtect (&slot->u1.Function, sizeof (slot->u1.Function), protection, &protection);
            return true;
        }
    }
    return false;
}

// While the module starts, before any of its code hosts a plug-in.
[[maybe_unused]] const bool modulesKeptLoaded = redirectGetProcAddress();
}
