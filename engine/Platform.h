#pragma once

#include <juce_core/juce_core.h>

// The few places where the plug-in meets its operating system beyond what JUCE hides.
namespace ov::platform
{
    // The per-user folder of the settings file and the plug-in list file.
    juce::File settingsFolder();

    // The user's language as a name or code ("es", "es_ES", "en", ...); empty when unknown.
    juce::String userLanguage();

    // File name of the scanner program that lives beside the plug-in's module file.
    juce::String scannerFileName();
}
