// The audio thread's rule for the whole block processing: no allocation, no free and no lock.
//
// Measured on the processor in this process: through the built plug-in the count would include
// JUCE's VST3 wrapper, whose process call itself allocates, frees and takes its callback lock on
// every block.
#include "engine/PluginProcessor.h"
#include "tests/AllocationCounter.h"
#include "tests/InProcessPlugins.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <thread>

// Ten seconds at 48 kHz with every parameter automated between blocks, the band count and the
// mode switched every second until 8.5 s, host blocks of every size (empty, single samples, longer than
// prepared) and now and then the host's bypass: not one allocation, free or lock in any block,
// the ends of the transitions included (they only ask the message thread to report the new
// latency).
TEST (RealTime, ProcessBlockAllocatesFreesAndLocksNothing)
{
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    test::TemporaryHome home;
    test::ScopedLanguage english;
    {
        OrvantelAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto& parameters = p.getParameters();
        ASSERT_EQ (parameters.size(), OrvantelAudioProcessor::numRawParameters);
        auto* bands = p.parameters.getParameter ("bands");
        auto* mode = p.parameters.getParameter ("mode");

        juce::Random random (11);
        juce::AudioBuffer<float> buffer (2, 1500);
        juce::MidiBuffer midi;
        float spectrum[1024];
        const int sizes[] = { 512, 480, 1, 64, 0, 1500, 512, 333, 511 };
        const int bandSequence[] = { 5, 2, 4, 3 };

        std::int64_t played = 0, nextSwitch = 24000;
        int block = 0, switches = 0, requestingBlocks = 0, offendingBlocks = 0;
        std::ostringstream offending; // the first few
        while (played < 480000)
        {
            // Automation: three parameters a block in turn, and every parameter at once now and
            // then; the band count and the mode only at the switches.
            for (int k = 0; k < (block % 25 == 0 ? parameters.size() : 3); ++k)
            {
                auto* parameter = parameters[(block * 3 + k) % parameters.size()];
                if (parameter != bands && parameter != mode)
                    parameter->setValueNotifyingHost (random.nextFloat());
            }
            if (played >= nextSwitch && nextSwitch < 440000) // the last one with time to finish
            {
                bands->setValueNotifyingHost (bands->convertTo0to1 ((float) (bandSequence[switches % 4] - 2)));
                if (switches % 3 == 2)
                    mode->setValueNotifyingHost (mode->getValue() < 0.5f ? 1.0f : 0.0f);
                ++switches;
                nextSwitch += 48000;
            }
            // The message thread's side: the band-count update and whatever the last block asked for.
            ASSERT_TRUE (test::pumpUntil ([&] { return ! p.isUpdatePending(); }));
            if (block % 7 == 0)
                p.readSpectrumSamples (spectrum);

            const int n = sizes[block % (int) std::size (sizes)];
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, n);
            const bool hostBypass = block % 40 == 39;

            test::allocations::startCounting();
            if (hostBypass)
                p.processBlockBypassed (hostBlock, midi);
            else
                p.processBlock (hostBlock, midi);
            const auto counts = test::allocations::stopCounting();

            const bool requested = p.isUpdatePending();
            requestingBlocks += requested ? 1 : 0;
            if (counts.total() != 0 && ++offendingBlocks <= 10)
                offending << "block " << block << (requested ? " (end of a transition)" : "") << ": "
                          << counts.allocations << " allocations, " << counts.frees << " frees, "
                          << counts.locks << " locks\n";
            played += n;
            ++block;
        }
        EXPECT_EQ (offendingBlocks, 0) << offending.str();
        EXPECT_EQ (requestingBlocks, switches) << "one latency report asked for at the end of each transition";
        EXPECT_EQ (switches, 9);
    }
}

// The same rule while the message thread changes the band chains under the playing audio thread:
// it installs, switches off, moves, copies and removes plug-ins in the band host and changes a
// plug-in's latency, and after every round switches the band count, so that transitions run
// too. The audio thread plays host blocks of every size (the host's bypass now and then) as fast
// as it can. The plug-ins live in this process (see tests/InProcessPlugins.h). Not one block may
// count anything.
TEST (RealTime, ProcessBlockAllocatesFreesAndLocksNothingWhileChainsChange)
{
    test::TemporaryHome home;
    test::ScopedLanguage english;
    {
        OrvantelAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        test::createInProcess (p.host);
        ASSERT_TRUE (test::installInProcess (p.host, 0, 0, 0));
        ASSERT_TRUE (test::installInProcess (p.host, 2, 0, 300));
        auto* bands = p.parameters.getParameter ("bands");

        std::atomic<bool> stop { false };
        std::atomic<long> blocks { 0 };
        long offendingBlocks = 0;
        std::ostringstream offending; // the first few
        std::thread audio ([&] {
            juce::Random random (11);
            juce::AudioBuffer<float> buffer (2, 1500);
            juce::MidiBuffer midi;
            const int sizes[] = { 512, 480, 1, 64, 0, 1500, 512, 333, 511 };
            for (long block = 0; ! stop.load(); ++block)
            {
                const int n = sizes[block % (long) std::size (sizes)];
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);
                juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, n);

                test::allocations::startCounting();
                if (block % 40 == 39)
                    p.processBlockBypassed (hostBlock, midi);
                else
                    p.processBlock (hostBlock, midi);
                const auto counts = test::allocations::stopCounting();

                if (counts.total() > 0 && ++offendingBlocks <= 10)
                    offending << "block " << block << ": " << counts.allocations << " allocations, "
                              << counts.frees << " frees, " << counts.locks << " locks\n";
                blocks.store (block + 1);
            }
        });

        const int bandSequence[] = { 5, 2, 4, 3 };
        int switches = 0;
        test::changeChains (p.host, 8, [&] (int round) {
            bands->setValueNotifyingHost (bands->convertTo0to1 ((float) (bandSequence[round % 4] - 2)));
            ++switches;
            test::pump (60);
        });
        // However slowly a busy machine let it play meanwhile: a good many blocks.
        EXPECT_TRUE (test::pumpUntil ([&] { return blocks.load() > 1000; }));
        stop = true;
        audio.join();

        EXPECT_GT (blocks.load(), 1000);
        EXPECT_EQ (switches, 8);
        if (test::allocations::available())
        {
            EXPECT_EQ (offendingBlocks, 0) << offending.str();
        }
    }
}
