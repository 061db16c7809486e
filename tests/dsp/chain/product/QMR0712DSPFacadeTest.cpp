#include "dsp/blocks/base/QMRPublicDSP.h"
#include "dsp/chain/product/QMR0712DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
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

std::shared_ptr<QMRAbstractDSP> productChain (const QMRAbstractDSP::HostConfig& c)
{
    return std::make_shared<QMR0712DSP> (c, 0u);
}

// Runs the facade as the processor does; returns the left output.
std::vector<float> run (QMRPublicDSP& f, const std::vector<float>& input, unsigned n,
                        const std::function<void (size_t)>& before = {})
{
    QMRAudioBuffer<float> out (f.outputBuffer.numChannels);
    out.setSize (static_cast<uint32_t> (f.hostConfig.blockSize));
    std::vector<float> result;
    for (size_t start = 0; start < input.size(); start += n)
    {
        if (before)
            before (start);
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

std::vector<float> noise (size_t length, float amp)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-amp, amp);
    std::vector<float> x (length);
    for (auto& v : x)
        v = u (rng);
    return x;
}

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
    const auto in = noise (static_cast<size_t> (fs * 0.5), 0.9f);
    const auto out = run (f, in, 300);
    // After the bypass fade the dry path alone is heard.
    const auto settled = static_cast<size_t> (fs * 0.1);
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
        if (start > 0 && start % every < 256)
            f.dsp->setParameter (QMR0712DSP::masterSlot, (start / every) % 2 ? 0.0f : 1.0f, false);
    });
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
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
            in[i] = static_cast<float> (0.01 * std::sin (2.0 * 3.141592653589793 * 500.0 * static_cast<double> (i) / 48000.0));
        const auto out = run (f, in, 256);
        float p = 0.0f;
        for (size_t i = 24000; i < out.size(); ++i)
            p = std::max (p, std::abs (out[i]));
        return p;
    };
    const float unity = level (0.0f);
    ASSERT_GT (unity, 0.001f);
    EXPECT_NEAR (level (-6.0206f) / unity, 0.5f, 0.01f);
}
