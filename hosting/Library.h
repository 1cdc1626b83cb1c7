#pragma once

#include "engine/Platform.h"
#include "hosting/ListContents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>

namespace ov
{
class OutOfProcess;

// The module's plug-in library: the known plug-ins with their blacklist, the favourites and the
// search folders per format, kept in the list file "Orvantel-plugins.xml" beside the settings.
// Every processor of one loaded module shares the same library (`shared`); it reads the list
// file when it is created and rewrites it whole after each change. Other processes (another
// host, a host's sandbox for plug-ins, the other build) write the same file: when the file
// changed since this library last read or wrote it, a save reads it again and writes what it
// holds with this library's own changes on top, and the library takes on what the others did.
// Scans run on a thread of their own and have every plug-in file probed in the scanner program.
//
// Threading: the message thread owns the lists and the list file; a scan's thread probes and
// reports its progress (`progress`, `scanningName` under `lock`, change messages), and the end of
// a scan comes back to the message thread as an asynchronous update. createInstance runs on the
// message thread.
class Library : public juce::ChangeBroadcaster,
                public juce::ChangeListener,
                public juce::AsyncUpdater
{
public:
    explicit Library (juce::File listFile);
    ~Library() override;

    // The library of this module, created (and the list file read) on first use.
    static std::shared_ptr<Library> shared();
    // "Orvantel-plugins.xml" beside the settings file.
    static juce::File defaultListFile();

    void save();

    bool isFavourite (const juce::PluginDescription& description) const;
    void setFavourite (const juce::PluginDescription& description, bool on);

    juce::AudioPluginFormat* findFormat (const juce::String& formatName) const;
    juce::FileSearchPath getSearchPath (const juce::String& formatName) const;
    void setSearchPath (const juce::String& formatName, const juce::FileSearchPath& path);
    void resetSearchPath (const juce::String& formatName);

    // The list's description of the same plug-in (same unique ID and format), else the one given.
    juce::PluginDescription findKnownDescription (const juce::PluginDescription& description) const;
    // Creates the plug-in in this process at 48 kHz and 512 samples; null when that fails or its
    // file is on the blacklist.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description);

    // This plug-in itself, which is never listed.
    static bool isOwnPlugin (const juce::PluginDescription& description);
    // The scanner program beside the module file that holds the running code.
    static juce::File scannerExecutable();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The end of a scan whose thread ran out of files.
    void handleAsyncUpdate() override;

    // Scans the search folders of one format (nothing when a scan runs or the format is unknown).
    void startScan (const juce::String& formatName);
    // Ends a running scan at once.
    void stopScan();
    // Stops the scan thread, blacklists the files whose probe failed, saves and tells listeners.
    void finishScan();
    bool isScanning() const { return scan != nullptr; }
    // The file that the scan is probing, or the last one it probed.
    juce::String nowScanning() const;

    // A scan: walks the folders of its search path and their subfolders and probes every file
    // that is neither blacklisted nor listed with an unchanged modification time.
    //
    // Threading: a thread of its own ("ORVANTEL escaneo"), started and stopped by the message
    // thread; it waits for each probe's reply in steps of 50 ms and sees a stop at once.
    class Scan : public juce::Thread
    {
    public:
        Scan (Library& owner, juce::AudioPluginFormat& format, juce::FileSearchPath searchPath);
        ~Scan() override;
        void run() override;

        Library& owner;
        juce::AudioPluginFormat& format;
        juce::FileSearchPath searchPath;
    };

    // The longest time that the probe of one file may take.
    int scanTimeoutMs = 60000;
    // The scanner program; scannerExecutable() unless a test points elsewhere.
    juce::File scannerProgram = scannerExecutable();
    juce::File listFile;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    juce::StringArray favourites;
    std::map<juce::String, juce::String> searchPaths;
    std::unique_ptr<Scan> scan;
    OutOfProcess* outOfProcess = nullptr;
    std::atomic<float> progress { 0.0f };
    juce::CriticalSection lock; // guards scanningName
    juce::String scanningName;

private:
    void read();
    // What the library holds now: the known list (copied under its lock), the favourites and
    // the search folders.
    ListContents held() const;
    // Takes on what a save wrote: the favourites and search folders, and, while no scan runs,
    // the known list (without announcing it to itself).
    void adopt (const ListContents& written);

    // Message thread: the list file as this library last read or wrote it, the file's stamp
    // then, and what the library held then (the base of its own changes since).
    ListContents onDisk, synced;
    platform::FileStamp diskStamp;

    static juce::SpinLock sharedLock;
    static std::weak_ptr<Library> sharedInstance;

    JUCE_DECLARE_NON_COPYABLE (Library)
    JUCE_DECLARE_NON_MOVEABLE (Library)
};
}
