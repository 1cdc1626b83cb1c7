/*
 * Runs a background thread that designs a linear-phase kernel for each crossover the audio thread
 * requests and passes it on through one atomic slot per crossover. The audio thread writes
 * requests and calls collect once per block to move finished kernels into the engine. Kernels the
 * engine refuses go onto the returned ring, and the builder thread frees them, along with the
 * engine's retired kernels, on every pass. A sample-rate change raises generation, which makes
 * Schedule forget what it built and makes run drop a kernel whose design spanned the change.
 */
#include "engine/FirBuilder.h"
#include "engine/dsp/FirDesign.h"

#include <cmath>

FirBuilder::FirBuilder (LinearPhaseCrossover& engineToFeed, const std::atomic<float>& modeParameter)
    : juce::Thread ("constructor de FIR"), engine (engineToFeed), mode (modeParameter)
{
    // Every slot starts as notInUse, so getRequest gives nothing until request is called.
    for (auto& slot : requests)
        slot.store (notInUse);
}

FirBuilder::~FirBuilder()
{
    // The thread stops first, so run no longer fills slots or frees kernels while the engine and
    // the slots are emptied below.
    stopThread (5000);

    engine.releaseKernels();
    freeReturnedKernels();
    for (auto& slot : handOverSlots)
        delete slot.exchange (nullptr);
}

void FirBuilder::start()
{
    startThread();
}

void FirBuilder::followSampleRate (double rate)
{
    engine.releaseKernels();
    sampleRate.store (rate);
    // The rate is stored before the generation rises, so a pass that reads the new rate either
    // sees the new generation or drops its kernel at the check in run.
    ++generation;
    for (auto& slot : handOverSlots)
        delete slot.exchange (nullptr);
}

void FirBuilder::request (int crossover, std::optional<double> frequency) noexcept
{
    // No frequency is stored as notInUse (-1), which shouldBuild would refuse anyway as not
    // positive.
    requests[(size_t) crossover].store (frequency.value_or (notInUse));
}

std::optional<double> FirBuilder::getRequest (int crossover) const noexcept
{
    const double value = requests[(size_t) crossover].load();
    if (value == notInUse)
        return std::nullopt;
    return value;
}

void FirBuilder::collect() noexcept
{
    for (int i = 0; i < maxCrossovers; ++i)
    {
        // Leave the kernel in its slot until both ways it may take have room.
        if (! engine.canTakeKernel (i) || returned.freeSpace() == 0)
            continue;
        // The exchange makes this thread the kernel's only holder; a null slot means nothing is
        // finished.
        auto* kernel = handOverSlots[(size_t) i].exchange (nullptr);
        // The freeSpace check above makes this push succeed, because only this thread pushes to
        // the ring.
        if (kernel != nullptr && ! engine.offerKernel (i, kernel))
            returned.push (kernel);
    }
}

void FirBuilder::freeReturnedKernels()
{
    for (int unit = 0; unit < maxCrossovers; ++unit)
        while (auto* kernel = engine.takeRetiredKernel (unit))
            delete kernel;
    // The ring is drained only after every unit gives null.
    while (auto kernel = returned.pop())
        delete *kernel;
}

void FirBuilder::Schedule::follow (int generationNow) noexcept
{
    // lastGeneration starts empty, so the first call always clears built and every crossover is
    // designed at once.
    if (generationNow != lastGeneration)
    {
        built.fill (std::nullopt);
        lastGeneration = generationNow;
    }
}

bool FirBuilder::Schedule::shouldBuild (int c, std::optional<double> request, double nowMs) noexcept
{
    // Nothing, NaN, infinities, zero and negative values are never designed.
    if (! request || ! std::isfinite (*request) || *request <= 0.0)
        return false;
    auto& last = seen[(size_t) c];
    if (request != last)
    {
        last = request;
        changedAt[(size_t) c] = nowMs;
    }
    if (request == built[(size_t) c])
        return false;
    // Example: 800 was built and 1000 is first seen at 0 ms, so the result is false; at 60 ms,
    // still 1000, 60 - 0 >= 50 gives true. With nothing built it is true at once.
    return ! built[(size_t) c] || nowMs - changedAt[(size_t) c] >= 50.0;
}

void FirBuilder::run()
{
    Schedule schedule;
    while (! threadShouldExit())
    {
        // Waits up to 10 ms, and exit is checked again before any work.
        wait (10);
        if (threadShouldExit())
            return;

        // Freeing runs even in ZERO LATENCY, so refused and retired kernels never wait for the
        // mode.
        freeReturnedKernels();
        schedule.follow (generation.load());

        // The choice's raw value is its index, 0 or 1, so only LINEAR PHASE passes; written
        // negated, a NaN also counts as not linear.
        if (! (mode.load() >= 0.5f))
            continue;

        const double now = juce::Time::getMillisecondCounterHiRes();
        for (int c = 0; c < maxCrossovers && ! threadShouldExit(); ++c)
        {
            const auto request = getRequest (c);
            if (! schedule.shouldBuild (c, request, now))
                continue;

            auto kernel = designLinearPhaseFir (*request, sampleRate.load());
            // Designed for a rate that has changed meanwhile: dropped; the next pass designs
            // at the new rate.
            if (generation.load() != schedule.lastGeneration)
                continue;
            // Deletes any older kernel the audio thread has not yet collected; deleting null does
            // nothing.
            delete handOverSlots[(size_t) c].exchange (kernel.release());
            // Recorded only once handed over, so a dropped kernel is designed again on the next
            // pass.
            schedule.built[(size_t) c] = request;
        }
    }
}
