// The LINEAR PHASE low-pass: sizes per rate, taps, frequency response and partition spectra.
#include "engine/dsp/Fft.h"
#include "engine/dsp/FirDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// 2π to double precision, shared by every helper and test below.
constexpr double twoPi = 2.0 * 3.141592653589793;

// The zero-phase response (centre delay removed) of symmetric taps at f Hz.
double responseAt (const std::vector<double>& taps, double f, double rate)
{
    // m is the centre tap. The sum stops at m-1 because taps[0], the one tap without a mirror, is
    // zero (checked below), and the long double sum keeps the accumulated rounding small.
    const int m = (int) taps.size() / 2;
    const double omega = twoPi * f / rate;
    long double sum = taps[(size_t) m];
    for (int k = 1; k < m; ++k)
        sum += 2.0L * taps[(size_t) (m + k)] * std::cos (omega * k);
    return (double) sum;
}

// The zero-phase response on a grid of sampleRate / (4 L) Hz, from 0 to half the sample rate.
std::vector<double> responseGrid (const std::vector<double>& taps)
{
    const int length = (int) taps.size();
    const int m = length / 2;
    // Zero-padding to 4L makes the bins four times finer than the tap count alone would give.
    const int n = 4 * length;
    std::vector<std::complex<double>> x ((size_t) n);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = taps[(size_t) i];
    Fft fft;
    fft.setSize (n);
    fft.perform (x.data(), false);
    std::vector<double> h ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        h[(size_t) k] = (x[(size_t) k] * std::polar (1.0, twoPi * k * m / n)).real();
    return h;
}
} // namespace

TEST (FirDesign, BesselI0)
{
    // I0(0) is exactly 1.
    EXPECT_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (6.0), 67.23440, 1e-5);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1e-15);
}

TEST (FirDesign, SizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int length, partitionSize;
    };
    // Length and partition size double at 88200 and at 176400, so length/partitionSize stays 16.
    const Case cases[] = {
        { 44100.0, 16384, 1024 },
        { 48000.0, 16384, 1024 },
        { 88199.0, 16384, 1024 },
        { 88200.0, 32768, 2048 },
        { 96000.0, 32768, 2048 },
        { 176399.0, 32768, 2048 },
        { 176400.0, 65536, 4096 },
        { 192000.0, 65536, 4096 },
    };
    for (const auto& c : cases)
    {
        const auto kernel = designLinearPhaseFir (1000.0, c.rate);
        EXPECT_EQ (kernel->length, c.length) << c.rate;
        EXPECT_EQ (kernel->partitionSize, c.partitionSize) << c.rate;
        EXPECT_EQ (kernel->partitionCount, 16) << c.rate;
        EXPECT_EQ (kernel->sampleRate, c.rate);
        EXPECT_EQ (kernel->frequency, 1000.0);
        // Each partition stores partitionSize+1 real parts and then as many imaginary parts, which
        // gives 2·P + 2 doubles.
        EXPECT_EQ (kernel->spectra.size(), (size_t) (16 * (2 * c.partitionSize + 2)));
    }
}

TEST (FirDesign, TapsAreSymmetricAndSumToOne)
{
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (double cutoff : { 20.0, 2500.0, 20000.0 })
        {
            const auto taps = designLinearPhaseTaps (cutoff, rate);
            const int m = (int) taps.size() / 2;
            // A tap sum of 1 means unity gain at DC.
            EXPECT_EQ (taps[0], 0.0);
            double sum = 0.0;
            for (double t : taps)
                sum += t;
            EXPECT_NEAR (sum, 1.0, 1e-12) << rate << " " << cutoff;
            for (int k = 1; k < m; ++k)
                ASSERT_EQ (taps[(size_t) (m - k)], taps[(size_t) (m + k)]) << rate << " " << cutoff << " k " << k;
            // The centre carries 2 cutoff / rate before normalisation.
            EXPECT_NEAR (taps[(size_t) m], 2.0 * cutoff / rate, 1e-3 * 2.0 * cutoff / rate);
        }
}

TEST (FirDesign, ResponsePassesBelowAndStopsAboveTheCutoff)
{
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (double cutoff : { 20.0, 200.0, 2500.0, 16000.0, 20000.0 })
        {
            const auto taps = designLinearPhaseTaps (cutoff, rate);
            const auto h = responseGrid (taps);
            // h.size() - 1 is 2L, so a bin is rate/(4L) wide; at 48 kHz with L = 16384 that is
            // about 0.73 Hz.
            const double binHz = rate / (2.0 * (double) (h.size() - 1));
            double passWorst = 0.0, stopWorst = 0.0;
            for (size_t k = 0; k < h.size(); ++k)
            {
                const double f = (double) k * binHz;
                // Bins within 15 Hz of the cutoff form the transition band, which neither bound
                // checks.
                if (f < cutoff - 15.0)
                    passWorst = std::max (passWorst, std::abs (h[k] - 1.0));
                else if (f > cutoff + 15.0)
                    stopWorst = std::max (stopWorst, std::abs (h[k]));
            }
            EXPECT_LE (passWorst, 1e-3) << rate << " Hz, cutoff " << cutoff;
            EXPECT_LE (stopWorst, 1e-3) << rate << " Hz, cutoff " << cutoff;
            // At the cutoff itself the response is one half, about -6 dB.
            EXPECT_NEAR (responseAt (taps, cutoff, rate), 0.5, 0.001) << rate << " Hz, cutoff " << cutoff;
        }
}

TEST (FirDesign, CutoffAtOrAboveHalfTheRatePassesEverything)
{
    // 20 kHz lies above half of 32 kHz and 22.05 kHz: the low-pass is a unit impulse, with no
    // bump anywhere, and the kernel keeps the frequency it was asked for.
    for (double rate : { 22050.0, 32000.0 })
    {
        const auto taps = designLinearPhaseTaps (20000.0, rate);
        const auto h = responseGrid (taps);
        for (size_t k = 0; k < h.size(); ++k)
            ASSERT_NEAR (h[k], 1.0, 1e-9) << rate << " Hz, bin " << k;
        EXPECT_NEAR (taps[taps.size() / 2], 1.0, 1e-12);
        EXPECT_EQ (designLinearPhaseFir (20000.0, rate)->frequency, 20000.0);
    }
    // Just below half the rate the response stays within the ripple everywhere.
    const auto h = responseGrid (designLinearPhaseTaps (20000.0, 44100.0));
    // The response has no bump above unity beyond the ripple of 1e-3.
    for (double v : h)
        ASSERT_LE (v, 1.0 + 1e-3);
}

TEST (FirDesign, PartitionSpectraAreTheTransformsOfTheTaps)
{
    // Eight taps in partitions of four: partition f holds the 8-point DFT of taps 4f..4f+3.
    const std::vector<double> taps { 1, -2, 3, 0.5, -1, 4, 0.25, 2 };
    // Partitions of 4 taps, each transformed at size 8, give 5 bins of real and imaginary parts
    // each: 2 × 10 = 20 doubles.
    const auto kernel = makeFirKernel (taps, 4, 48000.0);
    ASSERT_EQ (kernel->partitionCount, 2);
    ASSERT_EQ (kernel->spectra.size(), 20u);
    for (int f = 0; f < 2; ++f)
    {
        const double* block = kernel->partitionSpectrum (f);
        for (int k = 0; k <= 4; ++k)
        {
            std::complex<double> expected;
            for (int i = 0; i < 4; ++i)
                expected += taps[(size_t) (4 * f + i)] * std::polar (1.0, -twoPi * i * k / 8.0);
            EXPECT_NEAR (block[k], expected.real(), 1e-12) << f << " " << k;
            EXPECT_NEAR (block[5 + k], expected.imag(), 1e-12) << f << " " << k;
        }
    }

    // Taps beyond the length count as zero.
    const auto shortKernel = makeFirKernel ({ 1, 1, 1, 1, 1 }, 4, 48000.0);
    ASSERT_EQ (shortKernel->partitionCount, 2);
    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR (shortKernel->partitionSpectrum (1)[k], 1.0, 1e-15);
}
