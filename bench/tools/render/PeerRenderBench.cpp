#include "tools/render/HostedPlugin.h"
#include "tools/render/TestSignal.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

// Our VST3 beside LV2 peers that users pick for the same job, all at their
// default parameters, through the render host's plug-in interface. Each
// iteration renders the same 60 s stereo 48 kHz test signal; only the
// processing is timed (loading and prepare are not). Counters:
//   cpu_s_per_audio_s  process CPU seconds per second of audio
//   realtime_factor    seconds of audio per second of process CPU
//   out_rms, diff_rms  level of the output and of output minus input (the
//                      peers' defaults are not bypass-like: diff_rms > 0)
// The VST3 is the one built beside this program unless QMR_PEER_BENCH_VST3 names another.
namespace
{
using qmr::render::HostedPlugin;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double signalSeconds = 60.0;

struct Peer
{
    const char* key;
    const char* label;
    const char* plugin; // the render host's PLUGIN argument; nullptr: our VST3
};

const Peer peers[] = {
    { "ours_vst3", "Qmr MX-704 3 K7 (VST3)", nullptr },
    { "calf_compressor", "Calf Compressor (LV2)", "lv2:http://calf.sourceforge.net/plugins/Compressor" },
    { "lsp_compressor_stereo", "LSP Compressor Stereo (LV2)", "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo" },
    { "calf_tape_simulator", "Calf Tape Simulator (LV2)", "lv2:http://calf.sourceforge.net/plugins/TapeSimulator" },
};

const int blockSizes[] = { 512, 64 };

struct Result
{
    double cpuPerAudioSecond = 0.0;
    double realtimeFactor = 0.0;
};

std::map<std::pair<int, int>, Result>& results() // (block size, peer index)
{
    static std::map<std::pair<int, int>, Result> r;
    return r;
}

const juce::AudioBuffer<float>& testSignal()
{
    static const auto signal = qmr::render::TestSignal::make (sampleRate, numChannels, signalSeconds);
    return signal;
}

juce::String ourVst3()
{
    if (const char* env = std::getenv ("QMR_PEER_BENCH_VST3"); env != nullptr && *env != 0)
        return env;
    return QMR_VST3_PATH;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Runs input[from, from + length) through the plug-in, block by block, into output.
void render (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
             juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi, int from, int length)
{
    const int blockSize = block.getNumSamples();
    for (int pos = from; pos < from + length; pos += blockSize)
    {
        const int n = std::min (blockSize, from + length - pos);
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            part.copyFrom (c, 0, input, c, pos, n);
        plugin.process (part, midi);
        for (int c = 0; c < numChannels; ++c)
            output.copyFrom (c, pos, part, c, 0, n);
    }
}

void renderPeer (benchmark::State& state, int peerIndex, int blockSize)
{
    const auto& peer = peers[peerIndex];
    const juce::String argument = peer.plugin != nullptr ? juce::String (peer.plugin) : ourVst3();

    std::unique_ptr<HostedPlugin> plugin;
    try
    {
        plugin = HostedPlugin::open (argument);
        plugin->prepare (sampleRate, blockSize, numChannels);
    }
    catch (const std::exception& e)
    {
        const juce::String why (e.what());
        const bool missing = why.contains ("is installed") || why.contains ("not found");
        state.SkipWithError ((juce::String (peer.label) + (missing ? " not installed: " : " cannot be loaded: ") + why)
                                 .toRawUTF8());
        return;
    }

    const auto& input = testSignal();
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, length);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    const juce::MidiBuffer midi;
    juce::ScopedNoDenormals noDenormals;

    // One second to settle caches and the plug-in's first-block work, not timed.
    render (*plugin, input, output, block, midi, 0, (int) sampleRate);

    double cpu = 0.0;
    for (auto _ : state)
    {
        const double start = processCpuSeconds();
        render (*plugin, input, output, block, midi, 0, length);
        cpu += processCpuSeconds() - start;
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    double outSquares = 0.0, diffSquares = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* out = output.getReadPointer (c);
        const float* in = input.getReadPointer (c);
        for (int i = 0; i < length; ++i)
        {
            outSquares += (double) out[i] * out[i];
            diffSquares += ((double) out[i] - in[i]) * ((double) out[i] - in[i]);
        }
    }
    plugin->release();
    if (! std::isfinite (outSquares) || outSquares == 0.0)
    {
        state.SkipWithError ((juce::String (peer.label) + ": the output is silent or not finite").toRawUTF8());
        return;
    }

    const double audioSeconds = signalSeconds * (double) state.iterations();
    Result r { cpu / audioSeconds, audioSeconds / cpu };
    results()[{ blockSize, peerIndex }] = r;
    state.counters["cpu_s_per_audio_s"] = r.cpuPerAudioSecond;
    state.counters["realtime_factor"] = r.realtimeFactor;
    state.counters["out_rms"] = std::sqrt (outSquares / (numChannels * (double) length));
    state.counters["diff_rms"] = std::sqrt (diffSquares / (numChannels * (double) length));
    state.SetItemsProcessed (state.iterations() * (int64_t) length);
}

void printSummary()
{
    std::printf ("\nPeers beside ours: %g s stereo test signal at %g Hz, default parameters,\n"
                 "process CPU seconds per second of audio (lower is faster)\n\n",
                 signalSeconds, sampleRate);
    std::printf ("%-6s %-30s %14s %12s %16s\n", "block", "plug-in", "cpu s/audio s", "RT factor", "ratio peer/ours");
    for (int block : blockSizes)
    {
        const auto ours = results().find ({ block, 0 });
        for (int p = 0; p < (int) std::size (peers); ++p)
        {
            const auto it = results().find ({ block, p });
            if (it == results().end())
            {
                std::printf ("%-6d %-30s %14s %12s %16s\n", block, peers[p].label, "-", "-", "-");
                continue;
            }
            char ratio[32] = "-";
            if (ours != results().end() && ours->second.cpuPerAudioSecond > 0.0)
                std::snprintf (ratio, sizeof (ratio), "%.3f", it->second.cpuPerAudioSecond / ours->second.cpuPerAudioSecond);
            std::printf ("%-6d %-30s %14.6f %12.1f %16s\n", block, peers[p].label, it->second.cpuPerAudioSecond,
                         it->second.realtimeFactor, ratio);
        }
    }
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    for (int block : blockSizes)
        for (int p = 0; p < (int) std::size (peers); ++p)
            benchmark::RegisterBenchmark ((std::string ("peer/") + peers[p].key + "/" + std::to_string (block)).c_str(),
                                          [p, block] (benchmark::State& s) { renderPeer (s, p, block); })
                ->Unit (benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime()
                ->MinTime (3.0);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
