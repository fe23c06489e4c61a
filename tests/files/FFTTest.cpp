/*
 * Holds a double precision FFT to three references: a slow transform computed from the definition
 * for small sizes, closed-form results for large ones, and its own inverse. Complex buffers are
 * interleaved, real part at 2k and imaginary part at 2k + 1, so N points take 2N doubles. The real
 * transforms are then compared with the complex one, and an order out of range must leave the
 * output as it was. Random input comes from fixed seeds, so a failure repeats from run to run.
 */
#include "files/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    using Complex = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    // The count is in doubles, not points: the complex tests pass 2N, the real one N.
    std::vector<double> randomSignal (size_t doubles, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> value (-1.0, 1.0);
        std::vector<double> data (doubles);

        for (auto& d : data)
            d = value (random);

        return data;
    }

    /** The transform by its definition, in long double: the reference the engine is held to. */
    std::vector<double> directTransform (const std::vector<double>& input, bool inverse)
    {
        const auto n = input.size() / 2;
        std::vector<double> output (2 * n);
        // Forward and inverse differ in the sign of the exponent, and only the inverse is scaled
        // by 1/N, so one after the other returns the input unscaled.
        const long double sign = inverse ? 1.0L : -1.0L;

        for (size_t k = 0; k < n; ++k)
        {
            long double re = 0, im = 0;

            for (size_t j = 0; j < n; ++j)
            {
                // The exponential repeats every n steps, so j * k is reduced first: the angle
                // stays below one turn and keeps its precision. With n = 8, j = 5 and k = 7, the
                // product 35 becomes 3.
                const auto angle = sign * 2.0L * (long double) pi * (long double) ((j * k) % n) / (long double) n;
                const auto c = std::cos (angle), s = std::sin (angle);
                re += (long double) input[2 * j] * c - (long double) input[2 * j + 1] * s;
                im += (long double) input[2 * j] * s + (long double) input[2 * j + 1] * c;
            }

            const long double scale = inverse ? 1.0L / (long double) n : 1.0L;
            output[2 * k] = (double) (re * scale);
            output[2 * k + 1] = (double) (im * scale);
        }

        return output;
    }

    // Both vectors must hold at least count values; they may differ in length, as when N samples
    // are compared with the front of a 2N buffer.
    double largestDifference (const std::vector<double>& a, const std::vector<double>& b, size_t count)
    {
        double largest = 0;

        for (size_t i = 0; i < count; ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));

        return largest;
    }
} // namespace

TEST (FFT, everySizeMatchesTheTransformByItsDefinition)
{
    // Orders 0 to 9 are 1 to 512 points. The reference takes N squared steps, about 262,000 at
    // 512, too slow for the sizes of the next test.
    for (int order = 0; order <= 9; ++order)
    {
        SCOPED_TRACE (order);
        KEL::dsp::FFT fft (order);
        ASSERT_TRUE (fft.hasInstance());
        const auto n = (size_t) fft.getSize();
        ASSERT_EQ (n, (size_t) 1 << order);

        const auto input = randomSignal (2 * n, (unsigned) order);
        std::vector<double> output (2 * n);

        for (bool inverse : { false, true })
        {
            fft.perform (input.data(), output.data(), inverse);
            // Rounding error grows with the size, so the bound does too: 1e-12 for one point,
            // 5.12e-10 for 512.
            EXPECT_LT (largestDifference (output, directTransform (input, inverse), 2 * n), 1e-12 * (double) n);
        }
    }
}

TEST (FFT, largeSizesGiveTheKnownTransformsAndReturnTheirInput)
{
    for (int order : { 10, 13, 14, 16 })
    {
        SCOPED_TRACE (order);
        KEL::dsp::FFT fft (order);
        const auto n = (size_t) fft.getSize();
        std::vector<double> input (2 * n, 0.0), output (2 * n), back (2 * n);

        // A unit impulse at index 3 transforms to e^(-2 pi i 3 k / N).
        input[6] = 1.0;
        fft.perform (input.data(), output.data(), false);
        double worst = 0;

        for (size_t k = 0; k < n; ++k)
        {
            const auto expected = std::polar (1.0, -2.0 * pi * (double) ((3 * k) % n) / (double) n);
            worst = std::max (worst, std::abs (Complex (output[2 * k], output[2 * k + 1]) - expected));
        }

        EXPECT_LT (worst, 1e-12);

        // N values of 1 transform back to an impulse at 0.
        std::vector<double> ones (2 * n, 0.0);
        for (size_t k = 0; k < n; ++k)
            ones[2 * k] = 1.0;
        // Index 0 sums N ones, so it comes out as 1 only if the inverse applies its factor 1/N.
        fft.perform (ones.data(), back.data(), true);
        std::vector<double> impulse (2 * n, 0.0);
        impulse[0] = 1.0;
        EXPECT_LT (largestDifference (back, impulse, 2 * n), 1e-12);

        // A cosine of bin 5 gives N/2 at bins 5 and N-5 and nothing elsewhere.
        std::vector<double> cosine (2 * n, 0.0);
        for (size_t j = 0; j < n; ++j)
            cosine[2 * j] = std::cos (2.0 * pi * (double) ((5 * j) % n) / (double) n);
        fft.perform (cosine.data(), output.data(), false);
        std::vector<double> expected (2 * n, 0.0);
        // A cosine is half the sum of two opposite exponentials, and bin N-5 is the one of
        // frequency -5. For N = 1024 both bins 5 and 1019 hold 512.
        expected[2 * 5] = expected[2 * (n - 5)] = (double) n / 2.0;
        // Looser than the other bounds because the peaks reach 32768 at order 16.
        EXPECT_LT (largestDifference (output, expected, 2 * n), 1e-9);

        const auto random = randomSignal (2 * n, 99);
        fft.perform (random.data(), output.data(), false);
        fft.perform (output.data(), back.data(), true);
        EXPECT_LT (largestDifference (random, back, 2 * n), 1e-12);

        // In place gives the same as out of place.
        auto inPlace = random;
        fft.perform (inPlace.data(), inPlace.data(), false);
        // An exact comparison, with no tolerance for rounding; output still holds the forward
        // transform of the same random data.
        EXPECT_EQ (inPlace, output);
    }
}

TEST (FFT, theRealTransformsAreTheComplexOnesOfRealSamples)
{
    for (int order : { 0, 1, 3, 14 })
    {
        SCOPED_TRACE (order);
        KEL::dsp::FFT fft (order);
        const auto n = (size_t) fft.getSize();
        const auto samples = randomSignal (n, 5);

        // The real transforms work in place: N packed samples go in, but the spectrum needs 2N
        // doubles, so the buffer has that size from the start.
        std::vector<double> data (2 * n, 0.0), complexInput (2 * n, 0.0), expected (2 * n);
        std::copy (samples.begin(), samples.end(), data.begin());
        for (size_t j = 0; j < n; ++j)
            complexInput[2 * j] = samples[j];
        fft.perform (complexInput.data(), expected.data(), false);

        fft.performRealForward (data.data(), false);

        if (n == 1)
        {
            EXPECT_EQ (data[0], samples[0]); // one point: nothing changes
            continue;
        }

        EXPECT_LT (largestDifference (data, expected, 2 * n), 1e-12 * (double) n);
        EXPECT_NEAR (data[1], 0.0, 1e-12);

        // The inverse reads only bins 0..N/2.
        for (size_t i = n + 2; i < 2 * n; ++i)
            data[i] = 1e9;

        // Bin N/2 sits at values n and n + 1, so the spoiling began at n + 2: values 10 to 15 for
        // N = 8. Reading one of them would swamp the samples.
        fft.performRealInverse (data.data());
        EXPECT_LT (largestDifference (data, samples, n), 1e-12);
    }
}

TEST (FFT, ordersOutsideTheRangeGiveNoInstanceAndDoNothing)
{
    for (int order : { -1, KEL::dsp::FFT::maxOrder + 1 })
    {
        KEL::dsp::FFT fft (order);
        EXPECT_FALSE (fft.hasInstance());
        // One point's worth of data; the 7s are markers that show whether perform wrote anything.
        double in[2] = { 1, 2 }, out[2] = { 7, 7 };
        fft.perform (in, out, false);
        EXPECT_EQ (out[0], 7.0);
    }
}
