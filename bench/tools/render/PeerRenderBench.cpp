#include "tools/render/HostedPlugin.h"
#include "tools/render/TestSignal.h"
#include "tests/support/TreePaths.h"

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
// defaults, through the render host's plug-in interface. Every rate and
// block size is measured in one interleaved run: all instances are opened
// and warmed up first (one untimed second each), then each round goes
// through every setting, in an order turned by one setting a round, and
// within a setting through the stereo test signal in segments of half a
// second, each segment rendered by ours, by the chain and by the reference
// in turn, ours first in even rounds and last in odd ones. A change of the
// machine's load thus falls on ours and on the chain alike. Only the
// processing is timed (process CPU time). Counters per setting:
//   ours_cpu, chain_cpu   process CPU seconds per second of audio, medians over the rounds
//   ratio                 the median over the rounds of ours / chain (lower is better for us)
//   ratio_low, ratio_high the lowest and highest round's ratio
//   <peer>_cpu            each of the chain's plug-ins alone
// The summary printed at the end holds the same figures, plus Calf
// Compressor alone for reference. Every benchmark reports from the same
// run, made when the first one runs. The VST3 is the one built beside this
// program unless QMR_PEER_BENCH_VST3 names another; QMR_PEER_BENCH_ROUNDS
// sets the rounds (9) and QMR_PEER_BENCH_SECONDS the signal length (10).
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

struct Result
{
    double ours = 0.0, chain = 0.0, referencePeer = 0.0;
    double ratio = 0.0, ratioLow = 0.0, ratioHigh = 0.0;
    double stage[std::size (chainPeers)] {};
};

// One setting's instances, signal and per-round times.
struct Condition
{
    Setting setting;
    std::unique_ptr<HostedPlugin> mine, referencePlugin;
    std::vector<std::unique_ptr<HostedPlugin>> chain;
    juce::AudioBuffer<float> input, oursOut, chainOut, referenceOut, block;
    std::vector<double> oursTimes, chainTimes, refTimes, ratios, stageTimes[std::size (chainPeers)];
    bool audible = true;
};

// Runs samples [from, from + length) of buffer through the plug-in in place,
// block by block; returns the process CPU seconds.
double render (HostedPlugin& plugin, juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& block,
               const juce::MidiBuffer& midi, int from, int length)
{
    const int blockSize = block.getNumSamples();
    const int end = from + length;
    const double start = processCpuSeconds();
    for (int pos = from; pos < end; pos += blockSize)
    {
        const int n = std::min (blockSize, end - pos);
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

// One round of a setting: the whole signal in segments, ours, the chain and
// the reference in turn on each.
void renderRound (Condition& k, bool oursFirst, double seconds)
{
    const juce::MidiBuffer midi;
    const int length = k.input.getNumSamples();
    const int segment = std::max (k.setting.blockSize,
                                  (int) (0.5 * k.setting.sampleRate) / k.setting.blockSize * k.setting.blockSize);
    k.oursOut.makeCopyOf (k.input, true);
    k.chainOut.makeCopyOf (k.input, true);
    k.referenceOut.makeCopyOf (k.input, true);
    double ours = 0.0, ref = 0.0, stages[std::size (chainPeers)] {};
    for (int from = 0; from < length; from += segment)
    {
        const int n = std::min (segment, length - from);
        const auto runOurs = [&] { ours += render (*k.mine, k.oursOut, k.block, midi, from, n); };
        if (oursFirst)
            runOurs();
        for (size_t p = 0; p < k.chain.size(); ++p)
            stages[p] += render (*k.chain[p], k.chainOut, k.block, midi, from, n);
        ref += render (*k.referencePlugin, k.referenceOut, k.block, midi, from, n);
        if (! oursFirst)
            runOurs();
    }
    double chain = 0.0;
    for (size_t p = 0; p < k.chain.size(); ++p)
    {
        k.stageTimes[p].push_back (stages[p] / seconds);
        chain += stages[p] / seconds;
    }
    k.oursTimes.push_back (ours / seconds);
    k.chainTimes.push_back (chain);
    k.refTimes.push_back (ref / seconds);
    k.ratios.push_back (chain > 0.0 ? ours / seconds / chain : 0.0);
    k.audible = k.audible && finiteAndAudible (k.oursOut) && finiteAndAudible (k.chainOut);
}

struct Run
{
    std::map<int, Result> results; // by index into settings
    std::string error;
};

Run measureAll()
{
    Run run;
    const double seconds = envInt ("QMR_PEER_BENCH_SECONDS", 10);
    const int rounds = envInt ("QMR_PEER_BENCH_ROUNDS", 9);
    std::vector<Condition> conditions (std::size (settings));
    try
    {
        for (size_t i = 0; i < std::size (settings); ++i)
        {
            auto& k = conditions[i];
            k.setting = settings[i];
            k.mine = openPeer (ours, k.setting);
            for (const auto& p : chainPeers)
                k.chain.push_back (openPeer (p, k.setting));
            k.referencePlugin = openPeer (reference, k.setting);
            k.input = qmr::render::TestSignal::make (k.setting.sampleRate, numChannels, seconds);
            k.block.setSize (numChannels, k.setting.blockSize);
        }
    }
    catch (const std::exception& e)
    {
        const juce::String why (e.what());
        const bool missing = why.contains ("is installed") || why.contains ("not found");
        run.error = (juce::String (missing ? "a plug-in is not installed (tools/install-bench-peers.sh): "
                                           : "a plug-in cannot be loaded: ")
                     + why)
                        .toStdString();
        return run;
    }
    juce::ScopedNoDenormals noDenormals;

    // One untimed second through every instance: caches and first-block work.
    const juce::MidiBuffer midi;
    for (auto& k : conditions)
    {
        juce::AudioBuffer<float> settle (numChannels, (int) k.setting.sampleRate);
        for (int c = 0; c < numChannels; ++c)
            settle.copyFrom (c, 0, k.input, c, 0, settle.getNumSamples());
        const int n = settle.getNumSamples();
        render (*k.mine, settle, k.block, midi, 0, n);
        for (auto& p : k.chain)
            render (*p, settle, k.block, midi, 0, n);
        render (*k.referencePlugin, settle, k.block, midi, 0, n);
    }

    const size_t count = conditions.size();
    for (int r = 0; r < rounds; ++r)
        for (size_t j = 0; j < count; ++j)
            renderRound (conditions[(j + (size_t) r) % count], r % 2 == 0, seconds);

    for (size_t i = 0; i < count; ++i)
    {
        auto& k = conditions[i];
        k.mine->release();
        for (auto& p : k.chain)
            p->release();
        k.referencePlugin->release();
        if (! k.audible)
        {
            run.error = "an output is silent or not finite";
            return run;
        }
        Result r;
        r.ours = median (k.oursTimes);
        r.chain = median (k.chainTimes);
        r.referencePeer = median (k.refTimes);
        r.ratio = median (k.ratios);
        r.ratioLow = *std::min_element (k.ratios.begin(), k.ratios.end());
        r.ratioHigh = *std::max_element (k.ratios.begin(), k.ratios.end());
        for (size_t p = 0; p < std::size (chainPeers); ++p)
            r.stage[p] = median (k.stageTimes[p]);
        run.results[(int) i] = r;
    }
    return run;
}

const Run*& madeRun()
{
    static const Run* run = nullptr;
    return run;
}

const Run& theRun()
{
    static const Run run = measureAll();
    madeRun() = &run;
    return run;
}

void compareWithChain (benchmark::State& state, int settingIndex)
{
    for (auto _ : state)
        theRun();
    const Run& run = theRun();
    if (! run.error.empty())
    {
        state.SkipWithError (run.error.c_str());
        return;
    }
    const Result& r = run.results.at (settingIndex);
    state.counters["ours_cpu"] = r.ours;
    state.counters["chain_cpu"] = r.chain;
    state.counters["ratio"] = r.ratio;
    state.counters["ratio_low"] = r.ratioLow;
    state.counters["ratio_high"] = r.ratioHigh;
    for (size_t k = 0; k < std::size (chainPeers); ++k)
        state.counters[std::string (chainPeers[k].key) + "_cpu"] = r.stage[k];
}

void printSummary()
{
    if (madeRun() == nullptr)
        return;
    const auto& results = madeRun()->results;
    std::printf ("\nOurs beside the peer chain (%s -> %s -> %s), default parameters,\n"
                 "process CPU seconds per second of audio, medians of interleaved rounds (lower is faster);\n"
                 "ours/chain is the median of the rounds' ratios, low-high the lowest and highest round's\n\n",
                 chainPeers[0].label, chainPeers[1].label, chainPeers[2].label);
    std::printf ("%-8s %-6s %10s %10s %12s %13s %10s %10s %10s %10s\n", "rate", "block", "ours", "chain", "ours/chain",
                 "low-high", "lsp comp", "x42 dpl", "calf tape", "calf comp");
    for (int i = 0; i < (int) std::size (settings); ++i)
    {
        const auto it = results.find (i);
        if (it == results.end())
        {
            std::printf ("%-8g %-6d %10s\n", settings[i].sampleRate, settings[i].blockSize, "-");
            continue;
        }
        const Result& r = it->second;
        std::printf ("%-8g %-6d %10.5f %10.5f %12.3f %6.3f-%6.3f %10.5f %10.5f %10.5f %10.5f\n", settings[i].sampleRate,
                     settings[i].blockSize, r.ours, r.chain, r.ratio, r.ratioLow, r.ratioHigh, r.stage[0], r.stage[1],
                     r.stage[2], r.referencePeer);
    }
    // Our cost from 48 to 192 kHz, per block size measured at both.
    for (int i = 0; i < (int) std::size (settings); ++i)
        for (int j = 0; j < (int) std::size (settings); ++j)
        {
            const auto low = results.find (i), high = results.find (j);
            if (settings[i].sampleRate != 48000.0 || settings[j].sampleRate != 192000.0
                || settings[i].blockSize != settings[j].blockSize || low == results.end() || high == results.end()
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
