// libFuzzer target: arbitrary bytes handed to the processor's setStateInformation, as a host
// hands over a project's state, followed by what a host does next: save, and play a block.
#include "engine/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{
// One processor for every input (its constructor starts a library and a FIR builder thread).
// This thread creates the message manager, so restores run on it directly.
struct Rig
{
    Rig()
    {
        processor.getStateInformation (fresh);
        processor.prepareToPlay (48000.0, blockSize);
    }

    static constexpr int blockSize = 64;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    OrvantelAudioProcessor processor;
    juce::MemoryBlock fresh;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

// Never destroyed: at the process's exit the modules of hosted plug-ins have already run their
// own static destructors, and a plug-in destroyed after that touches freed memory.
Rig& rig()
{
    static auto* instance = new Rig();
    return *instance;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();
    auto& p = r.processor;

    // Every input starts from a fresh processor's state.
    p.setStateInformation (r.fresh.getData(), (int) r.fresh.getSize());
    p.editorWidth = 0;
    p.editorHeight = 0;

    p.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    p.handleUpdate();

    juce::MemoryBlock again;
    p.getStateInformation (again);

    r.buffer.clear();
    p.processBlock (r.buffer, r.midi);
    return 0;
}
