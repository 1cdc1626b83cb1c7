/*
 * One output gain moved by step per sample: start begins the fall to 0, keepWaiting counts samples
 * spent at silence, fadeIn sets a hold before the rise to 1, and finishFadeIn returns to idle once
 * full gain is reached.
 */
#include "engine/Transition.h"

#include <algorithm>

void Transition::prepare (double sampleRate) noexcept
{
    gain = 1.0f;
    state = State::idle;
    hold = 0;
    // At 48 kHz step is 1/960, so a full fade lasts 960 samples (20 ms), and longestWait is 24000
    // samples.
    step = (float) (1.0 / (sampleRate * 0.02));
    longestWait = (int) (0.5 * sampleRate);
}

void Transition::start() noexcept
{
    state = State::fadingOut;
    waited = 0;
}

void Transition::applyGain (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (state == State::idle)
        return;

    const float direction = state == State::fadingIn ? 1.0f : -1.0f;
    for (int j = 0; j < numSamples; ++j)
    {
        if (hold > 0)
            --hold;
        else
            gain = std::clamp (gain + direction * step, 0.0f, 1.0f);

        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= gain;
    }
}

bool Transition::keepWaiting (int numSamples) noexcept
{
    waited += numSamples;
    return waited <= longestWait;
}

void Transition::fadeIn (int holdSamples) noexcept
{
    hold = holdSamples;
    state = State::fadingIn;
}

void Transition::finishFadeIn() noexcept
{
    if (state == State::fadingIn && gain >= 1.0f)
        state = State::idle;
}
