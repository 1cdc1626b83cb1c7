// The test program's allocation counter sees what it must, on the counting thread only.
#include "tests/AllocationCounter.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

TEST (AllocationCounter, CountsThisThreadOnly)
{
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    // Through volatile pointers, so the compiler cannot drop the pairs.
    void* (*volatile allocate) (std::size_t) = ::operator new;
    void (*volatile release) (void*) = ::operator delete;
    void* (*volatile cAllocate) (std::size_t) = std::malloc;
    void (*volatile cRelease) (void*) = std::free;

    test::allocations::startCounting();
    release (allocate (64));
    cRelease (cAllocate (64));
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    std::thread other ([] { std::vector<int> elsewhere (1000); });
    other.join();
    const auto counts = test::allocations::stopCounting();
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
    EXPECT_EQ (counts.locks, 1);

    // Allocations inside the loaded plug-in count too.
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    test::allocations::startCounting();
    auto plugins = host->getParameters().size();
    juce::String name = host->getParameters()[0]->getName (100);
    EXPECT_GT (test::allocations::stopCounting().total(), 0) << plugins;
}
