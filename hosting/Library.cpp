#include "hosting/Library.h"
#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "engine/XmlFiles.h"
#include "hosting/ScannerClient.h"

namespace ov
{
namespace
{
// Far above any list of plug-ins (a description takes well under 1 kB).
constexpr size_t maxListFileBytes = 64 << 20;
}

juce::SpinLock Library::sharedLock;
std::weak_ptr<Library> Library::sharedInstance;

std::shared_ptr<Library> Library::shared()
{
    const juce::SpinLock::ScopedLockType lock (sharedLock);
    if (auto existing = sharedInstance.lock())
        return existing;

    // Its own control block, so the library's memory goes with its last owner.
    std::shared_ptr<Library> created (new Library (defaultListFile()));
    sharedInstance = created;
    return created;
}

juce::File Library::defaultListFile()
{
    return AppSettings::settingsFile().getSiblingFile ("Orvantel-plugins.xml");
}

Library::Library (juce::File file) : listFile (std::move (file))
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    read();

    // Loading announces a change of the list; nobody listens yet, so it goes unheard.
    knownPlugins.dispatchPendingMessages();

    auto scanner = std::make_unique<OutOfProcess> (&scanTimeoutMs, &scannerProgram);
    outOfProcess = scanner.get();
    knownPlugins.setCustomScanner (std::move (scanner));
    knownPlugins.addChangeListener (this);
}

Library::~Library()
{
    if (isScanning())
        finishScan();
    knownPlugins.removeChangeListener (this);
}

void Library::read()
{
    // Stamped before it is read: a write in between is seen as a change at the next save.
    diskStamp = platform::fileStamp (listFile);
    // A missing, empty or unreadable file reads as an empty list (left alone until a save).
    if (auto root = readXmlFile (listFile, maxListFileBytes))
    {
        onDisk = ListContents::fromXml (*root);
        if (auto* known = root->getChildByName ("KNOWNPLUGINS"))
            knownPlugins.recreateFromXml (*known);
        favourites = onDisk.favourites;
        searchPaths = onDisk.searchPaths;
    }
    synced = held();
}

ListContents Library::held() const
{
    ListContents contents;
    contents.types = knownPlugins.getTypes();
    contents.blacklist = knownPlugins.getBlacklistedFiles();
    contents.favourites = favourites;
    contents.searchPaths = searchPaths;
    return contents;
}

void Library::save()
{
    const auto now = held();

    // What the file holds now: as this library last left it, or, when another process wrote it
    // since, as that one left it. A file that another process left unreadable is replaced whole.
    auto written = now;
    if (platform::fileStamp (listFile) == diskStamp)
        written = ListContents::merged (onDisk, synced, now);
    else if (auto root = readXmlFile (listFile, maxListFileBytes))
        written = ListContents::merged (ListContents::fromXml (*root), synced, now);

    listFile.getParentDirectory().createDirectory();
    if (! written.createXml()->writeTo (listFile, {}))
        return;

    diskStamp = platform::fileStamp (listFile);
    onDisk = written;
    synced = now;
    adopt (written);
}

void Library::adopt (const ListContents& written)
{
    favourites = written.favourites;
    searchPaths = written.searchPaths;
    synced.favourites = written.favourites;
    synced.searchPaths = written.searchPaths;

    // The scan thread adds to the known list while it runs: the file's other entries are taken
    // on when the scan has ended.
    if (isScanning() || written.hasSameKnownList (synced))
        return;

    knownPlugins.removeChangeListener (this);
    knownPlugins.recreateFromXml (*written.createKnownXml());
    knownPlugins.dispatchPendingMessages();
    knownPlugins.addChangeListener (this);
    synced.types = written.types;
    synced.blacklist = written.blacklist;
}

void Library::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Removing an entry announces another change, which finds nothing left to remove.
    for (const auto& description : knownPlugins.getTypes())
        if (isOwnPlugin (description))
            knownPlugins.removeType (description);

    // A scan saves once, when it ends.
    if (! isScanning())
        save();
    sendChangeMessage();
}

//==============================================================================
bool Library::isFavourite (const juce::PluginDescription& description) const
{
    return favourites.contains (description.createIdentifierString());
}

void Library::setFavourite (const juce::PluginDescription& description, bool on)
{
    if (isFavourite (description) == on)
        return;

    const auto id = description.createIdentifierString();
    if (on)
        favourites.add (id);
    else
        favourites.removeString (id);

    save();
    sendChangeMessage();
}

//==============================================================================
juce::AudioPluginFormat* Library::findFormat (const juce::String& formatName) const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == formatName)
            return format;
    return nullptr;
}

juce::FileSearchPath Library::getSearchPath (const juce::String& formatName) const
{
    auto* format = findFormat (formatName);
    if (format == nullptr)
        return {};

    if (auto entry = searchPaths.find (formatName); entry != searchPaths.end())
        return juce::FileSearchPath (entry->second);
    return format->getDefaultLocationsToSearch();
}

void Library::setSearchPath (const juce::String& formatName, const juce::FileSearchPath& path)
{
    searchPaths[formatName] = path.toString();
    save();
}

void Library::resetSearchPath (const juce::String& formatName)
{
    searchPaths.erase (formatName);
    save();
}

//==============================================================================
juce::PluginDescription Library::findKnownDescription (const juce::PluginDescription& description) const
{
    for (const auto& known : knownPlugins.getTypes())
        if (known.uniqueId == description.uniqueId && known.pluginFormatName == description.pluginFormatName)
            return known;
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> Library::createInstance (const juce::PluginDescription& description)
{
    // A file on the blacklist crashed, hung or failed its probe in the scanner program: it is not
    // loaded into this process until the user takes it off the list. (The blacklist changes only
    // on the message thread.)
    const auto known = findKnownDescription (description);
    if (knownPlugins.getBlacklistedFiles().contains (known.fileOrIdentifier))
        return nullptr;

    juce::String error;
    return formatManager.createPluginInstance (known, 48000.0, 512, error);
}

bool Library::isOwnPlugin (const juce::PluginDescription& description)
{
    return description.manufacturerName == "Quimerafonte" && description.name == "ORVANTEL";
}

juce::File Library::scannerExecutable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile (platform::scannerFileName());
}
}
