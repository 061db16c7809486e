#include "dsp/blocks/base/QMRPublicDSP.h"
#include "support/QMRStandInDSP.h"
#include "dsp/vector/vQMR_simd.h"
#include "platform/ipp/IppTestSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{
// The channel types must match the number of inputs, so a mono input gets one entry and other
// counts get the stereo pair.
QMRAbstractDSP::HostConfig makeConfig (int32_t inputs = 2, int32_t outputs = 2, int32_t block = 256)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = 48000.0;
    c.numInputs = inputs;
    c.numOutputs = outputs;
    c.channelTypes = inputs == 1 ? std::vector<int32_t> { 3 } : std::vector<int32_t> { 1, 2 };
    return c;
}

// Latency and gain are captured by value, so the factory can be called after this function has
// returned.
QMRPublicDSP::ChainFactory standIn (uint32_t latency, float gain)
{
    return [=] (const QMRAbstractDSP::HostConfig& c) { return std::make_shared<QMRStandInDSP> (c, 0u, latency, gain); };
}

// Drives a facade as the processor does, one segment at a time.
struct Driver
{
    // The output holds one host block, so run must not be given segments longer than the
    // configured block size.
    explicit Driver (QMRPublicDSP& f) : facade (f), out (f.outputBuffer.numChannels)
    {
        out.setSize (static_cast<uint32_t> (f.hostConfig.blockSize));
    }

    // Runs n samples of every input channel from `input` (one value per
    // sample, all channels alike) and returns output channel `channel`.
    std::vector<float> run (const std::vector<float>& input, unsigned n, uint32_t channel = 0)
    {
        std::vector<float> result;
        for (size_t start = 0; start < input.size(); start += n)
        {
            // The last segment may be shorter: 3000 samples in blocks of 64 end with one of 56.
            const auto k = static_cast<unsigned> (std::min<size_t> (n, input.size() - start));
            for (uint32_t c = 0; c < facade.inputBuffer.numChannels; ++c)
                for (unsigned i = 0; i < k; ++i)
                    facade.inputBuffer.channels[c][i] = input[start + i];
            // The facade's output pointers are aimed at the driver's memory before each call, so
            // results appear in out without a copy, as they would in a host's buffer.
            for (uint32_t c = 0; c < out.numChannels; ++c)
                facade.outputBuffer.channels[c] = out.channels[c];
            facade.outputBuffer.numSamples = k;
            facade.process (k);
            result.insert (result.end(), out.channels[channel], out.channels[channel] + k);
        }
        return result;
    }

    // Writes the slot on the chain directly and without snapping. The facade picks the change up
    // in a later process call.
    void setPower (bool on) { facade.dsp->setParameter (0, on ? 1.0f : 0.0f, false); }

    QMRPublicDSP& facade;
    QMRAudioBuffer<float> out;
};

// Puts ones at 0, every, 2 * every and so on. A step of 0 would never end the loop.
std::vector<float> impulses (size_t length, size_t every)
{
    std::vector<float> x (length, 0.0f);
    for (size_t i = 0; i < length; i += every)
        x[i] = 1.0f;
    return x;
}
} // namespace

TEST (QMRPublicDSP, ReportsTheChainLatencyAndBuildsItsBuffers)
{
    QMRPublicDSP f (makeConfig(), standIn (40, 0.5f));
    EXPECT_EQ (f.latencySamples.load(), 40);
    EXPECT_EQ (f.inputBuffer.numChannels, 2u);
    EXPECT_EQ (f.inputBuffer.numSamples, 256u);
    EXPECT_EQ (f.inputView.channels[1], f.inputBuffer.channels[1]);
    EXPECT_EQ (f.sidechainView, nullptr);
    // A chain with latency needs a dry delay of the same length, here 40, or bypassing would shift
    // the signal in time. The crossfade starts on the processed side.
    ASSERT_NE (f.bypassMixer->dryDelay, nullptr);
    EXPECT_EQ (f.bypassMixer->dryDelaySamples, 40u);
    EXPECT_TRUE (f.bypassMixer->crossfade.current);

    QMRPublicDSP standard (makeConfig(), standIn (QMRStandInDSP::defaultLatency, 1.0f));
    EXPECT_EQ (standard.latencySamples.load(), static_cast<int32_t> (QMRStandInDSP::defaultLatency));
}

TEST (QMRPublicDSP, IppStartUpFailuresThrow)
{
    // The seam makes the IPP start-up report what the test wants. It is global, so it is reset
    // between cases and at the end; otherwise the fault would reach later constructions.
    IppTestSeam::setLibVersion (2021, 8);
    try
    {
        QMRPublicDSP f (makeConfig(), standIn (0, 1.0f));
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "QMRVec: ipp version mismatch");
    }
    IppTestSeam::reset();
    IppTestSeam::setLibVersionMissing (true);
    EXPECT_THROW (QMRPublicDSP f (makeConfig(), standIn (0, 1.0f)), std::runtime_error);
    IppTestSeam::reset();
    IppTestSeam::setInitStatus (-1);
    try
    {
        QMRPublicDSP f (makeConfig(), standIn (0, 1.0f));
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "QMRVec: ipp init error");
    }
    IppTestSeam::reset();
}

// The latencies include none, less than a block and more than the longest block of 256. The step
// of 97 shares no factor with the block lengths, so impulses fall on changing positions within a
// block.
TEST (QMRPublicDSP, BypassedOutputIsTheInputDelayedByTheLatencyForAnyBlockLength)
{
    for (uint32_t latency : { 0u, 3u, 40u, 388u })
        for (unsigned n : { 1u, 7u, 64u, 256u })
        {
            QMRPublicDSP f (makeConfig (2, 2, 256), standIn (latency, 0.5f));
            Driver d (f);
            d.setPower (false); // first block: dry at once
            const auto input = impulses (3000, 97);
            const auto out = d.run (input, n, 1);
            for (size_t i = 0; i < out.size(); ++i)
            {
                // With latency 40 the impulse at 0 appears at sample 40 and at full height. A
                // value of 0.5 would mean that the chain was heard instead of the dry path.
                const float expected = i >= latency ? input[i - latency] : 0.0f;
                ASSERT_EQ (out[i], expected) << "latency " << latency << " block " << n << " sample " << i;
            }
        }
}

TEST (QMRPublicDSP, CrossfadesInEitherDirectionMixAlignedSignals)
{
    for (uint32_t latency : { 0u, 40u, 388u })
    {
        QMRPublicDSP f (makeConfig (2, 2, 512), standIn (latency, 0.5f));
        Driver d (f);
        const auto input = impulses (48000, 100);
        std::vector<float> out;
        // Each call continues with the same facade, so delay lines and fades carry over between
        // the three stretches of input.
        auto run = [&] (size_t from, size_t to) {
            const std::vector<float> part (input.begin() + static_cast<long> (from),
                                           input.begin() + static_cast<long> (to));
            const auto o = d.run (part, 512);
            out.insert (out.end(), o.begin(), o.end());
        };
        run (0, 4096);
        d.setPower (false);
        // These 8192 samples are 16 blocks, and the fade to dry has to finish within them for the
        // check that follows.
        run (4096, 12288);
        EXPECT_FALSE (f.bypassMixer->crossfade.current);
        d.setPower (true);
        run (12288, 48000);
        EXPECT_TRUE (f.bypassMixer->crossfade.current);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Both paths carry the same impulses with the same delay, so a mix of them is zero
            // everywhere else. A path that was out of line by one sample would leave a non-zero
            // value next to an impulse.
            const bool onImpulse = i >= latency && input[i - latency] != 0.0f;
            if (! onImpulse)
                ASSERT_EQ (out[i], 0.0f) << latency << " " << i;
            else
            {
                // Between the processed and the dry gain.
                ASSERT_GE (out[i], 0.5f - 1e-6f) << latency << " " << i;
                ASSERT_LE (out[i], 1.0f + 1e-6f) << latency << " " << i;
            }
        }
    }
}

TEST (QMRPublicDSP, TogglingBypassTwiceWithinTheFadeDoesNotClick)
{
    QMRPublicDSP f (makeConfig (2, 2, 64), standIn (0, 0.5f));
    Driver d (f);
    const std::vector<float> ones (64, 1.0f);
    std::vector<float> out;
    auto block = [&] {
        const auto o = d.run (ones, 64);
        out.insert (out.end(), o.begin(), o.end());
    };
    for (int i = 0; i < 10; ++i)
        block();
    d.setPower (false);
    block();
    block();
    d.setPower (true);
    block();
    d.setPower (false);
    block();
    // Long enough for the last fade to finish, so the final sample can be compared with exactly
    // 1.0.
    for (int i = 0; i < 200; ++i)
        block();
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 0.01f) << i;
    EXPECT_EQ (out.back(), 1.0f); // ends dry
    EXPECT_FALSE (f.bypassMixer->crossfade.current);
    EXPECT_FALSE (f.bypassMixer->crossfade.switching);
}

TEST (QMRPublicDSP, TrimsRampAndPowerOffMovesThemToZeroDecibels)
{
    QMRPublicDSP f (makeConfig (2, 2, 480), standIn (0, 1.0f));
    Driver d (f);
    // Parameter 11 is a trim in decibels that ends up in postGain: -6 dB is a factor of
    // 10^(-6/20), or 0.5011872. The first sample lies just below 1.0 because the gain ramps there
    // instead of jumping.
    f.dsp->setParameter (11, -6.0f, false);
    const std::vector<float> ones (48000, 1.0f);
    auto out = d.run (ones, 480);
    EXPECT_LT (out[0], 1.0f);
    EXPECT_GT (out[0], 0.99f);
    EXPECT_NEAR (out.back(), 0.5011872f, 1e-6f);
    d.setPower (false);
    d.run (std::vector<float> (4800, 1.0f), 480);
    // Switching off aims the trim at 0 dB, so that the bypassed signal ends at unity gain although
    // the parameter still says -6.
    EXPECT_EQ (f.postGain.target, 0.0f);

    f.resetState();
    EXPECT_TRUE (f.postGain.snapPending);
    EXPECT_EQ (f.getResetCount(), 1u);
}

TEST (QMRPublicDSP, MonoInputFillsBothDryChannels)
{
    for (uint32_t latency : { 0u, 10u })
    {
        QMRPublicDSP f (makeConfig (1, 2, 64), standIn (latency, 0.5f));
        Driver d (f);
        d.setPower (false);
        const auto input = impulses (640, 50);
        const auto left = d.run (input, 64, 0);
        EXPECT_EQ (left[latency], 1.0f);
        // The second run continues on the same delay line, so its impulses also arrive late by the
        // latency. Sample latency + 50 is the second impulse of this run, at 60 when the latency
        // is 10.
        const auto right = d.run (input, 64, 1);
        EXPECT_EQ (right[latency + 50], 1.0f);
    }
}

namespace
{
// Records the floating-point control register while the chain runs, which is the one place where
// the facade's temporary mode can be observed.
struct ModeProbe : QMRStandInDSP
{
    using QMRStandInDSP::QMRStandInDSP;
    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sc,
                  unsigned n, bool reserved) override
    {
        seen = vQMR_simd->readMxcsr();
        QMRStandInDSP::process (in, out, sc, n, reserved);
    }
    uint64_t seen = 0;
};
} // namespace

TEST (QMRPublicDSP, FlushesDenormalsAroundTheChainAndRestoresTheMode)
{
    std::shared_ptr<ModeProbe> probe;
    // The factory runs inside the constructor, so probe is set by the time it is used below. It
    // shares ownership with the facade.
    QMRPublicDSP f (makeConfig(), [&] (const QMRAbstractDSP::HostConfig& c) {
        probe = std::make_shared<ModeProbe> (c, 0u, 8u, 1.0f);
        return probe;
    });
    const uint64_t mask = vQMR_simd->getDenormalsMask();
    const uint64_t before = vQMR_simd->readMxcsr();
    // Clears the denormal bits first. If they were already set, the test could not tell whether
    // the facade had set them or put the old mode back.
    vQMR_simd->writeMxcsr (before & ~mask);
    Driver d (f);
    d.run (std::vector<float> (256, 0.0f), 256);
    EXPECT_EQ (probe->seen & mask, mask);
    EXPECT_EQ (vQMR_simd->readMxcsr() & mask, 0u);
    // The register belongs to the thread, so later tests would inherit the cleared bits without
    // this.
    vQMR_simd->writeMxcsr (before);
}

namespace
{
// A chain whose state goes non-finite on request and stays so until reset.
class PoisonableDSP : public QMRStandInDSP
{
public:
    using QMRStandInDSP::QMRStandInDSP;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* side,
                  unsigned n, bool reserved) override
    {
        QMRStandInDSP::process (in, out, side, n, reserved);
        // Overwrites the second half of channel 0 after normal processing, samples 32 to 63 of a
        // block of 64, so one block holds both good and bad samples.
        if (poisoned)
            for (unsigned i = n / 2; i < n; ++i)
                out.channels[0][i] = std::numeric_limits<float>::quiet_NaN();
    }
    void reset() override
    {
        // Only a reset ends the poisoning, so the chain sounds right again just when the facade
        // has really reset it.
        poisoned = false;
        ++resets;
        QMRStandInDSP::reset();
    }

    bool poisoned = false;
    int resets = 0;
};
} // namespace

TEST (QMRPublicDSP, NonFiniteInputIsSilenceOnBothPaths)
{
    std::vector<float> in (2048, 0.25f);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[101] = std::numeric_limits<float>::infinity();
    in[102] = -std::numeric_limits<float>::infinity();
    in[103] = 3.0e38f; // finite, but beyond what the chain takes
    // The NaN and both infinities become 0, while the finite 3.0e38 is limited to 1.0e6. With a
    // chain gain of 1.0 the same numbers hold on both paths.
    const auto expected = [&] (size_t i) { return i >= 100 && i < 103 ? 0.0f : i == 103 ? 1.0e6f : 0.25f; };
    for (const bool power : { true, false })
    {
        // Off from the first block: the dry path alone, without a fade.
        QMRPublicDSP f (makeConfig (2, 2, 64), standIn (0, 1.0f));
        Driver d (f);
        d.setPower (power);
        const auto out = d.run (in, 64);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], expected (i)) << i << (power ? " on" : " off");
        // Bad input is no fault of the chain, so it must not count as a recovery.
        EXPECT_EQ (f.getChainRecoveryCount(), 0u);
    }
}

TEST (QMRPublicDSP, AChainWhoseOutputGoesNonFiniteIsResetAndHeardAgain)
{
    // A plain pointer lets the test poison the chain later. It stays usable because the facade
    // holds the chain for the whole test.
    PoisonableDSP* chain = nullptr;
    QMRPublicDSP f (makeConfig (2, 2, 64), [&] (const QMRAbstractDSP::HostConfig& c) {
        auto made = std::make_shared<PoisonableDSP> (c, 0u, 0u, 0.5f);
        chain = made.get();
        return made;
    });
    Driver d (f);
    // Taken after construction, so resets made while the facade was built do not upset the count
    // below.
    const int resetsBefore = chain->resets;
    const std::vector<float> in (64, 0.5f);
    EXPECT_EQ (d.run (in, 64).back(), 0.25f);

    chain->poisoned = true;
    const auto bad = d.run (in, 64);
    for (float v : bad)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (bad[0], 0.25f); // the good half stays
    EXPECT_EQ (bad[63], 0.0f); // the bad half is silenced
    EXPECT_EQ (chain->resets, resetsBefore + 1);
    EXPECT_EQ (f.getChainRecoveryCount(), 1u);

    // One block later the gain is back at 0.5 * 0.5 = 0.25 from the first sample on, so recovery
    // leaves neither silence nor a fade behind.
    const auto after = d.run (in, 64);
    for (float v : after)
        ASSERT_EQ (v, 0.25f);
}
