// Entry points that belong to the message thread stop the program when another thread calls
// them, in the builds that keep assertions on (the sanitizer builds of the tests).
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "hosting/Host.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#if ORVANTEL_FATAL_ASSERTIONS && ! defined(NDEBUG)
namespace
{
// Runs call on a thread of its own, which is neither the message thread nor holds its lock.
void onAnotherThread (const std::function<void()>& call)
{
    std::thread (call).join();
}
} // namespace
#endif

TEST (ThreadRoles, MessageThreadCallsFromAnotherThreadStopTheProgram)
{
#if ! (ORVANTEL_FATAL_ASSERTIONS && ! defined(NDEBUG))
    GTEST_SKIP() << "assertions are off in this build";
#else
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        std::function<void (ov::Host&)> call;
    };
    const Case cases[] = {
        { "install", [] (ov::Host& host) {
             std::unique_ptr<juce::AudioPluginInstance> none;
             host.install (0, 0, none, nullptr, true);
         } },
        { "remove", [] (ov::Host& host) { host.removeSlot (0, 0); } },
        { "switch off", [] (ov::Host& host) { host.setSlotOn (0, 0, false); } },
        { "move", [] (ov::Host& host) { host.moveSlot (0, 0, 1); } },
        { "copy", [] (ov::Host& host) {
             juce::String error;
             host.copyToBand (0, 0, 1, 0, error);
         } },
        { "chain rebuild", [] (ov::Host& host) { host.rebuildChains (false); } },
        { "band count", [] (ov::Host& host) { host.setNumBands (4); } },
    };
    for (const auto& c : cases)
    {
        ov::Host host;
        c.call (host); // on the message thread: fine
        EXPECT_DEATH (onAnotherThread ([&] { c.call (host); }), "Assertion failed") << c.what;
    }

    test::TemporaryHome home;
    OrvantelAudioProcessor processor;
    processor.handleUpdate();
    EXPECT_DEATH (onAnotherThread ([&] { processor.handleUpdate(); }), "Assertion failed") << "the processor's update";

    // Holding the message thread's lock makes the calling thread the slots' one writer for the
    // time being, as prepareToPlay and the state calls do.
    std::atomic<bool> done { false };
    std::thread holder ([&] {
        const juce::MessageManagerLock lock;
        processor.host.rebuildChains (true);
        done = true;
    });
    EXPECT_TRUE (test::pumpUntil ([&] { return done.load(); }));
    holder.join();
#endif
}
