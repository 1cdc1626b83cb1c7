#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace test
{
// An environment variable of the test process, when it is set; setting one to the empty text
// removes it.
std::optional<juce::String> findEnvironmentVariable (const char* name);
void setEnvironmentVariable (const char* name, const juce::String& value);

// A temporary HOME (and locale) for the test process, so settings, lists and themes never touch
// the developer's own; restored when it goes. Windows keeps them in the user's application-data
// and Documents folders whatever HOME says, and takes the language from the user locale, which
// the test runner sets for the process: there the folders of this program that were there wait
// aside meanwhile, and the language is left alone.
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* language = "en_GB.UTF-8");
    ~TemporaryHome();

    juce::File home() const { return folder.getFile(); }
    juce::File settingsFolder() const;

private:
    juce::TemporaryFile folder;
    juce::String oldHome, oldLang, oldAll, oldMessages;
    std::vector<std::pair<juce::File, juce::File>> setAside; // Windows: a folder, where it waits
};

// Sets an environment variable of the test process (or removes it, for nullopt) until it goes.
class ScopedVariable
{
public:
    ScopedVariable (const char* name, std::optional<juce::String> value);
    ~ScopedVariable();

private:
    const char* name;
    std::optional<juce::String> old;
};

// Makes a folder the process's current folder until it goes, then gives the previous one back.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder);
    ~ScopedWorkingDirectory();

private:
    juce::File old;
};

// The language of the module's texts while it lives, English or Spanish, as if the settings file
// said so (the file is not touched); afterwards the module reads the file again when it needs to.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (bool english = true);
    ~ScopedLanguage();

    void setEnglish (bool english);
};
}
