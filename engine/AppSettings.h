#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

// The per-user settings file (language, tips, chosen theme) and the module's cached flags.
// One instance per loaded module; constant-initialised, so nothing touches the file before
// the first use.
//
// Threading: any thread; the caches are atomic and the file is opened anew for every read or write.
struct AppSettings
{
    // A yes/no setting as the module keeps it: not read from the file yet, or its value.
    enum class Flag
    {
        notRead,
        off,
        on
    };

    const char* appName = "Orvantel";
    std::atomic<Flag> languageCache { Flag::notRead }; // on: English
    std::atomic<Flag> tipsCache { Flag::notRead };

    // Where the user's language comes from; replaced by tests. Returns a language name or code
    // ("es", "es_ES.UTF-8", "en", ...); an empty text counts as English.
    using LanguageSource = juce::String (*)();
    std::atomic<LanguageSource> languageSource { nullptr };

    // The settings file for reading. A file that JUCE's XML parser must not be given (see
    // engine/XmlFiles.h) reads as an empty one, and is left alone.
    static std::unique_ptr<juce::PropertiesFile> openFile();
    // The settings file for a change: the same, but a file that is not read is replaced whole by
    // the change.
    static std::unique_ptr<juce::PropertiesFile> openFileForWriting();
    static juce::File settingsFile();
    static bool isEnglish();
    static bool tipsEnabled();
    static void setFlag (std::atomic<Flag>& cache, const char* key, bool value);

    // The language the system asks for, as the default of `lang`.
    static juce::String userLanguage();
};

extern AppSettings appSettings;

// The English text when the language is English, else the Spanish one (both UTF-8).
juce::String tr (const char* spanish, const char* english);
