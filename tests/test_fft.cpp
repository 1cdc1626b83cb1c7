// The radix-2 FFT: tables, accuracy against a long-double DFT, and the butterfly order.
#include "engine/dsp/Fft.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Complex = std::complex<double>;

// The plain decimation-in-time butterflies, one at a time, straight from the tables.
void referenceTransform (const Fft& fft, std::vector<Complex>& data, bool inverse)
{
    // First the bit-reversal permutation. The condition i < j swaps each pair once; swapping on
    // both visits would undo it.
    const int n = fft.getSize();
    for (int i = 0; i < n; ++i)
    {
        const int j = fft.getBitReversal()[(size_t) i];
        if (i < j)
            std::swap (data[(size_t) i], data[(size_t) j]);
    }
    // Stage a combines blocks of size a. Twiddle index k·(n/a) steps through the n/2-entry table,
    // so the stage of size n uses every entry. The inverse conjugates the twiddle.
    for (int a = 2; a <= n; a *= 2)
        for (int s = 0; s < n; s += a)
            for (int k = 0; k < a / 2; ++k)
            {
                Complex w = fft.getTwiddles()[(size_t) (k * (n / a))];
                const double wr = w.real(), wi = inverse ? -w.imag() : w.imag();
                Complex& lo = data[(size_t) (s + k)];
                Complex& hi = data[(size_t) (s + k + a / 2)];
                // The complex product is written out term by term, which fixes the order of the
                // operations. The bit-exact comparison below depends on that order.
                const Complex t { wr * hi.real() - wi * hi.imag(), wr * hi.imag() + wi * hi.real() };
                hi = { lo.real() - t.real(), lo.imag() - t.imag() };
                lo = { lo.real() + t.real(), lo.imag() + t.imag() };
            }
}
} // namespace

TEST (Fft, Tables)
{
    Fft fft;
    // A default Fft has size 0 and empty tables until setSize is called.
    EXPECT_EQ (fft.getSize(), 0);
    EXPECT_TRUE (fft.getBitReversal().empty());
    EXPECT_TRUE (fft.getTwiddles().empty());

    fft.setSize (8);
    EXPECT_EQ (fft.getOrder(), 3);
    // Each index's three bits reversed, for example 1 → 4 and 3 → 6.
    EXPECT_EQ (fft.getBitReversal(), (std::vector<int> { 0, 4, 2, 6, 1, 5, 3, 7 }));

    fft.setSize (4096);
    EXPECT_EQ (fft.getOrder(), 12);
    EXPECT_EQ (fft.getTwiddles().size(), 2048u);
    // Entry n/4 is e^(-iπ/2), whose imaginary part is -1. This shows the forward twiddles use a
    // negative exponent.
    EXPECT_DOUBLE_EQ (fft.getTwiddles()[1024].imag(), -1.0);

    // Growing and then shrinking must rebuild both tables at the smaller size.
    fft.setSize (8192);
    fft.setSize (2048);
    EXPECT_EQ (fft.getOrder(), 11);
    EXPECT_EQ (fft.getBitReversal().size(), 2048u);
    EXPECT_EQ (fft.getTwiddles().size(), 1024u);
}

TEST (Fft, ForwardMatchesLongDoubleDft)
{
    // The reference DFT is summed in long double, so its own error is far below the 1e-12
    // tolerance.
    const long double twoPi = 6.283185307179586476925286766559L;
    for (int n = 8; n <= 8192; n *= 2)
    {
        const auto x = test::complexNoise (n, (unsigned) n);
        auto y = x;
        Fft fft;
        fft.setSize (n);
        fft.perform (y.data(), false);

        // cos and -sin of 2πm/n, tabulated once per size.
        std::vector<long double> c ((size_t) n), s ((size_t) n);
        for (int m = 0; m < n; ++m)
        {
            c[(size_t) m] = std::cos (twoPi * m / n);
            s[(size_t) m] = -std::sin (twoPi * m / n);
        }
        double largest = 0.0, worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            long double re = 0, im = 0;
            // m tracks j·k mod n as it goes. The mask works because n is a power of two, and it
            // keeps indices in the table.
            for (int j = 0, m = 0; j < n; ++j, m = (m + k) & (n - 1))
            {
                re += x[(size_t) j].real() * c[(size_t) m] - x[(size_t) j].imag() * s[(size_t) m];
                im += x[(size_t) j].real() * s[(size_t) m] + x[(size_t) j].imag() * c[(size_t) m];
            }
            largest = std::max (largest, (double) std::hypot (re, im));
            worst = std::max (worst, (double) std::hypot (re - y[(size_t) k].real(), im - y[(size_t) k].imag()));
        }
        // The error is measured against the largest bin magnitude, so the bound scales with the
        // size of the output.
        EXPECT_LE (worst, 1e-12 * largest) << "n = " << n;
    }
}

TEST (Fft, ForwardThenInverseGivesNTimesTheInput)
{
    for (int n = 2; n <= 8192; n *= 2)
    {
        const auto x = test::complexNoise (n, 7u + (unsigned) n);
        auto y = x;
        Fft fft;
        fft.setSize (n);
        fft.perform (y.data(), false);
        fft.perform (y.data(), true);
        for (int i = 0; i < n; ++i)
            ASSERT_LE (std::abs (y[(size_t) i] / (double) n - x[(size_t) i]), 1e-12) << "n = " << n << ", i = " << i;
    }
}

TEST (Fft, ImpulsesAndExponentials)
{
    const int n = 64;
    Fft fft;
    fft.setSize (n);
    for (bool inverse : { false, true })
    {
        std::vector<Complex> x ((size_t) n);
        // A unit impulse transforms to exactly 1 in every bin, in either direction, so the
        // comparison uses exact equality.
        x[0] = 1.0;
        fft.perform (x.data(), inverse);
        for (auto v : x)
            EXPECT_EQ (v, Complex (1.0, 0.0));

        // e^(+2 pi i m j/n) lands at bin m forward, at n - m inverse.
        const int m = 5;
        for (int j = 0; j < n; ++j)
            x[(size_t) j] = std::polar (1.0, 6.283185307179586 * m * j / n);
        fft.perform (x.data(), inverse);
        const int bin = inverse ? n - m : m;
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (std::abs (x[(size_t) k] - Complex (k == bin ? n : 0.0, 0.0)), 0.0, 1e-12) << k;
    }
}

TEST (Fft, SameBitsAsOneButterflyAtATime)
{
    for (int n : { 2, 4, 8, 16, 32, 256, 2048, 4096, 8192 })
        for (bool inverse : { false, true })
        {
            Fft fft;
            fft.setSize (n);
            auto expected = test::complexNoise (n, 99u);
            auto actual = expected;
            referenceTransform (fft, expected, inverse);
            fft.perform (actual.data(), inverse);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ (actual[(size_t) k], expected[(size_t) k]) << "n = " << n << ", bin " << k;
        }
}
