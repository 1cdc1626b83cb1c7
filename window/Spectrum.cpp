/*
 * Shows the output spectrum and lets the mouse drag the crossovers. The window calls update on
 * each tick, which copies the processor's waiting samples into a ring of the last fftSize samples,
 * analyses them into smoothed per-bin levels, and asks for a repaint only when PaintPacing says a
 * frame is due. Paint reads those levels through buildCurve and the crossovers through the
 * parameters, then draws the grid, one shaded and stroked band per clip, and the handles. The
 * mouse handlers share dragIndex: a press opens gestures on every crossover parameter, drags write
 * the values, and the release (or the destructor) closes them.
 */
#include "window/Spectrum.h"
#include "engine/PluginProcessor.h"
#include "engine/dsp/CrossoverRules.h"
#include "look/Drawing.h"
#include "look/Palette.h"
#include "window/BandNames.h"
#include "window/Format.h"

#include <cmath>

namespace ov
{
namespace
{
using ui::Palette;

// The axis spans 20 Hz .. 20 kHz, three decades.
constexpr double lowestHz = 20.0, axisRatio = 1000.0;
constexpr float panelCorner = 6.0f, boxCorner = 4.0f;
constexpr float curveThickness = 1.5f, handleThickness = 1.5f;
constexpr float handleBoxWidth = 64.0f, handleBoxHeight = 18.0f, handleBoxLift = 27.0f;
constexpr double gridFrequencies[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
constexpr double gridLevels[] = { -20, -40, -60, -80 };
constexpr juce::uint8 shadeAlpha = 0x33, nameAlpha = 0xE6, gridAlpha = 0x99, handleAlpha = 0xB2;

juce::String gridLabel (double hz)
{
    // The cast truncates: 500 gives "500", 2000 gives "2k", 10000 gives "10k".
    return hz < 1000.0 ? juce::String ((int) hz) : juce::String ((int) (hz / 1000.0)) + "k";
}
}

//==============================================================================
Spectrum::Spectrum (OrvantelAudioProcessor& p)
    : processor (p),
      ring ((size_t) fftSize, 0.0f),
      fftBuffer ((size_t) fftSize),
      levels ((size_t) numBins, startDb),
      readBuffer ((size_t) readSize, 0.0f)
{
    // The parameters are found once by their ids "cut1", "cut2" and so on, so that painting and
    // dragging need no lookups.
    for (int i = 0; i < maxCrossovers; ++i)
    {
        crossoverParams[i] = processor.parameters.getParameter ("cut" + juce::String (i + 1));
        jassert (crossoverParams[i] != nullptr);
    }
    fft.setSize (fftSize);
}

Spectrum::~Spectrum()
{
    // Closed under a drag: the host's gestures end with the view.
    if (dragIndex >= 0)
        endGestures();
}

//==============================================================================
float Spectrum::hzToX (double hz) const noexcept
{
    // For example, with W = 600, 200 Hz is log(10)/log(1000) = 1/3 of the way across, at 200 px,
    // and 20 kHz lands at W.
    return (float) (std::log (hz / lowestHz) * getWidth() / std::log (axisRatio));
}

double Spectrum::xToHz (float x) const noexcept
{
    // jmax keeps a zero width from dividing by zero.
    return lowestHz * std::pow (axisRatio, x / (double) juce::jmax (1, getWidth()));
}

float Spectrum::levelToY (double dB) const noexcept
{
    const double level = juce::jlimit ((double) floorDb, 0.0, dB);
    // 0 dB sits 4 px below the top and floorDb at P. For example, with P = 184, -45 dB gives 4 +
    // 180 * 0.5 = 94.
    return (float) (4.0 + (plotHeight() - 4) * (-level / -(double) floorDb));
}

int Spectrum::bandCount() const noexcept
{
    return processor.readBandCount();
}

double Spectrum::crossoverHz (int index) const noexcept
{
    const auto& range = crossoverParams[index]->getNormalisableRange();
    // The value is snapped so that the handle shows what the parameter can actually hold.
    return range.snapToLegalValue (processor.readCrossover (index));
}

double Spectrum::analysisRate() const noexcept
{
    const double rate = processor.getSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

int Spectrum::crossoverAt (float x) const noexcept
{
    // Starting best at hitRadius rejects anything farther than 8 px. The <= lets a later, higher
    // crossover win a tie.
    float best = hitRadius;
    int result = -1;
    for (int i = 0; i < bandCount() - 1; ++i)
    {
        const float d = std::abs (x - hzToX (crossoverHz (i)));
        if (d <= best)
        {
            result = i;
            best = d;
        }
    }
    return result;
}

//==============================================================================
void Spectrum::update()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    bool received = false;
    // The number of reads is capped, so a FIFO that keeps refilling cannot hold the tick.
    for (int read = 0; read < maxReadsPerTick; ++read)
    {
        const int n = processor.readSpectrumSamples (readBuffer.data());
        if (n <= 0)
            break;
        received = true;
        for (int i = 0; i < n; ++i)
        {
            // A plug-in that emits NaN or infinity must not poison the levels for good.
            const float s = readBuffer[(size_t) i];
            ring[(size_t) writePos] = std::isfinite (s) ? s : 0.0f;
            // writePos always points at the oldest sample once the ring has wrapped.
            writePos = (writePos + 1) % fftSize;
        }
    }

    // With no new samples, the levels fall 1.5 dB per tick, so the curve sinks when the audio
    // stops.
    if (received)
        analyse();
    else
        for (auto& level : levels)
            level -= fallPerTickDb;

    if (pacing.frameDue (juce::Time::getMillisecondCounterHiRes()))
        repaint();
}

void Spectrum::analyse()
{
    for (int i = 0; i < fftSize; ++i)
    {
        // This is a Hann window. Reading from writePos puts the oldest sample first, in time
        // order.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / fftSize);
        fftBuffer[(size_t) i] = { window * ring[(size_t) ((writePos + i) % fftSize)], 0.0 };
    }
    fft.perform (fftBuffer.data(), false);

    // For example, at 48 kHz each bin is 48000 / 4096, about 11.7 Hz wide.
    const double binHz = analysisRate() / fftSize;
    // Bin 0 (DC) is skipped, where log2 of zero would be infinite; its level stays at startDb.
    for (int j = 1; j < numBins; ++j)
    {
        const auto& x = fftBuffer[(size_t) j];
        // Dividing by fftSize / 4 allows a factor 2 for the one-sided spectrum and a factor 2 for
        // the Hann window's average of 0.5.
        const double magnitude = std::hypot (x.real(), x.imag()) * 4.0 / fftSize;
        // +3 dB per octave around 1 kHz, so that pink noise reads flat.
        const double level = 20.0 * std::log10 (magnitude + 1e-9) + 3.0 * std::log2 (j * binHz / 1000.0);
        auto& smoothed = levels[(size_t) j];
        const float target = (float) level;
        // Rises take 60% of the gap and falls 20%. For example, smoothed -60 with target -30
        // becomes -42.
        smoothed += (target - smoothed) * (target > smoothed ? riseShare : fallShare);
    }
}

//==============================================================================
juce::Path Spectrum::buildCurve() const { return buildCurve (0.0f, (float) getWidth()); }

juce::Path Spectrum::buildCurve (float fromX, float toX) const
{
    juce::Path curve;
    const int w = getWidth();
    const double binHz = analysisRate() / fftSize;
    const int lastBin = numBins - 1;
    // The range is widened to whole steps: fromX = 13 starts at 12, then clamped to 0..W.
    const int firstPx = juce::jmax (0, (int) std::floor (fromX / curveStep) * curveStep);
    const int lastPx = juce::jmin (w, (int) std::ceil (toX / curveStep) * curveStep);

    for (int px = firstPx; px <= lastPx; px += curveStep)
    {
        // b1 and b2 are the fractional bin positions of this point and the next one.
        const double b1 = xToHz ((float) px) / binHz, b2 = xToHz ((float) (px + curveStep)) / binHz;
        double v = floorDb; // above the Nyquist frequency there is no bin: the floor
        if (b1 <= lastBin)
        {
            // At low frequencies a step spans less than one bin, so the level is interpolated
            // between neighbours. The clamp keeps i + 1 in range and DC out.
            if (b2 - b1 < 1.0)
            {
                const int i = juce::jlimit (1, lastBin - 1, (int) b1);
                v = levels[(size_t) i] + (b1 - i) * (levels[(size_t) i + 1] - levels[(size_t) i]);
            }
            else
            {
                // Where a step spans several bins, the whole bins inside it are averaged: b1 =
                // 100.3 and b2 = 102.8 average bins 101 and 102. With none inside, the floor
                // stays.
                const int first = (int) std::ceil (b1), last = juce::jmin ((int) b2, lastBin);
                if (first <= last)
                {
                    double sum = 0.0;
                    for (int k = first; k <= last; ++k)
                        sum += levels[(size_t) k];
                    v = sum / (last - first + 1);
                }
            }
        }

        const juce::Point<float> point ((float) px, levelToY (v));
        if (px == firstPx)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    return curve;
}

void Spectrum::paint (juce::Graphics& g)
{
    // The paint's start and end times let PaintPacing measure how long this paint took.
    pacing.paintStarted (juce::Time::getMillisecondCounterHiRes());
    const int w = getWidth(), h = getHeight(), p = plotHeight();
    const auto centred = juce::Justification::centred;

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, w, h).toFloat(), panelCorner);
    g.setFont (makeMonospacedFont (10.0f));

    for (const double f : gridFrequencies)
    {
        const float x = hzToX (f);
        // When the height leaves no room above the labels, only the labels are drawn.
        if (p > 0)
        {
            g.setColour (Palette::placa);
            g.fillRect ((int) x, 0, 1, p);
        }
        g.setColour (Palette::rotulos);
        g.drawText (gridLabel (f), juce::Rectangle<float> (x - 20.0f, (float) p, 40.0f, (float) labelHeight), centred, true);
    }

    if (w > 0)
    {
        g.setColour (Palette::placa.withAlpha (gridAlpha));
        for (const double level : gridLevels)
            g.fillRect (0, (int) levelToY (level), w, 1);
    }

    const int n = bandCount();
    // These are the band boundaries in px: for three bands, edges 1 and 2 are crossovers 0 and 1,
    // and edges 0 and n are the view's sides.
    float edges[maxBands + 1] {};
    edges[0] = 0.0f;
    for (int i = 1; i < n; ++i)
        edges[i] = hzToX (crossoverHz (i - 1));
    edges[n] = (float) w;

    // Each band shades and strokes the curve under its clip, from only the part of the curve that
    // reaches its clip, with enough points either side for the stroke's joins and ends to fall
    // outside it: within the clip that is the whole curve's shape, at a fraction of the cost of
    // filling the whole curve once per band.
    const auto strokeReach = 4.0f * curveThickness + curveStep;
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (int i = 0; i < n; ++i)
    {
        const auto colour = getBandColour (i, n);
        const int clipLeft = juce::roundToInt (edges[i]), clipRight = juce::roundToInt (edges[i + 1]);
        const auto curve = buildCurve ((float) clipLeft - strokeReach, (float) clipRight + strokeReach);
        auto fill = curve;
        // The fill runs from the curve's last point down to the plot bottom and back to its first
        // point, closing the shaded area.
        fill.lineTo (curve.getCurrentPosition().x, (float) p);
        fill.lineTo (curve.getBounds().getX(), (float) p);
        fill.closeSubPath();
        juce::Path outline;
        // The stroke becomes a path at the physical pixel scale, so it can be filled under the
        // clip like the shading.
        juce::PathStrokeType (curveThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (outline, curve, {}, pixelScale);

        // Restoring the state drops this band's clip before the next band draws.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clipLeft, 0, clipRight - clipLeft, p);
        g.setColour (colour.withAlpha (shadeAlpha));
        g.fillPath (fill);
        g.setColour (colour);
        g.fillPath (outline);
        g.setColour (colour.withAlpha (nameAlpha));
        g.setFont (makeBoldFont (10.0f));
        // The name is centred over its band and clipped with it.
        g.drawText (getBandName (i, n), juce::Rectangle<float> (edges[i], 6.0f, edges[i + 1] - edges[i], 18.0f),
                    juce::Justification::centredTop, true);
    }

    g.setFont (makeMonospacedFont (11.0f));
    for (int j = 0; j < n - 1; ++j)
    {
        const float x = edges[j + 1];
        const bool dragged = j == dragIndex;
        g.setColour (dragged ? Palette::acento : Palette::texto.withAlpha (handleAlpha));
        g.fillRect (juce::Rectangle<float> (x - handleThickness / 2.0f, 0.0f, handleThickness, (float) p));

        // The box ends 9 px above the plot bottom (27 - 18), just clear of the axis labels.
        const juce::Rectangle<float> box (x - handleBoxWidth / 2.0f, (float) p - handleBoxLift, handleBoxWidth,
                                          handleBoxHeight);
        g.setColour (Palette::placa);
        g.fillRoundedRectangle (box, boxCorner);
        g.setColour (dragged ? Palette::acento : Palette::placa.brighter (0.3f));
        g.drawRoundedRectangle (box, boxCorner, 1.0f);
        g.setColour (Palette::texto);
        g.drawText (formatFrequency (crossoverHz (j)), box, centred, true);
    }

    pacing.paintEnded (juce::Time::getMillisecondCounterHiRes());
}

//==============================================================================
void Spectrum::mouseMove (const juce::MouseEvent& e)
{
    // The resize cursor appears exactly where a press would start a drag.
    setMouseCursor (crossoverAt (e.position.x) >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                                                    : juce::MouseCursor::NormalCursor);
}

void Spectrum::mouseDown (const juce::MouseEvent& e)
{
    // The release of an earlier drag never came: its gestures end before new ones begin.
    if (dragIndex >= 0)
    {
        endGestures();
        dragIndex = -1;
        repaint();
    }

    // A press that misses every handle leaves dragIndex at -1, so no gestures open.
    dragIndex = crossoverAt (e.position.x);
    if (dragIndex >= 0)
    {
        beginGestures();
        repaint();
    }
}

void Spectrum::mouseDrag (const juce::MouseEvent& e)
{
    const int count = bandCount() - 1;
    // This also drops a drag whose crossover went out of play when the band count fell.
    if (dragIndex < 0 || dragIndex >= count)
        return;

    double values[maxCrossovers] {};
    for (int i = 0; i < count; ++i)
        values[i] = i == dragIndex ? juce::jlimit (crossoverLowEdge, crossoverHighEdge, xToHz (e.position.x))
                                   : crossoverHz (i);
    // The neighbours may give way here to keep the crossover spacing rule.
    constrainCrossovers (values, count, dragIndex);

    for (int i = 0; i < count; ++i)
    {
        auto& parameter = *crossoverParams[i];
        const auto& range = parameter.getNormalisableRange();
        // Every active crossover is written, so neighbours pushed aside also reach the host.
        parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) values[i])));
    }
    repaint();
}

void Spectrum::mouseUp (const juce::MouseEvent&)
{
    // A release with no drag in progress changes nothing.
    if (dragIndex < 0)
        return;
    endGestures();
    dragIndex = -1;
    repaint();
}

void Spectrum::beginGestures()
{
    // Gestures open on every crossover parameter, not only the active ones, to match endGestures,
    // which closes them all.
    for (auto* parameter : crossoverParams)
        parameter->beginChangeGesture();
}

void Spectrum::endGestures()
{
    for (auto* parameter : crossoverParams)
        parameter->endChangeGesture();
}
}
