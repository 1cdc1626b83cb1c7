/*
 * Environment helpers for tests. findEnvironmentVariable and setEnvironmentVariable read and
 * change process variables, with the empty text meaning removal. TemporaryHome points HOME at a
 * fresh hidden temporary folder. On POSIX it also sets LANG, while on Windows it moves this
 * program's settings and Documents folders aside and back. The Scoped classes restore on
 * destruction what they changed.
 */
#include "tests/helpers/Home.h"
#include "engine/AppSettings.h"
#include "engine/Platform.h"

#include <cstdlib>

namespace test
{
std::optional<juce::String> findEnvironmentVariable (const char* name)
{
    if (auto* value = std::getenv (name))
        return juce::String::fromUTF8 (value);
    return std::nullopt;
}

namespace
{
// Sets a variable, or removes it (nullopt; on Windows also an empty value, which it cannot hold).
void setVariable (const char* name, const std::optional<juce::String>& value)
{
#if JUCE_WINDOWS
    // On Windows, setting a variable to the empty string removes it.
    _putenv_s (name, value ? value->toRawUTF8() : "");
#else
    if (value)
        setenv (name, value->toRawUTF8(), 1);
    else
        unsetenv (name);
#endif
}

juce::String getEnv (const char* name)
{
    return findEnvironmentVariable (name).value_or (juce::String());
}
}

void setEnvironmentVariable (const char* name, const juce::String& value)
{
    // Because empty means removal, restoring a saved empty value (getEnv returns empty for unset)
    // removes the variable again.
    setVariable (name, value.isEmpty() ? std::nullopt : std::optional<juce::String> (value));
}

TemporaryHome::TemporaryHome (const char* language)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory), juce::TemporaryFile::useHiddenFile),
      oldHome (getEnv ("HOME")), oldLang (getEnv ("LANG")), oldAll (getEnv ("LC_ALL")),
      oldMessages (getEnv ("LC_MESSAGES"))
{
    folder.getFile().createDirectory();
    setEnvironmentVariable ("HOME", folder.getFile().getFullPathName());
#if JUCE_WINDOWS
    juce::ignoreUnused (language);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    for (const auto& own : { settingsFolder(), documents.getChildFile ("Quimerafonte") })
    {
        // Any folder already at the aside name is deleted first, so the move has a free target.
        const auto aside = own.getSiblingFile (own.getFileName() + " (aside while a test runs)");
        aside.deleteRecursively();
        if (own.exists())
            own.moveFileTo (aside);
        // Recorded even when the folder did not exist, so the destructor still deletes whatever
        // the test created there.
        setAside.emplace_back (own, aside);
    }
#else
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared for LANG to decide the
    // language.
    setEnvironmentVariable ("LC_ALL", {});
    setEnvironmentVariable ("LC_MESSAGES", {});
    setEnvironmentVariable ("LANG", language);
#endif
}

TemporaryHome::~TemporaryHome()
{
    for (const auto& [own, aside] : setAside)
    {
        // The test's folder goes first, then the original moves back into its place.
        own.deleteRecursively();
        if (aside.exists())
            aside.moveFileTo (own);
    }
    setEnvironmentVariable ("HOME", oldHome);
    setEnvironmentVariable ("LANG", oldLang);
    setEnvironmentVariable ("LC_ALL", oldAll);
    setEnvironmentVariable ("LC_MESSAGES", oldMessages);
    folder.getFile().deleteRecursively();
}

juce::File TemporaryHome::settingsFolder() const
{
#if JUCE_WINDOWS
    return ov::platform::settingsFolder();
#else
    return home().getChildFile (".config/Quimerafonte");
#endif
}

ScopedVariable::ScopedVariable (const char* variable, std::optional<juce::String> value)
    : name (variable), old (findEnvironmentVariable (variable))
{
    setVariable (name, value);
}

ScopedVariable::~ScopedVariable()
{
    setVariable (name, old);
}

ScopedWorkingDirectory::ScopedWorkingDirectory (const juce::File& folder)
    : old (juce::File::getCurrentWorkingDirectory())
{
    folder.setAsCurrentWorkingDirectory();
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    old.setAsCurrentWorkingDirectory();
}

ScopedLanguage::ScopedLanguage (bool english)
{
    setEnglish (english);
}

ScopedLanguage::~ScopedLanguage()
{
    // Back to not read, so the next language lookup reads the settings file again.
    appSettings.languageCache = AppSettings::Flag::notRead;
}

void ScopedLanguage::setEnglish (bool english)
{
    appSettings.languageCache = english ? AppSettings::Flag::on : AppSettings::Flag::off;
}
}
