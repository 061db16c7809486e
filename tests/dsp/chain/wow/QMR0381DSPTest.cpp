/*
 * Tests a wow and flutter effect that bends pitch by reading a delay line at a moving position.
 * Parameter tests query the static range table alone, while the processor tests set values with
 * apply() and push audio through run(), which brackets each process64() call with beginBlock() and
 * endBlock(). Pitch is judged by tracking the frequency of a steady sine, because the slope of the
 * delay appears as a frequency deviation. Other tests compare two processors with matching
 * settings and therefore depend on both starting from the same state. A few look at internal
 * members to check ring size, crossfade state and oscillator rate.
 */
#include "dsp/chain/wow/QMR0381DSP.h"
#include "dsp/chain/wow/QMR0381Parameters.h"

#include "dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using tape_test::makeBuffer;
using tape_test::stereoConfig;
using P = QMR0381Parameters;

namespace
{
struct Setting
{
    unsigned index;
    float value;
};

void apply (QMR0381DSP& dsp, std::initializer_list<Setting> settings)
{
    for (const auto& s : settings)
        dsp.setParameter (s.index, s.value, true);
}

// Runs a mono-in-both-channels signal through the processor and returns the
// output of one channel.
std::vector<double> run (QMR0381DSP& dsp, const std::vector<double>& input, unsigned block, unsigned channel = 0,
                         const std::vector<unsigned>& blockPattern = {})
{
    // The buffer's 4096 samples bound the usable block size. It serves as input and output at
    // once, so the processor is tested in place.
    auto buffer = makeBuffer (2, 4096);
    std::vector<double> out;
    out.reserve (input.size());
    size_t pos = 0;
    size_t k = 0;
    while (pos < input.size())
    {
        // A block pattern takes priority over block, which callers then pass as 0. Without a
        // pattern, block must be above 0, or pos would never advance.
        unsigned n = blockPattern.empty() ? block : blockPattern[k++ % blockPattern.size()];
        n = static_cast<unsigned> (std::min<size_t> (n, input.size() - pos));
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n; ++i)
                buffer.channels[c][i] = input[pos + i];
        dsp.beginBlock();
        dsp.process64 (buffer, buffer, nullptr, n, false);
        dsp.endBlock();
        // Just one channel is returned although both are processed. To see the other one, a test
        // needs a second processor with the same settings.
        out.insert (out.end(), buffer.channels[channel], buffer.channels[channel] + n);
        pos += n;
    }
    return out;
}

std::vector<double> sine (double hz, double fs, size_t n, double amplitude = 0.5)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin (2.0 * M_PI * hz * static_cast<double> (i) / fs);
    return x;
}

double deviation (double semitones)
{
    // Reading a delay whose length changes by s samples per sample scales the pitch by 1 - s, so a
    // shift of one semitone needs a slope of about 0.0595. The sign is dropped because the wow
    // swings both ways.
    return std::abs (1.0 - std::pow (2.0, semitones / 12.0));
}
} // namespace

TEST (QMR0381Parameters, TableRowsHaveTheirCodesAndDefaults)
{
    const char* codes[] = { "power", "rm",  "wfs", "n",   "tmp", "ts",   "a",   "am",   "s",   "wd",
                            "aoo",   "aco", "asa", "amo", "ig",  "og",   "sp",  "po",   "fa",  "ang",
                            "hq",    "rmo", "rsp", "ram", "rsm", "wdly", "rsd", "ppig", "ppog" };
    // Asserted, not just expected, since the loop below indexes 29 rows. A row's position must
    // equal its index field, so inserting a row in the middle shifts the codes after it.
    ASSERT_EQ (P::ranges.size(), 29u);
    for (unsigned i = 0; i < 29; ++i)
    {
        EXPECT_STREQ (P::ranges[i].name, codes[i]);
        EXPECT_EQ (P::ranges[i].index, static_cast<int32_t> (i));
        EXPECT_EQ (P::ranges[i].divisor, -1.0f);
    }
    EXPECT_FLOAT_EQ (P::ranges[2].defaultValue, 0.55f);
    EXPECT_FLOAT_EQ (P::ranges[6].defaultValue, 15.0f);
    EXPECT_FLOAT_EQ (P::ranges[18].defaultValue, 50.0f);
    EXPECT_FLOAT_EQ (P::ranges[24].minimum, 25.0f);
}

TEST (QMR0381Parameters, NormalisedCurves)
{
    struct Case
    {
        unsigned index;
        float x;
        float expected;
    };
    // The curves are not all linear: 120 between 30 and 300 maps to 0.5, where a straight line
    // would give one third. Indices past the last row, 28, give 0.
    const Case cases[] = {
        { 2, 0.1f, 0.0f },   { 2, 20.0f, 1.0f },   { 3, 6.0f, 0.4f },    { 4, 30.0f, 0.0f },    { 4, 300.0f, 1.0f },
        { 4, 120.0f, 0.5f }, { 7, 4.0f, 0.5f },    { 14, -24.0f, 0.0f }, { 19, 24.0f, 1.0f },   { 22, 10.0f, 1.0f },
        { 22, 0.1f, 0.0f },  { 24, 200.0f, 1.0f }, { 25, 500.0f, 1.0f }, { 26, 9999.0f, 1.0f }, { 27, 0.0f, 0.5f },
        { 29, 5.0f, 0.0f },  { 100, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (P::convertTo0to1 (c.index, c.x), c.expected, 1e-6f) << c.index << " " << c.x;
    // 5.05 is the midpoint between 0.1 and 10, so the linear position is 0.5 and the expected
    // value is that raised to the curve's exponent, about 0.818.
    EXPECT_NEAR (P::convertTo0to1 (22, 5.05f), std::pow (0.5f, 0.28906482f), 1e-6f);
    EXPECT_NEAR (P::convertTo0to1 (25, 250.0f), std::pow (0.5f, 0.43067655f), 1e-6f);
}

TEST (QMR0381Parameters, SnappingRoundsToTheGridAndClamps)
{
    struct Case
    {
        unsigned index;
        float x;
        float expected;
    };
    // For index 6 the grid depends on the value: 5.57 goes to a tenth, 5.6, while 55.5 goes to a
    // whole number, 56. Values outside the range land on its nearer end, and an index without a
    // row gives 0.
    const Case cases[] = {
        { 2, 0.554f, 0.55f },  { 2, 30.0f, 20.0f }, { 2, 0.0f, 0.1f },     { 6, 5.57f, 5.6f },   { 6, 55.5f, 56.0f },
        { 6, 150.0f, 100.0f }, { 7, 3.4f, 3.0f },   { 14, -3.14f, -3.1f }, { 26, 12.6f, 13.0f }, { 29, 5.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (P::snapToLegalValue (c.index, c.x), c.expected, 1e-5f) << c.index << " " << c.x;
}

TEST (QMR0381DSP, ControlBlockLatencyAndDelaySizing)
{
    struct Case
    {
        double fs;
        uint32_t control;
    };
    // The control block grows with the sample rate, so its duration stays between 5 and 6 ms: 256
    // samples at 48 kHz and 1024 at 192 kHz both last 5.33 ms. The latency stays at 4 samples
    // throughout.
    for (const Case c : { Case { 44100, 256 }, Case { 48000, 256 }, Case { 96000, 512 }, Case { 192000, 1024 } })
    {
        QMR0381DSP dsp (stereoConfig (c.fs), 0);
        EXPECT_EQ (dsp.controlBlockSize, c.control) << c.fs;
        EXPECT_EQ (dsp.getLatencySamples(), 4);
    }
    // About 37.5 s of delay at 48 kHz. Limited to the smallest multiplier, the next check needs
    // just 30942 samples, about 0.64 s.
    EXPECT_EQ (QMR0381DSP::maximumModulationDelay (48000.0), 1800801u);
    // Multiplier 1 at most: the slowest, deepest wow and flutter only.
    EXPECT_EQ (QMR0381DSP::maximumModulationDelay (48000.0, 0), 24000u + 6813u + 129u);
    EXPECT_FLOAT_EQ (QMR0381DSP::noteValue (5), 1.0f / 3.0f);
    EXPECT_EQ (QMR0381DSP::noteValue (16), 0.0f);
}

TEST (QMR0381DSP, NoAmountGivesTheInputDelayedByTheLookAheadScaledByTheMix)
{
    const double fs = 48000.0;
    struct Case
    {
        float wet;
        double gain;
    };
    // At amount 0 the wet and dry paths carry the same delayed signal and add in phase. At an even
    // mix each has a weight of about 0.7071, so the sum is louder by the square root of 2.
    for (const Case c : { Case { 0.0f, 1.0 }, Case { 100.0f, 1.0 }, Case { 50.0f, std::sqrt (2.0) } })
    {
        QMR0381DSP dsp (stereoConfig (fs), 0);
        apply (dsp, { { P::amount, 0.0f }, { P::wet, c.wet } });
        // Noise makes a shift by a single sample visible everywhere, whereas a slow sine could
        // pass within a loose tolerance.
        std::mt19937 rng (7);
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        std::vector<double> x (6000);
        for (auto& v : x)
            v = u (rng);
        const auto y = run (dsp, x, 512);
        for (size_t i = 4; i < x.size(); ++i)
            ASSERT_NEAR (y[i], c.gain * x[i - 4], 1e-9) << c.wet << " at " << i;
    }
}

TEST (QMR0381DSP, TriangleWowDepthAndRateFromTheInstantaneousFrequency)
{
    // Triangle wave: the delay's slope, and so the pitch deviation, is
    // constant at the full wow depth, alternating in sign at the wow rate.
    struct Case
    {
        float speedHz;
        float amount;
    };
    const double fs = 48000.0;
    for (const Case c : { Case { 1.0f, 100.0f }, Case { 2.0f, 50.0f }, Case { 0.5f, 100.0f } })
    {
        QMR0381DSP dsp (stereoConfig (fs), 0);
        apply (dsp,
               { { P::freeSpeed, c.speedHz },
                 { P::amount, c.amount },
                 { P::flutterAmount, 0.0f },
                 { P::shape, 100.0f },
                 { P::wet, 100.0f } });
        const double carrier = 1000.0;
        // Four wow periods are rendered whatever the speed, for example 8 s at 0.5 Hz.
        const double seconds = 4.0 / c.speedHz;
        const auto y = run (dsp, sine (carrier, fs, static_cast<size_t> (seconds * fs)), 512);
        const auto track = tape_test::trackFrequency (y, fs, static_cast<size_t> (0.1 * fs));
        ASSERT_GT (track.hz.size(), 100u);
        // The depth is expected to scale linearly with the amount, so an amount of 50 halves the
        // slope. The tolerance is 5 % of the deviation itself, not of the carrier.
        const double dev = deviation (QMR0381DSP::wowSemitones) * c.amount / 100.0;
        const double hi = *std::max_element (track.hz.begin(), track.hz.end());
        const double lo = *std::min_element (track.hz.begin(), track.hz.end());
        EXPECT_NEAR (hi, carrier * (1.0 + dev), carrier * dev * 0.05) << c.speedHz;
        EXPECT_NEAR (lo, carrier * (1.0 - dev), carrier * dev * 0.05) << c.speedHz;

        // Rate: the frequency crosses the carrier twice per wow period.
        int crossings = 0;
        for (size_t i = 1; i < track.hz.size(); ++i)
            if ((track.hz[i - 1] - carrier) * (track.hz[i] - carrier) < 0.0)
                ++crossings;
        // Track times are in samples, so dividing by fs and multiplying by the speed gives the
        // number of wow periods covered. A tolerance of one period allows for the partial ones at
        // both ends.
        const double periods = (track.time.back() - track.time.front()) / fs * c.speedHz;
        EXPECT_NEAR (crossings / 2.0, periods, 1.0) << c.speedHz;
    }
}

TEST (QMR0381DSP, FlutterAddsItsDepthAtEighteenTimesTheRate)
{
    const double fs = 48000.0;
    QMR0381DSP dsp (stereoConfig (fs), 0);
    apply (dsp,
           { { P::freeSpeed, 1.0f },
             { P::amount, 100.0f },
             { P::flutterAmount, 50.0f },
             { P::shape, 100.0f },
             { P::wet, 100.0f } });
    const double carrier = 2000.0;
    const auto y = run (dsp, sine (carrier, fs, static_cast<size_t> (3 * fs)), 512);
    const auto track = tape_test::trackFrequency (y, fs, static_cast<size_t> (0.1 * fs));
    // The two triangle slopes add when they point the same way, so the highest pitch lies at the
    // sum of the depths. A flutter amount of 50 is expected to give flutterSemitones in full.
    const double dev = deviation (QMR0381DSP::wowSemitones) + deviation (QMR0381DSP::flutterSemitones);
    const double hi = *std::max_element (track.hz.begin(), track.hz.end());
    EXPECT_NEAR (hi, carrier * (1.0 + dev), carrier * dev * 0.05);
    // Flutter reverses the slope 36 times per second, so the deviation
    // leaves the wow-only plateau many times a second.
    int reversals = 0;
    // While the wow raises the pitch, flutter swings it across this level 36 times a second. That
    // is about half of the 3 s, so some 54 crossings are expected and the limit of 40 leaves room.
    const double wowOnly = carrier * (1.0 + deviation (QMR0381DSP::wowSemitones));
    for (size_t i = 1; i < track.hz.size(); ++i)
        if ((track.hz[i - 1] - wowOnly) * (track.hz[i] - wowOnly) < 0.0)
            ++reversals;
    EXPECT_GT (reversals, 40);
}

TEST (QMR0381DSP, StereoPhaseShiftsChannelOne)
{
    const double fs = 48000.0;
    QMR0381DSP dsp (stereoConfig (fs), 0);
    apply (dsp,
           { { P::freeSpeed, 1.0f },
             { P::amount, 100.0f },
             { P::flutterAmount, 0.0f },
             { P::shape, 100.0f },
             { P::stereoPhase, 180.0f } });
    const auto x = sine (1000.0, fs, 2 * 48000);
    // Running the first processor again would continue its oscillator from where it stopped. The
    // twin starts fresh, so both tracks cover the same stretch of the wow cycle.
    QMR0381DSP twin (stereoConfig (fs), 0);
    apply (twin,
           { { P::freeSpeed, 1.0f },
             { P::amount, 100.0f },
             { P::flutterAmount, 0.0f },
             { P::shape, 100.0f },
             { P::stereoPhase, 180.0f } });
    const auto left = tape_test::trackFrequency (run (dsp, x, 512, 0), fs, 4800);
    const auto right = tape_test::trackFrequency (run (twin, x, 512, 1), fs, 4800);
    // Half a period apart, the two channels deviate in opposite directions.
    double correlation = 0.0;
    const size_t n = std::min (left.hz.size(), right.hz.size());
    // Each product is negative when one channel is above the carrier and the other below, so a
    // negative sum shows opposite motion.
    for (size_t i = 0; i < n; ++i)
        correlation += (left.hz[i] - 1000.0) * (right.hz[i] - 1000.0);
    EXPECT_LT (correlation, 0.0);
}

TEST (QMR0381DSP, OddAndVaryingBlockSizesGiveTheSameOutput)
{
    const double fs = 48000.0;
    const auto x = sine (440.0, fs, 20000);
    QMR0381DSP a (stereoConfig (fs), 0);
    QMR0381DSP b (stereoConfig (fs), 0);
    for (auto* d : { &a, &b })
        apply (*d, { { P::freeSpeed, 3.0f }, { P::amount, 80.0f }, { P::shape, 40.0f } });
    const auto ya = run (a, x, 512);
    // The uneven lengths make 256-sample control blocks begin and end inside host blocks. The
    // output must depend on the sample count alone, not on how the host cuts the stream.
    const auto yb = run (b, x, 0, 0, { 1, 511, 3, 257, 77, 512, 255, 2 });
    ASSERT_EQ (ya.size(), yb.size());
    for (size_t i = 0; i < ya.size(); ++i)
        ASSERT_NEAR (ya[i], yb[i], 1e-12) << i;
}

TEST (QMR0381DSP, EveryPathStaysFiniteForSilenceDcAndFullScale)
{
    const double fs = 48000.0;
    struct Signal
    {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing, and it lets the
        // test recognise a signal by comparing addresses.
        double (*f) (size_t);
    };
    const Signal signals[] = {
        { "silence", [] (size_t) { return 0.0; } },
        { "dc", [] (size_t) { return 1.0; } },
        { "full scale square", [] (size_t i) { return (i / 50) % 2 ? -1.0 : 1.0; } },
    };
    for (int shapeValue : { 0, 50, 100 })
        for (int randomMode : { 0, 6 })
            for (const auto& s : signals)
            {
                QMR0381DSP dsp (stereoConfig (fs), 0);
                apply (dsp,
                       { { P::shape, static_cast<float> (shapeValue) },
                         { P::randomMode, static_cast<float> (randomMode) },
                         { P::amountMultiplier, 8.0f },
                         { P::amount, 100.0f },
                         { P::randomSpeed, 10.0f } });
                std::vector<double> x (30000);
                for (size_t i = 0; i < x.size(); ++i)
                    x[i] = s.f (i);
                const auto y = run (dsp, x, 0, 0, { 333, 512, 1 });
                for (double v : y)
                    ASSERT_TRUE (std::isfinite (v)) << s.name;
                // Silence is recognised as the first entry of signals, so that entry has to stay
                // in front.
                if (s.f == signals[0].f)
                {
                    EXPECT_EQ (*std::max_element (y.begin(), y.end()), 0.0);
                }
            }
}

TEST (QMR0381DSP, ResetMakesOldSignalInaudibleWithoutClearingTheWholeRing)
{
    const double fs = 48000.0;
    QMR0381DSP used (stereoConfig (fs), 0);
    QMR0381DSP fresh (stereoConfig (fs), 0);
    for (auto* d : { &used, &fresh })
        apply (*d, { { P::freeSpeed, 0.3f }, { P::amount, 100.0f }, { P::wet, 100.0f } });
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> noise (3 * 48000);
    for (auto& v : noise)
        v = u (rng);
    run (used, noise, 512);
    // Both processors are reset, so the used one differs from the fresh one just by the noise it
    // heard before. Old samples reaching the output would break the exact comparison below.
    used.reset();
    fresh.reset();
    const auto x = sine (300.0, fs, 48000);
    const auto a = run (used, x, 512);
    const auto b = run (fresh, x, 512);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
    // Only the span the reads reached was zeroed, far less than the ring.
    EXPECT_LT (used.wetDelay.getSamplesZeroed(), 20000u);
    // The ring is large enough that clearing it whole at each reset would touch over 1.8 million
    // samples.
    EXPECT_GT (used.wetDelay.getCapacity(), 1800000u);
}

// A processor sized for a smaller multiplier takes larger settings as its
// largest, and sounds the same as a full-size one up to that multiplier.
TEST (QMR0381DSP, BoundedMultiplierShortensTheRingAndKeepsTheSound)
{
    const double fs = 48000.0;
    QMR0381DSP full (stereoConfig (fs), 0);
    QMR0381DSP bounded (stereoConfig (fs), 0, 1);
    QMR0381DSP boundedOver (stereoConfig (fs), 0, 1);
    // The product avoids an integer division: the bounded ring must be smaller than one fortieth
    // of the full one.
    EXPECT_LT (bounded.wetDelay.getCapacity() * 40, full.wetDelay.getCapacity());
    // A slow wow at full amount keeps the slope for a long time and so moves the delay far, which
    // puts the short ring to the test.
    for (auto* d : { &full, &bounded, &boundedOver })
        apply (*d, { { P::freeSpeed, 0.1f }, { P::amount, 100.0f }, { P::wet, 100.0f } });
    apply (full, { { P::amountMultiplier, 1.0f } });
    apply (bounded, { { P::amountMultiplier, 1.0f } });
    // This setting exceeds what the processor was sized for and must act as multiplier 1, giving
    // the same samples as the other two.
    apply (boundedOver, { { P::amountMultiplier, 6.0f } });
    const auto x = sine (300.0, fs, 3 * 48000);
    const auto a = run (full, x, 512);
    const auto b = run (bounded, x, 512);
    const auto c = run (boundedOver, x, 512);
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ (a[i], b[i]) << i;
        ASSERT_EQ (a[i], c[i]) << i;
    }
}

TEST (QMR0381DSP, RateModeChangeCrossfadesAndNoteChangeInFreeModeDoesNot)
{
    const double fs = 48000.0;
    QMR0381DSP dsp (stereoConfig (fs), 0);
    const auto x = sine (500.0, fs, 512);
    // The first block sees every parameter changed, "rm" included.
    run (dsp, sine (500.0, fs, 9600), 512);
    // The 9600 samples before this, 200 ms, outlast the 75 ms crossfade that the initial
    // parameters start, so later fades can be told apart from it.
    EXPECT_FALSE (dsp.switching);
    apply (dsp, { { P::noteValue, 3.0f } });
    run (dsp, x, 512);
    EXPECT_FALSE (dsp.switching);
    apply (dsp, { { P::rateMode, 1.0f } });
    run (dsp, x, 512);
    // One block of 512 samples is about 11 ms, well inside the 75 ms fade, so both oscillators are
    // still in use at this point.
    EXPECT_TRUE (dsp.switching);
    // 75 ms later the new oscillator has taken over.
    run (dsp, sine (500.0, fs, 4000), 512);
    EXPECT_FALSE (dsp.switching);
    EXPECT_EQ (dsp.currentLfo.rateMode, 1.0f);
    // At 120 beats per minute a whole note lasts 240 / 120 = 2 s. A note value of 0.5 lasts 1 s,
    // so the expected rate is 1 cycle per second.
    EXPECT_FLOAT_EQ (dsp.currentLfo.tempoRate, 120.0f / (0.5f * 240.0f));
}

TEST (QMR0381DSP, ReseedValueWrapsWithoutOverflow)
{
    struct Case
    {
        double t;
        double fs;
        float seed;
    };
    const Case cases[] = { { 0.0, 48000.0, 1.0f },
                           { 3600.0, 192000.0, 9999.0f },
                           { 1e9, 192000.0, 5.0f },
                           { 22369.0, 192000.0, 9999.0f },
                           { -5.0, 48000.0, 0.0f } };
    for (const auto& c : cases)
    {
        // The modulus lies 10000 below 2^32, so a seed of up to 9999 can be added without passing
        // 32 bits. For 22369 s at 192 kHz the product 4294848000 is still below the modulus and
        // stays as it is, whereas 1e9 s wraps.
        const double t = std::trunc (std::fmod (std::round (c.t) * c.fs, 4294967296.0 - 10000.0));
        const int64_t sum = static_cast<int64_t> (t) + static_cast<int64_t> (c.seed);
        // Negative times go through a signed 64-bit integer, because converting a negative double
        // straight to unsigned is undefined. -5 s at 48 kHz gives -240000, which wraps to
        // 4294727296.
        const uint32_t expected = static_cast<uint32_t> (static_cast<uint64_t> (sum));
        EXPECT_EQ (static_cast<uint32_t> (QMR0381DSP::reseedValue (c.t, c.fs, c.seed)), expected) << c.t;
    }
}

TEST (QMR0381DSP, SeededRandomDriftRepeatsForTheSameHostPosition)
{
    const double fs = 48000.0;
    std::vector<std::vector<double>> outputs;
    // Each pass builds a new processor, so a repeated result must come from the seed and the host
    // position. The trailing underscore keeps the helper run() visible inside the loop.
    for (int run_ = 0; run_ < 2; ++run_)
    {
        QMR0381DSP dsp (stereoConfig (fs), 0);
        apply (dsp,
               { { P::randomMode, 6.0f },
                 { P::randomSeed, 42.0f },
                 { P::randomSpeed, 8.0f },
                 { P::randomAmount, 200.0f },
                 { P::amount, 60.0f } });
        // The position is set before the first block, so that the drift is seeded from it when
        // processing starts.
        dsp.setTimeInSeconds (12.0);
        outputs.push_back (run (dsp, sine (700.0, fs, 30000), 512));
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

// The wave and the delay read run in the processor's widest lanes; narrower
// ones give the same bits, with every wave kernel, a moving shape, tempo
// mode, and channels sharing their delays or apart.
TEST (QMR0381DSP, EveryLaneWidthGivesTheSameBits)
{
    using Lanes = QMR0381WetDelay::Lanes;
    const double fs = 48000.0;
    const std::vector<std::vector<Setting>> cases = {
        { { P::shape, 0.0f } },
        { { P::shape, 28.0f }, { P::stereoPhase, 90.0f } },
        { { P::shape, 50.0f }, { P::rateMode, 1.0f } },
        { { P::shape, 100.0f }, { P::amountMultiplier, 3.0f } },
    };
    // Changed half way: the shape moves, and the channels come apart.
    const std::vector<Setting> later = { { P::shape, 70.0f }, { P::stereoPhase, 120.0f }, { P::freeSpeed, 7.0f } };
    const auto x = sine (700.0, fs, 24000);
    auto render = [&] (Lanes lanes, const std::vector<Setting>& settings, std::vector<double>& out) {
        QMR0381DSP dsp (stereoConfig (fs), 0, 3);
        // Returns false when this lane width cannot be used, and the caller then skips the
        // comparison. The two-lane form must be available, as it is the baseline.
        if (! dsp.wetDelay.useLanes (lanes))
            return false;
        for (const auto& s : settings)
            dsp.setParameter (s.index, s.value, true);
        dsp.setParameter (P::amount, 100.0f, true);
        auto buffer = makeBuffer (2, 4096);
        out.clear();
        // The step of 300 has to divide 12000, because the later settings are applied just when
        // pos hits that value exactly. Here that happens after 40 of the 80 blocks.
        for (size_t pos = 0; pos < x.size(); pos += 300)
        {
            if (pos == 12000)
                for (const auto& s : later)
                    dsp.setParameter (s.index, s.value, true);
            const auto n = static_cast<unsigned> (std::min<size_t> (300, x.size() - pos));
            for (unsigned c = 0; c < 2; ++c)
                std::copy (x.begin() + static_cast<long> (pos), x.begin() + static_cast<long> (pos + n),
                           buffer.channels[c]);
            dsp.beginBlock();
            dsp.process64 (buffer, buffer, nullptr, n, false);
            dsp.endBlock();
            // Both channels are appended block by block, so the comparison covers the second
            // channel too, which matters once the stereo phase pulls the delays apart.
            for (unsigned c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.channels[c], buffer.channels[c] + n);
        }
        return true;
    };
    for (size_t k = 0; k < cases.size(); ++k)
    {
        std::vector<double> two, wider;
        ASSERT_TRUE (render (Lanes::two, cases[k], two));
        for (Lanes lanes : { Lanes::four, Lanes::eight })
        {
            if (! render (lanes, cases[k], wider))
                continue;
            ASSERT_EQ (wider.size(), two.size());
            // Comparing the bytes is stricter than ==, which would treat 0.0 and -0.0 as equal.
            for (size_t i = 0; i < two.size(); ++i)
                ASSERT_EQ (std::memcmp (&wider[i], &two[i], sizeof (double)), 0)
                    << "case " << k << " lanes " << static_cast<int> (lanes) << " at " << i;
        }
    }
}
