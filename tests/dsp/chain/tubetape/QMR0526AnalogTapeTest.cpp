/*
 * Drives a tape stage through its parameter keys and blocks of audio, then compares the result
 * with values derived from its voicings, with harmonic levels, or with a second instance set up
 * differently. The helpers share one pattern: makeTape builds a stereo stage at 48 kHz, setKeys
 * writes a full set of keys, and run feeds one signal to both channels and returns channel 0.
 * Tests that inspect internal targets, tables or modes after a key change run at least one block
 * first. The last tests call the table read and the response curve directly, without a running
 * stage.
 */
#include "dsp/chain/tubetape/QMR0526AnalogTape.h"

#include "dsp/chain/wow/QMR0381DSP.h"
#include "dsp/chain/wow/QMR0381Parameters.h"
#include "dsp/chain/tubetape/QMR0526Tables.h"
#include "dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using tape_test::makeBuffer;
using Tape = QMR0526AnalogTape;

namespace
{
constexpr double fs = 48000.0;
// A level of minus infinity dB is a linear gain of exactly 0, which removes both hiss and
// modulation noise and makes runs repeatable.
constexpr float off = -std::numeric_limits<float>::infinity();

std::unique_ptr<Tape> makeTape (unsigned blockSize = 512)
{
    // The sixth argument selects the oversampled shaper; false gives the base-rate one, which has
    // no latency.
    return std::make_unique<Tape> (blockSize, fs, 2, std::make_shared<QMRResetter>(), 1234, false, nullptr);
}

// The tests fill this by position, as in Keys { 1.0f, off, 4.0f } for amount, noise and mode. All
// fields are floats, so reordering them would still compile and silently change what the tests
// set.
struct Keys
{
    float amount = 1.0f;
    float noiseDb = off;
    float mode = 2.0f;
    float bias = 0.0f;
    float mix = 1.0f;
    float speed = 1.0f;
    float speedMode = 0.0f;
};

void setKeys (Tape& t, const Keys& k)
{
    t.setParameter (Tape::amountKey, k.amount);
    t.setParameter (Tape::noiseKey, k.noiseDb);
    t.setParameter (Tape::modeKey, k.mode);
    t.setParameter (Tape::biasKey, k.bias);
    t.setParameter (Tape::mixKey, k.mix);
    t.setParameter (Tape::speedKey, k.speed);
    t.setParameter (Tape::speedModeKey, k.speedMode);
}

// The stage keeps its state between calls, so a second run continues where the first stopped.
// Block lengths cycle through pattern and must not exceed the stage's block size or the 4096
// samples of the buffer; stages built for 480 samples therefore pass { 480 }.
std::vector<double> run (Tape& t, const std::vector<double>& x, const std::vector<unsigned>& pattern = { 512 })
{
    auto b = makeBuffer (2, 4096);
    std::vector<double> y;
    size_t pos = 0, k = 0;
    while (pos < x.size())
    {
        // The last block is cut to what remains of x, so the output has exactly the input's
        // length.
        const unsigned n = static_cast<unsigned> (std::min<size_t> (pattern[k++ % pattern.size()], x.size() - pos));
        for (unsigned c = 0; c < 2; ++c)
            std::copy (x.begin() + pos, x.begin() + pos + n, b.channels[c]);
        t.process (b, nullptr, n);
        y.insert (y.end(), b.channels[0], b.channels[0] + n);
        pos += n;
    }
    return y;
}

std::vector<double> sine (double hz, double amplitude, size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin (2.0 * M_PI * hz * i / fs);
    return x;
}

// Amplitude of the harmonic h of f over the last `count` samples.
double harmonic (const std::vector<double>& y, double f, int h, size_t count)
{
    // Correlates with a cosine and a sine and takes the magnitude, so the phase or delay of y does
    // not matter. The window should hold whole periods, or other components leak in: 9600 samples
    // are 200 periods of 1 kHz. Using the end of y leaves out the settling at the start.
    double re = 0.0, im = 0.0;
    const size_t start = y.size() - count;
    for (size_t i = start; i < y.size(); ++i)
    {
        const double ph = 2.0 * M_PI * f * h * i / fs;
        re += y[i] * std::cos (ph);
        im += y[i] * std::sin (ph);
    }
    return 2.0 * std::hypot (re, im) / count;
}

double db (double v)
{
    return 20.0 * std::log10 (v);
}
} // namespace

TEST (QMR0526AnalogTape, VoicingsExistBeforeTheFirstBlock)
{
    // The drive compensation reads a voicing before any block has run.
    const auto& before = Tape::getVoicing (4);
    auto tape = makeTape();
    EXPECT_EQ (&Tape::getVoicing (4), &before);
    EXPECT_DOUBLE_EQ (before.driveCompensation[0], 0.6300283074378967);
    // A new stage points at table 0; the table of mode 4 replaces it once blocks have run with
    // that key.
    EXPECT_EQ (tape->transferTable, QMR0526Tables::transferTables[0]);
    setKeys (*tape, Keys { 1.0f, off, 4.0f });
    // 2048 samples are about 43 ms, shorter than the 50 ms fade-out of a later mode change, so the
    // first mode has to be taken up faster than that.
    run (*tape, std::vector<double> (2048, 0.0));
    EXPECT_EQ (&Tape::getVoicing (4), &before);
    EXPECT_EQ (tape->transferTable, before.transferTable);
}

TEST (QMR0526AnalogTape, InactiveStagePassesTheSignalUnchanged)
{
    // Either an amount of 0 or a mix of 0 makes the stage inactive. The noise key is at -10 dB in
    // both cases, so the test also shows that no noise is added then.
    for (const Keys k : { Keys { 0.0f, -10.0f, 4.0f }, Keys { 1.5f, -10.0f, 1.0f, 0.5f, 0.0f } })
    {
        auto tape = makeTape();
        setKeys (*tape, k);
        const auto x = sine (1000.0, 0.5, 8192);
        const auto y = run (*tape, x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i], 1e-12) << i;
    }
}

TEST (QMR0526AnalogTape, SmallSignalResponseFollowsTheVoicingCurve)
{
    // At a low level the residue vanishes and the stage is linear: the
    // tape curve scaled by mix and drive, the drive and level compensation
    // gains and the output offset.
    struct Case
    {
        float amount;
        float mix;
        float speed;
    };
    const Case cases[] = { { 1.0f, 1.0f, 1.0f }, { 0.5f, 1.0f, 1.0f }, { 2.0f, 1.0f, 1.0f }, { 1.0f, 0.5f, 1.0f },
                           { 1.0f, 1.0f, 0.5f }, { 1.0f, 1.0f, 2.0f }, { 1.5f, 1.0f, 2.0f } };
    for (int mode : { 2, 0 })
        for (const auto& c : cases)
        {
            const auto& v = Tape::getVoicing (mode);
            const double a = c.amount, w = c.mix;
            // The two branches meet at a = 1 with drive 1. Above it the drive grows faster than
            // the amount: a = 1.5 gives about 1.852 and a = 2 about 2.703.
            const double drive = a <= 1.0 ? a : 1.7034609349399998 * a - 0.7034609349399998;
            // The drive gain is 0 dB up to a = 1 and reaches about 11.8 dB at a = 2.
            const double gA = a >= 1.0 ? std::pow (10.0, (a - 1.0) * 11.835466977964996 / 20.0) : 1.0;
            const double gC = a >= 1.0 ? w : w * a;
            // The compensation is gA raised to levelExponent^w, so the mix acts on the exponent.
            // At a = 1 or below gA is 1, and the compensation vanishes for any mix.
            const double o = std::pow (gA, std::pow (v.levelExponent, w));
            for (double f : { 300.0, 1000.0, 4000.0, 12000.0 })
            {
                // A new stage for each frequency keeps the tail of the previous sine out of the
                // measurement.
                auto tape = makeTape();
                setKeys (*tape, Keys { c.amount, off, static_cast<float> (mode), 0.0f, c.mix, c.speed });
                const auto y = run (*tape, sine (f, 0.001, 24000));
                const double measured = db (harmonic (y, f, 1, 9600) / 0.001);
                const double expected = v.responseAt (f, c.speed) * w * drive + db (gA) - db (o) + v.outputDb * gC;
                EXPECT_NEAR (measured, expected, 0.3)
                    << "mode " << mode << " a " << a << " w " << w << " v " << c.speed << " f " << f;
            }
        }
}

TEST (QMR0526AnalogTape, SaturationGrowsWithLevelAsACubeAndWithDrive)
{
    // The residue is an odd cubic near 0: the third harmonic rises 18 dB
    // per 6 dB of level at low levels, and more drive gives more of it.
    const double f = 1000.0;
    std::vector<double> previousDriveH3;
    for (float amount : { 1.0f, 1.5f, 2.0f })
    {
        std::vector<double> h3;
        for (double level : { 0.02, 0.04, 0.08 })
        {
            auto tape = makeTape();
            setKeys (*tape, Keys { amount, off, 2.0f });
            const auto y = run (*tape, sine (f, level, 24000));
            // Stored relative to the fundamental: 18 dB of rise in the third harmonic less 6 dB in
            // the fundamental leaves the 12 dB expected below.
            h3.push_back (harmonic (y, f, 3, 9600) / harmonic (y, f, 1, 9600));
            // The given table values are nearly odd (|r(-1)| and |r(1)| differ
            // by 7 %), so the second harmonic stays well below the third.
            EXPECT_LT (harmonic (y, f, 2, 9600), harmonic (y, f, 3, 9600) * 0.15) << "nearly odd residue";
        }
        // Relative third harmonic: +12 dB per doubling of level.
        EXPECT_NEAR (db (h3[1] / h3[0]), 12.0, 0.5) << amount;
        EXPECT_NEAR (db (h3[2] / h3[1]), 12.0, 0.8) << amount;
        if (! previousDriveH3.empty())
        {
            // Compared at the lowest level, where the cubic law holds best; each drive step must
            // add at least 20 percent.
            EXPECT_GT (h3[0], previousDriveH3[0] * 1.2) << amount;
        }
        previousDriveH3 = h3;
    }
}

TEST (QMR0526AnalogTape, SaturationCurveAtFullScaleStaysBelowTheLimiterCeiling)
{
    for (int mode = 0; mode < 6; ++mode)
        for (float amount : { 1.0f, 2.0f })
        {
            auto tape = makeTape();
            setKeys (*tape, Keys { amount, off, static_cast<float> (mode) });
            const auto y = run (*tape, sine (200.0, 1.0, 48000));
            double peak = 0.0;
            // Only the second half of the one-second run counts, after the stage has settled.
            for (size_t i = 24000; i < y.size(); ++i)
                peak = std::max (peak, std::abs (y[i]));
            EXPECT_TRUE (std::isfinite (peak));
            EXPECT_LT (peak, 4.0) << mode;
            // The lower bound keeps a muted output from passing as a well-limited one.
            EXPECT_GT (peak, 0.1) << mode;
        }
}

TEST (QMR0526AnalogTape, EveryPathFiniteForSilenceDcAndFullScaleWithOddBlocks)
{
    struct Signal
    {
        const char* name;
        double (*f) (size_t);
    };
    const Signal signals[] = { { "silence", [] (size_t) { return 0.0; } },
                               { "dc", [] (size_t) { return 1.0; } },
                               { "square", [] (size_t i) { return (i / 37) % 2 ? -1.0 : 1.0; } } };
    for (int mode = 0; mode < 6; ++mode)
        for (const auto& s : signals)
        {
            auto tape = makeTape (511);
            QMRAbstractDSP::HostConfig config = tape_test::stereoConfig (fs, 511);
            tape->wow = std::make_shared<QMR0381DSP> (config, 0);
            // Amount, noise, bias and mix are all turned up and a wow processor is attached, so
            // that the optional paths run together.
            setKeys (*tape, Keys { 2.0f, 0.0f, static_cast<float> (mode), 1.0f, 1.0f, 1.0f });
            std::vector<double> x (20000);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = s.f (i);
            // All block lengths are odd, down to a single sample, and change from block to block.
            const auto y = run (*tape, x, { 511, 1, 7, 255, 511, 3 });
            for (double v : y)
                ASSERT_TRUE (std::isfinite (v)) << s.name << " mode " << mode;
        }
}

TEST (QMR0526AnalogTape, BlockPatternsGiveTheSameOutputWithoutNoise)
{
    const auto x = sine (700.0, 0.7, 20000);
    auto a = makeTape();
    auto b = makeTape();
    for (auto* t : { a.get(), b.get() })
        setKeys (*t, Keys { 1.7f, off, 3.0f, 0.5f, 0.8f, 1.3f });
    const auto ya = run (*a, x);
    // The same signal is cut at quite different places here, so state that was advanced per block
    // instead of per sample would make the outputs drift apart.
    const auto yb = run (*b, x, { 1, 511, 3, 128, 77, 512, 255 });
    for (size_t i = 0; i < ya.size(); ++i)
        ASSERT_NEAR (ya[i], yb[i], 1e-6) << i;
}

TEST (QMR0526AnalogTape, OddLengthNoiseReusesTheLastValue)
{
    const double in[] = { 10, 11, 12, 13, 14, 15, 16 };
    double out[7] = {};
    Tape::splitEvenOdd (in, out, 7);
    // Values at even positions of the complete pairs come first, then those at odd positions, then
    // the unpaired last value. Seven inputs make three pairs: 10 12 14, then 11 13 15, then 16.
    const double expected[] = { 10, 12, 14, 11, 13, 15, 16 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (out[i], expected[i]) << i;
    Tape::splitEvenOdd (in, out, 6);
    const double even[] = { 10, 12, 14, 11, 13, 15 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out[i], even[i]) << i;
    // One value makes no pair, so only the leftover rule applies.
    Tape::splitEvenOdd (in, out, 1);
    EXPECT_EQ (out[0], 10.0);
}

TEST (QMR0526AnalogTape, ModeChangeFadesOutAndBackIn)
{
    auto tape = makeTape (480);
    // The first run brings mode 2 to a steady level. Its 24000 samples are 500 full periods, so
    // the sine of the next run joins on without a phase jump.
    setKeys (*tape, Keys { 1.0f, off, 2.0f });
    run (*tape, sine (1000.0, 0.3, 24000), { 480 });
    tape->setParameter (Tape::modeKey, 3.0f);
    const auto y = run (*tape, sine (1000.0, 0.3, 9600), { 480 });
    // Blocks of 10 ms: silent around 50 ms, back at level by 100 ms.
    auto peak = [&] (size_t block) {
        double p = 0.0;
        for (size_t i = block * 480; i < (block + 1) * 480; ++i)
            p = std::max (p, std::abs (y[i]));
        return p;
    };
    EXPECT_GT (peak (0), 0.2);
    // Silent where the fade-out ends and the switch happens (50 ms).
    double around = 0.0;
    // The window lies around sample 2400, which is 50 ms. The input itself reaches about 0.29
    // within it, so a low peak comes from the fade and not from a zero crossing.
    for (size_t i = 2390; i < 2410; ++i)
        around = std::max (around, std::abs (y[i]));
    EXPECT_LT (around, 0.01);
    EXPECT_GT (peak (15), 0.2);
    EXPECT_EQ (tape->currentMode, 3);
    EXPECT_EQ (tape->transferTable, Tape::getVoicing (3).transferTable);
}

TEST (QMR0526AnalogTape, ModeRequestBackToTheCurrentModeDuringAFadeIsKept)
{
    auto tape = makeTape (480);
    setKeys (*tape, Keys { 1.0f, off, 2.0f });
    run (*tape, sine (1000.0, 0.3, 4800), { 480 });
    tape->setParameter (Tape::modeKey, 1.0f);
    // 960 samples are 20 ms, so the request back to mode 2 arrives while the 50 ms fade-out
    // towards mode 1 is still running.
    run (*tape, sine (1000.0, 0.3, 960), { 480 });
    tape->setParameter (Tape::modeKey, 2.0f);
    // 200 ms leave room for a complete fade-out and fade-in, after which mode, pending mode and
    // exponent must agree again.
    run (*tape, sine (1000.0, 0.3, 9600), { 480 });
    EXPECT_EQ (tape->pendingMode, 2);
    EXPECT_EQ (tape->currentMode, 2);
    EXPECT_EQ (tape->exponentBase, Tape::getVoicing (2).levelExponent);
}

TEST (QMR0526AnalogTape, NoiseLevelsFollowTheKeyAndScaleWithRate)
{
    auto tape = makeTape();
    setKeys (*tape, Keys { 1.0f, 0.0f, 4.0f });
    run (*tape, std::vector<double> (512, 0.0));
    const auto& v = Tape::getVoicing (4);
    // Levels are referred to 96 kHz; at 48 kHz the factor is sqrt(0.5), about 0.707. For white
    // noise, scaling with the root of the rate keeps the power per hertz constant.
    const double c = std::sqrt (fs / 96000.0);
    EXPECT_NEAR (tape->hissLevel.target, std::pow (10.0, v.hissDb / 20.0) * c, 1e-12);
    EXPECT_NEAR (tape->modulationNoiseLevel.target, std::pow (10.0, v.modulationNoiseDb / 20.0) * c, 1e-12);
    // The key moves the hiss alone: +12 dB makes it about four times larger, while the modulation
    // noise keeps its target.
    tape->setParameter (Tape::noiseKey, 12.0f);
    run (*tape, std::vector<double> (512, 0.0));
    EXPECT_NEAR (tape->hissLevel.target, std::pow (10.0, (12.0 + v.hissDb) / 20.0) * c, 1e-12);
    EXPECT_NEAR (tape->modulationNoiseLevel.target, std::pow (10.0, v.modulationNoiseDb / 20.0) * c, 1e-12);
    // Minus infinity is the exception to that split: it switches the modulation noise off together
    // with the hiss.
    tape->setParameter (Tape::noiseKey, off);
    run (*tape, std::vector<double> (512, 0.0));
    EXPECT_EQ (tape->hissLevel.target, 0.0);
    EXPECT_EQ (tape->modulationNoiseLevel.target, 0.0);
}

TEST (QMR0526AnalogTape, WowFollowsTheVoicingSpeedAndTheAmountKeys)
{
    auto tape = makeTape();
    auto wow = std::make_shared<QMR0381DSP> (tape_test::stereoConfig (fs), 0);
    tape->wow = wow;
    setKeys (*tape, Keys { 1.0f, off, 4.0f, 0.0f, 1.0f, 0.5f, 0.0f });
    tape->setParameter (Tape::wowAmountKey, 0.3f);
    run (*tape, std::vector<double> (512, 0.0));
    // Half speed halves the rate to about 4.27, and the amount key of 0.3 becomes 30 in slot 6, a
    // factor of 100.
    EXPECT_NEAR (wow->slots[2].value, 0.5f * 8.547008514404297f, 0.01f);
    EXPECT_NEAR (wow->slots[6].value, 30.0f, 1e-4f);
    // In speed mode 2 the speed key, still at 0.5, no longer reaches the wow rate.
    tape->setParameter (Tape::speedModeKey, 2.0f);
    run (*tape, std::vector<double> (512, 0.0));
    EXPECT_NEAR (wow->slots[2].value, 8.55f, 1e-4f);
}

TEST (QMR0526AnalogTape, SeedIsAccumulatedIn64BitsAndWrapped)
{
    QMR0381DSP dsp (tape_test::stereoConfig (fs), 0);
    uint64_t sum = 0;
    // Each slot is normalised to 0..1 and scaled by 2^32, so a slot at 0.5 adds 2147483648 and two
    // of them cancel in the low 32 bits. A slot at 1 adds 2^32, which does not fit in 32 bits, so
    // the conversion must go through 64.
    for (unsigned i = 0; i < dsp.slots.size(); ++i)
        sum += static_cast<uint64_t> (
            std::trunc (static_cast<double> (QMR0381Parameters::convertTo0to1 (i, dsp.slots[i].value)) * 4294967296.0));
    const auto expected = static_cast<uint32_t> (sum);
    EXPECT_EQ (static_cast<uint32_t> (Tape::seedFromParameters (dsp)), expected);
    // Slots at the top of their range contribute 2^32, i.e. nothing mod 2^32.
    QMR0381DSP other (tape_test::stereoConfig (fs), 0);
    // The seed stays the same only if the old and new values of slot 0 contribute equally modulo
    // 2^32.
    other.setParameter (0, 0.0f, false);
    EXPECT_EQ (Tape::seedFromParameters (other), Tape::seedFromParameters (dsp));
}

TEST (QMR0526AnalogTape, GainMeterTakesTheWetToDryRatioOnlyWhileEnabled)
{
    auto tape = makeTape();
    setKeys (*tape, Keys { 2.0f, off, 2.0f });
    QMRGainMeterBuffer meter (512, 2);
    auto b = makeBuffer (2, 512);
    for (int block = 0; block < 4; ++block)
    {
        // The stage works in place, so the buffer is refilled each time. The meter is still
        // disabled here and must keep its reset value of 1.
        meter.reset();
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 512; ++i)
                b.channels[c][i] = 0.9 * std::sin (2.0 * M_PI * 300.0 * (block * 512 + i) / fs);
        tape->process (b, &meter, 512);
    }
    EXPECT_EQ (meter.gain.channels[0][100], 1.0f);
    meter.enabled = true;
    meter.reset();
    // The buffer is not refilled, so the previous output serves as the dry signal of this block.
    tape->process (b, &meter, 512);
    float lowest = 1.0f;
    for (unsigned i = 0; i < 512; ++i)
        lowest = std::min (lowest, meter.gain.channels[0][i]);
    EXPECT_LT (lowest, 0.999f);
    EXPECT_GT (lowest, 0.1f);
}

TEST (QMR0526AnalogTape, OversampledShaperMatchesTheBaseRateOne)
{
    auto base = makeTape();
    Tape over (512, fs, 2, std::make_shared<QMRResetter>(), 1234, true, nullptr);
    EXPECT_GT (over.getOversamplerLatency(), 0);
    EXPECT_EQ (base->getOversamplerLatency(), 0);
    for (auto* t : { base.get(), &over })
        setKeys (*t, Keys { 2.0f, off, 2.0f });
    const auto x = sine (1000.0, 0.3, 24000);
    const auto yb = run (*base, x);
    const auto yo = run (over, x);
    for (double v : yo)
        ASSERT_TRUE (std::isfinite (v));
    // Harmonic amplitudes are compared, not samples, because the oversampler's latency shifts the
    // output in time.
    EXPECT_NEAR (db (harmonic (yo, 1000.0, 1, 9600)), db (harmonic (yb, 1000.0, 1, 9600)), 0.2);
    EXPECT_NEAR (db (harmonic (yo, 1000.0, 3, 9600)), db (harmonic (yb, 1000.0, 3, 9600)), 1.5);
}

TEST (QMR0526AnalogTape, SpeedModeOneKeepsTheResponseAtFactorOne)
{
    auto a = makeTape();
    auto b = makeTape();
    // In speed mode 1 a speed of 2.5 must give the very same samples as speed 1 in mode 0. In mode
    // 2, used for c below, the speed does reach the response.
    setKeys (*a, Keys { 1.2f, off, 3.0f, 0.0f, 1.0f, 2.5f, 1.0f });
    setKeys (*b, Keys { 1.2f, off, 3.0f, 0.0f, 1.0f, 1.0f, 0.0f });
    const auto x = sine (3000.0, 0.4, 8192);
    EXPECT_EQ (run (*a, x), run (*b, x));
    auto c = makeTape();
    setKeys (*c, Keys { 1.2f, off, 3.0f, 0.0f, 1.0f, 2.5f, 2.0f });
    EXPECT_NE (run (*c, x), run (*b, x));
}

// The table read against its plain form (floor of the position held to the
// table, end segments extended), bit for bit, across the table, beyond its
// ends, on its grid points and at infinity and NaN, in double and float.
TEST (QMR0526AnalogTape, TransferReadEqualsTheFlooredForm)
{
    constexpr int64_t last = QMR0526Tables::transferTableLength - 1;
    const auto reference = [] (const double* table, double x) {
        // One table step is 1/1024 and x = -2 is position 0, so x = 0 reads position 2048.
        const double p = (x + 2.0) * 1024.0;
        // NaN has to leave before the integer conversion below, which is undefined for it.
        if (! std::isfinite (p))
            return std::isnan (p) ? p
                                  : (p > 0 ? table[last] + (p - last) * (table[last] - table[last - 1])
                                           : table[0] + p * (table[1] - table[0]));
        // The inner clamp makes the conversion valid for inputs such as 1e300; the outer one keeps
        // k + 1 inside the table. At x = -2.5 the position is -512, which floors to -1 after the
        // clamp and gives k = 0.
        const int64_t k = std::clamp<int64_t> (static_cast<int64_t> (std::floor (std::clamp (p, -1.0, last + 1.0))), 0,
                                               last - 1);
        // Uses the unclamped p, which is what extends the end segments as straight lines.
        return table[k] + (p - static_cast<double> (k)) * (table[k + 1] - table[k]);
    };
    std::vector<double> x;
    for (int i = -40; i <= 4200; ++i)
        x.push_back (-2.0 + i / 1024.0);
    // 7919 shares no factor with 20000, so each of the 20000 positions occurs once, in scattered
    // order, and neighbouring inputs fall into distant segments. The small added term moves points
    // off the regular spacing.
    for (int i = 0; i < 20000; ++i)
        x.push_back (-2.5 + 5.0 * ((i * 7919) % 20000) / 20000.0 + 1e-7 * (i % 13));
    for (const double v : { -1e300, -2.0009765625, -2.0, -2.0 + 1e-17, 1.9990234375, 1.99951171875, 2.0, 2.5, 1e300 })
        x.push_back (v);
    x.push_back (std::numeric_limits<double>::infinity());
    x.push_back (-std::numeric_limits<double>::infinity());
    std::vector<double> y (x.size());
    for (uint32_t mode = 0; mode < QMR0526Tables::numTransferTables; ++mode)
    {
        const double* table = QMR0526Tables::transferTables[mode];
        Tape::applyTransfer (table, x.data(), y.data(), static_cast<unsigned> (x.size()));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double r = reference (table, x[i]);
            // An infinite position times a flat end segment is NaN, and NaN never compares equal,
            // so it needs its own check.
            if (std::isnan (r))
                EXPECT_TRUE (std::isnan (y[i])) << "mode " << mode << " x " << x[i];
            else
                EXPECT_EQ (y[i], r) << "mode " << mode << " x " << x[i];
        }
        const double nan = std::nan ("");
        double out = 0.0;
        Tape::applyTransfer (table, &nan, &out, 1);
        EXPECT_TRUE (std::isnan (out));

        // The float form of the oversampled shaper: non-finite positions read segment 0.
        std::vector<float> tableF (QMR0526Tables::transferTableLength), xF (x.size()), yF (x.size());
        for (size_t i = 0; i < tableF.size(); ++i)
            tableF[i] = static_cast<float> (table[i]);
        for (size_t i = 0; i < x.size(); ++i)
            xF[i] = static_cast<float> (x[i]);
        xF.push_back (std::numeric_limits<float>::quiet_NaN());
        // Keeps yF as long as xF, since applyTransfer writes one output per input.
        yF.push_back (0.0f);
        Tape::applyTransfer (tableF.data(), xF.data(), yF.data(), static_cast<unsigned> (xF.size()));
        for (size_t i = 0; i < xF.size(); ++i)
        {
            const float p = (xF[i] + 2.0f) * 1024.0f;
            // Here plus infinity extends the first segment, while the double form extends the last
            // one.
            const int64_t k = std::clamp<int64_t> (
                std::isfinite (p) ? static_cast<int64_t> (std::floor (std::clamp (p, -1.0f, 4097.0f))) : 0, 0,
                last - 1);
            const float r = tableF[k] + (p - static_cast<float> (k)) * (tableF[k + 1] - tableF[k]);
            if (std::isnan (r))
                EXPECT_TRUE (std::isnan (yF[i])) << "mode " << mode << " x " << xF[i];
            else
                EXPECT_EQ (yF[i], r) << "mode " << mode << " x " << xF[i];
        }
    }
}

// The response's curve says it is the voicing's curve at its speed times mix
// and drive: curves that say the same shape are multiples of each other.
TEST (QMR0526AnalogTape, TheResponseCurveIsItsShapeTimesItsScale)
{
    std::vector<double> bins (2048);
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] = k * fs / 4096.0;
    for (int mode = 0; mode < Tape::Voicing::numModes; ++mode)
    {
        Tape::ResponseCurve a, b;
        for (auto* c : { &a, &b })
        {
            c->voicing = &Tape::getVoicing (mode);
            c->binFrequencies = bins.data();
            c->speedFactor = 1.5;
        }
        // The products are 1.04 and -0.21, so the curves differ in size and in sign; a negative
        // scale must still count as the same shape.
        a.mix = 0.8, a.drive = 1.3;
        b.mix = 0.3, b.drive = -0.7;
        QMRFAMEQ<float, double>::CurveSource::Shape sa, sb;
        ASSERT_TRUE (a.describe (sa));
        ASSERT_TRUE (b.describe (sb));
        EXPECT_TRUE (sa.sameCurveAs (sb));
        std::vector<double> ca (bins.size()), cb (bins.size());
        a.fillCurve (ca.data(), (uint32_t) bins.size());
        b.fillCurve (cb.data(), (uint32_t) bins.size());
        double largest = 0.0;
        for (double v : ca)
            largest = std::max (largest, std::fabs (v));
        // The tolerance below is relative to this peak, so an all-zero curve must not get that
        // far.
        ASSERT_GT (largest, 0.1) << mode;
        for (size_t k = 0; k < bins.size(); ++k)
            ASSERT_NEAR (cb[k], ca[k] * sb.scale / sa.scale, 1e-12 * largest) << mode << " bin " << k;

        // Speed changes the shape itself, not just its scale, so the curves may no longer be
        // treated as multiples.
        b.speedFactor = 1.0;
        ASSERT_TRUE (b.describe (sb));
        EXPECT_FALSE (sa.sameCurveAs (sb));
        b.voicing = &Tape::getVoicing ((mode + 1) % Tape::Voicing::numModes);
        ASSERT_TRUE (b.describe (sb));
        EXPECT_FALSE (sa.sameCurveAs (sb));
    }
    // Without a voicing there is nothing to describe, so callers must check the result before
    // using the shape.
    Tape::ResponseCurve none;
    QMRFAMEQ<float, double>::CurveSource::Shape s;
    EXPECT_FALSE (none.describe (s));
}
