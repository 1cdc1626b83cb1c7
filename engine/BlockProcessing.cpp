// The processor's audio thread: splitting, band chains, band and output gains, DELTA, the
// click-free mode and band-count transitions, and the spectrum feed.
#include "engine/PluginProcessor.h"
#include "engine/dsp/CrossoverRules.h"

#include <cmath>

namespace
{
// Switch parameters count as on above their midpoint, so a raw 1 is on and 0 off.
bool isOn (float raw) noexcept { return raw > 0.5f; }

// Decibels to linear amplitude, 10^(dB/20): 0 dB gives 1, -6 dB about 0.501.
float decibelsToGain (float db) noexcept { return std::pow (10.0f, 0.05f * db); }
}

void OrvantelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int ch = juce::jmin (2, buffer.getNumChannels());
    // Without channels there is nothing to process, and with a zero maxBlockSize the sub-block
    // loop below would never advance.
    if (ch == 0 || maxBlockSize == 0)
        return;

    const auto targetMode = readMode();
    const int targetBands = readBandCount();
    // A transition starts only when none is running; a change made mid-transition is picked up on
    // a later block, once it is idle.
    if (transition.isIdle() && (targetMode != currentMode.load() || targetBands != currentBands))
        transition.start();

    firBuilder.collect();

    // Host blocks longer than maxBlockSize are cut into pieces: 1000 samples at 512 run as 512
    // then 488, with the crossovers refreshed before each piece.
    for (int pos = 0; pos < numSamples; pos += maxBlockSize)
    {
        const int n = juce::jmin (maxBlockSize, numSamples - pos);
        juce::AudioBuffer<float> subBlock (buffer.getArrayOfWritePointers(), ch, pos, n);
        updateCrossovers();
        processSubBlock (subBlock);
    }

    transition.applyGain (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);

    if (transition.isWaitingForSwitch())
        switchTest (targetMode, targetBands, numSamples);
    else
        transition.finishFadeIn();

    feedSpectrum (buffer, ch);
}

void OrvantelAudioProcessor::switchTest (CrossoverMode targetMode, int targetBands, int numSamples)
{
    // Ready when the band host plays the target count and, in linear phase, that engine already
    // applies the current crossovers; once keepWaiting returns false the switch happens even if
    // not ready.
    const bool ready = host.playedBandCount() == targetBands
                       && (targetMode == CrossoverMode::zeroLatency
                           || linearPhase.appliesFrequencies (crossovers.getApplied().data(), targetBands - 1));
    if (! ready && transition.keepWaiting (numSamples))
        return;

    const bool modeChanged = currentMode.load() != targetMode;
    if (modeChanged)
        linearPhase.reset();

    currentMode.store (targetMode);
    currentBands = targetBands;
    zeroLatency.reset();
    zeroLatency.setTargets (crossovers.getApplied().data(), currentBands);
    totalLatency.store (computeTotalLatency());
    requestUpdate(); // the message thread reports the latency
    // The fade-in lasts the total latency after a mode change, otherwise the band host's largest
    // latency.
    transition.fadeIn (modeChanged ? totalLatency.load() : host.maxLatency.load());
}

void OrvantelAudioProcessor::feedSpectrum (const juce::AudioBuffer<float>& buffer, int ch)
{
    int start1, size1, start2, size2;
    // When the FIFO's free space wraps, the write splits in two, the second region taking buffer
    // samples from size1 on; samples beyond the free space are not written.
    spectrumFifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);
    const float scale = 1.0f / (float) ch;
    auto feed = [&] (int fifoStart, int count, int bufferStart) {
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < ch; ++c)
                sum += buffer.getReadPointer (c)[bufferStart + i];
            spectrumBuffer[fifoStart + i] = sum * scale;
        }
    };
    feed (start1, size1, 0);
    feed (start2, size2, size1);
    spectrumFifo.finishedWrite (size1 + size2);
}

void OrvantelAudioProcessor::processSubBlock (juce::AudioBuffer<float>& subBlock)
{
    const int ch = subBlock.getNumChannels();
    const int n = subBlock.getNumSamples();

    float* bandChannels[maxBands][2];
    float* dryChannels[maxBands][2];
    float* const* bands[maxBands];
    float* const* dry[maxBands];
    for (int b = 0; b < maxBands; ++b)
    {
        auto& band = bandBuffers[(size_t) b];
        auto& dryBand = dryBuffers[(size_t) b];
        for (int c = 0; c < 2; ++c)
        {
            bandChannels[b][c] = band.getWritePointer (c);
            dryChannels[b][c] = dryBand.getWritePointer (c);
        }
        bands[b] = bandChannels[b];
        dry[b] = dryChannels[b];
        if (b >= currentBands)
            band.clear (0, n);
    }

    const float* const* input = subBlock.getArrayOfReadPointers();
    if (currentMode.load() == CrossoverMode::linearPhase)
        linearPhase.process (input, ch, n, currentBands, bands);
    else
        zeroLatency.process (input, ch, n, bands);

    // Hosts bypass the plug-in through the `bypass` parameter (the wrappers call
    // processBlockBypassed only for a processor without one), so the global BYPASS is the host's
    // bypass too: it switches both DELTA kinds off and the bypassed signal is heard, never the
    // silence of its own difference.
    const bool bypassAll = hostBypassed || isOn (raw (pBypass)->load());
    float mix[maxBands];
    bool bandBypass[maxBands], bandDelta[maxBands];
    for (int b = 0; b < maxBands; ++b)
    {
        mix[b] = readBandParameter (b, bMix) * 0.01f;
        bandBypass[b] = bypassAll || isOn (readBandParameter (b, bBypass));
        bandDelta[b] = isOn (readBandParameter (b, bDelta)) && ! bypassAll;
    }

    host.process (bands, ch, n, mix, bandBypass, dry, getPlayHead());

    // The band host and the engines may play different band counts during a transition, so only
    // bands both play are summed.
    const int count = juce::jmin (host.playedBandCount(), currentBands);
    bool anySolo = false, anyDelta = false;
    for (int b = 0; b < count; ++b)
    {
        anySolo = anySolo || isOn (readBandParameter (b, bSolo));
        anyDelta = anyDelta || bandDelta[b];
    }
    const bool globalDelta = isOn (raw (pDelta)->load()) && ! bypassAll;

    // The input is already split into the band buffers, so the sub-block is zeroed to receive
    // their sum.
    subBlock.clear();

    for (int b = 0; b < count; ++b)
    {
        const bool audible = readBandParameter (b, bMute) < 0.5f
                             && (! anySolo || isOn (readBandParameter (b, bSolo)));
        const float level = readBandParameter (b, bLevel);
        float target;
        // Any band DELTA lets only DELTA bands through at unity; otherwise bypass passes all at
        // unity; otherwise an audible band plays at its level, -100 dB or less counting as
        // silence.
        if (anyDelta)
            target = bandDelta[b] ? 1.0f : 0.0f;
        else if (bypassAll)
            target = 1.0f;
        else if (audible && level > -100.0f)
            target = decibelsToGain (level);
        else
            target = 0.0f;

        for (int c = 0; c < ch; ++c)
            subBlock.addFromWithRamp (c, 0, bandBuffers[(size_t) b].getReadPointer (c), n, bandGains[b], target);
        bandGains[b] = target;
    }

    const float out = readOutputLevel();
    float outputTarget;
    if (bypassAll || anyDelta)
        outputTarget = 1.0f;
    else
        outputTarget = out > -100.0f ? decibelsToGain (out) : 0.0f;
    for (int c = 0; c < ch; ++c)
        subBlock.applyGainRamp (c, 0, n, outputGain, outputTarget);
    outputGain = outputTarget;

    for (int b = 0; b < count; ++b)
    {
        // DELTA subtracts the band's dry signal with a ramped negative gain, so an unchanged DELTA
        // band cancels to silence; without band DELTA, global DELTA subtracts every summed band.
        const float target = (anyDelta ? bandDelta[b] : globalDelta) ? 1.0f : 0.0f;
        for (int c = 0; c < ch; ++c)
            subBlock.addFromWithRamp (c, 0, dryBuffers[(size_t) b].getReadPointer (c), n, -deltaGains[b], -target);
        deltaGains[b] = target;
    }
}

// Before each sub-block: the changed crossover parameters become the spaced crossovers that both
// engines apply and that the FIR builder is asked for.
void OrvantelAudioProcessor::updateCrossovers()
{
    const int n = readBandCount();
    // update returns false when neither a crossover parameter nor the band count changed, and then
    // nothing is requested.
    if (! crossovers.update (readCrossovers(), n))
        return;

    const auto& applied = crossovers.getApplied();
    // Only the first n - 1 crossovers are requested: at 3 bands indices 0 and 1 get their applied
    // values, the rest none.
    for (int i = 0; i < maxCrossovers; ++i)
        firBuilder.request (i, i < n - 1 ? std::optional<double> (applied[(size_t) i]) : std::nullopt);
    // The zero-latency targets follow currentBands, which keeps the old count until switchTest
    // adopts the new one.
    zeroLatency.setTargets (applied.data(), currentBands);
}
