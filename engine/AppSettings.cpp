#include "engine/AppSettings.h"
#include "engine/Platform.h"

AppSettings appSettings;

juce::File AppSettings::settingsFile()
{
    return ov::platform::settingsFolder().getChildFile (juce::String (appSettings.appName) + ".settings");
}

std::unique_ptr<juce::PropertiesFile> AppSettings::openFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = appSettings.appName;
    options.filenameSuffix = ".settings";
    options.folderName = "Quimerafonte";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return std::make_unique<juce::PropertiesFile> (settingsFile(), options);
}

juce::String AppSettings::userLanguage()
{
    if (auto source = appSettings.languageSource.load())
        return source();
    return ov::platform::userLanguage();
}

bool AppSettings::isEnglish()
{
    auto v = appSettings.languageCache.load();
    if (v >= 0)
        return v == 1;

    auto file = openFile();
    const int def = userLanguage().startsWithIgnoreCase ("es") ? 0 : 1;
    v = file->getIntValue ("lang", def);
    appSettings.languageCache.store (v);
    return v == 1;
}

bool AppSettings::tipsEnabled()
{
    auto v = appSettings.tipsCache.load();
    if (v >= 0)
        return v == 1;

    auto file = openFile();
    v = file->getIntValue ("tips", 1) != 0 ? 1 : 0;
    appSettings.tipsCache.store (v);
    return v == 1;
}

void AppSettings::setFlag (std::atomic<int>& cache, const char* key, bool value)
{
    cache.store (value ? 1 : 0);
    auto file = openFile();
    file->setValue (key, value);
    file->saveIfNeeded();
}

juce::String tr (const char* spanish, const char* english)
{
    const char* text = AppSettings::isEnglish() ? english : spanish;
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}
