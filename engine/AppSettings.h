#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

// The per-user settings file (language, tips, chosen theme) and the module's cached flags.
// One instance per loaded module; constant-initialised, so nothing touches the file before
// the first use.
struct AppSettings
{
    const char* appName = "Orvantel";
    std::atomic<int> languageCache { -1 };
    std::atomic<int> tipsCache { -1 };

    // Where the user's language comes from; replaced by tests. Returns a language name or code
    // ("es", "es_ES.UTF-8", "en", ...); an empty text counts as English.
    using LanguageSource = juce::String (*)();
    std::atomic<LanguageSource> languageSource { nullptr };

    static std::unique_ptr<juce::PropertiesFile> openFile();
    static juce::File settingsFile();
    static bool isEnglish();
    static bool tipsEnabled();
    static void setFlag (std::atomic<int>& cache, const char* key, bool value);

    // The language the system asks for, as the default of `lang`.
    static juce::String userLanguage();
};

extern AppSettings appSettings;

// The English text when the language is English, else the Spanish one (both UTF-8).
juce::String tr (const char* spanish, const char* english);
