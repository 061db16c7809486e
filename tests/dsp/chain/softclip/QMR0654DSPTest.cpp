/*
 * Drives QMR0654DSP with synthetic signals and checks its parameter table, its internal state and
 * its output. A DSPRig builds and resets one processor, feeds it block by block and keeps channel
 * 0, while some tests call the processor directly to reach the float path or to compare two
 * instances. Parameters are set before a block, and the internal fields are read once beginBlock,
 * the process call and endBlock have run. Spectral checks correlate a settled stretch of the
 * output with harmonics of the test tone. At 48 kHz the output lags the input by 192 samples, so
 * time-domain checks shift their reference by that much.
 */
#include "dsp/chain/softclip/QMR0654DSP.h"

#include "dsp/chain/DynamicsTestSignals.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

using namespace dynamics_test;
using P = QMR0654Parameters;

namespace
{
// 10 ^ (-0.01 / 20), a hundredth of a decibel below full scale.
constexpr double ceiling = 0.9988493699365049;

// Without explicit types the channels get type 0, except that stereo becomes { 1, 2 }, the layout
// for which the tests expect a side trim. A caller that passes types must give one per channel, as
// the length is not checked here.
QMRAbstractDSP::HostConfig config (double fs, int block, int channels, std::vector<int32_t> types = {})
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = fs;
    c.numInputs = channels;
    c.numOutputs = channels;
    c.channelTypes = types.empty() ? std::vector<int32_t> (static_cast<size_t> (channels), 0) : types;
    if (types.empty() && channels == 2)
        c.channelTypes = { 1, 2 };
    return c;
}

// The initialisers read the constructor's arguments rather than the members of the same name, so
// dsp can be built before blockSize and channels are set.
struct DSPRig
{
    DSPRig (double fs = 48000.0, int block = 256, int channels = 2)
        : dsp (std::make_unique<QMR0654DSP> (config (fs, block, channels), 0)),
          blockSize (static_cast<unsigned> (block)),
          channels (static_cast<unsigned> (channels))
    {
        // The only reset: state carries over from one run to the next, which lets a test change a
        // parameter between runs.
        dsp->reset();
    }
    void set (unsigned index, float v) { dsp->setParameter (index, v, true); }

    // Runs a signal through and returns channel 0's output.
    std::vector<double> run (unsigned total, const std::function<double (unsigned, unsigned)>& fill)
    {
        // Input and output are the same buffer, so these tests cover in-place processing. The fill
        // function receives the channel and then the sample index.
        std::vector<double> out;
        runBlocks (
            channels, blockSize, total, fill,
            [&] (QMRAudioBuffer<double>& b, unsigned n) {
                dsp->beginBlock();
                dsp->process64 (b, b, nullptr, n, false);
                dsp->endBlock();
            },
            [&] (unsigned c, unsigned, double v) {
                if (c == 0)
                    out.push_back (v);
            });
        return out;
    }

    std::unique_ptr<QMR0654DSP> dsp;
    unsigned blockSize;
    unsigned channels;
};

// Amplitude of harmonic h of f over the window [from, from + length).
double harmonic (const std::vector<double>& x, size_t from, size_t length, double f, double fs, int h)
{
    // One term of a discrete Fourier transform. The window should hold whole periods of f: 4800
    // samples at 48 kHz give 10 Hz steps, which puts 1 kHz and its harmonics exactly on a step and
    // keeps them from leaking into each other.
    std::complex<double> acc (0.0, 0.0);
    for (size_t i = 0; i < length; ++i)
    {
        // Hann window, which damps what the cut at both ends would smear over the spectrum.
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / length);
        acc += w * x[from + i] * std::polar (1.0, -2.0 * 3.141592653589793 * f * h * (from + i) / fs);
    }
    // The window sums to length / 2 and a real sine puts half its amplitude at +f, so the sum is
    // amplitude * length / 4; the factor 4 / length undoes that.
    return 4.0 * std::abs (acc) / length;
}

// Root of the summed squares of harmonics 2 to 9 over the fundamental. The ninth harmonic of 1 kHz
// is 9 kHz, well under half the sample rate. A signal without a fundamental would divide by zero.
double thd (const std::vector<double>& x, size_t from, size_t length, double f, double fs)
{
    double sum = 0.0;
    for (int h = 2; h <= 9; ++h)
        sum += std::pow (harmonic (x, from, length, f, fs, h), 2.0);
    return std::sqrt (sum) / harmonic (x, from, length, f, fs, 1);
}
} // namespace

TEST (SoftClipParameters, TableRowsAndCurves)
{
    ASSERT_EQ (P::ranges.size(), 40u);
    EXPECT_STREQ (P::ranges[P::scd].name, "scd");
    EXPECT_STREQ (P::ranges[P::ppog].name, "ppog");
    EXPECT_EQ (P::ranges[P::emfl].defaultValue, 125.0f);
    EXPECT_EQ (P::ranges[P::emfh].defaultValue, 4000.0f);
    EXPECT_EQ (P::ranges[P::scll].defaultValue, 1.0f);
    EXPECT_TRUE (P::ranges[P::sci].finerBelowTen);
    EXPECT_FALSE (P::ranges[P::emtl].finerBelowTen);
    EXPECT_TRUE (P::ranges[P::emfl].significantDigits);
    // The extra parentheses keep the preprocessor from splitting the braced value at its comma.
    EXPECT_EQ (P::ranges[P::emtl].largeStep, (StepFraction { 3, 2 }));
    EXPECT_EQ (P::ranges[P::scmx].largeStep, (StepFraction { 10, 1 }));

    EXPECT_NEAR (P::convertTo0to1 (P::emfl, 20.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (P::convertTo0to1 (P::emfh, 20000.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (P::convertTo0to1 (P::emtr, 36.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (P::convertTo0to1 (P::emtr, -96.0f), 0.0f, 1e-5f);
    EXPECT_NEAR (P::convertTo0to1 (P::sclsg, 18.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (P::convertTo0to1 (P::sclsg, -96.0f), 0.0f, 1e-5f);
    // The two pieces of the split curves meet.
    EXPECT_NEAR (P::convertTo0to1 (P::emtr, -36.0001f), P::convertTo0to1 (P::emtr, -36.0f), 1e-4f);
    EXPECT_NEAR (P::convertTo0to1 (P::lfelt, -18.0001f), P::convertTo0to1 (P::lfelt, -18.0f), 1e-4f);
    // 100 is the middle of this control's travel, where the smoothing range starts in the shelf
    // test below.
    EXPECT_EQ (P::convertTo0to1 (P::scss, 100.0f), 0.5f);
    // 40 is one past the last row; an index out of range converts to 0 instead of reading beyond
    // the table.
    EXPECT_EQ (P::convertTo0to1 (40, 3.0f), 0.0f);
    // A finerBelowTen row snaps to hundredths below ten and to tenths above: 1.234 becomes 1.23,
    // but 12.34 becomes 12.3.
    EXPECT_EQ (P::snapToLegalValue (P::sci, 1.234f), 1.23f);
    EXPECT_EQ (P::snapToLegalValue (P::sci, 12.34f), 12.3f);
    // Values above the maximum are clamped to it, here 200, and a mode such as scmo snaps to a
    // whole number.
    EXPECT_EQ (P::snapToLegalValue (P::scd, 250.0f), 200.0f);
    EXPECT_EQ (P::snapToLegalValue (P::scmo, 2.4f), 2.0f);
}

TEST (SoftClipProcessor, FirstBlockAppliesEveryParameter)
{
    DSPRig rig;
    // One block of silence is enough, since parameters reach the internal fields during block
    // processing.
    rig.run (256, [] (unsigned, unsigned) { return 0.0; });
    auto& d = *rig.dsp;
    EXPECT_EQ (d.clipper.linkMode, QMR0654EvenkeelClipper::LinkMode::ratio);
    // The checks read output, the value in use, and not just the target, so it must have arrived
    // by the end of the first block.
    EXPECT_NEAR (20.0 * std::log10 (d.drive.output), -36.0, 1e-9);
    EXPECT_EQ (d.smoothingAmount, 0.0);
    EXPECT_EQ (d.mixWeight.output, 1.0);
    EXPECT_EQ (d.saturationExponent.output, 1.0);
    EXPECT_EQ (d.compensationExponent.output, 0.22499999999999998);
    // Both getters report the clipper's look-ahead at 48 kHz, one unsigned and one signed.
    EXPECT_EQ (d.getTotalLatency(), 192u);
    EXPECT_EQ (d.getLatencySamples(), 192);
    // The trims exist only where the layout calls for them: stereo has sides but no centre.
    EXPECT_NE (d.sideTrim, nullptr);
    EXPECT_EQ (d.centreTrim, nullptr);
}

TEST (SoftClipProcessor, ShelfAndSmoothingFollowTheirSetting)
{
    DSPRig rig;
    rig.set (P::scss, 200.0f);
    rig.run (256, [] (unsigned, unsigned) { return 0.0; });
    EXPECT_EQ (rig.dsp->smoothingAmount, 1.0);
    EXPECT_NEAR (rig.dsp->smoothingFrequency, 20.0, 1e-9);
    EXPECT_EQ (rig.dsp->detectorShelf[0].getActiveSections(), 2);
    rig.set (P::scss, 150.0f);
    rig.run (256, [] (unsigned, unsigned) { return 0.0; });
    // From 100 to 200 the frequency falls geometrically from 20 kHz to 20 Hz. At 150 it is half
    // way in octaves: 20000 / sqrt (1000), about 632 Hz.
    EXPECT_NEAR (rig.dsp->smoothingFrequency, std::pow (2.0, std::log2 (20000.0) - 0.5 * std::log2 (1000.0)), 1e-9);
    rig.set (P::scss, 0.0f);
    rig.run (256, [] (unsigned, unsigned) { return 0.0; });
    EXPECT_EQ (rig.dsp->smoothingAmount, 0.0);
    // Two sections of -18 dB at 80 Hz, each lifted by 6 dB overall.
    const double* c = rig.dsp->detectorShelf[0].getStagedCoefficients();
    // A biquad's gain at 0 Hz is its numerator sum over its denominator sum, with the leading
    // denominator coefficient taken as 1. One section gives -18 + 6 = -12 dB.
    const double dcGain = (c[0] + c[1] + c[2]) / (1.0 + c[3] + c[4]);
    EXPECT_NEAR (20.0 * std::log10 (dcGain), -12.0, 1e-6);
}

TEST (SoftClipProcessor, ChannelRolesFromTheHostLayout)
{
    // Roles are stored as channel positions and not as type numbers: type 3 sits at position 2 and
    // type 4 at position 3. They are settled in the constructor, so no block has to run.
    QMR0654DSP surround (config (48000.0, 128, 6, { 1, 2, 3, 4, 5, 6 }), 0);
    EXPECT_EQ (surround.centreChannels, (std::vector<int> { 2 }));
    EXPECT_EQ (surround.lfeChannels, (std::vector<int> { 3 }));
    EXPECT_NE (surround.centreTrim, nullptr);
    EXPECT_NE (surround.lfeTrim, nullptr);
    EXPECT_EQ (surround.sideTrim, nullptr);
    // The link groups follow the roles: the centre belongs to group A and the LFE channel to group
    // B.
    EXPECT_EQ (surround.clipper.groupA.count (2), 1u);
    EXPECT_EQ (surround.clipper.groupB.count (3), 1u);
    QMR0654DSP mono (config (48000.0, 128, 1, { 0 }), 0);
    EXPECT_EQ (mono.sideTrim, nullptr);
}

TEST (SoftClipProcessor, SmallSignalsPassDelayedWithTheLevelMatchedGain)
{
    vQMR_FlushDenormalsGuard ftz;
    for (float scd : { 0.0f, 50.0f, 100.0f })
    {
        DSPRig rig;
        rig.set (P::scd, scd);
        const double fs = 48000.0;
        const auto out = rig.run (48000, [&] (unsigned, unsigned i) { return sine (0.05, 1000.0, fs, i); });
        const double x = scd / 200.0;
        // The small-signal gain in decibels is x + 5 x ^ 2.78. At scd 100, x is 0.5, which gives
        // 0.5 + 0.728 = 1.228 dB, a factor of about 1.152. The 0.05 tone then stays far below the
        // ceiling, so only this gain acts on it.
        const double expected = std::pow (10.0, (x + 5.0 * std::pow (x, 2.78)) / 20.0);
        EXPECT_NEAR (harmonic (out, 24000, 4800, 1000.0, fs, 1) / 0.05, expected, 2e-3) << scd;
        // The output is the input 192 samples later.
        EXPECT_NEAR (out[30000] / expected, sine (0.05, 1000.0, fs, 30000 - 192), 2e-4) << scd;
    }
}

TEST (SoftClipProcessor, GainCurvesAndDistortionAcrossDrives)
{
    vQMR_FlushDenormalsGuard ftz;
    const double fs = 48000.0;
    // Below any possible distortion, so the first drive passes the comparison and each later one
    // must distort at least as much as the one before.
    double previous = -1.0;
    for (float scd : { 0.0f, 50.0f, 100.0f, 150.0f, 200.0f })
    {
        DSPRig rig;
        rig.set (P::scd, scd);
        const auto out = rig.run (48000, [&] (unsigned, unsigned i) { return sine (0.7, 1000.0, fs, i); });
        double peak = 0.0;
        // The first half second is skipped, so start-up and gain movement do not count.
        for (size_t i = 24000; i < out.size(); ++i)
            peak = std::max (peak, std::abs (out[i]));
        EXPECT_LE (peak, ceiling * (1.0 + 1e-9)) << scd;
        const double distortion = thd (out, 24000, 4800, 1000.0, fs);
        EXPECT_GE (distortion, previous) << scd;
        previous = distortion;
        if (scd == 0.0f)
        {
            EXPECT_LT (distortion, 1e-3);
        }
        if (scd == 200.0f)
        {
            EXPECT_GT (distortion, 1e-2);
        }
    }
}

TEST (SoftClipProcessor, ListenReplacesTheOutputByTheDelayedDetector)
{
    DSPRig rig;
    rig.set (P::eml, 1.0f);
    const double fs = 48000.0;
    const auto out = rig.run (24000, [&] (unsigned, unsigned i) { return sine (0.4, 300.0, fs, i); });
    // The delay starts empty, so these samples must be exactly zero and not merely small.
    for (unsigned i = 0; i < 192; ++i)
        EXPECT_EQ (out[i], 0.0);
    for (unsigned i = 12000; i < 12100; ++i)
        EXPECT_NEAR (out[i], sine (0.4, 300.0, fs, i - 192), 2e-3) << i;
}

TEST (SoftClipProcessor, StaysFiniteAndBoundedForHostileInput)
{
    vQMR_FlushDenormalsGuard ftz;
    for (double fs : { 48000.0, 96000.0 })
        for (float mode : { 0.0f, 3.0f })
            for (float scd : { 0.0f, 200.0f })
                for (const auto& s : hostileSignals (fs))
                {
                    DSPRig rig (fs, 256);
                    rig.set (P::scmo, mode);
                    rig.set (P::scd, scd);
                    rig.set (P::scss, 200.0f);
                    const auto out = rig.run (12000, s.fill);
                    // Results are gathered over the whole run so that a bad signal reports once.
                    // The flag is needed beside the peak: std::max keeps its first argument when
                    // the second is NaN, so a NaN would never show in the peak.
                    bool finite = true;
                    double peak = 0.0;
                    for (double v : out)
                    {
                        finite = finite && std::isfinite (v);
                        peak = std::max (peak, std::abs (v));
                    }
                    EXPECT_TRUE (finite) << s.name << " fs " << fs << " mode " << mode << " scd " << scd;
                    // A looser bound than the ceiling, as these signals are extreme.
                    EXPECT_LE (peak, 1.1) << s.name << " fs " << fs << " mode " << mode << " scd " << scd;
                }
}

TEST (SoftClipProcessor, SafetyClipHoldsTheFloatOutput)
{
    DSPRig rig (48000.0, 128);
    QMRAudioBuffer<float> in (2), out (2);
    in.setSize (128);
    out.setSize (128);
    for (int k = 0; k < 20; ++k)
    {
        for (unsigned i = 0; i < 128; ++i)
            in.channels[0][i] = in.channels[1][i] = 3.0f * std::sin (0.05f * (k * 128 + i));
        rig.dsp->beginBlock();
        rig.dsp->process (in, out, nullptr, 128, false);
        // Doubling between process and processOutput stands for gain added after the clipper.
        // processOutput has to bring the signal back under the ceiling by itself.
        for (unsigned i = 0; i < 128; ++i)
            out.channels[0][i] *= 2.0f;
        rig.dsp->processOutput (out, 128);
        rig.dsp->endBlock();
        // The factor leaves about one float step for rounding the ceiling.
        for (unsigned i = 0; i < 128; ++i)
            ASSERT_LE (std::abs (out.channels[0][i]), static_cast<float> (ceiling) * 1.0000001f);
    }
}

TEST (SoftClipProcessor, ExternalSidechainFeedsTheDetectorOnTheFloatPath)
{
    vQMR_FlushDenormalsGuard ftz;
    for (int external = 0; external < 2; ++external)
    {
        DSPRig rig (48000.0, 128);
        rig.set (P::ems, static_cast<float> (external));
        // side is never written to, so it serves as the silent sidechain. It is passed in both
        // rounds, and ems alone decides whether the detector uses it.
        QMRAudioBuffer<float> in (2), out (2), side (2);
        in.setSize (128);
        out.setSize (128);
        side.setSize (128);
        double detectorPeak = 0.0;
        double outputPeak = 0.0;
        for (int k = 0; k < 100; ++k)
        {
            // 500 Hz has 96 samples per period, so the tone reaches its full 3.0 and the detector
            // peak must pass 2.9.
            for (unsigned i = 0; i < 128; ++i)
                in.channels[0][i] = in.channels[1][i] = static_cast<float> (sine (3.0, 500.0, 48000.0, 128 * k + i));
            rig.dsp->beginBlock();
            rig.dsp->process (in, out, &side, 128, true);
            rig.dsp->endBlock();
            for (unsigned i = 0; i < 128; ++i)
            {
                // The detector block still holds the last block's samples after endBlock.
                detectorPeak = std::max (detectorPeak, std::abs (rig.dsp->sidechain.detectorBlock.channels[0][i]));
                outputPeak = std::max (outputPeak, static_cast<double> (std::abs (out.channels[0][i])));
            }
        }
        // A silent external sidechain leaves the detector silent; the clipper still holds the output.
        if (external == 1)
        {
            EXPECT_EQ (detectorPeak, 0.0);
        }
        else
        {
            EXPECT_GT (detectorPeak, 2.9);
        }
        EXPECT_LE (outputPeak, ceiling * 1.0000001);
    }
}

TEST (SoftClipProcessor, AHeldEmphasisSoundsAsItsDefaultsAndIgnoresItsParameters)
{
    // Held, the detector emphasis (neutral at its defaults) is not run and its
    // tilt has no design memory: the output is the full processor's to the bit.
    QMR0654DSP full (config (48000.0, 64, 2), 0);
    QMR0654DSP held (config (48000.0, 64, 2), 0, QMR0654DSP::Held { true });
    // Only the held instance is given these extremes; the full one keeps its defaults, so the
    // outputs can match only if the held one drops the changes.
    for (unsigned index : { P::emfoo, P::emtl, P::emfl, P::emsl, P::emsh, P::emtr })
    {
        held.setParameter (index, P::ranges[index].maximum, true);
        EXPECT_EQ (held.slots[index].value, P::ranges[index].defaultValue) << index;
    }
    EXPECT_TRUE (held.sidechain.tilt.isFlat() && held.sidechain.emphasisHeldNeutral);
    full.reset();
    held.reset();
    QMRAudioBuffer<double> a (2), b (2);
    a.setSize (64);
    b.setSize (64);
    for (int k = 0; k < 60; ++k)
    {
        for (auto* d : { &full, &held })
        {
            // Drive swings between 10 and 190, and the mix falls to 40 at block 30, so the match
            // must hold while both are moving.
            d->setParameter (P::scd, static_cast<float> (100.0 + 90.0 * std::sin (0.2 * k)), true);
            d->setParameter (P::scmx, k < 30 ? 100.0f : 40.0f, true);
        }
        // Adding c shifts the second channel by one radian, so the channels differ and the linking
        // has work to do.
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                a.channels[c][i] = b.channels[c][i] = 0.8 * std::sin (0.03 * (64.0 * k + i) + c);
        for (auto [d, x] : { std::pair { &full, &a }, std::pair { &held, &b } })
        {
            d->beginBlock();
            d->process64 (*x, *x, nullptr, 64, false);
            d->endBlock();
        }
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_EQ (a.channels[c][i], b.channels[c][i]) << k << " " << i;
    }
}
