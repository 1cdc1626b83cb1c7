#pragma once

// What starting the desktop's folder browser leaves behind, seen through a fake browser.

#include "tests/TestHost.h"

#include <sys/stat.h>

namespace gui
{
// The processes this one started that have ended but were not reaped.
inline int zombieChildren()
{
    int zombies = 0;
    for (auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        for (auto& pid : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), " \n", {}))
            if (pid.isNotEmpty())
                zombies += juce::File ("/proc/" + pid + "/stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z") ? 1 : 0;
    return zombies;
}

// A fake xdg-open first on PATH while it exists, in folder/bin: it writes how many arguments it
// got, then each on its line, into log (folder/opener.log), all at once.
class FakeFolderOpener
{
public:
    explicit FakeFolderOpener (const juce::File& folder)
        : log (folder.getChildFile ("opener.log")),
          path ("PATH", folder.getChildFile ("bin").getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        const auto script = folder.getChildFile ("bin/xdg-open");
        script.getParentDirectory().createDirectory();
        script.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                                    + log.getFullPathName() + ".part'\nmv '" + log.getFullPathName() + ".part' '"
                                    + log.getFullPathName() + "'\n",
                                false, false, nullptr);
        chmod (script.getFullPathName().toRawUTF8(), 0755);
    }

    const juce::File log;

private:
    test::ScopedVariable path;
};
}
