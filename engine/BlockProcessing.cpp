// The processor's audio thread: splitting, band chains, band and output gains, DELTA, the
// click-free mode and band-count transitions, and the spectrum feed.
#include "engine/PluginProcessor.h"
#include "engine/CrossoverRules.h"

#include <cmath>

namespace
{
bool isOn (float raw) noexcept { return raw > 0.5f; }

float decibelsToGain (float db) noexcept { return std::pow (10.0f, 0.05f * db); }
}

void OrvantelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int ch = juce::jmin (2, buffer.getNumChannels());
    if (ch == 0 || maxBlockSize == 0)
        return;

    const int targetMode = readMode();
    const int targetBands = readBandCount();
    if (transitionState == 0 && (targetMode != currentMode.load() || targetBands != currentBands))
    {
        transitionState = -1;
        transitionWait = 0;
    }

    collectFirKernels();

    for (int pos = 0; pos < numSamples; pos += maxBlockSize)
    {
        const int n = juce::jmin (maxBlockSize, numSamples - pos);
        juce::AudioBuffer<float> subBlock (buffer.getArrayOfWritePointers(), ch, pos, n);
        updateCrossovers();
        processSubBlock (subBlock);
    }

    if (transitionState != 0)
        applyTransitionGain (buffer);

    if (transitionState == -1 && transitionGain <= 0.0f)
        switchTest (targetMode, targetBands, numSamples);
    else if (transitionState == 1 && transitionGain >= 1.0f)
        transitionState = 0;

    feedSpectrum (buffer, ch);
}

void OrvantelAudioProcessor::applyTransitionGain (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        if (transitionHold > 0)
            --transitionHold;
        else
            transitionGain = juce::jlimit (0.0f, 1.0f, transitionGain + (float) transitionState * transitionStep);

        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= transitionGain;
    }
}

void OrvantelAudioProcessor::switchTest (int targetMode, int targetBands, int numSamples)
{
    const bool ready = host.playedBandCount() == targetBands
                       && (targetMode == 0 || firKernelsReady (targetBands));
    if (! ready)
    {
        transitionWait += numSamples;
        if (transitionWait <= (int) (0.5 * preparedSampleRate))
            return;
    }

    const bool modeChanged = currentMode.load() != targetMode;
    if (modeChanged)
        linearPhase.reset();

    currentMode.store (targetMode);
    currentBands = targetBands;
    zeroLatency.reset();
    zeroLatency.setTargets (appliedCrossovers, currentBands);
    totalLatency.store (computeTotalLatency());
    requestUpdate(); // the message thread reports the latency
    transitionHold = modeChanged ? totalLatency.load() : host.maxLatency.load();
    transitionState = 1;
}

void OrvantelAudioProcessor::feedSpectrum (const juce::AudioBuffer<float>& buffer, int ch)
{
    int start1, size1, start2, size2;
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

    float* bandChannels[5][2];
    float* dryChannels[5][2];
    float* const* bands[5];
    float* const* dry[5];
    for (int b = 0; b < 5; ++b)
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
    if (currentMode.load() == 1)
        linearPhase.process (input, ch, n, currentBands, bands);
    else
        zeroLatency.process (input, ch, n, bands);

    // Hosts bypass the plug-in through the `bypass` parameter (the wrappers call
    // processBlockBypassed only for a processor without one), so the global BYPASS is the host's
    // bypass too: it switches both DELTA kinds off and the bypassed signal is heard, never the
    // silence of its own difference.
    const bool bypassAll = hostBypassed || isOn (raw (pBypass)->load());
    float mix[5];
    bool bandBypass[5], bandDelta[5];
    for (int b = 0; b < 5; ++b)
    {
        mix[b] = readBandParameter (b, bMix) * 0.01f;
        bandBypass[b] = bypassAll || isOn (readBandParameter (b, bBypass));
        bandDelta[b] = isOn (readBandParameter (b, bDelta)) && ! bypassAll;
    }

    host.process (bands, ch, n, mix, bandBypass, dry, getPlayHead());

    const int count = juce::jmin (host.playedBandCount(), currentBands);
    bool anySolo = false, anyDelta = false;
    for (int b = 0; b < count; ++b)
    {
        anySolo = anySolo || isOn (readBandParameter (b, bSolo));
        anyDelta = anyDelta || bandDelta[b];
    }
    const bool globalDelta = isOn (raw (pDelta)->load()) && ! bypassAll;

    subBlock.clear();

    for (int b = 0; b < count; ++b)
    {
        const bool audible = readBandParameter (b, bMute) < 0.5f
                             && (! anySolo || isOn (readBandParameter (b, bSolo)));
        const float level = readBandParameter (b, bLevel);
        float target;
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
        const float target = (anyDelta ? bandDelta[b] : globalDelta) ? 1.0f : 0.0f;
        for (int c = 0; c < ch; ++c)
            subBlock.addFromWithRamp (c, 0, dryBuffers[(size_t) b].getReadPointer (c), n, -deltaGains[b], -target);
        deltaGains[b] = target;
    }
}

// Before each sub-block: turns changed crossover parameters into the spaced crossovers that both
// engines apply and that the FIR builder is asked for. The lowest changed crossover is pinned; the
// others keep their applied (possibly pushed) positions.
void OrvantelAudioProcessor::updateCrossovers()
{
    const int n = readBandCount();

    double work[4];
    int pinned = -1;
    for (int i = 0; i < 4; ++i)
    {
        const double c = readCrossover (i);
        if (crossoverBandCount != 0 && c == lastCutValues[i])
        {
            work[i] = appliedCrossovers[i];
        }
        else
        {
            work[i] = c;
            if (pinned < 0)
                pinned = i;
        }
        lastCutValues[i] = c;
    }

    if (pinned < 0 && n == crossoverBandCount)
        return;

    crossoverBandCount = n;
    constrainCrossovers (work, n - 1, pinned);
    std::copy (work, work + 4, appliedCrossovers);
    for (int i = 0; i < 4; ++i)
        firRequests[i].store (i < n - 1 ? work[i] : -1.0);
    zeroLatency.setTargets (appliedCrossovers, currentBands);
}
