#include "hosting/ScannerClient.h"
#include "engine/XmlFiles.h"

namespace ov
{
Child::Child (const juce::File& program)
{
    // JUCE reports a launch as successful even when the program is missing, and its start
    // message would then wait 8 s for a reader that never comes.
    if (! platform::canRun (program))
        return;

    // No stream is captured: the program's output goes nowhere instead of filling a pipe that
    // nobody reads.
    const bool started = process.launch ([&] { return launchWorkerProcess (program, "orvantelscan", 0, 0); });
    launched = started && ! isLost() && process.isRunning();
}

Child::~Child()
{
    {
        // JUCE reports a failed keep-alive through an update on the message thread, and the
        // connection's destructor cancels that update without waiting for a delivery already
        // under way, which would then run on a half-destroyed connection. So the connection ends
        // while the message thread delivers nothing: under its lock, or, once this thread is
        // asked to exit, while the message thread waits for this one to end.
        const juce::MessageManagerLock messageThreadIdle (juce::Thread::getCurrentThread());
        killWorkerProcess();
    }
    process.end (stopGraceMs);
}

void Child::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    const std::lock_guard<std::mutex> guard (mutex);
    // A reply that does not pass the guard of every XML text reads as an unreadable one.
    reply = parseXmlText (message.toString());
    gotReply = true;
    condition.notify_one();
}

void Child::handleConnectionLost()
{
    const std::lock_guard<std::mutex> guard (mutex);
    lost = true;
    condition.notify_one();
}

Child::Poll Child::pollReply (std::unique_ptr<juce::XmlElement>& out)
{
    std::unique_lock<std::mutex> guard (mutex);
    condition.wait_for (guard, std::chrono::milliseconds (50), [this] { return gotReply || lost; });
    if (lost)
        return Poll::connectionLost;
    if (! gotReply)
        return Poll::nothingCame;

    gotReply = false;
    out = std::move (reply);
    return Poll::replyTaken;
}

bool Child::isLost()
{
    const std::lock_guard<std::mutex> guard (mutex);
    return lost;
}

//==============================================================================
OutOfProcess::OutOfProcess (const int* timeout, const juce::File* programFile)
    : timeoutMs (timeout), program (programFile)
{
}

OutOfProcess::~OutOfProcess()
{
    child.reset();
}

juce::MemoryBlock OutOfProcess::makeRequest (const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    juce::MemoryOutputStream request;
    request.writeString (formatName);
    request.writeString (fileOrIdentifier);
    return request.getMemoryBlock();
}

OutOfProcess::Sent OutOfProcess::send (const juce::MemoryBlock& request)
{
    if (child != nullptr)
    {
        if (! child->isLost() && child->sendMessageToWorker (request))
            return Sent::sent;

        // The scanner ended after its last reply, or its pipe broke: no fault of this file,
        // which goes to a fresh scanner.
        child.reset();
    }

    child = std::make_unique<Child> (*program);
    if (! child->launched)
    {
        child.reset();
        return Sent::notStarted;
    }

    if (child->sendMessageToWorker (request))
        return Sent::sent;

    child.reset();
    return Sent::failed;
}

bool OutOfProcess::findPluginTypesFor (juce::AudioPluginFormat& format,
                                       juce::OwnedArray<juce::PluginDescription>& result,
                                       const juce::String& fileOrIdentifier)
{
    switch (send (makeRequest (format.getName(), fileOrIdentifier)))
    {
        case Sent::notStarted: return true;
        case Sent::failed: addFailedFile (fileOrIdentifier); return true;
        case Sent::sent: break;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + *timeoutMs;
    auto* thread = juce::Thread::getCurrentThread();
    std::unique_ptr<juce::XmlElement> reply;
    for (;;)
    {
        // A stopped scan stops the scanner and blames nothing on this file.
        if (thread != nullptr && thread->threadShouldExit())
        {
            child.reset();
            return true;
        }

        const bool late = juce::Time::getMillisecondCounterHiRes() > deadline;
        const auto polled = late ? Child::Poll::connectionLost : child->pollReply (reply);
        if (polled == Child::Poll::connectionLost)
        {
            child.reset();
            addFailedFile (fileOrIdentifier);
            return true;
        }
        if (polled == Child::Poll::replyTaken)
            break;
    }

    if (reply != nullptr)
    {
        for (auto* element : reply->getChildIterator())
        {
            auto description = std::make_unique<juce::PluginDescription>();
            if (description->loadFromXml (*element))
                result.add (description.release());
        }
    }

    if (result.isEmpty())
        addFailedFile (fileOrIdentifier);
    return true;
}

void OutOfProcess::scanFinished()
{
    child.reset();
}

void OutOfProcess::addFailedFile (const juce::String& file)
{
    const std::lock_guard<std::mutex> guard (mutex);
    failedFiles.add (file);
}

juce::StringArray OutOfProcess::takeFailedFiles()
{
    const std::lock_guard<std::mutex> guard (mutex);
    return std::exchange (failedFiles, {});
}
}
