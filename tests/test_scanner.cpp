// The scanner program and the client that talks to it, through the real scanner program started
// as a child process.
#include "hosting/ScannerClient.h"
#include "tests/ScannerTesting.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A process's state letter ('R', 'S', 'Z' for a finished one nobody reaped, ...); 0 when it is gone.
char processState (int pid)
{
    // Reads the whole of /proc/<pid>/stat; a process that is gone gives an empty text.
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself contain spaces or ')', so the last ')' is used.
    // The state letter is two characters after it: in "1234 (a b) S" the ')' is at index 9 and the
    // state 'S' at 11.
    const auto end = text.rfind (')');
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

// Whether a process has wholly ended, all its threads and open files gone, and waits to be reaped.
bool isZombie (int pid)
{
    const auto process = juce::File ("/proc/" + juce::String (pid));
    // A zombie whose single task directory and empty descriptor list show that nothing of it is
    // still running or open.
    return processState (pid) == 'Z' && process.getChildFile ("task").getNumberOfChildFiles (juce::File::findDirectories) == 1
           && process.getChildFile ("fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
}

// A null list gives an empty array, so a missing reply compares like an empty one.
juce::StringArray namesIn (const juce::XmlElement* list)
{
    juce::StringArray names;
    if (list != nullptr)
        for (auto* plugin : list->getChildIterator())
            names.add (plugin->getStringAttribute ("name"));
    return names;
}

juce::StringArray namesOf (const juce::OwnedArray<juce::PluginDescription>& found)
{
    juce::StringArray names;
    for (auto* description : found)
        names.add (description->name);
    return names;
}

// The reply to the last request, waiting at most timeoutMs.
std::unique_ptr<juce::XmlElement> awaitReply (ov::Child& child, int timeoutMs = test::hangTimeoutMs)
{
    std::unique_ptr<juce::XmlElement> reply;
    const auto start = test::Clock::now();
    while (test::secondsSince (start) * 1000.0 < timeoutMs)
    {
        // Polls in a tight loop without sleeping, until a reply is taken, the connection is lost
        // or the time runs out.
        const auto polled = child.pollReply (reply);
        // A reply that was taken but could not be read comes back here as null, so a null return
        // is not always a failure.
        if (polled == ov::Child::Poll::replyTaken)
            return reply;
        if (polled == ov::Child::Poll::connectionLost)
            break;
    }
    // Only the time-out or a lost connection reach this point and record a test failure.
    ADD_FAILURE() << "no reply";
    return nullptr;
}

// Probes a file on this thread, the test's message thread, which delivers nothing meanwhile.
juce::StringArray probeHere (ov::OutOfProcess& client, const juce::File& file)
{
    // A fresh VST3PluginFormat on each call; the client hands the work to the scanner process
    // instead of loading the plug-in here.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (client.findPluginTypesFor (format, found, file.getFullPathName()));
    return namesOf (found);
}

// Probes a file on a thread of its own while the message loop runs, as a scan does.
juce::StringArray probe (ov::OutOfProcess& client, const juce::File& file)
{
    juce::StringArray names;
    std::atomic<bool> done { false };
    // The thread writes names before it sets done; join below makes the write visible before names
    // is returned.
    std::thread prober ([&] { names = probeHere (client, file); done = true; });
    // Up to 60 s, enough for the probe time-outs the cases use.
    EXPECT_TRUE (test::pumpUntil ([&] { return done.load(); }, 60000));
    prober.join();
    return names;
}

// The real client connection, which also keeps the bytes of every reply in arrival order.
struct RecordingChild : ov::Child
{
    using ov::Child::Child;
    // Ends the worker in the derived destructor, while messages and recordLock still exist.
    ~RecordingChild() override { killWorkerProcess(); }

    // Runs on the connection's thread: records a copy under the lock, then forwards to the base so
    // that normal reply handling still happens.
    void handleMessageFromWorker (const juce::MemoryBlock& message) override
    {
        {
            const std::lock_guard<std::mutex> guard (recordLock);
            messages.push_back (message);
        }
        ov::Child::handleMessageFromWorker (message);
    }

    // Taken under the lock because the connection thread may be appending while the test polls.
    size_t count()
    {
        const std::lock_guard<std::mutex> guard (recordLock);
        return messages.size();
    }

    std::mutex recordLock;
    // Tests read entries without the lock only after count() has reached the number they expect.
    std::vector<juce::MemoryBlock> messages;
};
}

TEST (Scanner, LivesInsideThePluginBundleBesideItsModule)
{
    // The scanner is expected at a fixed name in the same folder as the plug-in module, inside the
    // plug-in bundle.
    EXPECT_EQ (test::scannerProgram(), juce::File (ORVANTEL_VST3_MODULE).getSiblingFile ("ORVANTEL Escaner"));
    EXPECT_TRUE (ov::platform::canRun (test::scannerProgram()));
}

TEST (Scanner, StartedByHandEndsAtOnceWithExitCode1)
{
    // No arguments, a pipe name that nobody created, an empty pipe name, another program's prefix,
    // and the option split into two arguments. None of them is a valid start by the host.
    const juce::StringArray commandLines[] = {
        {},
        { "--orvantelscan:pnobodymadethispipe" },
        { "--orvantelscan:" },
        { "--otherscanner:p1234" },
        { "orvantelscan", "p1234" },
    };

    for (const auto& arguments : commandLines)
    {
        juce::StringArray command { test::scannerProgram().getFullPathName() };
        command.addArray (arguments);
        juce::ChildProcess scanner;
        const auto start = test::Clock::now();
        ASSERT_TRUE (scanner.start (command));
        // Reads until the scanner closes its output, then waits for it to end.
        const auto output = scanner.readAllProcessOutput();
        EXPECT_TRUE (scanner.waitForProcessToFinish (test::hangTimeoutMs));
        // At once, not after JUCE's wait for a peer.
        EXPECT_LT (test::secondsSince (start), test::scannerOwnEndSeconds) << command.joinIntoString (" ");
        // Each command line gives exit code 1 and writes nothing.
        EXPECT_EQ (scanner.getExitCode(), 1u) << command.joinIntoString (" ");
        EXPECT_EQ (output, "") << command.joinIntoString (" ");
    }
}

namespace
{
struct OpenFile
{
    int fd;
    // Comparing device and inode tells whether two processes hold the same open file, whatever
    // descriptor numbers they use.
    juce::String target; // what /proc shows the descriptor leads to
    dev_t device;
    ino_t inode;
    bool fifo;
};

// The open descriptors of a process, as /proc lists them.
std::vector<OpenFile> openFiles (const juce::String& process)
{
    std::vector<OpenFile> files;
    for (const auto& entry : juce::File ("/proc/" + process + "/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        const auto path = entry.getFullPathName();
        // readlink does not add a terminating zero, so the zeroed buffer and the size minus one
        // keep the target terminated.
        char target[4096] = {};
        struct stat info = {};
        // stat follows the /proc link to the open object itself. Entries that vanish or cannot be
        // read during the listing are skipped.
        if (readlink (path.toRawUTF8(), target, sizeof (target) - 1) < 0 || stat (path.toRawUTF8(), &info) != 0)
            continue;
        // The descriptor number is the entry's file name.
        files.push_back ({ entry.getFileName().getIntValue(), target, info.st_dev, info.st_ino, S_ISFIFO (info.st_mode) });
    }
    return files;
}
}

// A host's audio device, project file or network socket, open without close-on-exec, stays out
// of the scanner: while it runs it holds only its standard streams, its connection (the named
// pipes it opened itself) and what it opened for its own work.
TEST (Scanner, InheritsNoOpenDescriptor)
{
    test::TemporaryHome home;
    const auto project = home.home().getChildFile ("project.session");
    ASSERT_TRUE (project.replaceWithText ("a host's project"));
    // Opened without O_CLOEXEC, and the socket below without SOCK_CLOEXEC, so both would be
    // inherited unless the launch closes them.
    const int file = open (project.getFullPathName().toRawUTF8(), O_RDWR);
    const int socket = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (file, 0);
    ASSERT_GE (socket, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port on loopback; listening makes it a live server
    // socket, as a host might hold.
    ASSERT_EQ (bind (socket, (const sockaddr*) &address, sizeof (address)), 0);
    ASSERT_EQ (listen (socket, 1), 0);

    const auto before = test::childProcesses();
    {
        ov::Child child (test::scannerProgram());
        ASSERT_TRUE (child.launched);
        int scanner = 0;
        // The scanner is the child that was not there before the launch.
        for (int pid : test::childProcesses())
            if (std::find (before.begin(), before.end(), pid) == before.end())
                scanner = pid;
        ASSERT_NE (scanner, 0);

        // At work: connected, and a plug-in probed.
        ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest ("VST3", test::fixtures::gain().getFullPathName())));
        ASSERT_NE (awaitReply (child), nullptr);

        const auto ours = openFiles ("self");
        // Looks up our own descriptor with the number fd and checks whether f is the same device
        // and inode, regardless of f's number in the scanner.
        auto isOurs = [&] (const OpenFile& f, int fd) {
            for (auto& o : ours)
                if (o.fd == fd)
                    return o.device == f.device && o.inode == f.inode;
            return false;
        };
        // Anonymous inodes are left out because unrelated ones share an inode and would show up as
        // false matches.
        std::set<std::pair<dev_t, ino_t>> shared; // all but anonymous ones, which share one inode
        for (auto& o : ours)
            if (! o.target.startsWith ("anon_inode:"))
                shared.insert ({ o.device, o.inode });

        const auto theirs = openFiles (juce::String (scanner));
        juce::String listing;
        for (auto& f : theirs)
            listing << f.fd << " -> " << f.target << "\n";
        // At least the three standard streams.
        ASSERT_GE (theirs.size(), 3u) << listing;
        int pipes = 0;
        for (auto& f : theirs)
        {
            EXPECT_FALSE (isOurs (f, file)) << "the project file\n"
                                            << listing;
            EXPECT_FALSE (isOurs (f, socket)) << "the socket\n"
                                              << listing;
            // Descriptors 0 to 2 are skipped because the standard streams may lead to the same
            // terminal or pipes as the test's own.
            if (f.fd > 2 && shared.count ({ f.device, f.inode }) > 0)
            {
                // Only the connection leads to what this process has open too.
                EXPECT_TRUE (f.fifo) << f.fd << " -> " << f.target << "\n"
                                     << listing;
                ++pipes;
            }
        }
        // Exactly two shared objects, the named pipes of the connection; anything else would be a
        // leaked descriptor.
        EXPECT_EQ (pipes, 2) << "its two named pipes\n"
                             << listing;
    }

    close (file);
    close (socket);
}

//==============================================================================
TEST (ScannerClient, RequestIsTheFormatAndTheFileEachEndedByAZeroByte)
{
    const auto request = ov::OutOfProcess::makeRequest ("VST3", "/a/b/c.vst3");
    // 4 bytes of "VST3", a zero, 11 bytes of "/a/b/c.vst3" and a zero make 17.
    ASSERT_EQ (request.getSize(), 17u);
    EXPECT_EQ (std::string ((const char*) request.getData(), request.getSize()),
               std::string ("VST3\0/a/b/c.vst3\0", 17));

    const auto empty = ov::OutOfProcess::makeRequest ({}, {});
    // Empty format and file still give two zero bytes.
    EXPECT_EQ (std::string ((const char*) empty.getData(), empty.getSize()), std::string ("\0\0", 2));
}

TEST (ScannerClient, TheRealScannerAnswersEveryRequestWithAList)
{
    test::TemporaryHome home;
    // Ordinary text with a .vst3 name, which the scanner must answer with an empty list instead of
    // failing.
    const auto text = home.home().getChildFile ("notes.vst3");
    text.replaceWithText ("not a plug-in");

    struct Case
    {
        const char* format;
        juce::String file;
        juce::StringArray names;
    };
    // The format is case-sensitive ("vst3" finds nothing), an unknown format or a missing or empty
    // file gives an empty list, and each reply is a LIST element without attributes.
    const Case cases[] = {
        { "VST3", test::fixtures::gain().getFullPathName(), { "OrvantelGain" } },
        { "VST3", test::fixtures::empty().getFullPathName(), {} },
        { "VST3", test::systemPlugin ("ZamCompX2").getFullPathName(), { "ZamCompX2" } },
        { "VST3", home.home().getChildFile ("Missing.vst3").getFullPathName(), {} },
        { "VST3", text.getFullPathName(), {} },
        { "vst3", test::fixtures::gain().getFullPathName(), {} },
        { "AudioUnit", test::fixtures::gain().getFullPathName(), {} },
        { "", "", {} },
        { "VST3", test::fixtures::delay().getFullPathName(), { "OrvantelDelay" } },
    };

    // One scanner answers them all, one after another.
    ov::Child child (test::scannerProgram());
    ASSERT_TRUE (child.launched);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest (c.format, c.file)));
        auto reply = awaitReply (child);
        ASSERT_NE (reply, nullptr) << c.format << " " << c.file;
        EXPECT_EQ (reply->getTagName(), "LIST");
        EXPECT_EQ (reply->getNumAttributes(), 0);
        EXPECT_EQ (namesIn (reply.get()), c.names) << c.format << " " << c.file;
    }
    // None of these requests cost the connection.
    EXPECT_FALSE (child.isLost());
}

TEST (ScannerClient, RequestsInARowAreAnsweredInTheirOrder)
{
    RecordingChild child (test::scannerProgram());
    ASSERT_TRUE (child.launched);

    const juce::File files[] = { test::fixtures::gain(), test::fixtures::empty(), test::systemPlugin ("ZamGateX2") };
    // All three requests are sent before any reply is awaited.
    for (const auto& file : files)
        ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest ("VST3", file.getFullPathName())));
    ASSERT_TRUE (test::pumpUntil ([&] { return child.count() == 3; }));

    const juce::StringArray expected[] = { { "OrvantelGain" }, {}, { "ZamGateX2" } };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& message = child.messages[i];
        ASSERT_GT (message.getSize(), 0u);
        // Replies carry no trailing zero byte, unlike requests.
        EXPECT_NE (message[message.getSize() - 1], 0) << "no terminating zero byte";
        const auto text = message.toString();
        // The reply is a whole XML document whose declaration line ends in CRLF.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
        auto list = juce::parseXML (text);
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getTagName(), "LIST");
        EXPECT_EQ (namesIn (list.get()), expected[i]) << i;
    }
}

TEST (ScannerClient, AProgramThatCannotRunIsNotStarted)
{
    test::TemporaryHome home;
    const auto notExecutable = home.home().getChildFile ("scanner.txt");
    notExecutable.replaceWithText ("#!/bin/sh\n");
    // A missing path, a file without execute permission and a directory.
    const juce::File programs[] = { home.home().getChildFile ("missing"), notExecutable, home.home() };

    const auto before = test::childProcesses();
    for (const auto& program : programs)
    {
        ov::Child child (program);
        EXPECT_FALSE (child.launched) << program.getFullPathName();
        // No child process appears for any of them.
        EXPECT_EQ (test::childProcesses(), before);
    }
}

TEST (ScannerClient, AStoppedScannerIsReapedEvenWhenItHangs)
{
    for (const bool hanging : { false, true })
    {
        // An empty value leaves the scanner working normally; "1" makes it hang on the probe.
        test::ScopedVariable hang ("ORVANTEL_ESCANER_CUELGA", hanging ? juce::String ("1") : juce::String());
        ASSERT_TRUE (test::childProcesses().empty());
        {
            ov::Child child (test::scannerProgram());
            ASSERT_TRUE (child.launched);
            EXPECT_EQ (test::childProcesses().size(), 1u);
            ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest ("VST3", test::fixtures::gain().getFullPathName())));
            // Gives the request time to arrive, so the hanging scanner is stuck in its probe when
            // the scope ends.
            test::pump (200);
            EXPECT_FALSE (child.isLost());
        }
        // Destroying the client ends and reaps the scanner in both cases, including the hanging
        // one.
        EXPECT_TRUE (test::childProcesses().empty()) << "hanging " << hanging;
    }
}

TEST (ScannerClient, OutcomesOfOneProbe)
{
    struct Case
    {
        const char* what;
        juce::File file;
        juce::StringArray names;
        bool failed;
        // Lines in the scanner log after the second probe: 1 when the same scanner went on, 2 when
        // a fresh one was started.
        int scannersAfterTheNextFile;
    };
    const Case cases[] = {
        { "a plug-in", test::fixtures::gain(), { "OrvantelGain" }, false, 1 },
        { "no plug-in: the same scanner serves the next file", test::fixtures::empty(), {}, true, 1 },
        { "a plug-in that prints a lot: answered all the same", test::fixtures::loud(), {}, true, 1 },
        { "a crash: a fresh scanner for the next file", test::fixtures::crash(), {}, true, 2 },
        { "a hang: the time-out, then a fresh scanner", test::fixtures::hang(), {}, true, 2 },
    };

    for (const auto& c : cases)
    {
        test::TemporaryHome home;
        const auto log = home.home().getChildFile ("scanners.log");
        const auto program = test::countingScanner (home.home(), log);
        // Passed by address, so timeoutMs and program are declared before the client and outlive
        // it.
        const int timeoutMs = test::probeTimeoutMs;
        {
            ov::OutOfProcess client (&timeoutMs, &program);
            EXPECT_EQ (probe (client, c.file), c.names) << c.what;
            // Taking the failed files clears them, which is why the check after the next
            // successful probe expects an empty list.
            EXPECT_EQ (client.takeFailedFiles(), c.failed ? juce::StringArray { c.file.getFullPathName() } : juce::StringArray())
                << c.what;

            EXPECT_EQ (probe (client, test::fixtures::gain()), juce::StringArray { "OrvantelGain" }) << c.what;
            EXPECT_EQ (test::lines (log).size(), c.scannersAfterTheNextFile) << c.what;
            EXPECT_TRUE (client.takeFailedFiles().isEmpty()) << c.what;
        }
        // The client's destruction leaves no scanner behind after any of the outcomes.
        EXPECT_TRUE (test::childProcesses().empty()) << c.what;
    }
}

// A scanner whose reply nests 100 000 elements (a damaged or foreign program): the reply, parsed
// on JUCE's connection thread, reads as an unreadable one, and the probed file counts as failed,
// so that the end of the scan blacklists it.
TEST (ScannerClient, AReplyNestedTooDeepReadsAsUnreadableAndItsFileFails)
{
    const juce::File program (ORVANTEL_DEEP_REPLY_SCANNER);
    const auto file = test::fixtures::gain().getFullPathName();
    {
        RecordingChild child (program);
        ASSERT_TRUE (child.launched);
        ASSERT_TRUE (child.sendMessageToWorker (ov::OutOfProcess::makeRequest ("VST3", file)));
        // The reply is taken but cannot be read, so awaitReply returns null through the replyTaken
        // path without reporting a failure.
        EXPECT_EQ (awaitReply (child), nullptr);
        ASSERT_EQ (child.count(), 1u) << "it answered";
        // More than 1 MB arrived, so the failure comes from reading the reply and not from a
        // missing one.
        EXPECT_GT (child.messages[0].getSize(), 1000000u);
        EXPECT_FALSE (child.isLost());
    }
    {
        const int timeoutMs = 20000;
        ov::OutOfProcess client (&timeoutMs, &program);
        // Through the client the unreadable reply yields no plug-ins, and the file is marked as
        // failed.
        EXPECT_TRUE (probe (client, test::fixtures::gain()).isEmpty());
        EXPECT_EQ (client.takeFailedFiles(), juce::StringArray { file });
    }
    EXPECT_TRUE (test::childProcesses().empty());
}

TEST (ScannerClient, AScannerThatEndedBetweenTwoRequestsIsReplacedWithoutBlame)
{
    // Noticed: its lost connection reached the client first. Not noticed: the next request finds
    // the pipe broken (probing on the message thread keeps the loss from being delivered).
    for (const bool noticed : { true, false })
    {
        test::TemporaryHome home;
        const auto log = home.home().getChildFile ("scanners.log");
        const auto program = test::countingScanner (home.home(), log);
        const int timeoutMs = 20000;
        ov::OutOfProcess client (&timeoutMs, &program);

        ASSERT_EQ (probe (client, test::fixtures::gain()), juce::StringArray { "OrvantelGain" });
        // Each log line holds a scanner's process id; the first is the one to kill.
        const int first = test::lines (log)[0].getIntValue();
        ASSERT_EQ (kill (first, SIGKILL), 0);
        // Waiting for the zombie state means the scanner has fully ended but has not yet been
        // reaped.
        ASSERT_TRUE (test::pumpUntil ([&] { return isZombie (first); }));

        if (noticed)
            test::pump (2500);
        // When the loss was not noticed, the probe runs on the message thread, so the loss cannot
        // be delivered first and the request meets the broken pipe.
        const auto names = noticed ? probe (client, test::fixtures::delay()) : probeHere (client, test::fixtures::delay());
        EXPECT_EQ (names, juce::StringArray { "OrvantelDelay" }) << "noticed " << noticed;
        EXPECT_TRUE (client.takeFailedFiles().isEmpty()) << "noticed " << noticed;
        // A second scanner was started and the delay plug-in found, with nothing blamed on it.
        EXPECT_EQ (test::lines (log).size(), 2) << "noticed " << noticed;
        // The killed scanner was reaped, not left as a zombie.
        EXPECT_EQ (processState (first), 0) << "reaped";
    }
}

TEST (ScannerClient, AScannerLostOnTheMessageThreadEndsSafelyOnTheScanThread)
{
    // JUCE tells of a scanner that no longer takes its keep-alive on the message thread. A scan
    // thread that ends the connection meanwhile must wait until that delivery is over.
    struct SlowToHear : ov::Child
    {
        using ov::Child::Child;

        void handleConnectionLost() override
        {
            // Only the first call on the message thread sleeps for 500 ms; exchange marks hearing,
            // which the scan thread watches.
            if (juce::MessageManager::getInstance()->isThisTheMessageThread() && ! hearing.exchange (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (500));
            ov::Child::handleConnectionLost();
        }

        std::atomic<bool> hearing { false };
    };

    test::TemporaryHome home;
    const auto log = home.home().getChildFile ("scanners.log");
    const auto program = test::countingScanner (home.home(), log);

    // constructed and ended are set by the scan thread; seen is set only in the pump predicate on
    // the message thread.
    std::atomic<bool> constructed { false }, seen { false }, ended { false };
    bool heard = false;
    std::thread scanThread ([&] {
        auto child = std::make_unique<SlowToHear> (program);
        // The message thread may call the override only once it has seen it made.
        constructed = true;
        // Waits until the message thread has seen the child constructed, so that the override is
        // never called on a half-built object.
        while (! seen)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (child->launched)
        {
            // Kills the scanner by the id in the log, so the next keep-alive fails and the loss is
            // reported on the message thread.
            kill (test::lines (log)[0].getIntValue(), SIGKILL);
            // The next keep-alive, within a second, fails and is told on the message thread.
            for (int i = 0; i < test::hangTimeoutMs / 5 && ! child->hearing; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            heard = child->hearing;
        }
        // Destroys the child while the message thread may still be asleep inside
        // handleConnectionLost; the destruction must wait for that delivery to finish.
        child.reset();
        ended = true;
    });
    EXPECT_TRUE (test::pumpUntil ([&] {
        seen = constructed.load();
        return ended.load();
    }, 20000));
    scanThread.join();
    // True only when the destruction overlapped the slow delivery, which is the case this test
    // needs.
    EXPECT_TRUE (heard);
    // A short pump lets anything left from the delivery finish before the check for child
    // processes.
    test::pump (100);
    EXPECT_TRUE (test::childProcesses().empty());
}
