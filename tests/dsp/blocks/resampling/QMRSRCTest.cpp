/*
 * Tests a sample rate converter and the correlator beside it. Setup errors and the designed filter
 * lengths are checked first, then plain copying at equal rates and the agreement of direct and FFT
 * correlation. Sines sent through whole and rational ratios show that level, delay and continuity
 * survive block processing. A converter needs one successful setup before processSrc, and the
 * caller supplies an output buffer large enough for the samples it returns.
 */
#include "dsp/blocks/equaliser/QMRFastCorrelator.h"
#include "dsp/blocks/resampling/QMRSRC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Compares the complete message text, so rewording an exception breaks the tests. An exception of
// another type is not caught here and fails the calling test.
void expectMessage (const std::function<void()>& f, const std::string& text)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, wanted " << text;
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (std::string (e.what()), text);
    }
}

TEST (QMRSRC, SetupErrorsAndRateBounds)
{
    const uint32_t maxLength = 64;
    QMRSRC src;
    QMRAudioBuffer<float> a (1), b (1);
    a.setSize (64);
    b.setSize (64);
    uint32_t got = 0;
    expectMessage ([&] { src.processSrc (a, 8, b, &got); }, "QMRSRC: mSetupSuccess != true");
    // Before setup, reset returns 1; after a successful setup it returns 0, as checked at the end.
    EXPECT_EQ (src.reset (0.0), 1);
    expectMessage ([&] { src.setup (7999.0, &maxLength, 48000.0, 1, 8); }, "QMRSRC: source Sr is out of bounds");
    expectMessage ([&] { src.setup (48000.0, &maxLength, 7999.0, 1, 8); }, "QMRSRC: dest Sr is out of bounds");
    // The refused attempts leave the object usable: this setup succeeds, with 8000 Hz just inside
    // the lower bound. A second successful setup is ruled out, even with the same arguments.
    EXPECT_EQ (src.setup (8000.0, &maxLength, 16000.0, 1, 8), 0);
    expectMessage ([&] { src.setup (8000.0, &maxLength, 16000.0, 1, 8); }, "QMRSRC: can't call setup twice");
    expectMessage ([&] { src.processSrc (a, 65, b, &got); }, "QMRSRC: sourceLength is too big");
    EXPECT_EQ (src.reset (0.0), 0);
    EXPECT_GT (src.filterLength, 1u);
    EXPECT_LT (src.filterLength, 400u);
}

TEST (QMRSRC, DesignFollowsTheRatesTable)
{
    struct Row
    {
        double from, to;
        uint32_t taps, history;
        double latency;
    };
    const uint32_t maxLength = 256;
    // The history is the tap count divided by the upsampling factor, rounded up: 385 / 16 gives
    // 25, while a downsampler keeps all 385. The latency is half of taps - 1, counted in output
    // samples: 192 for 44100 to 705600, and 192 / 16 = 12 for the way back.
    for (const Row r :
         { Row { 48000, 96000, 45, 23, 22 }, Row { 96000, 48000, 45, 45, 11 }, Row { 44100, 705600, 385, 25, 192 },
           Row { 705600, 44100, 385, 385, 12 }, Row { 48000, 768000, 353, 23, 176 }, Row { 44100, 88200, 49, 25, 24 } })
    {
        QMRSRC src;
        src.setup (r.from, &maxLength, r.to, 2, 8);
        EXPECT_EQ (src.filterLength, r.taps) << r.from << " " << r.to;
        EXPECT_EQ (src.historyLength, r.history) << r.from << " " << r.to;
        EXPECT_DOUBLE_EQ (src.getLatency(), r.latency) << r.from << " " << r.to;
        EXPECT_NEAR (src.kaiserBeta, 10.06126, 1e-9);
        EXPECT_FALSE (src.fractional);
    }
    QMRSRC odd;
    // The exact ratio is 2, but the factors come from the rates cut to whole numbers, 44100 and
    // 88201. These share no divisor, so the conversion counts as fractional.
    odd.setup (44100.7, &maxLength, 88201.4, 1, 8);
    EXPECT_TRUE (odd.fractional);
    EXPECT_EQ (odd.upFactor, 88201u);
    EXPECT_EQ (odd.downFactor, 44100u);
}

TEST (QMRSRC, EqualRatesCopyWithoutLatency)
{
    const uint32_t maxLength = 32;
    QMRSRC src;
    src.setup (48000.0, &maxLength, 48000.0, 2, 8);
    QMRAudioBuffer<float> in (2), out (2);
    in.setSize (32);
    out.setSize (32);
    for (unsigned i = 0; i < 32; ++i)
        in.channels[0][i] = in.channels[1][i] = (float) i;
    uint32_t got = 0;
    src.processSrc (in, 20, out, &got);
    EXPECT_EQ (got, 20u);
    EXPECT_EQ (out.channels[1][19], 19.0f);
    EXPECT_EQ (src.getLatency(), 0.0);
}

TEST (QMRSRC, CorrelatorPathsAgree)
{
    std::vector<float> taps (385);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (auto& t : taps)
        t = d (rng);
    // The object handles both paths, so the same taps serve the direct sum and the FFT.
    QMRFastCorrelator c (taps.data(), (uint32_t) taps.size());
    EXPECT_EQ (c.fftLength, 1024u);
    // Output i needs the 385 samples from i onward, so the source must reach beyond the 700
    // outputs. A 1024-point transform yields at most 1024 - 385 + 1 = 640 valid outputs for 385
    // taps, so 700 outputs cannot come from just one.
    std::vector<float> s (700 + taps.size()), direct (700), viaFft (700);
    for (auto& v : s)
        v = d (rng);
    c.processDirect (s.data(), direct.data(), 700);
    c.processFft (s.data(), viaFft.data(), 700);
    for (unsigned i = 0; i < 700; ++i)
        ASSERT_NEAR (viaFft[i], direct[i], 2e-4) << i;
}

// Runs a sine through up and down converters in blocks and returns the
// output together with the summed latency in base-rate samples.
struct RoundTrip
{
    std::vector<float> output;
    double latency;
};

RoundTrip roundTrip (double rate, unsigned factor, double hz, unsigned blocks, unsigned block)
{
    QMRSRC up, down;
    const uint32_t maxIn = block;
    up.setup (rate, &maxIn, rate * factor, 1, 8);
    // The up converter has to be set up first, because its largest output length is the input
    // limit of the down converter.
    down.setup (rate * factor, &up.maxDestLength, rate, 1, 8);
    QMRAudioBuffer<float> in (1), mid (1), out (1);
    in.setSize (block);
    mid.setSize (up.maxDestLength + up.destCapacity);
    out.setSize (down.maxDestLength + down.destCapacity);
    RoundTrip r;
    // Each converter reports its latency at its own output rate, so the first part is divided by
    // the factor to bring it to the base rate.
    r.latency = up.getLatency() / factor + down.getLatency();
    for (unsigned k = 0; k < blocks; ++k)
    {
        for (unsigned i = 0; i < block; ++i)
            in.channels[0][i] = (float) std::sin (2.0 * M_PI * hz * (k * block + i) / rate);
        uint32_t m = 0, o = 0;
        up.processSrc (in, block, mid, &m);
        down.processSrc (mid, m, out, &o);
        r.output.insert (r.output.end(), out.channels[0], out.channels[0] + o);
    }
    return r;
}

TEST (QMRSRC, UpThenDownReturnsTheSineDelayedByTheLatency)
{
    for (const unsigned factor : { 2u, 4u })
    {
        const double rate = 48000.0, hz = 1000.0;
        const auto r = roundTrip (rate, factor, hz, 100, 64);
        ASSERT_GT (r.output.size(), 4000u);
        double worst = 0.0;
        // The first 2000 samples are skipped to keep the filters' start out of the comparison.
        // With factor 2 the expected delay is 22 / 2 + 11 = 22 samples.
        for (size_t i = 2000; i < r.output.size(); ++i)
        {
            const double expected = std::sin (2.0 * M_PI * hz * ((double) i - r.latency) / rate);
            worst = std::max (worst, std::fabs (r.output[i] - expected));
        }
        EXPECT_LT (worst, 2e-3) << factor;
    }
}

TEST (QMRSRC, ShortFirstCallKeepsItsSamples)
{
    const uint32_t maxIn = 64;
    QMRSRC down;
    down.setup (96000.0, &maxIn, 48000.0, 1, 8);
    QMRAudioBuffer<float> in (1), out (1);
    in.setSize (64);
    out.setSize (down.destCapacity);
    in.clear (64);
    // Starting from 7 shows that the call really writes 0 when a single input sample is not yet
    // enough for an output.
    uint32_t got = 7;
    down.processSrc (in, 1, out, &got);
    EXPECT_EQ (got, 0u);
    down.processSrc (in, 4, out, &got);
    // Five samples have gone in over the two calls, which makes two outputs at half the rate.
    EXPECT_EQ (got, 2u);
}

TEST (QMRSRC, RationalRatioKeepsAPassbandSine)
{
    const uint32_t maxIn = 256;
    QMRSRC src;
    src.setup (44100.0, &maxIn, 48000.0, 2, 8);
    ASSERT_TRUE (src.fractional);
    // 48000 and 44100 share the divisor 300, which leaves 160 / 147.
    EXPECT_EQ (src.upFactor, 160u);
    EXPECT_EQ (src.downFactor, 147u);
    QMRAudioBuffer<float> in (2), out (2);
    in.setSize (256);
    out.setSize (src.destCapacity);
    std::vector<float> result;
    uint64_t produced = 0;
    for (unsigned k = 0; k < 200; ++k)
    {
        // The lengths range from 100 to 256, which is exactly the limit given to setup. The
        // running count of samples keeps the sine's phase continuous across these uneven blocks.
        const unsigned n = 100 + (k * 37) % 157; // varying block lengths
        for (unsigned i = 0; i < n; ++i)
            in.channels[0][i] = in.channels[1][i] = (float) std::sin (2.0 * M_PI * 1000.0 * (double) (produced + i)
                                                                      / 44100.0);
        produced += n;
        uint32_t got = 0;
        src.processSrc (in, n, out, &got);
        result.insert (result.end(), out.channels[1], out.channels[1] + got);
    }
    // Output count follows the ratio.
    EXPECT_NEAR ((double) result.size(), produced * 48000.0 / 44100.0, 300.0);
    double peak = 0.0;
    // Just the second half is judged, well after the start of the filter.
    for (size_t i = result.size() / 2; i < result.size(); ++i)
        peak = std::max (peak, (double) std::fabs (result[i]));
    EXPECT_NEAR (peak, 1.0, 2e-3);
    // A 1 kHz sine at 48 kHz: consecutive samples obey the sine recurrence.
    const double c2 = 2.0 * std::cos (2.0 * M_PI * 1000.0 / 48000.0);
    double worst = 0.0;
    // For a sine, x[i + 2] = c2 * x[i + 1] - x[i] holds whatever its phase and amplitude, so the
    // delay need not be known. A sample lost or repeated at a block border would break the
    // relation.
    for (size_t i = result.size() / 2; i + 2 < result.size(); ++i)
        worst = std::max (worst, std::fabs (result[i + 2] - c2 * result[i + 1] + result[i]));
    EXPECT_LT (worst, 2e-3);
}
} // namespace
