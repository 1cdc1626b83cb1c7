/*
 * Shared helpers for the scanner tests: elapsed seconds on the steady clock, a file's non-empty
 * lines, the test process's child processes found per platform, and a shell script that logs each
 * scanner it starts before becoming it.
 */
#include "tests/ScannerTesting.h"
#include "tests/TestHost.h"

#include <fstream>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <tlhelp32.h>
#endif

namespace test
{
double secondsSince (Clock::time_point start)
{
    // duration<double> counts in seconds by default, so 1500 ms elapsed gives 1.5.
    return std::chrono::duration<double> (Clock::now() - start).count();
}

juce::StringArray lines (const juce::File& file)
{
    juce::StringArray result;
    file.readLines (result);
    result.removeEmptyStrings();
    return result;
}

std::vector<int> childProcesses()
{
    std::vector<int> pids;
#if JUCE_WINDOWS
    // Windows lists no finished processes: those that still run.
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    for (auto more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId())
            pids.push_back ((int) entry.th32ProcessID);
    CloseHandle (snapshot);
#else
    // Each thread's children file lists only the children that thread started, so every task of
    // the process is read and the lists joined.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream list (task.getChildFile ("children").getFullPathName().toStdString());
        for (int pid = 0; list >> pid;)
            pids.push_back (pid);
    }
#endif
    return pids;
}

juce::File countingScanner (const juce::File& folder, const juce::File& log)
{
    auto script = folder.getChildFile ("counting scanner");
    // exec replaces the shell in the same process, so the ID that $$ logs is the scanner's own;
    // "$@" passes every argument on, and LF line ends with no header bytes keep the #! line first.
    script.replaceWithText ("#!/bin/sh\necho $$ >> '" + log.getFullPathName() + "'\nexec '"
                                + scannerProgram().getFullPathName() + "' \"$@\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}
}
