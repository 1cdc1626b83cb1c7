#include "engine/Platform.h"

#include <cstdlib>

namespace ov::platform
{
juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Quimerafonte");
}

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
}
