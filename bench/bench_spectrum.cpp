#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "window/Editor.h"
#include "window/Spectrum.h"

#include <benchmark/benchmark.h>

#include <chrono>

// One frame of the spectrum view: the update of a 33 ms tick at 48 kHz (1600 new samples, read
// from the processor's FIFO, windowed, transformed and smoothed) and its paint into an ARGB image
// with JUCE's software renderer, at the window's scale. Arguments: band count, scale x 10, and
// what is timed (the frame, or the update or the paint alone, to find the costlier step).
// Reported in ms per frame and as the share of a 60 fps frame period (16.67 ms) it takes.
namespace
{
// What is timed: the whole frame, or one of its two steps alone.
enum class Step
{
    frame,
    update,
    paint
};

void spectrumFrame (benchmark::State& state)
{
    appSettings.languageCache = AppSettings::Flag::on;
    {
        const int numBands = (int) state.range (0);
        const float scale = (float) state.range (1) / 10.0f;
        constexpr double sampleRate = 48000.0;
        constexpr int samplesPerTick = 1600;

        OrvantelAudioProcessor processor;
        auto* bands = processor.parameters.getParameter ("bands");
        bands->setValueNotifyingHost (bands->convertTo0to1 ((float) (numBands - 2)));
        processor.handleUpdateNowIfNeeded();
        processor.setRateAndBufferSizeDetails (sampleRate, samplesPerTick);
        processor.prepareToPlay (sampleRate, samplesPerTick);

        ov::Spectrum spectrum (processor);
        const int width = OrvantelEditor::logicalWidth (numBands) - 24; // as the window places it
        spectrum.setBounds (0, 0, width, 176);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (176 * scale), true,
                           juce::SoftwareImageType());

        juce::Random random (1);
        juce::AudioBuffer<float> buffer (2, samplesPerTick);
        juce::MidiBuffer midi;
        auto play = [&] {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samplesPerTick; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            processor.processBlock (buffer, midi);
        };
        auto paint = [&] {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            spectrum.paint (g);
        };
        auto frame = [&] {
            spectrum.update();
            paint();
        };
        for (int k = 0; k < 20; ++k) // the levels up from the start
        {
            play();
            frame();
        }

        const auto step = (Step) state.range (2);
        double seconds = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            play();
            if (step == Step::paint)
                spectrum.update();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            if (step == Step::update)
                spectrum.update();
            else if (step == Step::paint)
                paint();
            else
                frame();
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            benchmark::ClobberMemory();
        }
        const double msPerFrame = 1000.0 * seconds / (double) state.iterations();
        state.counters["ms_per_frame"] = msPerFrame;
        state.counters["share_of_60fps_frame"] = msPerFrame / (1000.0 / 60.0);
    }
    appSettings.languageCache = AppSettings::Flag::notRead;
}
}

BENCHMARK (spectrumFrame)
    ->Args ({ 5, 10, (int) Step::frame })
    ->Args ({ 5, 16, (int) Step::frame })
    ->Args ({ 3, 10, (int) Step::frame })
    ->Args ({ 5, 10, (int) Step::update })
    ->Args ({ 5, 10, (int) Step::paint })
    ->Unit (benchmark::kMillisecond);
