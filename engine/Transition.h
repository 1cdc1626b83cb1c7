#pragma once

// The click-free change of the splitting mode or of the band count: the whole output fades out,
// waits at silence until the new configuration is ready (half a second at the most), stays
// silent for the new latency and fades back in. Each fade takes 20 ms.
//
// Threading: the audio thread alone, and prepareToPlay while the audio thread does not process.
class Transition
{
public:
    enum class State
    {
        idle,      // no gain applied
        fadingOut, // fading out, then waiting at silence for the switch
        fadingIn   // silent for the hold, then fading in
    };

    // Back to idle at full gain, with nothing to hold; the fades and the longest wait follow
    // sampleRate. The samples already waited keep their count.
    void prepare (double sampleRate) noexcept;

    State getState() const noexcept { return state; }
    bool isIdle() const noexcept { return state == State::idle; }

    // Starts a transition: the fade-out, then the wait.
    void start() noexcept;

    // The transition's gain over one block, sample by sample, multiplied into every channel;
    // nothing while idle.
    void applyGain (float* const* channels, int numChannels, int numSamples) noexcept;

    // Whether the output has faded out and waits for the switch.
    bool isWaitingForSwitch() const noexcept { return state == State::fadingOut && gain <= 0.0f; }

    // While the new configuration is not ready: counts the block's samples as waited; false once
    // more than half a second has been waited, when the switch happens anyway.
    bool keepWaiting (int numSamples) noexcept;

    // The switch has happened: silent for holdSamples more samples, then the fade-in.
    void fadeIn (int holdSamples) noexcept;

    // Ends a fade-in that has reached full gain.
    void finishFadeIn() noexcept;

private:
    State state = State::idle;
    float gain = 1.0f;
    float step = 0.001f; // gain change per sample
    int waited = 0;      // samples spent waiting at silence
    int hold = 0;        // samples still to stay silent before the fade-in
    int longestWait = 24000;
};
