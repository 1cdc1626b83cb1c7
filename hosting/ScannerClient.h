#pragma once

#include "engine/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace ov
{
// The connection to one running scanner program ("ORVANTEL Escaner"), started as a JUCE child
// process.
//
// Threading: the scan thread starts, polls and ends it; replies and the loss of the connection
// arrive on JUCE's connection threads (a failed keep-alive on the message thread) and wait under
// `mutex` until the scan thread takes them. Ending it takes the message thread's lock, unless the
// ending thread has been asked to exit by a message thread that waits for it.
class Child : public juce::ChildProcessCoordinator
{
public:
    // Starts the program and connects to it. It counts as started (launched) only when the file
    // exists and may be run, JUCE's launch succeeded and the connection was not lost at once.
    explicit Child (const juce::File& program);
    // Stops the program (JUCE's stop message; it then ends itself), kills it when it has not
    // ended within stopGraceMs, and reaps it.
    ~Child() override;

    void handleMessageFromWorker (const juce::MemoryBlock& message) override;
    void handleConnectionLost() override;

    enum class Poll
    {
        replyTaken,    // a reply was taken (null when it was not XML)
        nothingCame,   // within the 50 ms
        connectionLost // also when a reply came too
    };

    // The scan thread: waits up to 50 ms for a reply or the loss of the connection.
    Poll pollReply (std::unique_ptr<juce::XmlElement>& out);
    bool isLost();

    static constexpr int stopGraceMs = 250;

    bool launched = false;

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::unique_ptr<juce::XmlElement> reply;
    bool gotReply = false;
    bool lost = false;
    platform::LaunchedProcess process;

    JUCE_DECLARE_NON_COPYABLE (Child)
};

// The known list's custom scanner: has every plug-in file probed by the scanner program, one
// request at a time, and remembers the files whose probe failed so that the end of the scan can
// blacklist them.
//
// Threading: the scan thread probes; the message thread takes the failed files when the scan ends
// (under `mutex`).
class OutOfProcess : public juce::KnownPluginList::CustomScanner
{
public:
    // Reads the time-out in milliseconds and the scanner program through the pointers at every
    // probe; starts nothing yet.
    OutOfProcess (const int* timeoutMs, const juce::File* program);
    ~OutOfProcess() override;

    // Always true, so that JUCE never blacklists a file by itself.
    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;
    void scanFinished() override;

    void addFailedFile (const juce::String& file);
    juce::StringArray takeFailedFiles();

    // The request: the format name and the file, each in UTF-8 with a terminating zero byte.
    static juce::MemoryBlock makeRequest (const juce::String& formatName, const juce::String& fileOrIdentifier);

private:
    enum class Sent
    {
        notStarted,
        failed,
        sent
    };
    Sent send (const juce::MemoryBlock& request);

    std::mutex mutex;
    juce::StringArray failedFiles;
    const int* timeoutMs;
    const juce::File* program;
    std::unique_ptr<Child> child;

    JUCE_DECLARE_NON_COPYABLE (OutOfProcess)
};
}
