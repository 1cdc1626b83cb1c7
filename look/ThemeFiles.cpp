#include "look/ThemeFiles.h"
#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "engine/XmlFiles.h"

#include <algorithm>

namespace
{
constexpr const char* themeExtension = ".qftema";
constexpr size_t maxThemeFileBytes = 65536;
constexpr int maxNameLength = 60;

// What may be restored from the settings: a plain file name of the themes folder.
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\") && name != "." && name != "..";
}

// A new file beside the target to write it through: the folder's full path joined with a plain,
// hidden name of another extension. JUCE 7's TemporaryFile names its file after the target through
// getChildFile, which reads a name beginning with "~" as a user's home folder, or, naming no user,
// as a file of the current folder; this name reads as nothing but itself, and no theme listing
// picks it up.
juce::File temporaryBeside (const juce::File& target)
{
    const auto prefix = target.getParentDirectory().getFullPathName() + juce::File::getSeparatorString() + ".qftema-";
    juce::File file;
    do
        file = juce::File (prefix + juce::Uuid().toString() + ".tmp");
    while (file.exists());
    return file;
}

// Moves the temporary over the target in one step, with a few tries (as JUCE's TemporaryFile
// does: on Windows a reader may hold the target for a moment).
bool replaceWithTemporary (const juce::File& temporary, const juce::File& target)
{
    for (int tries = 5; --tries >= 0;)
    {
        if (temporary.replaceFileIn (target))
            return true;
        if (tries > 0)
            juce::Thread::sleep (100);
    }
    return false;
}

void setPalette (const juce::String& fileName, const std::array<juce::Colour, ui::Palette::numColours>& colours)
{
    currentThemeFileName() = fileName;
    ui::Palette::setColours (colours);
}
}

juce::File getThemesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quimerafonte")
        .getChildFile ("Temas");
}

juce::File themeFileNamed (const juce::String& fileName)
{
    return juce::File (getThemesFolder().getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::String sanitiseThemeName (const juce::String& name)
{
    return juce::File::createLegalFileName (name.trim()).trimCharactersAtEnd (". ").substring (0, maxNameLength);
}

std::optional<juce::Colour> parseThemeColour (const juce::String& text)
{
    auto digits = text.trim();
    if (digits.startsWithChar ('#'))
        digits = digits.substring (1);
    if (digits.length() != 6 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    return juce::Colour (0xff000000u | (juce::uint32) digits.getHexValue32());
}

bool writeThemeFile (const ui::Theme& theme, const juce::File& file)
{
    juce::XmlElement xml ("QFTEMA");
    xml.setAttribute ("version", "1");
    xml.setAttribute ("nombre", theme.name);
    for (size_t i = 0; i < ui::paletteKeys.size(); ++i)
        xml.setAttribute (ui::paletteKeys[i].key, "#" + theme.colours[i].toDisplayString (false).toLowerCase());

    // Written whole beside the target, then put in its place: the file holds the old theme or the
    // new one, and where the host runs plays no part.
    file.getParentDirectory().createDirectory();
    const auto temporary = temporaryBeside (file);
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            xml.writeTo (out);
            out.flush(); // on POSIX systems also to the disk
            written = out.getStatus().wasOk();
        }
    }
    if (written && replaceWithTemporary (temporary, file))
        return true;
    temporary.deleteFile();
    return false;
}

std::optional<ui::Theme> readThemeFile (const juce::File& file)
{
    const auto xml = ov::readXmlFile (file, maxThemeFileBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("QFTEMA"))
        return std::nullopt;

    ui::Theme theme;
    theme.name = (xml->hasAttribute ("nombre") ? xml->getStringAttribute ("nombre")
                                               : file.getFileNameWithoutExtension())
                     .substring (0, maxNameLength);
    for (size_t i = 0; i < ui::paletteKeys.size(); ++i)
    {
        const auto colour = parseThemeColour (xml->getStringAttribute (ui::paletteKeys[i].key));
        if (! colour)
            return std::nullopt;
        theme.colours[i] = *colour;
    }
    return theme;
}

juce::Array<juce::File> listThemeFiles()
{
    auto files = getThemesFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + themeExtension);
    std::sort (files.begin(), files.end(), compareThemeFiles);
    return files;
}

bool compareThemeFiles (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

juce::String& currentThemeFileName()
{
    static juce::String name;
    return name;
}

ui::Theme themeFromPalette()
{
    return { currentThemeFileName().upToLastOccurrenceOf (".", false, false), ui::Palette::colours() };
}

void storeThemeFileName (AppSettings& settings, const juce::String& fileName)
{
    auto file = settings.openFileForWriting();
    file->setValue ("temaPropio", fileName);
    file->saveIfNeeded();
}

bool applyThemeFile (AppSettings& settings, const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto theme = readThemeFile (file);
    if (! theme)
        return false;

    setPalette (file.getFileName(), theme->colours);
    storeThemeFileName (settings, file.getFileName());
    ++ui::Palette::generation;
    return true;
}

void applyBuiltInTheme (AppSettings& settings)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    setPalette ({}, ui::builtInColours());
    storeThemeFileName (settings, {});
    ++ui::Palette::generation;
}

void loadThemeFromSettings (AppSettings& settings)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto fileName = settings.openFile()->getValue ("temaPropio");

    // Any plain file name comes back: the names the theme editor saves under and the names of
    // files the user put into the folder. The value itself stays, even when it does not read.
    std::optional<ui::Theme> theme;
    if (isPlainFileName (fileName))
        theme = readThemeFile (themeFileNamed (fileName));

    if (theme)
        setPalette (fileName, theme->colours);
    else
        setPalette ({}, ui::builtInColours());
    ++ui::Palette::generation;
}

void openThemesFolder()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto folder = getThemesFolder();
    folder.createDirectory();
    if (folder.isDirectory())
        if (auto& opener = themesFolderOpener())
            opener (folder);
}

std::function<void (const juce::File&)>& themesFolderOpener()
{
    static std::function<void (const juce::File&)> opener = ov::platform::openFolder;
    return opener;
}
