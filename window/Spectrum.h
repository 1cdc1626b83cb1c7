#pragma once

#include "engine/dsp/BandLimits.h"
#include "engine/dsp/Fft.h"
#include "window/PaintPacing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <complex>
#include <vector>

class OrvantelAudioProcessor;

namespace ov
{
// The strip across the top of the window: the spectrum of the plug-in's output on a logarithmic
// axis from 20 Hz to 20 kHz, the area under the curve shaded in each band's colour with the
// band's name, and one handle per active crossover, which the mouse drags. It has no timer of
// its own: the window calls update on each tick, which pulls the samples the audio thread left
// in the processor's FIFO, analyses the last 4096 of them and repaints, unless the last paint
// took too long for the machine to keep up (PaintPacing.h).
//
// Dragging a handle moves its crossover and lets its neighbours give way by the crossover
// spacing rule; a drag holds one host gesture open on each of the four crossover parameters
// from the press to the release (or to the view's end).
//
// Threading: message thread only. The audio thread only fills the processor's FIFO.
class Spectrum : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit Spectrum (OrvantelAudioProcessor&);
    ~Spectrum() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Pulls every sample waiting in the processor's FIFO, analyses and repaints (when a frame is
    // due).
    void update();

    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int readSize = 1024;
    // The FIFO holds 8192 samples, so one tick empties it in at most this many reads.
    static constexpr int maxReadsPerTick = 8192 / readSize;
    static constexpr float floorDb = -90.0f, startDb = -120.0f;
    static constexpr float fallPerTickDb = 1.5f;
    static constexpr float riseShare = 0.6f, fallShare = 0.2f;
    static constexpr float hitRadius = 8.0f;
    static constexpr int labelHeight = 16;
    static constexpr int curveStep = 2;

    // The geometry of the moment (width W, plot height P = H - 16).
    float hzToX (double hz) const noexcept;
    double xToHz (float x) const noexcept;
    float levelToY (double dB) const noexcept;
    int plotHeight() const noexcept { return getHeight() - labelHeight; }

    // The band count and crossover i in Hz, as the parameters hold them.
    int bandCount() const noexcept;
    double crossoverHz (int index) const noexcept;
    // The processor's sample rate, 48000 before the host has set one.
    double analysisRate() const noexcept;

    // The active crossover nearest to x within 8 px (the upper one on a tie), -1 for none.
    int crossoverAt (float x) const noexcept;

    // The spectrum's curve for the current size, one point every 2 px; or only its points from
    // the last one at or left of fromX to the first one at or right of toX.
    juce::Path buildCurve() const;
    juce::Path buildCurve (float fromX, float toX) const;

    // The smoothed levels of bins 0..2048 in dB (display tilt included).
    const std::vector<float>& getLevels() const noexcept { return levels; }
    // The crossover being dragged, -1 when none.
    int getDragIndex() const noexcept { return dragIndex; }

private:
    void beginGestures();
    void endGestures();
    void analyse();

    OrvantelAudioProcessor& processor;
    juce::RangedAudioParameter* crossoverParams[maxCrossovers] {};
    Fft fft;
    std::vector<float> ring;
    int writePos = 0;
    std::vector<std::complex<double>> fftBuffer;
    std::vector<float> levels;
    std::vector<float> readBuffer;
    int dragIndex = -1;
    PaintPacing pacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spectrum)
};
}
