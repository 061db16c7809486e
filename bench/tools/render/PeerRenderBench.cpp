#include "tools/render/HostedPlugin.h"
#include "tools/render/TestSignal.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Our VST3 beside the LV2 plug-ins a producer would chain for the same job:
// LSP Compressor Stereo, then x42 dpl (true peak on), then Calf Tape
// Simulator, each fed the previous one's output, all otherwise at their
// defaults, through the render host's plug-in interface. Per rate and block
// size, ours and the chain render the same stereo test signal in
// interleaved rounds; only the processing is timed (process CPU time;
// loading and prepare are not). Counters (medians over the rounds):
//   ours_cpu, chain_cpu   process CPU seconds per second of audio
//   ratio                 ours / chain (lower is better for us)
//   <peer>_cpu            each of the chain's plug-ins alone
// The summary printed at the end holds the same figures, plus Calf
// Compressor alone for reference. The VST3 is the one built beside this
// program unless QMR_PEER_BENCH_VST3 names another; QMR_PEER_BENCH_ROUNDS
// sets the rounds (5) and QMR_PEER_BENCH_SECONDS the signal length (20).
namespace
{
using qmr::render::HostedPlugin;

constexpr int numChannels = 2;

struct Peer
{
    const char* key;
    const char* label;
    const char* plugin; // the render host's PLUGIN argument; nullptr: our VST3
    const char* switchOn = nullptr; // name of a parameter set to its maximum
};

const Peer ours { "ours", "Qmr MX-704 3 K7 (VST3)", nullptr };
const Peer chainPeers[] = {
    { "lsp_compressor_stereo", "LSP Compressor Stereo (LV2)", "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo" },
    { "x42_dpl", "x42 dpl, true peak (LV2)", "lv2:http://gareus.org/oss/lv2/dpl#stereo", "True Peak" },
    { "calf_tape_simulator", "Calf Tape Simulator (LV2)", "lv2:http://calf.sourceforge.net/plugins/TapeSimulator" },
};
const Peer reference { "calf_compressor", "Calf Compressor (LV2)",
                       "lv2:http://calf.sourceforge.net/plugins/Compressor" };

struct Setting
{
    double sampleRate;
    int blockSize;
};
const Setting settings[] = { { 44100.0, 64 }, { 44100.0, 512 }, { 48000.0, 64 },  { 48000.0, 512 },
                             { 96000.0, 64 }, { 96000.0, 512 }, { 192000.0, 64 }, { 192000.0, 512 } };

int envInt (const char* name, int fallback)
{
    if (const char* env = std::getenv (name); env != nullptr && *env != 0)
        return std::max (1, std::atoi (env));
    return fallback;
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

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 == 1 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

std::unique_ptr<HostedPlugin> openPeer (const Peer& peer, const Setting& s)
{
    std::unique_ptr<HostedPlugin> plugin;
    try
    {
        plugin = HostedPlugin::open (peer.plugin != nullptr ? juce::String (peer.plugin) : ourVst3());
        plugin->prepare (s.sampleRate, s.blockSize, numChannels);
    }
    catch (const std::exception& e)
    {
        throw std::runtime_error (std::string (peer.label) + ": " + e.what());
    }
    if (peer.switchOn != nullptr)
    {
        bool found = false;
        for (int i = 0; i < plugin->getNumParameters(); ++i)
            if (plugin->getParameterInfo (i).name == peer.switchOn)
            {
                plugin->setParameter (i, 1.0f);
                found = true;
            }
        if (! found)
            throw std::runtime_error (std::string (peer.label) + " has no parameter " + peer.switchOn);
    }
    return plugin;
}

// Runs buffer through the plug-in in place, block by block; returns the process CPU seconds.
double render (HostedPlugin& plugin, juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& block,
               const juce::MidiBuffer& midi)
{
    const int blockSize = block.getNumSamples();
    const int length = buffer.getNumSamples();
    const double start = processCpuSeconds();
    for (int pos = 0; pos < length; pos += blockSize)
    {
        const int n = std::min (blockSize, length - pos);
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            part.copyFrom (c, 0, buffer, c, pos, n);
        plugin.process (part, midi);
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, pos, part, c, 0, n);
    }
    return processCpuSeconds() - start;
}

bool finiteAndAudible (const juce::AudioBuffer<float>& b)
{
    double squares = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            squares += (double) b.getSample (c, i) * b.getSample (c, i);
    return std::isfinite (squares) && squares > 0.0;
}

struct Result
{
    double ours = 0.0, chain = 0.0, referencePeer = 0.0;
    double stage[std::size (chainPeers)] {};
};
std::map<int, Result>& results() // by index into settings
{
    static std::map<int, Result> r;
    return r;
}

void compareWithChain (benchmark::State& state, int settingIndex)
{
    const Setting& s = settings[settingIndex];
    const double seconds = envInt ("QMR_PEER_BENCH_SECONDS", 20);
    const int rounds = envInt ("QMR_PEER_BENCH_ROUNDS", 5);

    std::unique_ptr<HostedPlugin> mine, calfCompressor;
    std::vector<std::unique_ptr<HostedPlugin>> chain;
    try
    {
        mine = openPeer (ours, s);
        for (const auto& p : chainPeers)
            chain.push_back (openPeer (p, s));
        calfCompressor = openPeer (reference, s);
    }
    catch (const std::exception& e)
    {
        const juce::String why (e.what());
        const bool missing = why.contains ("is installed") || why.contains ("not found");
        state.SkipWithError ((juce::String (missing ? "a plug-in is not installed (tools/install-bench-peers.sh): "
                                                    : "a plug-in cannot be loaded: ")
                              + why)
                                 .toRawUTF8());
        return;
    }

    const auto input = qmr::render::TestSignal::make (s.sampleRate, numChannels, seconds);
    juce::AudioBuffer<float> buffer (numChannels, input.getNumSamples());
    juce::AudioBuffer<float> block (numChannels, s.blockSize);
    const juce::MidiBuffer midi;
    juce::ScopedNoDenormals noDenormals;

    // One pass each to settle caches and first-block work, not timed.
    {
        juce::AudioBuffer<float> settle (numChannels, (int) s.sampleRate);
        for (int c = 0; c < numChannels; ++c)
            settle.copyFrom (c, 0, input, c, 0, settle.getNumSamples());
        render (*mine, settle, block, midi);
        for (auto& p : chain)
            render (*p, settle, block, midi);
        render (*calfCompressor, settle, block, midi);
    }

    std::vector<double> oursTimes, chainTimes, refTimes, stageTimes[std::size (chainPeers)];
    bool audible = true;
    for (auto _ : state)
    {
        for (int r = 0; r < rounds; ++r)
        {
            buffer.makeCopyOf (input, true);
            oursTimes.push_back (render (*mine, buffer, block, midi) / seconds);
            audible = audible && finiteAndAudible (buffer);

            buffer.makeCopyOf (input, true);
            double total = 0.0;
            for (size_t k = 0; k < chain.size(); ++k)
            {
                const double t = render (*chain[k], buffer, block, midi) / seconds;
                stageTimes[k].push_back (t);
                total += t;
            }
            chainTimes.push_back (total);
            audible = audible && finiteAndAudible (buffer);

            buffer.makeCopyOf (input, true);
            refTimes.push_back (render (*calfCompressor, buffer, block, midi) / seconds);
        }
    }
    mine->release();
    for (auto& p : chain)
        p->release();
    calfCompressor->release();
    if (! audible)
    {
        state.SkipWithError ("an output is silent or not finite");
        return;
    }

    Result r;
    r.ours = median (oursTimes);
    r.chain = median (chainTimes);
    r.referencePeer = median (refTimes);
    for (size_t k = 0; k < std::size (chainPeers); ++k)
        r.stage[k] = median (stageTimes[k]);
    results()[settingIndex] = r;
    state.counters["ours_cpu"] = r.ours;
    state.counters["chain_cpu"] = r.chain;
    state.counters["ratio"] = r.chain > 0.0 ? r.ours / r.chain : 0.0;
    for (size_t k = 0; k < std::size (chainPeers); ++k)
        state.counters[std::string (chainPeers[k].key) + "_cpu"] = r.stage[k];
}

void printSummary()
{
    std::printf ("\nOurs beside the peer chain (%s -> %s -> %s), default parameters,\n"
                 "process CPU seconds per second of audio, medians of interleaved rounds (lower is faster)\n\n",
                 chainPeers[0].label, chainPeers[1].label, chainPeers[2].label);
    std::printf ("%-8s %-6s %10s %10s %12s %10s %10s %10s %10s\n", "rate", "block", "ours", "chain", "ours/chain",
                 "lsp comp", "x42 dpl", "calf tape", "calf comp");
    for (int i = 0; i < (int) std::size (settings); ++i)
    {
        const auto it = results().find (i);
        if (it == results().end())
        {
            std::printf ("%-8g %-6d %10s\n", settings[i].sampleRate, settings[i].blockSize, "-");
            continue;
        }
        const Result& r = it->second;
        std::printf ("%-8g %-6d %10.5f %10.5f %12.3f %10.5f %10.5f %10.5f %10.5f\n", settings[i].sampleRate,
                     settings[i].blockSize, r.ours, r.chain, r.chain > 0.0 ? r.ours / r.chain : 0.0, r.stage[0],
                     r.stage[1], r.stage[2], r.referencePeer);
    }
    // Our cost from 48 to 192 kHz, per block size measured at both.
    for (int i = 0; i < (int) std::size (settings); ++i)
        for (int j = 0; j < (int) std::size (settings); ++j)
        {
            const auto low = results().find (i), high = results().find (j);
            if (settings[i].sampleRate != 48000.0 || settings[j].sampleRate != 192000.0
                || settings[i].blockSize != settings[j].blockSize || low == results().end() || high == results().end()
                || low->second.ours <= 0.0)
                continue;
            std::printf ("ours 48 -> 192 kHz, blocks of %d: %.2fx\n", settings[i].blockSize,
                         high->second.ours / low->second.ours);
        }
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    for (int i = 0; i < (int) std::size (settings); ++i)
        benchmark::RegisterBenchmark ((std::string ("peer_chain/") + std::to_string ((int) settings[i].sampleRate) + "/"
                                       + std::to_string (settings[i].blockSize))
                                          .c_str(),
                                      [i] (benchmark::State& st) { compareWithChain (st, i); })
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations (1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
