#include "tests/helpers/Home.h"
#include "engine/AppSettings.h"

#include <cstdlib>

namespace test
{
std::optional<juce::String> findEnvironmentVariable (const char* name)
{
    if (auto* value = std::getenv (name))
        return juce::String::fromUTF8 (value);
    return std::nullopt;
}

void setEnvironmentVariable (const char* name, const juce::String& value)
{
    if (value.isEmpty())
        unsetenv (name);
    else
        setenv (name, value.toRawUTF8(), 1);
}

namespace
{
juce::String getEnv (const char* name)
{
    return findEnvironmentVariable (name).value_or (juce::String());
}
}

TemporaryHome::TemporaryHome (const char* language)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory), juce::TemporaryFile::useHiddenFile),
      oldHome (getEnv ("HOME")), oldLang (getEnv ("LANG")), oldAll (getEnv ("LC_ALL")),
      oldMessages (getEnv ("LC_MESSAGES"))
{
    folder.getFile().createDirectory();
    setEnvironmentVariable ("HOME", folder.getFile().getFullPathName());
    setEnvironmentVariable ("LC_ALL", {});
    setEnvironmentVariable ("LC_MESSAGES", {});
    setEnvironmentVariable ("LANG", language);
}

TemporaryHome::~TemporaryHome()
{
    setEnvironmentVariable ("HOME", oldHome);
    setEnvironmentVariable ("LANG", oldLang);
    setEnvironmentVariable ("LC_ALL", oldAll);
    setEnvironmentVariable ("LC_MESSAGES", oldMessages);
    folder.getFile().deleteRecursively();
}

ScopedVariable::ScopedVariable (const char* variable, std::optional<juce::String> value)
    : name (variable), old (findEnvironmentVariable (variable))
{
    if (value)
        setenv (name, value->toRawUTF8(), 1);
    else
        unsetenv (name);
}

ScopedVariable::~ScopedVariable()
{
    if (old)
        setenv (name, old->toRawUTF8(), 1);
    else
        unsetenv (name);
}

ScopedLanguage::ScopedLanguage (bool english)
{
    setEnglish (english);
}

ScopedLanguage::~ScopedLanguage()
{
    appSettings.languageCache = AppSettings::Flag::notRead;
}

void ScopedLanguage::setEnglish (bool english)
{
    appSettings.languageCache = english ? AppSettings::Flag::on : AppSettings::Flag::off;
}
}
