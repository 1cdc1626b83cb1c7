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
    auto flag = appSettings.languageCache.load();
    if (flag == Flag::notRead)
    {
        // `lang`: 1 English, any other value Spanish.
        auto file = openFile();
        const int def = userLanguage().startsWithIgnoreCase ("es") ? 0 : 1;
        flag = file->getIntValue ("lang", def) == 1 ? Flag::on : Flag::off;
        appSettings.languageCache.store (flag);
    }
    return flag == Flag::on;
}

bool AppSettings::tipsEnabled()
{
    auto flag = appSettings.tipsCache.load();
    if (flag == Flag::notRead)
    {
        auto file = openFile();
        flag = file->getIntValue ("tips", 1) != 0 ? Flag::on : Flag::off;
        appSettings.tipsCache.store (flag);
    }
    return flag == Flag::on;
}

void AppSettings::setFlag (std::atomic<Flag>& cache, const char* key, bool value)
{
    cache.store (value ? Flag::on : Flag::off);
    auto file = openFile();
    file->setValue (key, value);
    file->saveIfNeeded();
}

juce::String tr (const char* spanish, const char* english)
{
    const char* text = AppSettings::isEnglish() ? english : spanish;
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}
