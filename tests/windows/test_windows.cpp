// What only the Windows build has: the version resources of its two files, its folders, the
// language of the user locale, thread names and the scanner's process handling.
#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "hosting/Library.h"
#include "hosting/ScannerClient.h"
#include "look/ThemeFiles.h"
#include "tests/ScannerTesting.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <windows.h>
#include <shlobj.h>

namespace
{
struct VersionResource
{
    juce::String fileDescription, productName, fileVersion, productVersion;
    DWORD fixedVersionHigh = 0, fixedVersionLow = 0;
};

// The version resource of a program or DLL, as Windows reads it.
std::optional<VersionResource> readVersionResource (const juce::File& file)
{
    const auto path = file.getFullPathName();
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    if (size == 0)
        return std::nullopt;
    juce::HeapBlock<char> data (size);
    if (! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data.get()))
        return std::nullopt;

    VersionResource resource;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW (data.get(), L"\\", (void**) &fixed, &length) && fixed != nullptr)
    {
        resource.fixedVersionHigh = fixed->dwFileVersionMS;
        resource.fixedVersionLow = fixed->dwFileVersionLS;
    }

    // The strings of the first language the resource names.
    struct Translation
    {
        WORD language, codePage;
    }* translation = nullptr;
    if (! VerQueryValueW (data.get(), L"\\VarFileInfo\\Translation", (void**) &translation, &length) || length < sizeof (Translation))
        return resource;
    const auto block = "\\StringFileInfo\\" + juce::String::toHexString ((int) translation->language).paddedLeft ('0', 4)
                       + juce::String::toHexString ((int) translation->codePage).paddedLeft ('0', 4) + "\\";
    auto text = [&] (const char* name) {
        wchar_t* value = nullptr;
        UINT characters = 0;
        const auto key = block + name;
        if (! VerQueryValueW (data.get(), key.toWideCharPointer(), (void**) &value, &characters) || value == nullptr)
            return juce::String();
        return juce::String (value);
    };
    resource.fileDescription = text ("FileDescription");
    resource.productName = text ("ProductName");
    resource.fileVersion = text ("FileVersion");
    resource.productVersion = text ("ProductVersion");
    return resource;
}

juce::File knownFolder (int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE);
    return juce::File (juce::String (path));
}

// Whether the process object with this ID still exists: while the process runs, or while any
// handle holds it (Wine lets it go a little while after the last one).
bool processObjectExists (int pid)
{
    const auto handle = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) pid);
    if (handle == nullptr)
        return false;
    CloseHandle (handle);
    return true;
}
} // namespace

TEST (WindowsBuild, VersionResourcesOfThePluginAndTheScanner)
{
    const juce::File module (ORVANTEL_VST3_MODULE);
    ASSERT_EQ (module.getFileName(), "ORVANTEL.vst3");
    ASSERT_EQ (module.getParentDirectory().getFileName(), "x86_64-win");
    EXPECT_EQ (test::scannerProgram(), module.getSiblingFile ("ORVANTEL Escaner.exe"));

    // The plug-in's as JUCE makes it, the scanner's own.
    struct Case
    {
        juce::File file;
        const char* name;
    };
    for (const auto& c : { Case { module, "ORVANTEL" }, Case { test::scannerProgram(), "OrvantelEscaner" } })
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto resource = readVersionResource (c.file);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->fileDescription, c.name);
        EXPECT_EQ (resource->productName, c.name);
        EXPECT_EQ (resource->fileVersion, "1.1.2");
        EXPECT_EQ (resource->productVersion, "1.1.2");
        EXPECT_EQ (resource->fixedVersionHigh, 0x00010001u);
        EXPECT_EQ (resource->fixedVersionLow, 0x00020000u);
    }
}

TEST (WindowsPlatform, FilesInTheUsersApplicationDataFolderAndTheScannerBesideTheModule)
{
    const auto appData = knownFolder (CSIDL_APPDATA);
    ASSERT_TRUE (appData.isDirectory());
    EXPECT_EQ (ov::platform::settingsFolder(), appData.getChildFile ("Quimerafonte"));
    EXPECT_EQ (AppSettings::settingsFile(), appData.getChildFile ("Quimerafonte\\Orvantel.settings"));
    EXPECT_EQ (ov::Library::defaultListFile(), appData.getChildFile ("Quimerafonte\\Orvantel-plugins.xml"));
    EXPECT_EQ (AppSettings::openFile()->getFile(), AppSettings::settingsFile()) << "JUCE's own place for it";

    const auto documents = knownFolder (CSIDL_PERSONAL);
    ASSERT_TRUE (documents.isDirectory());
    EXPECT_EQ (getThemesFolder(), documents.getChildFile ("Quimerafonte\\Temas"));

    EXPECT_EQ (ov::platform::scannerFileName(), "ORVANTEL Escaner.exe");
    EXPECT_EQ (ov::Library::scannerExecutable(),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("ORVANTEL Escaner.exe"));
    EXPECT_TRUE (ov::platform::canRun (test::scannerProgram()));
    EXPECT_FALSE (ov::platform::canRun (test::scannerProgram().getSiblingFile ("missing.exe")));
    EXPECT_FALSE (ov::platform::canRun (test::scannerProgram().getParentDirectory()));
}

// Only files on a disk are read, up to their size limit; devices and pipes are refused at once.
TEST (WindowsPlatform, ReadRegularFileReadsOnlyFilesOnADisk)
{
    test::TemporaryHome home;
    const auto small = home.home().getChildFile ("small.xml");
    ASSERT_TRUE (small.replaceWithText ("<A/>"));
    const auto pipeName = juce::String ("\\\\.\\pipe\\orvantel-test-") + juce::String (juce::Random().nextInt64());
    const auto pipe = CreateNamedPipeW (pipeName.toWideCharPointer(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE (pipe, INVALID_HANDLE_VALUE);

    struct Case
    {
        juce::File file;
        size_t limit;
        bool read;
    };
    const Case cases[] = {
        { small, 4, true },
        { small, 3, false },
        { home.home(), 1024, false },
        { home.home().getChildFile ("missing.xml"), 1024, false },
        { juce::File ("\\\\.\\NUL"), 1024, false },
        { juce::File (pipeName), 1024, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // (A read that waited on the pipe, which nothing writes to, would never return.)
        juce::MemoryBlock data ("left over", 9);
        EXPECT_EQ (ov::platform::readRegularFile (c.file, c.limit, data), c.read);
        EXPECT_EQ (data.toString(), c.read ? "<A/>" : "");
    }
    CloseHandle (pipe);
}

// Theme files go to Documents\Quimerafonte\Temas under names that Windows can hold, and read back.
TEST (WindowsPlatform, ThemeFilesLiveInTheDocumentsFolder)
{
    test::TemporaryHome home;
    ASSERT_TRUE (getThemesFolder().createDirectory());
    const auto name = sanitiseThemeName ("  Noche: azul*? . ");
    EXPECT_EQ (name, "Noche azul");

    ui::Theme theme = themeFromPalette();
    theme.name = "Noche: azul";
    theme.colours[0] = juce::Colour (0xff102030);
    const auto file = themeFileNamed (name + ".qftema");
    ASSERT_TRUE (writeThemeFile (theme, file));
    EXPECT_EQ (listThemeFiles(), juce::Array<juce::File> { file });

    const auto read = readThemeFile (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, theme.name);
    EXPECT_TRUE (read->colours == theme.colours);
}

// The runner starts this test with the user locale of ORVANTEL_TEST_LOCALE_LANGUAGE's language.
TEST (WindowsPlatform, TheUserLocalePicksTheDefaultLanguage)
{
    const auto expected = juce::SystemStats::getEnvironmentVariable ("ORVANTEL_TEST_LOCALE_LANGUAGE", {});
    ASSERT_TRUE (expected.isNotEmpty()) << "started by the runner with a user locale";
    test::TemporaryHome home;
    EXPECT_EQ (ov::platform::userLanguage(), expected);
    appSettings.languageCache = AppSettings::Flag::notRead;
    EXPECT_EQ (AppSettings::isEnglish(), expected != "es");
    appSettings.languageCache = AppSettings::Flag::notRead;
}

TEST (WindowsPlatform, ThreadNamesReachTheSystemWhole)
{
    using GetThreadDescriptionFunction = HRESULT (WINAPI*) (HANDLE, PWSTR*);
    const auto getThreadDescription = reinterpret_cast<GetThreadDescriptionFunction> (
        reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "GetThreadDescription")));
    ASSERT_NE (getThreadDescription, nullptr);

    juce::String seen;
    std::thread named ([&] {
        ov::platform::nameThisThread ("ORVANTEL escaneo");
        wchar_t* description = nullptr;
        if (SUCCEEDED (getThreadDescription (GetCurrentThread(), &description)) && description != nullptr)
        {
            seen = juce::String (description);
            LocalFree (description);
        }
    });
    named.join();
    EXPECT_EQ (seen, "ORVANTEL escaneo");
}

// A scanner that hangs in a request is stopped, killed when it does not end, and nothing of it
// stays: no process, and no handle of this process that keeps its process object.
// Plug-in modules that this program hosts stay loaded and initialised for the life of the
// process: a module opened the way JUCE's VST3 hosting opens it shows no ExitDll to JUCE, and
// JUCE's FreeLibrary leaves it loaded. (This test program's code is this program's, as ORVANTEL's
// is; the module is one that no other code of this process loads.)
TEST (WindowsPlatform, HostedModulesAreNeitherExitedNorUnloaded)
{
    const auto path = test::hostedFile (test::fixtures::delay()).getFullPathName();
    const auto loaded = [&path] {
        HMODULE module = nullptr;
        return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.toWideCharPointer(), &module) != 0;
    };
    ASSERT_FALSE (loaded());
    {
        juce::DynamicLibrary module;
        ASSERT_TRUE (module.open (path));
        EXPECT_NE (module.getFunction ("InitDll"), nullptr);
        EXPECT_NE (module.getFunction ("GetPluginFactory"), nullptr);
        EXPECT_EQ (module.getFunction ("ExitDll"), nullptr);

        // The module has one, and the system's own lookup finds it.
        using Lookup = FARPROC (WINAPI*) (HMODULE, LPCSTR);
        const auto systemLookup = reinterpret_cast<Lookup> (
            reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "GetProcAddress")));
        ASSERT_NE (systemLookup, nullptr);
        EXPECT_NE (systemLookup (static_cast<HMODULE> (module.getNativeHandle()), "ExitDll"), nullptr);
    } // FreeLibrary
    EXPECT_TRUE (loaded());
}

TEST (WindowsPlatform, AScannerIsEndedAndNoHandleOfItStaysOpen)
{
    test::TemporaryHome home;
    for (const bool hanging : { false, true })
    {
        test::ScopedVariable hang ("ORVANTEL_ESCANER_CUELGA", hanging ? std::optional<juce::String> ("1") : std::nullopt);
        ASSERT_TRUE (test::childProcesses().empty());
        int pid = 0;
        {
            ov::Child child (test::scannerProgram());
            ASSERT_TRUE (child.launched);
            const auto children = test::childProcesses();
            ASSERT_EQ (children.size(), 1u);
            pid = children.front();
            ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest ("VST3", test::fixtures::gain().getFullPathName())));
            test::pump (200);
            EXPECT_FALSE (child.isLost());
        }
        EXPECT_TRUE (test::childProcesses().empty()) << "hanging " << hanging;
        EXPECT_TRUE (test::pumpUntil ([&] { return ! processObjectExists (pid); })) << "hanging " << hanging;
    }
}

// A process that never ends by itself: killed after the grace time, its handle closed.
TEST (WindowsPlatform, ALaunchedProcessThatDoesNotEndIsKilled)
{
    auto sleeper = std::make_unique<juce::ChildProcess>();
    ov::platform::LaunchedProcess process;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const test::ScopedVariable child ("ORVANTEL_CHILD", juce::String ("1"));
    ASSERT_TRUE (process.launch ([&] { return sleeper->start (juce::StringArray { self.getFullPathName(), "--gtest_filter=WindowsChild.SleepsForAMinute" }, 0); }));
    const auto children = test::childProcesses();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_TRUE (process.isRunning());

    const auto start = test::Clock::now();
    process.end (300);
    EXPECT_GE (test::secondsSince (start), 0.25);
    EXPECT_LT (test::secondsSince (start), 30.0) << "killed, not waited for: it sleeps a minute";
    EXPECT_FALSE (process.isRunning());
    EXPECT_TRUE (test::childProcesses().empty());
    EXPECT_FALSE (sleeper->isRunning());
    sleeper.reset();
    EXPECT_TRUE (test::pumpUntil ([&] { return ! processObjectExists (children.front()); }))
        << "JUCE's handle and this one are closed";
}

TEST (WindowsChild, SleepsForAMinute)
{
    ORVANTEL_CHILD_ONLY;
    juce::Thread::sleep (60000);
}
