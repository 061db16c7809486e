/*
 * Tests the chain directly: its parameter mappings, the settings it hands to its child stages, its
 * reported latency, its audio and its host metering. Most audio tests build a chain from a stereo
 * config, set slots, reset, push a two-channel signal through the block loop and measure what
 * comes back. The loop feeds copies, so one input can serve several renders. A chain keeps its
 * state from one render to the next, so tests that compare settings or stimuli use a fresh chain
 * or reset it in between.
 */
#include "dsp/chain/product/QMR0712DSP.h"

#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<float>>;

QMRAbstractDSP::HostConfig stereo (double fs, int blockSize, uint8_t wrapper = 0)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = blockSize;
    c.sampleRate = fs;
    c.numInputs = c.numOutputs = 2;
    c.channelTypes = { 1, 2 };
    c.wrapperType = wrapper;
    return c;
}

QMRAudioBuffer<float> floatBuffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<float> b (channels);
    b.setSize (n);
    b.numSamples = n;
    return b;
}

// Drives the chain the way the facade does, in blocks whose size comes from
// sizeAt (block index); before(block index, start sample) may set slots.
Signal render (QMR0712DSP& dsp, const Signal& in, const std::function<unsigned (unsigned)>& sizeAt,
               const std::function<void (unsigned, unsigned)>& before = {})
{
    // The input needs at least one channel, and each channel must be as long as the first, whose
    // length drives the loop.
    const unsigned channels = static_cast<unsigned> (in.size());
    const unsigned total = static_cast<unsigned> (in[0].size());
    const unsigned maxBlock = dsp.getProcessBlockSize();
    auto a = floatBuffer (channels, maxBlock);
    auto b = floatBuffer (channels, maxBlock);
    Signal out (channels, std::vector<float> (total, 0.0f));
    unsigned start = 0;
    for (unsigned k = 0; start < total; ++k)
    {
        // A requested size of 0 becomes 1 so the loop always advances, and the other two limits
        // keep the block inside the buffers and the signal. With 1000 samples and blocks of 256
        // the sizes are 256, 256, 256 and 232.
        const unsigned n = std::min ({ std::max (sizeAt (k), 1u), maxBlock, total - start });
        if (before)
            before (k, start);
        for (unsigned c = 0; c < channels; ++c)
            std::copy_n (in[c].begin() + start, n, a.channels[c]);
        // This order matters: slots set by the callback are in place before the block begins, the
        // chain writes its result into the second buffer, and the output stage then works on that
        // buffer before it is copied out.
        dsp.beginBlock();
        dsp.process (a, b, nullptr, n, false);
        dsp.processOutput (b, n);
        dsp.endBlock();
        for (unsigned c = 0; c < channels; ++c)
            std::copy_n (b.channels[c], n, out[c].begin() + start);
        start += n;
    }
    return out;
}

Signal render (QMR0712DSP& dsp, const Signal& in, unsigned blockSize = 256)
{
    return render (dsp, in, [blockSize] (unsigned) { return blockSize; });
}

Signal makeSignal (unsigned total, const std::function<float (unsigned, unsigned)>& f)
{
    // The callback runs over all of channel 0 before channel 1 starts, which matters to callbacks
    // that keep state between calls.
    Signal s (2, std::vector<float> (total));
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < total; ++i)
            s[c][i] = f (c, i);
    return s;
}

Signal sine (double fs, double freq, double amp, double seconds)
{
    const auto total = static_cast<unsigned> (fs * seconds);
    return makeSignal (total, [=] (unsigned, unsigned i) {
        return static_cast<float> (amp * std::sin (2.0 * 3.141592653589793 * freq * i / fs));
    });
}

bool allFinite (const Signal& s)
{
    for (const auto& ch : s)
        for (float v : ch)
            if (! std::isfinite (v))
                return false;
    return true;
}

// Takes the largest magnitude over all channels. A NaN is skipped by std::max, so callers check
// finiteness separately.
float peak (const Signal& s, unsigned from = 0)
{
    float p = 0.0f;
    for (const auto& ch : s)
        for (size_t i = from; i < ch.size(); ++i)
            p = std::max (p, std::abs (ch[i]));
    return p;
}

float maxStep (const Signal& s, unsigned from = 1)
{
    float m = 0.0f;
    for (const auto& ch : s)
        for (size_t i = std::max (from, 1u); i < ch.size(); ++i)
            m = std::max (m, std::abs (ch[i] - ch[i - 1]));
    return m;
}

// Sums absolute differences, so the result is 0 only if the compared samples are all equal. The
// second signal must be at least as long as the first.
double difference (const Signal& a, const Signal& b, unsigned from)
{
    double d = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = from; i < a[c].size(); ++i)
            d += std::abs (static_cast<double> (a[c][i]) - b[c][i]);
    return d;
}

unsigned argmaxAbs (const std::vector<float>& v)
{
    // Returns the first position when several samples tie, and so 0 for a silent signal.
    return static_cast<unsigned> (
        std::max_element (v.begin(), v.end(), [] (float x, float y) { return std::abs (x) < std::abs (y); })
        - v.begin());
}
} // namespace

TEST (QMR0712DSPMapping, SpeedLimitBreakpoints)
{
    struct Case
    {
        float v, mix, multiplier, slowness;
    };
    // The breakpoints are 25, 65 and 99. At 45, halfway to 65, the mix is 0.5 + 0.5 * 0.5 = 0.75.
    // At 82, halfway from 65 to 99, the multiplier is 1 + 0.5 / 3, about 1.167, and the slowness
    // 0.5 to the power 1.5, about 0.354.
    const Case cases[] = {
        { 25.0f, 0.5f, 1.0f, 1.0f },        { 45.0f, 0.75f, 1.0f, 1.0f },
        { 65.0f, 1.0f, 1.0f, 1.0f },        { 82.0f, 1.0f, 1.0f + 0.5f * (4.0f / 3.0f - 1.0f), std::pow (0.5f, 1.5f) },
        { 99.0f, 1.0f, 4.0f / 3.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto s = QMR0712DSP::speedSettings (c.v, 25.0f, 65.0f, 99.0f);
        EXPECT_FLOAT_EQ (s.mix, c.mix) << c.v;
        EXPECT_FLOAT_EQ (s.multiplier, c.multiplier) << c.v;
        EXPECT_NEAR (s.slowness, c.slowness, 1e-6f) << c.v;
    }
}

// Slowness follows a power of 1.5 of the distance left to the top, and a fractional power of a
// negative number is NaN. Rounding near the top, or a value past it, could make that distance
// negative.
TEST (QMR0712DSPMapping, SlownessNeverTurnsNaNAtTheTopOfTheRange)
{
    // Every float from just below the top to past it, and nearby breakpoints.
    for (float v = 98.9f; v <= 99.1f; v = std::nextafter (v, 200.0f))
    {
        // Adjacent floats here are about 7.6e-6 apart, so the loop visits some 26,000 values, on
        // both sides of 99.
        const auto s = QMR0712DSP::speedSettings (v, 25.0f, 65.0f, 99.0f);
        ASSERT_TRUE (std::isfinite (s.slowness)) << v;
        ASSERT_GE (s.slowness, 0.0f);
    }
    // Now the breakpoint itself moves and the value sits exactly on it, which tries other
    // roundings of the range.
    for (float top = 98.99f; top <= 99.01f; top = std::nextafter (top, 200.0f))
        ASSERT_TRUE (std::isfinite (QMR0712DSP::speedSettings (top, 25.0f, 65.0f, top).slowness)) << top;
}

TEST (QMR0712DSPMapping, DrivesAreCappedAndWowAndToneFollowTheirCurves)
{
    // The product would be 266.7, so the cap at 200 applies; the next case has a multiplier of 1
    // and passes through unchanged.
    EXPECT_EQ (QMR0712DSP::driveFor (200.0f, 4.0f / 3.0f), 200.0f);
    EXPECT_EQ (QMR0712DSP::driveFor (120.0f, 1.0f), 120.0f);
    EXPECT_EQ (QMR0712DSP::wowAmountFor (50.0f), 5.0f);
    EXPECT_EQ (QMR0712DSP::wowAmountFor (100.0f), 5.0f);
    // The wow holds at 5 for 50 and 100, then rises exponentially: the exponent is 0.5 at 150,
    // giving about 7.07, and 2 at 200, giving 20.
    EXPECT_FLOAT_EQ (QMR0712DSP::wowAmountFor (150.0f), 5.0f * std::exp2 (0.5f));
    EXPECT_FLOAT_EQ (QMR0712DSP::wowAmountFor (200.0f), 20.0f);
    EXPECT_FLOAT_EQ (QMR0712DSP::tapeSpeedFor (0.0f), 0.25f);
    EXPECT_FLOAT_EQ (QMR0712DSP::tapeSpeedFor (100.0f), 1.0f);
    EXPECT_FLOAT_EQ (QMR0712DSP::tapeSpeedFor (200.0f), 10.0f);
    // Between 0 and 100 the speed follows a cube: 0.5 cubed is 0.125, so the result is 0.75 *
    // 0.125 + 0.25 = 0.34375.
    EXPECT_FLOAT_EQ (QMR0712DSP::tapeSpeedFor (50.0f), 0.75f * 0.125f + 0.25f);
}

// The product leaves the tape's modulation noise at level 0, so that step
// does no work (and so no sound) at any Tape or Tone setting.
TEST (QMR0712DSPMapping, TapeModulationNoiseRests)
{
    QMR0712DSP dsp (stereo (48000.0, 128), 0);
    auto in = sine (48000.0, 440.0, 0.1, 0.3);
    // One chain takes both settings in turn, so the second pass also covers a change made after
    // audio has run.
    for (float tape : { 50.0f, 200.0f })
    {
        dsp.setParameter (QMR0712DSP::tapeSlot, tape, true);
        dsp.setParameter (QMR0712DSP::toneSlot, tape, true);
        render (dsp, in, 128);
        EXPECT_TRUE (dsp.tape->chain.tape.modulationNoiseResting) << tape;
    }
}

TEST (QMR0712DSPMapping, ChildrenGetTheirFixedAndFollowedSettings)
{
    QMR0712DSP dsp (stereo (48000.0, 128), 0);
    // Checked before any block has run, so these two values must already be in place after
    // construction.
    EXPECT_EQ (dsp.clip->slots[4].value, 0.0f);
    EXPECT_EQ (dsp.clip->slots[7].value, 0.0f);
    dsp.setParameter (QMR0712DSP::speedLimitSlot, 25.0f, true);
    dsp.setParameter (QMR0712DSP::clipSlot, 200.0f, true);
    auto in = sine (48000.0, 440.0, 0.1, 0.01);
    // The followed slots are read only after a short render, so the test asks for the child's
    // values once blocks have run, not straight after setParameter.
    render (dsp, in, 128);
    // The mapping's mix of 0.5 arrives in the child as a percentage; at the top of the range it
    // becomes 100.
    EXPECT_EQ (dsp.clip->slots[14].value, 50.0f);
    EXPECT_EQ (dsp.clip->slots[12].value, 200.0f);
    dsp.setParameter (QMR0712DSP::speedLimitSlot, 99.0f, true);
    dsp.setParameter (QMR0712DSP::clipSlot, 120.0f, true);
    render (dsp, in, 128);
    EXPECT_EQ (dsp.clip->slots[14].value, 100.0f);
    // The drive is 120 * 4/3 = 160, and the expected value goes through the child's own snapping
    // because that is the form its slot holds.
    EXPECT_FLOAT_EQ (dsp.clip->slots[12].value, dsp.clip->snapFunction (12, 160.0f));
    EXPECT_EQ (dsp.tape->slots[8].value, 4.0f);
    EXPECT_EQ (dsp.tape->slots[16].value, 0.0f);
    EXPECT_EQ (dsp.tape->slots[18].value, 0.0f);
    EXPECT_EQ (dsp.tape->slots[22].value, 1.0f);
    EXPECT_EQ (dsp.tape->slots[15].value, 100.0f);
}

TEST (QMR0712DSPPreparation, TheTapeResponseIsDesignedBeforeTheFirstBlockAndTheUnusedPartsHoldNothing)
{
    for (const double fs : { 48000.0, 192000.0 })
    {
        QMR0712DSP dsp (stereo (fs, 64), 0);
        // No audio is rendered in this test, so the response must be finished by the time reset
        // returns, not during the first blocks.
        dsp.reset();
        const auto& eq = dsp.tape->chain.tape.responseEq;
        EXPECT_FALSE (eq.isDesigning()) << fs;
        ASSERT_NE (eq.kernel, nullptr);
        EXPECT_FALSE (eq.kernel->identity) << fs;
        // The tilts and the filter section never move, the tape adds no noise and the tube stays off.
        EXPECT_TRUE (dsp.tape->filters.tilt.isFlat() && dsp.tape->filters.emphasis.emphasisTilt.isFlat()
                     && dsp.clip->sidechain.tilt.isFlat() && dsp.tape->chain.tube.responseEq.isFlatOnly()
                     && dsp.tape->chain.tape.noiseHeldOff && dsp.tape->held.filters)
            << fs;
        // Writing to the held slots must leave them at 0, otherwise a section treated as flat
        // could be given a setting it no longer applies.
        dsp.tape->setParameter (QMR0526Parameters::etl, 6.0f, true);
        dsp.clip->setParameter (QMR0654Parameters::emtl, 6.0f, true);
        dsp.clip->setParameter (QMR0654Parameters::emsl, 50.0f, true);
        EXPECT_EQ (dsp.tape->slots[QMR0526Parameters::etl].value, 0.0f);
        EXPECT_EQ (dsp.clip->slots[QMR0654Parameters::emtl].value, 0.0f);
        EXPECT_EQ (dsp.clip->slots[QMR0654Parameters::emsl].value, 0.0f);
        EXPECT_TRUE (dsp.clip->sidechain.emphasisHeldNeutral);
    }
}

// The parameter is the sample rate in Hz.
class QMR0712DSPLatency : public ::testing::TestWithParam<double>
{
};

struct ImpulseTiming
{
    int32_t onset; // first sample at 1 % of the peak, relative to the input impulse
    int32_t peak;
};

// The tape stage's wow amount, which the chain sets from the Tape control.
constexpr unsigned tapeWowAmountSlot = 45;

// An impulse through a fresh chain at fs, 0.2 s in; with wowStill the tape's
// wow is held at rest (amount 0) from the first block on.
ImpulseTiming impulseTiming (QMR0712DSP& dsp, double fs, bool wowStill)
{
    dsp.reset();
    const unsigned block = 512;
    // The silent block runs before the wow is overridden because the chain sets that amount itself
    // from the Tape control, and its first block could otherwise replace the 0.
    render (dsp, makeSignal (block, [] (unsigned, unsigned) { return 0.0f; }), block);
    if (wowStill)
        dsp.tape->setParameter (tapeWowAmountSlot, 0.0f, true);
    const auto total = static_cast<unsigned> (fs * 0.3);
    // The impulse sits at 0.2 s of a 0.3 s signal, which leaves about 0.1 s for the delayed
    // response; at 48 kHz that is 4800 samples.
    const unsigned at = static_cast<unsigned> (fs * 0.2);
    const auto out = render (dsp, makeSignal (total, [at] (unsigned, unsigned i) { return i == at ? 0.05f : 0.0f; }),
                             block);
    EXPECT_TRUE (allFinite (out));
    const auto& left = out[0];
    const unsigned top = argmaxAbs (left);
    const float threshold = 0.01f * std::abs (left[top]);
    unsigned onset = 0;
    // The search stops at the peak at the latest, since the peak is above 1 % of itself. Silent
    // output makes the threshold 0 and the onset 0.
    while (onset < left.size() && std::abs (left[onset]) < threshold)
        ++onset;
    // Both positions are converted to signed first, so a response ahead of the impulse gives a
    // negative number instead of wrapping.
    return { static_cast<int32_t> (onset) - static_cast<int32_t> (at),
             static_cast<int32_t> (top) - static_cast<int32_t> (at) };
}

// The reported latency is the sum of the chain's fixed delays: with the
// tape's wow at rest an impulse starts exactly there, at every rate; the
// tape's minimum-phase colouring then puts its peak a few samples (at most
// 50 us) later.
TEST_P (QMR0712DSPLatency, ReportedLatencyIsTheImpulseDelay)
{
    const double fs = GetParam();
    QMR0712DSP dsp (stereo (fs, 512), 0);
    const int32_t latency = dsp.getLatencySamples();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (latency,
               static_cast<int32_t> (dsp.outputClipper.getLatency() + dsp.clip->getTotalLatency())
                   + dsp.children.front()->getLatencySamples());
    const auto t = impulseTiming (dsp, fs, true);
    EXPECT_GE (t.onset, latency);
    // With the check above, this pins the onset to the exact latency up to 96 kHz and allows one
    // extra sample at 192 kHz.
    EXPECT_LE (t.onset, latency + (fs > 100000.0 ? 1 : 0));
    EXPECT_GE (t.peak, latency);
    // The cast truncates, so 50 us allows 2 samples at 48 kHz and 9 at 192 kHz.
    EXPECT_LE (t.peak - latency, static_cast<int32_t> (fs * 5e-5));
}

// The wow always runs in the product: a unipolar delay modulation of up to
// about 4 samples at 48 kHz (83 us at any rate) on top of the latency, read
// through an interpolator that may start a couple of samples early.
TEST_P (QMR0712DSPLatency, TheWowOnlyAddsItsOwnModulationToTheLatency)
{
    const double fs = GetParam();
    QMR0712DSP dsp (stereo (fs, 512), 0);
    const int32_t latency = dsp.getLatencySamples();
    const auto t = impulseTiming (dsp, fs, false);
    const int32_t early = 3;
    // Rounding up gives 5 samples at 48 kHz (from 4.03) and 17 at 192 kHz (from 16.13). The early
    // allowance stays at 3 samples at every rate.
    const int32_t wow = static_cast<int32_t> (std::ceil (fs * 8.4e-5));
    EXPECT_GE (t.onset, latency - early);
    EXPECT_LE (t.onset, latency + wow);
    EXPECT_LE (t.peak - latency, wow + static_cast<int32_t> (fs * 5e-5));
}

INSTANTIATE_TEST_SUITE_P (Rates, QMR0712DSPLatency, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

TEST (QMR0712DSPAudio, DefaultsKeepEveryStimulusFiniteAndUnderTheCeiling)
{
    const double fs = 48000.0;
    QMR0712DSP dsp (stereo (fs, 512), 0);
    const float ceiling = static_cast<float> (dsp.outputClipper.core.getCeiling());
    const unsigned total = 48000;
    std::mt19937 rng (7);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    // Pink-ish noise by a leaky integrator of white noise, in bursts.
    float pinkState = 0.0f;
    Signal pink = makeSignal (total, [&] (unsigned c, unsigned i) {
        // The state advances only for the left channel. The right channel, filled afterwards,
        // would hold the frozen last state in its bursts, so it is replaced by a copy of the left
        // below.
        if (c == 0)
            pinkState = 0.98f * pinkState + 0.2f * gauss (rng);
        return ((i / 4800) % 2 == 0) ? pinkState : 0.0f;
    });
    pink[1] = pink[0];
    const std::vector<std::pair<const char*, Signal>> stimuli = {
        { "sweep",
          makeSignal (total,
                      [&] (unsigned, unsigned i) {
                          // The phase is the integral of 20 * 1000^t Hz, so the sweep rises from
                          // 20 Hz to 20 kHz over the one second.
                          const double t = i / fs;
                          return static_cast<float> (0.9
                                                     * std::sin (2.0 * 3.141592653589793 * 20.0
                                                                 * (std::pow (1000.0, t) - 1.0) / std::log (1000.0)));
                      }) },
        { "pink bursts", pink },
        { "drums",
          makeSignal (total,
                      [&] (unsigned, unsigned i) {
                          const unsigned k = i % 12000;
                          return static_cast<float> (1.5 * std::exp (-static_cast<double> (k) / 900.0)
                                                     * std::sin (2.0 * 3.141592653589793 * 60.0 * k / fs));
                      }) },
        { "silence", makeSignal (total, [] (unsigned, unsigned) { return 0.0f; }) },
        { "dc", makeSignal (total, [] (unsigned, unsigned) { return 0.7f; }) },
        { "square", makeSignal (total, [] (unsigned, unsigned i) { return (i / 100) % 2 ? 1.0f : -1.0f; }) },
    };
    for (const auto& [name, in] : stimuli)
    {
        // All stimuli share one chain, so the reset keeps the tail of one from reaching the next.
        dsp.reset();
        const auto out = render (dsp, in, 512);
        ASSERT_TRUE (allFinite (out)) << name;
        // Finiteness is checked over the whole output, the ceiling only over the second half,
        // after the start has settled.
        EXPECT_LE (peak (out, total / 2), ceiling * 1.000001f) << name;
    }
}

TEST (QMR0712DSPAudio, AnyRateAndVaryingBlockSizesStayFinite)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        QMR0712DSP dsp (stereo (fs, 8192), 0);
        dsp.reset();
        auto in = sine (fs, 220.0, 1.2, 0.5);
        std::mt19937 rng (3);
        // The modulo below must match the number of entries. The list mixes single samples with
        // the largest configured block, and the render loop still limits each size to the chain's
        // process block.
        const unsigned sizes[] = { 1, 2, 3, 64, 8192, 17, 511, 4096, 1 };
        const auto out = render (dsp, in, [&] (unsigned k) { return sizes[k % 9]; });
        ASSERT_TRUE (allFinite (out)) << fs;
        // A silent output would also be finite, so this asks for real signal after the first 0.3
        // s.
        EXPECT_GT (peak (out, static_cast<unsigned> (fs * 0.3)), 0.1f) << fs;
    }
}

TEST (QMR0712DSPAudio, SixOrdersGiveSixDifferentOutputs)
{
    const double fs = 48000.0;
    auto in = sine (fs, 180.0, 0.9, 0.3);
    // The level switches between 0.3 and 1.0 of the sine every 2400 samples, or 50 ms, so
    // level-dependent stages see changes instead of a steady tone.
    for (unsigned c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            in[c][i] *= static_cast<float> (0.3 + 0.7 * ((i / 2400) % 2));
    const auto renderOrders = [&] (bool driven) {
        std::vector<Signal> outs;
        for (unsigned k = 0; k < QMR0712DSP::numOrders; ++k)
        {
            QMR0712DSP dsp (stereo (fs, 256), 0);
            dsp.setParameter (QMR0712DSP::orderSlot, static_cast<float> (k), true);
            if (driven)
            {
                dsp.setParameter (QMR0712DSP::compSlot, 200.0f, true);
                dsp.setParameter (QMR0712DSP::clipSlot, 200.0f, true);
                dsp.setParameter (QMR0712DSP::tapeSlot, 200.0f, true);
            }
            // The order and the drives are set before the reset, so each render starts in its own
            // order instead of switching to it while audio runs.
            dsp.reset();
            outs.push_back (render (dsp, in, 256));
            EXPECT_TRUE (allFinite (outs.back()));
            EXPECT_EQ (dsp.orderSwitch.activeIndex, k);
        }
        return outs;
    };
    // The difference's power against the two outputs' mean power, in dB.
    const auto relativeDb = [] (const Signal& a, const Signal& b) {
        double e = 0.0, p = 0.0;
        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 4800; i < a[c].size(); ++i)
            {
                const double d = static_cast<double> (a[c][i]) - b[c][i];
                e += d * d;
                p += 0.5 * (static_cast<double> (a[c][i]) * a[c][i] + static_cast<double> (b[c][i]) * b[c][i]);
            }
        // The tiny offset keeps the logarithm finite: identical outputs give -3000 dB. Two silent
        // outputs would give 0 / 0, a NaN, which fails the comparisons either way.
        return 10.0 * std::log10 (e / p + 1e-300);
    };

    // All three stages driven hard: no two orders are alike (the closest
    // pair, Comp > Clip > Tape against Clip > Tape > Comp, differs by about
    // -22 dB); rounding alone would be near -140 dB.
    const auto driven = renderOrders (true);
    for (unsigned a = 0; a < driven.size(); ++a)
        for (unsigned b = a + 1; b < driven.size(); ++b)
            EXPECT_GT (relativeDb (driven[a], driven[b]), -60.0) << a << " vs " << b;

    // At the defaults the compressor and the clipper barely act on this
    // signal, so the orders that only swap the two neighbours coincide to
    // about -70 dB (0 with 2, 4 with 5); moving the tape stage still changes
    // the sound by more than -60 dB.
    const auto defaults = renderOrders (false);
    // The loops keep a below b, so each pair needs testing in one direction only.
    const auto swapsCompAndClip = [] (unsigned a, unsigned b) { return (a == 0 && b == 2) || (a == 4 && b == 5); };
    for (unsigned a = 0; a < defaults.size(); ++a)
        for (unsigned b = a + 1; b < defaults.size(); ++b)
        {
            const double d = relativeDb (defaults[a], defaults[b]);
            if (swapsCompAndClip (a, b))
                EXPECT_LT (d, -60.0) << a << " vs " << b;
            else
                EXPECT_GT (d, -60.0) << a << " vs " << b;
        }
}

TEST (QMR0712DSPAudio, OrderChangesDuringPlaybackFadeWithoutClicks)
{
    const double fs = 48000.0;
    QMR0712DSP dsp (stereo (fs, 128), 0);
    dsp.reset();
    auto in = sine (fs, 100.0, 0.5, 2.0);
    const auto out = render (
        dsp, in, [] (unsigned) { return 128u; },
        [&] (unsigned k, unsigned) {
            // Two seconds make 750 blocks of 128, so the order changes at blocks 150, 300, 450 and
            // 600, to orders 1, 2, 3 and 4.
            if (k > 0 && k % 150 == 0)
                dsp.setParameter (QMR0712DSP::orderSlot, static_cast<float> ((k / 150) % 6), true);
        });
    ASSERT_TRUE (allFinite (out));
    const float inputStep = maxStep (in);
    // The first 0.1 s is left out. The input's own largest step is about 0.0065, so a jump at a
    // switch would have to stay below about 0.01.
    EXPECT_LE (maxStep (out, 4800), 1.5f * inputStep);
    // The last block has index 749, and 749 / 150 is 4, so order 4 must have become active by the
    // end.
    EXPECT_EQ (dsp.orderSwitch.activeIndex, ((out[0].size() / 128 - 1) / 150) % 6);
}

TEST (QMR0712DSPAudio, AutomatingEveryParameterStaysFiniteAndClickFree)
{
    const double fs = 44100.0;
    const unsigned params[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // Each parameter sweeps up and back down in its own sixth of the time.
    const auto setAt = [&] (QMR0712DSP& dsp, float t) {
        for (unsigned p : params)
        {
            const auto& row = parameterRanges[p];
            // The index wraps at 6, so parameter 6 moves first and alone, while 1 and 7, 2 and 8,
            // and 3 and 9 move in pairs. Outside its window a parameter rests at its minimum, not
            // at its default.
            const float local = std::clamp (t * 6.0f - static_cast<float> (p % 6), 0.0f, 1.0f);
            const float x = local < 0.5f ? 2.0f * local : 2.0f - 2.0f * local;
            dsp.setParameter (p, row.minimum + x * (row.maximum - row.minimum), true);
        }
    };

    QMR0712DSP dsp (stereo (fs, 256), 0);
    dsp.reset();
    auto in = sine (fs, 150.0, 0.5, 6.0);
    const unsigned total = static_cast<unsigned> (in[0].size());
    // The sizes run from 37 to 256, within the configured maximum, starting 37, 90, 143, 196, 249,
    // 82, so parameter changes land at uneven intervals.
    const auto out = render (
        dsp, in, [] (unsigned k) { return 37u + (k * 53u) % 220u; },
        [&] (unsigned, unsigned start) { setAt (dsp, static_cast<float> (start) / static_cast<float> (total)); });
    ASSERT_TRUE (allFinite (out));
    // Output gain reaches +30 dB; the clipper keeps the level below 1.
    EXPECT_LE (peak (out), 1.0f);

    // A click is a step beyond what the sound has at the settings it passes
    // through: the largest step of static renders at settings along the
    // sweep bounds the automated one (the distorted tone has steep edges of
    // its own, so the input's step is no measure).
    float staticStep = 0.0f;
    const auto shortIn = sine (fs, 150.0, 0.5, 0.25);
    // The 49 points put eight steps in each sixth of the sweep; the fourth falls on the middle of
    // the window, so each parameter's maximum is among the static renders.
    for (int k = 0; k <= 48; ++k)
    {
        QMR0712DSP still (stereo (fs, 256), 0);
        setAt (still, static_cast<float> (k) / 48.0f);
        still.reset();
        // Only the last 0.1 s of each 0.25 s render counts, so start-up transients don't loosen
        // the bound.
        staticStep = std::max (staticStep, maxStep (render (still, shortIn, 256), static_cast<unsigned> (fs * 0.15)));
    }
    EXPECT_LE (maxStep (out, 2205), 1.25f * staticStep);
}

TEST (QMR0712DSPHost, AaxGetsTheCompressorGainReductionOthersNothing)
{
    for (uint8_t wrapper : { uint8_t (0), uint8_t (1), uint8_t (5) })
    {
        QMR0712DSP dsp (stereo (48000.0, 256, wrapper), 0);
        dsp.setParameter (QMR0712DSP::compSlot, 200.0f, true);
        dsp.reset();
        // The gain lies between 0 and 1, so -1 marks an untouched value. It is planted after the
        // reset, so only the render could overwrite it.
        dsp.hostMeterValues[0] = -1.0f;
        render (dsp, sine (48000.0, 200.0, 0.9, 0.3), 256);
        if (wrapper == 5)
        {
            EXPECT_GT (dsp.hostMeterValues[0], 0.05f);
            EXPECT_LE (dsp.hostMeterValues[0], 1.0f);
        }
        else
            EXPECT_EQ (dsp.hostMeterValues[0], -1.0f);
    }
}

TEST (QMR0712DSPHost, MeterListenersDoNotChangeTheAudio)
{
    auto in = sine (48000.0, 300.0, 0.9, 0.3);
    QMR0712DSP plain (stereo (48000.0, 256), 0);
    QMR0712DSP metered (stereo (48000.0, 256), 0);
    std::vector<float> gr;
    metered.meterMessaging->enable();
    using Point = SharedMeterTypes::DataPoint<float>;
    // Listeners are attached to three meters, but only the opto gain reduction is collected, so
    // the audio comparison runs with all three in use.
    for (int id : { 1, 2, 3 })
        metered.meterMessaging->addListener<Point> ({ id, 0 }, [&gr, id] (const MeterData& d) {
            if (id == optoGainReductionMeterId)
                gr.push_back (static_cast<const Point&> (d).value);
        });
    metered.setParameter (QMR0712DSP::compSlot, 200.0f, true);
    plain.setParameter (QMR0712DSP::compSlot, 200.0f, true);
    plain.reset();
    metered.reset();
    const unsigned total = static_cast<unsigned> (in[0].size());
    Signal a = render (plain, in, 256);
    Signal b (2, std::vector<float> (total));
    unsigned done = 0;
    while (done < total)
    {
        Signal chunk (2);
        // 2560 is ten blocks of 256, so both chains see the same block boundaries, including the
        // final 64 samples. Another chunk length could change the blocks and so the audio, apart
        // from any effect of the meters.
        const unsigned len = std::min (2560u, total - done);
        for (unsigned c = 0; c < 2; ++c)
            chunk[c].assign (in[c].begin() + done, in[c].begin() + done + len);
        const auto o = render (metered, chunk, 256);
        for (unsigned c = 0; c < 2; ++c)
            std::copy (o[c].begin(), o[c].end(), b[c].begin() + done);
        // Messages are processed between chunks on the test's own thread, so the list of readings
        // needs no lock.
        metered.meterMessaging->processMessages();
        done += len;
    }
    // The comparison is exact: metering must not alter even the rounding of a sample.
    EXPECT_EQ (difference (a, b, 0), 0.0);
    ASSERT_FALSE (gr.empty());
    // The readings are linear gains, so at least one must show more than about 0.45 dB of
    // reduction, which proves that the meter was fed while the compressor worked.
    EXPECT_LT (*std::min_element (gr.begin(), gr.end()), 0.95f);
}
