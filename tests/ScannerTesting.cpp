#include "tests/ScannerTesting.h"
#include "tests/TestHost.h"

#include <fstream>

namespace test
{
double secondsSince (Clock::time_point start)
{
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
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream list (task.getChildFile ("children").getFullPathName().toStdString());
        for (int pid = 0; list >> pid;)
            pids.push_back (pid);
    }
    return pids;
}

juce::File countingScanner (const juce::File& folder, const juce::File& log)
{
    auto script = folder.getChildFile ("counting scanner");
    script.replaceWithText ("#!/bin/sh\necho $$ >> '" + log.getFullPathName() + "'\nexec '"
                                + scannerProgram().getFullPathName() + "' \"$@\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}
}
