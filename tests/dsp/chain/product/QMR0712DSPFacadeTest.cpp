/*
 * Plays the product chain through its facade and compares whole renders. For each block a runner
 * fills the facade's input buffer, points its output channels at storage of its own, sets the
 * sample count and calls process; run sends one signal to all inputs, while runPattern takes
 * stereo and varying block lengths. The tests cover bypass, power switching, trims, independence
 * from block sizes, and recovery from non-finite or enormous input. Tests that compare renders
 * build a new facade for each, so no state leaks between them.
 */
#include "dsp/blocks/base/QMRPublicDSP.h"
#include "dsp/chain/product/QMR0712DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
QMRAbstractDSP::HostConfig stereo (double fs, int32_t block)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = fs;
    c.numInputs = c.numOutputs = 2;
    c.channelTypes = { 1, 2 };
    return c;
}

// The factory handed to the facade, which then exposes the chain as f.dsp.
std::shared_ptr<QMRAbstractDSP> productChain (const QMRAbstractDSP::HostConfig& c)
{
    return std::make_shared<QMR0712DSP> (c, 0u);
}

// Runs the facade as the processor does; returns the left output.
std::vector<float> run (QMRPublicDSP& f, const std::vector<float>& input, unsigned n,
                        const std::function<void (size_t)>& before = {})
{
    // Owns the samples that the facade writes to. The facade holds only pointers to them, which is
    // why they are set again before each process call. Its size is the host block, so n must not
    // exceed that.
    QMRAudioBuffer<float> out (f.outputBuffer.numChannels);
    out.setSize (static_cast<uint32_t> (f.hostConfig.blockSize));
    std::vector<float> result;
    for (size_t start = 0; start < input.size(); start += n)
    {
        // Called with the start index before the block is filled, so parameter changes fall on
        // block boundaries.
        if (before)
            before (start);
        // The last block may be shorter: 500 samples in blocks of 300 run as 300 and 200.
        const auto k = static_cast<unsigned> (std::min<size_t> (n, input.size() - start));
        for (uint32_t c = 0; c < f.inputBuffer.numChannels; ++c)
            for (unsigned i = 0; i < k; ++i)
                f.inputBuffer.channels[c][i] = input[start + i];
        for (uint32_t c = 0; c < out.numChannels; ++c)
            f.outputBuffer.channels[c] = out.channels[c];
        f.outputBuffer.numSamples = k;
        f.process (k);
        result.insert (result.end(), out.channels[0], out.channels[0] + k);
    }
    return result;
}

// The seed is fixed, so equal arguments give the same sequence on every call.
std::vector<float> noise (size_t length, float amp)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-amp, amp);
    std::vector<float> x (length);
    for (auto& v : x)
        v = u (rng);
    return x;
}

// The largest jump between neighbouring samples, used to detect clicks. It starts at index 1 at
// the earliest, since each sample is compared with the one before.
float maxStep (const std::vector<float>& x, size_t from)
{
    float m = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        m = std::max (m, std::abs (x[i] - x[i - 1]));
    return m;
}
} // namespace

class QMR0712Facade : public ::testing::TestWithParam<double>
{
};

TEST_P (QMR0712Facade, PowerOffGivesTheInputDelayedByTheLatencyToTheBit)
{
    const double fs = GetParam();
    QMRPublicDSP f (stereo (fs, 512), productChain);
    const int32_t latency = f.latencySamples.load();
    ASSERT_EQ (latency, f.dsp->getLatencySamples());
    ASSERT_GT (latency, 0);
    f.dsp->setParameter (QMR0712DSP::masterSlot, 0.0f, false);
    // Blocks of 300 do not fill the host block of 512, so the delay has to hold for partial blocks
    // too.
    const auto in = noise (static_cast<size_t> (fs * 0.5), 0.9f);
    const auto out = run (f, in, 300);
    // After the bypass fade the dry path alone is heard.
    const auto settled = static_cast<size_t> (fs * 0.1);
    // Also relies on the latency being no longer than the 0.1 s skipped, or the input index would
    // wrap below zero.
    for (size_t i = settled; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i - static_cast<size_t> (latency)]) << i;
}

TEST_P (QMR0712Facade, SwitchingPowerFadesWithoutAClick)
{
    const double fs = GetParam();
    QMRPublicDSP f (stereo (fs, 256), productChain);
    std::vector<float> in (static_cast<size_t> (fs * 1.2));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (0.5 * std::sin (2.0 * 3.141592653589793 * 110.0 * static_cast<double> (i) / fs));
    const auto every = static_cast<size_t> (fs * 0.2);
    const auto out = run (f, in, 256, [&] (size_t start) {
        // Blocks start at multiples of 256, so one block after each 0.2 s mark matches. At 44100
        // Hz the first is 8960, as 8960 % 8820 = 140; its quotient is 1, so power goes off, and
        // the next match turns it on again.
        if (start > 0 && start % every < 256)
            f.dsp->setParameter (QMR0712DSP::masterSlot, (start / every) % 2 ? 0.0f : 1.0f, false);
    });
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    // At 44100 Hz the input moves by at most about 0.0078 per sample, so the output may move by
    // about 0.0157. The first 0.05 s is left out.
    EXPECT_LE (maxStep (out, static_cast<size_t> (fs * 0.05)), 2.0f * maxStep (in, 1));
}

INSTANTIATE_TEST_SUITE_P (Rates, QMR0712Facade, ::testing::Values (44100.0, 96000.0));

TEST (QMR0712FacadeTrims, TrimsScaleTheChainAroundIt)
{
    // A quiet signal stays in the chain's linear range, so a -6 dB output
    // trim halves it.
    auto level = [] (float outputTrim) {
        QMRPublicDSP f (stereo (48000.0, 256), productChain);
        f.dsp->setParameter (QMRPublicDSP::outputTrimSlot, outputTrim, false);
        std::vector<float> in (48000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float> (
                0.01 * std::sin (2.0 * 3.141592653589793 * 500.0 * static_cast<double> (i) / 48000.0));
        const auto out = run (f, in, 256);
        float p = 0.0f;
        // Only the second half is measured, once the start has passed.
        for (size_t i = 24000; i < out.size(); ++i)
            p = std::max (p, std::abs (out[i]));
        return p;
    };
    const float unity = level (0.0f);
    // Keeps the ratio below from dividing by silence.
    ASSERT_GT (unity, 0.001f);
    EXPECT_NEAR (level (-6.0206f) / unity, 0.5f, 0.01f);
}

namespace
{
using Stereo = std::array<std::vector<float>, 2>;

// Runs the facade in blocks of the given pattern (repeated) on a stereo input.
Stereo runPattern (QMRPublicDSP& f, const Stereo& input, const std::vector<unsigned>& pattern,
                   const std::function<void (size_t)>& before = {})
{
    QMRAudioBuffer<float> out (2);
    out.setSize (static_cast<uint32_t> (f.hostConfig.blockSize));
    Stereo result;
    size_t start = 0;
    // Block b takes its length from the pattern, which starts over at its end. Lengths must not
    // exceed the host block, and a pattern of zeros would never finish.
    for (size_t b = 0; start < input[0].size(); ++b)
    {
        if (before)
            before (start);
        const auto k = static_cast<unsigned> (std::min<size_t> (pattern[b % pattern.size()], input[0].size() - start));
        for (uint32_t c = 0; c < 2; ++c)
        {
            std::copy (input[c].begin() + (std::ptrdiff_t) start, input[c].begin() + (std::ptrdiff_t) (start + k),
                       f.inputBuffer.channels[c]);
            f.outputBuffer.channels[c] = out.channels[c];
        }
        f.outputBuffer.numSamples = k;
        f.process (k);
        for (uint32_t c = 0; c < 2; ++c)
            result[c].insert (result[c].end(), out.channels[c], out.channels[c] + k);
        start += k;
    }
    return result;
}

// The right channel runs half a radian ahead, so the two differ. A level of -20 dBFS gives an
// amplitude of 0.1.
Stereo tone (double fs, double seconds, double hz, double dBFS)
{
    Stereo x;
    const double a = std::pow (10.0, dBFS / 20.0);
    for (auto& ch : x)
        ch.resize (static_cast<size_t> (fs * seconds));
    for (size_t i = 0; i < x[0].size(); ++i)
    {
        const double t = static_cast<double> (i) / fs;
        x[0][i] = static_cast<float> (a * std::sin (2.0 * 3.141592653589793 * hz * t));
        x[1][i] = static_cast<float> (a * std::sin (2.0 * 3.141592653589793 * hz * t + 0.5));
    }
    return x;
}

// Expects b to be at least as long as a. A NaN difference leaves the maximum as it was, so
// finiteness has to be checked separately.
float largestDifference (const Stereo& a, const Stereo& b, size_t from = 0)
{
    float d = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = from; i < a[c].size(); ++i)
            d = std::max (d, std::abs (a[c][i] - b[c][i]));
    return d;
}
} // namespace

TEST (QMR0712FacadeStart, AFreshInstanceSoundsTheSameInEveryBlockPattern)
{
    // From its first sample: the curves of the tape response and the tube's
    // state are taken at once, not faded in from the construction's.
    struct Setting
    {
        const char* label;
        float tape, tone, order;
    };
    const Setting settings[] = { { "defaults", 100.0f, 100.0f, 0.0f }, { "tape and tone up", 200.0f, 180.0f, 3.0f } };
    // The first pattern supplies the reference. The last mixes full, tiny and odd lengths that do
    // not line up with each other.
    const std::vector<std::vector<unsigned>> patterns = { { 1024 }, { 64 }, { 1 }, { 1000, 7, 333, 1, 64, 1024, 129 } };
    for (const double fs : { 48000.0, 96000.0 })
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.label) + " at " + std::to_string ((int) fs));
            const auto in = tone (fs, 0.4, 1000.0, -20.0);
            Stereo reference;
            for (const auto& pattern : patterns)
            {
                // The host block stays 1024 for every pattern; only the lengths passed to process
                // change.
                QMRPublicDSP f (stereo (fs, 1024), productChain);
                // Set before the first process call, so the very first sample must already reflect
                // them.
                f.dsp->setParameter (QMR0712DSP::tapeSlot, setting.tape, false);
                f.dsp->setParameter (QMR0712DSP::toneSlot, setting.tone, false);
                f.dsp->setParameter (QMR0712DSP::orderSlot, setting.order, false);
                const auto out = runPattern (f, in, pattern);
                if (reference[0].empty())
                    reference = out;
                else // rounding only (the first curve used to fade in: 1.4e-2)
                    EXPECT_LE (largestDifference (out, reference), 5e-7f)
                        << "blocks of " << pattern[0] << (pattern.size() > 1 ? " and others" : "");
            }
        }
}

namespace
{
bool finiteThroughout (const Stereo& x)
{
    for (const auto& ch : x)
        for (float v : ch)
            if (! std::isfinite (v))
                return false;
    return true;
}

Stereo noiseStereo (double fs, double seconds, float amp)
{
    Stereo x { noise (static_cast<size_t> (fs * seconds), amp), noise (static_cast<size_t> (fs * seconds), amp) };
    // Both channels come from the same seed and would be identical; reversing one makes them
    // differ.
    std::reverse (x[1].begin(), x[1].end());
    return x;
}
} // namespace

TEST (QMR0712FacadeNonFinite, ABurstOfNonFiniteInputIsHeardAsSilenceInEveryOrder)
{
    // With blocks of 256 the burst begins at offset 116 of the block that starts at 9984.
    const double fs = 48000.0;
    // Mid-block in blocks of 256, in one channel only.
    const size_t at = 10000 + 100;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    auto clean = noiseStereo (fs, 0.6, 0.5f);
    for (size_t k = 0; k < std::size (bad); ++k)
        clean[0][at + k] = 0.0f; // what the burst must be taken as
    // Apart from the four burst samples both inputs are identical, so any difference in the output
    // comes from how those were handled.
    auto burst = clean;
    for (size_t k = 0; k < std::size (bad); ++k)
        burst[0][at + k] = bad[k];

    for (int order = 0; order < 6; ++order)
        for (const float master : { 1.0f, 0.0f })
        {
            SCOPED_TRACE ("order " + std::to_string (order) + (master != 0.0f ? ", master on" : ", master off"));
            const auto render = [&] (const Stereo& in) {
                QMRPublicDSP f (stereo (fs, 256), productChain);
                f.dsp->setParameter (QMR0712DSP::orderSlot, (float) order, false);
                f.dsp->setParameter (QMR0712DSP::masterSlot, master, false);
                return runPattern (f, in, { 256 });
            };
            const auto out = render (burst);
            // Has to come before the comparison, which would let NaN through unnoticed.
            ASSERT_TRUE (finiteThroughout (out));
            // Zero tolerance: the burst must leave no trace, not even in the channel that did not
            // carry it.
            EXPECT_EQ (largestDifference (out, render (clean)), 0.0f);
        }
}

TEST (QMR0712FacadeNonFinite, TheLargestFloatsAtFullTrimLeaveTheChainSound)
{
    // Finite input that would overflow inside the chain: +30 dB of trim on
    // the largest floats gives infinities, and their state would stay NaN.
    const double fs = 48000.0;
    const auto clean = tone (fs, 3.0, 220.0, -20.0);
    auto burst = clean;
    const size_t at = 24000 + 77;
    for (size_t k = 0; k < 4; ++k)
        burst[0][at + k] = (k % 2 ? -1.0f : 1.0f) * std::numeric_limits<float>::max();

    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        const auto render = [&] (const Stereo& in, uint64_t* recoveries) {
            QMRPublicDSP f (stereo (fs, 512), productChain);
            f.dsp->setParameter (QMR0712DSP::orderSlot, (float) order, false);
            // The trims cancel, +30 dB being a factor of about 31.6, so the tone is driven hard
            // inside the chain but leaves near its own level.
            f.dsp->setParameter (QMRPublicDSP::inputTrimSlot, 30.0f, false);
            f.dsp->setParameter (QMRPublicDSP::outputTrimSlot, -30.0f, false);
            auto out = runPattern (f, in, { 512 });
            // Read here because the facade ends with the lambda.
            if (recoveries != nullptr)
                *recoveries = f.getChainRecoveryCount();
            return out;
        };
        uint64_t recoveries = 0;
        const auto out = render (burst, &recoveries);
        ASSERT_TRUE (finiteThroughout (out));
        EXPECT_EQ (recoveries, 0u); // no state of the chain went non-finite
        // The spike's trace fades (the compressor recovers, the wow moves on):
        // the level is that of the clean render within 0.1 dB after a second.
        const auto reference = render (clean, nullptr);
        // Level over both channels from one second after the burst to the end, index 72077 to
        // 143999.
        const auto rms = [&] (const Stereo& x) {
            double e = 0.0;
            size_t count = 0;
            for (const auto& ch : x)
                for (size_t i = at + static_cast<size_t> (fs); i < ch.size(); ++i, ++count)
                    e += static_cast<double> (ch[i]) * ch[i];
            return std::sqrt (e / static_cast<double> (count));
        };
        // Guards the ratio against a silent reference, which would make the comparison
        // meaningless.
        ASSERT_GT (rms (reference), 0.01);
        EXPECT_NEAR (20.0 * std::log10 (rms (out) / rms (reference)), 0.0, 0.1);
    }
}
