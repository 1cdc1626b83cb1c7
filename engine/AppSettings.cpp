#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "engine/XmlFiles.h"

AppSettings appSettings;

juce::File AppSettings::settingsFile()
{
    return ov::platform::settingsFolder().getChildFile (juce::String (appSettings.appName) + ".settings");
}

namespace
{
// A settings file larger than this is not one of ours.
constexpr size_t maxSettingsBytes = 1 << 20;

juce::PropertiesFile::Options fileOptions()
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
    return options;
}

// Whether JUCE may read the file: a regular file that passes the guard of every XML text, read
// as juce::PropertiesFile reads it (its first part, then all of it), or one in JUCE's binary
// properties format, which JUCE reads without its XML parser.
bool mayBeRead (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! ov::platform::readRegularFile (file, maxSettingsBytes, data))
        return false;
    if (data.getSize() >= 4)
    {
        const auto magic = juce::ByteOrder::littleEndianInt (data.getData());
        if (magic == juce::ByteOrder::littleEndianInt ("PROP") || magic == juce::ByteOrder::littleEndianInt ("CPRP"))
            return true;
    }
    return ov::isSafeXmlFileContentIfTagMatches (data.getData(), data.getSize());
}

// A properties file of no file: every key reads as its default, and it never saves.
std::unique_ptr<juce::PropertiesFile> defaultsOnly()
{
    return std::make_unique<juce::PropertiesFile> (juce::File(), fileOptions());
}
}

std::unique_ptr<juce::PropertiesFile> AppSettings::openFile()
{
    const auto file = settingsFile();
    if (file.exists() && ! mayBeRead (file))
        return defaultsOnly();

    auto properties = std::make_unique<juce::PropertiesFile> (file, fileOptions());
    // JUCE parses every value as XML when it saves, to keep XML values as elements.
    for (const auto& value : properties->getAllProperties().getAllValues())
        if (value.containsChar ('<') && ! ov::isSafeXmlText (value))
            return defaultsOnly();
    return properties;
}

std::unique_ptr<juce::PropertiesFile> AppSettings::openFileForWriting()
{
    auto properties = openFile();
    if (properties->getFile() != juce::File())
        return properties;

    // The file on disk is not read: the change replaces it whole, as JUCE replaces a file that
    // it could not read.
    settingsFile().deleteFile();
    return std::make_unique<juce::PropertiesFile> (settingsFile(), fileOptions());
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
    auto file = openFileForWriting();
    file->setValue (key, value);
    file->saveIfNeeded();
}

juce::String tr (const char* spanish, const char* english)
{
    const char* text = AppSettings::isEnglish() ? english : spanish;
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}
