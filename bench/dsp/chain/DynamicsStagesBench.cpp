#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/softclip/QMR0654DSP.h"
#include "dsp/chain/softclip/QMR0654EvenkeelClipper.h"
#include "dsp/chain/softclip/QMR0654Sidechain.h"
#include "dsp/chain/softclip/QMR0654XformerOversampling.h"
#include "dsp/chain/product/QMR0712Clipper.h"
#include "dsp/chain/opto/QMROptoCompressor.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// Every benchmark runs stereo blocks of 256 samples of a 2 kHz tone at
// -3 dBFS with bursts to +12 dB; items are stereo samples.
namespace
{
constexpr unsigned blockSize = 256;

struct Signal
{
    explicit Signal (double fs) : block (2)
    {
        block.setSize (blockSize);
        source.resize (static_cast<size_t> (fs));
        for (size_t i = 0; i < source.size(); ++i)
        {
            const double level = (i / 4800) % 4 == 0 ? 2.8 : 0.7;
            source[i] = level * std::sin (2.0 * 3.141592653589793 * 2000.0 * static_cast<double> (i) / fs);
        }
    }
    // The next block of the looped tone.
    QMRAudioBuffer<double>& next()
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < blockSize; ++i)
                block.channels[c][i] = source[(position + i) % source.size()];
        position = (position + blockSize) % source.size();
        return block;
    }
    QMRAudioBuffer<double> block;
    std::vector<double> source;
    size_t position = 0;
};

double rateOf (const benchmark::State& state)
{
    return static_cast<double> (state.range (0));
}

void finish (benchmark::State& state)
{
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * blockSize);
    // Seconds of processing per second of audio: the share of real time.
    state.counters["realTime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize
                                                         / rateOf (state),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OptoCompressor (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    QMROptoCompressor comp (QMRAudioParams (2, blockSize, rateOf (state), resetter), false, 0);
    resetter->resetAll();
    comp.setCompAmount (1.5);
    comp.setSlowness (0.5);
    comp.setMix (1.0);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        comp.process (s.next(), nullptr, nullptr, blockSize, false);
        benchmark::ClobberMemory();
    }
    finish (state);
}

void EvenkeelClipper (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    const QMRAudioParams params (2, blockSize, rateOf (state), resetter);
    QMR0654EvenkeelClipper core (params, 0);
    resetter->resetAll();
    core.setDrive (0.5, true);
    core.amount = 1.0;
    core.enabled = true;
    core.updateState();
    QMRAudioBuffer<double> gain (2);
    gain.setSize (blockSize);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        auto& b = s.next();
        for (unsigned c = 0; c < 2; ++c)
            std::fill_n (gain.channels[c], blockSize, 1.0);
        core.process (b, b, gain, blockSize);
        benchmark::ClobberMemory();
    }
    finish (state);
}

void OutputClipper (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    QMR0712Clipper clipper (QMRAudioParams (2, blockSize, rateOf (state), resetter), 0);
    resetter->resetAll();
    clipper.setSpeed (0.75);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        clipper.process (s.next(), blockSize);
        benchmark::ClobberMemory();
    }
    finish (state);
}

void Transformer (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    QMRArray<double> a (blockSize), b (blockSize);
    QMR0654XformerOversampling stage (QMRAudioParams (2, blockSize, rateOf (state), resetter), false, a, b);
    stage.stateFader.setState (QMR0654XFadeData::modes()[0]);
    QMRAudioBuffer<double> gain (2);
    gain.setSize (blockSize);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        stage.process (s.next(), gain, blockSize);
        benchmark::ClobberMemory();
    }
    finish (state);
}

void DetectorFrontEnd (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    QMR0654Sidechain sidechain (QMRAudioParams (2, blockSize, rateOf (state), resetter), false);
    resetter->resetAll();
    sidechain.setListenLatency (192);
    sidechain.setTiltGain (3.0);
    sidechain.highPass.setCutoff (125.0);
    sidechain.lowPass.setCutoff (4000.0);
    sidechain.highPass.setDrive (3.0);
    sidechain.highPass.setSlope (0.3);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        auto& b = s.next();
        sidechain.processDetector (b, nullptr, false, blockSize);
        sidechain.mixListen (b, blockSize);
        benchmark::ClobberMemory();
    }
    finish (state);
}

// The "Clip" stage as the product runs it: defaults, process64 in place.
void SoftClipProcessor (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    QMRAbstractDSP::HostConfig config;
    config.blockSize = blockSize;
    config.sampleRate = rateOf (state);
    config.numInputs = config.numOutputs = 2;
    config.channelTypes = { 1, 2 };
    QMR0654DSP dsp (config, 0);
    dsp.reset();
    dsp.setParameter (QMR0654Parameters::scd, static_cast<float> (state.range (1)), true);
    Signal s (rateOf (state));
    for (auto _ : state)
    {
        auto& b = s.next();
        dsp.beginBlock();
        dsp.process64 (b, b, nullptr, blockSize, false);
        dsp.endBlock();
        benchmark::ClobberMemory();
    }
    finish (state);
}
} // namespace

BENCHMARK (OptoCompressor)->Arg (48000)->Arg (96000);
BENCHMARK (EvenkeelClipper)->Arg (48000)->Arg (96000);
BENCHMARK (OutputClipper)->Arg (48000)->Arg (96000);
BENCHMARK (Transformer)->Arg (48000)->Arg (96000);
BENCHMARK (DetectorFrontEnd)->Arg (48000)->Arg (96000);
BENCHMARK (SoftClipProcessor)->Args ({ 48000, 100 })->Args ({ 96000, 100 })->Args ({ 48000, 200 });
