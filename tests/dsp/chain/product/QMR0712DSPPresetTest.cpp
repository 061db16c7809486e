/*
 * Renders one synthetic drum and chord programme through the chain for each preset in the JSON
 * file, then checks that the output is finite, within the output clipper's ceiling and within 2 dB
 * of the input's loudness. The programme is built once and shared, while each preset gets a newly
 * built chain, so no state carries over between presets. Rendering returns sums and extremes
 * instead of audio, and the test turns them into decibels.
 */
#include "dsp/blocks/base/QMRPublicDSP.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;

// Kick, snare and hats over a slow three-note chord, about -12 dBFS RMS.
std::vector<float> programme (size_t length)
{
    std::vector<float> x (length);
    // The fixed seed gives the same noise on each run; the generator relies on unsigned arithmetic
    // wrapping around.
    uint32_t seed = 1;
    auto white = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, so the quotient lies in [0, 2) and the result in [-1,
        // 1).
        return static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
    };
    const auto beat = static_cast<size_t> (fs * 0.25);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / fs;
        const size_t inBeat = i % beat;
        const size_t step = (i / beat) % 4;
        const double tb = static_cast<double> (inBeat) / fs;
        double v = 0.0;
        if (step == 0 || step == 2)
            v += 0.9 * std::exp (-tb * 18.0) * std::sin (2.0 * pi * (50.0 + 80.0 * std::exp (-tb * 40.0)) * tb);
        if (step == 1 || step == 3)
            v += 0.5 * std::exp (-tb * 25.0) * (0.6 * white() + 0.4 * std::sin (2.0 * pi * 190.0 * tb));
        v += 0.12 * std::exp (-tb * 90.0) * white();
        for (double f : { 220.0, 277.18, 329.63 })
            v += 0.07 * std::sin (2.0 * pi * f * t * (1.0 + 0.002 * std::sin (0.5 * t)));
        x[i] = static_cast<float> (v);
    }
    return x;
}

struct Measure
{
    // Despite the names these hold sums of squares over the left channel. Both cover the same
    // samples, so their ratio is a power ratio without dividing by a count or taking roots.
    double inputRms = 0.0, outputRms = 0.0;
    float peak = 0.0f, minCompGain = 1.0f, ceiling = 1.0f;
    bool finite = true;
};

Measure render (const nlohmann::json& values, const std::vector<float>& in)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = 512;
    c.sampleRate = fs;
    c.numInputs = c.numOutputs = 2;
    c.channelTypes = { 1, 2 };
    QMRPublicDSP f (
        c, [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); });
    // Each key is a slot number written as text; std::stoi throws on a key that doesn't start with
    // a number.
    for (auto it = values.begin(); it != values.end(); ++it)
        f.dsp->setParameter (static_cast<unsigned> (std::stoi (it.key())), it.value().get<float>(), true);
    auto& chain = static_cast<QMR0712DSP&> (*f.dsp);
    QMRAudioBuffer<float> out (2);
    out.setSize (512);
    Measure m;
    m.ceiling = static_cast<float> (chain.outputClipper.core.getCeiling());
    // Blocks that start within the first second are processed but not measured: at 48 kHz
    // measuring begins at sample 48128, the first multiple of 512 past 48000.
    const size_t settle = static_cast<size_t> (fs);
    for (size_t start = 0; start < in.size(); start += 512)
    {
        const auto k = static_cast<unsigned> (std::min<size_t> (512, in.size() - start));
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            std::copy_n (in.begin() + static_cast<std::ptrdiff_t> (start), k, f.inputBuffer.channels[ch]);
            f.outputBuffer.channels[ch] = out.channels[ch];
        }
        f.outputBuffer.numSamples = k;
        f.process (k);
        if (start < settle)
            continue;
        for (unsigned i = 0; i < k; ++i)
        {
            const float y = out.channels[0][i];
            // The flag is needed beside the peak because std::max keeps its first argument when
            // the second is NaN, so a NaN would never show in the peak.
            m.finite = m.finite && std::isfinite (y);
            m.peak = std::max (m.peak, std::abs (y));
            m.outputRms += static_cast<double> (y) * y;
            m.inputRms += static_cast<double> (in[start + i]) * in[start + i];
            m.minCompGain = std::min (m.minCompGain, chain.compMeter.gain.channels[0][i]);
        }
    }
    return m;
}
} // namespace

TEST (QMR0712DSPPresets, EveryFactoryPresetSoundsFiniteUnderTheCeilingAndNearUnityLoudness)
{
    std::ifstream file (std::string (qmrtest::sourceDir()) + "/resources/presets/TKPresets.json");
    ASSERT_TRUE (file.good());
    const auto doc = nlohmann::json::parse (file);
    const auto in = programme (static_cast<size_t> (fs * 6.0));
    int count = 0;
    for (const auto& product : doc)
        for (const auto& section : product["sections"])
            for (const auto& preset : section["presets"])
            {
                const auto name = preset["name"].get<std::string>();
                const auto m = render (preset["values"], in);
                const double gainDb = 10.0 * std::log10 (m.outputRms / m.inputRms);
                std::printf ("%-20s level %+6.2f dB  peak %.4f  opto GR %5.2f dB\n", name.c_str(), gainDb, m.peak,
                             -20.0 * std::log10 (std::max (m.minCompGain, 1e-6f)));
                EXPECT_TRUE (m.finite) << name;
                EXPECT_LE (m.peak, m.ceiling * 1.000001f) << name;
                // Presets are level-matched to the input within 2 dB.
                EXPECT_LT (std::abs (gainDb), 2.0) << name;
                ++count;
            }
    // Without this, a file with empty lists would pass with nothing rendered.
    EXPECT_GT (count, 5);
}
