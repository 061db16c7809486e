// The chain's header moved once; either layout builds, so that older commits
// can be rendered for comparison.
#if __has_include("dsp/chain/product/QMR0712DSP.h")
#include "dsp/chain/product/QMR0712DSP.h"
#else
#include "dsp/chain/QMR0712DSP.h"
#endif
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

// qmr-chain-render render DIR [FILTER]
//     Runs the product chain over a fixed grid (signals x settings x orders x
//     rates, plus automation, an order change, a reset mid-stream and a
//     restart: settings restored between two resets before any block) in a
//     varying block pattern, and writes DIR/index.txt ("case latency frames"
//     per line) and one planar float32 file per case.
// qmr-chain-render compare REF NEW [LIMIT_DB]
//     Prints the peak difference of every group of cases and fails (exit 1)
//     when a case differs by more than LIMIT_DB dBFS (default -90), when a
//     latency differs or a case is missing.
// qmr-chain-render run FS BLOCK SECONDS [WARM]
//     Runs the chain at defaults over noise in fixed blocks, after WARM
//     seconds (default 0.25) outside the count, inside runBlocks (for an instruction count: valgrind --tool=callgrind
//     --toggle-collect='*runBlocks*'), and prints the blocks run and their
//     mean thread CPU time.
namespace
{
// Length of a rendered case. The sweep in makeSignal is scaled to it too, so a new value changes
// that signal and the frame counts, and compare then reports older renders as MISSING.
constexpr double seconds = 1.0;
// Capacity of the buffers in renderCase and the block size told to the DSP, so no entry of
// blockPattern may exceed it.
constexpr unsigned maxBlock = 512;
// One round is 1214 frames. At 44100 Hz, 36 rounds cover 43704 frames; 64, 64 and 17 follow, and
// the 512 entry is cut to the 251 frames that remain.
constexpr unsigned blockPattern[] = { 64, 64, 17, 512, 128, 64, 301, 64 };
constexpr double pi = 3.14159265358979323846;

// Parameter changes applied on top of the state after the first reset; an empty list leaves that
// state as it is.
struct Setting
{
    // Becomes part of the case name, hence of the file name and of compare's key. A renamed
    // setting no longer matches older renders.
    const char* name;
    std::vector<std::pair<unsigned, float>> values;
};

// Order matters to grid(): it takes the first entry as the baseline for the signals and events,
// and the last one for the extra restart case.
const std::vector<Setting>& settings()
{
    using D = QMR0712DSP;
    // Static because each Case keeps a pointer to an entry, which has to stay valid after grid()
    // returns.
    static const std::vector<Setting> s {
        { "default", {} },
        { "comp-min", { { D::compSlot, 50.0f } } },
        { "comp-max", { { D::compSlot, 200.0f } } },
        { "clip-min", { { D::clipSlot, 50.0f } } },
        { "clip-max", { { D::clipSlot, 200.0f } } },
        { "tape-min", { { D::tapeSlot, 50.0f } } },
        { "tape-max", { { D::tapeSlot, 200.0f } } },
        { "tone-min", { { D::toneSlot, 0.0f } } },
        { "tone-max", { { D::toneSlot, 200.0f } } },
        { "speed-min", { { D::speedLimitSlot, 25.0f } } },
        { "speed-max", { { D::speedLimitSlot, 99.0f } } },
        { "in-max", { { D::inputSlot, 30.0f } } },
        { "out-min", { { D::outputSlot, -30.0f } } },
        { "all-max",
          { { D::compSlot, 200.0f },
            { D::clipSlot, 200.0f },
            { D::tapeSlot, 200.0f },
            { D::toneSlot, 200.0f },
            { D::speedLimitSlot, 99.0f },
            { D::inputSlot, 12.0f } } },
    };
    return s;
}

// The first event stands for an undisturbed render; grid() starts at index 1 when it adds the
// others.
const char* const signals[] = { "mix", "sine", "sweep", "impulse" };
const char* const events[] = { "none", "automate", "order-change", "reset", "restart" };
const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

struct Case
{
    std::string name;
    const char* signal;
    // Points into the static table of settings(), not owned.
    const Setting* setting;
    const char* event;
    unsigned order;
    double fs;
};

// Varies one thing at a time instead of multiplying everything out: 4 signals, 13 further
// settings, 4 events and the extra restart make 22 combinations, each at 4 rates and in every
// order, so 88 * numOrders cases.
std::vector<Case> grid()
{
    std::vector<Case> cases;
    auto add = [&] (const char* sig, const Setting& s, const char* ev) {
        for (double fs : rates)
            for (unsigned order = 0; order < QMR0712DSP::numOrders; ++order)
                cases.push_back ({ std::string (sig) + "_" + s.name + "_" + ev + "_o" + std::to_string (order) + "_"
                                       + std::to_string (static_cast<int> (fs)),
                                   sig, &s, ev, order, fs });
    };
    for (const char* sig : signals)
        add (sig, settings()[0], events[0]);
    // Starts at 1 because the default setting with "mix" is already in from the loop over the
    // signals.
    for (size_t k = 1; k < settings().size(); ++k)
        add ("mix", settings()[k], events[0]);
    for (size_t e = 1; e < std::size (events); ++e)
        add ("mix", settings()[0], events[e]);
    // A host that restores its settings between two resets before the first block.
    add ("mix", settings().back(), "restart");
    return cases;
}

// Deterministic stereo test signals.
std::vector<std::vector<float>> makeSignal (const std::string& kind, double fs, size_t frames)
{
    std::vector<std::vector<float>> x (2, std::vector<float> (frames, 0.0f));
    // A fixed seed, local to the call, gives the same noise in every run; renders could not be
    // compared otherwise.
    uint32_t rng = 12345u;
    auto noise = [&rng] {
        rng = rng * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just below 2, so the result lies in [-1,
        // 1).
        return static_cast<double> (rng >> 8) / 8388608.0 - 1.0;
    };
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / fs;
        double l = 0.0, r = 0.0;
        if (kind == "mix")
        {
            // Chord with a slow swell, a kick and a hat on a 0.25 s grid.
            const double swell = 0.5 + 0.5 * std::sin (2.0 * pi * 0.7 * t);
            for (double f : { 110.0, 220.0 * 1.2599, 330.0, 440.0 * 1.3348 })
            {
                l += 0.12 * swell * std::sin (2.0 * pi * f * t);
                // The right channel is detuned by 0.3 % and shifted in phase, so that the two
                // channels carry different material.
                r += 0.12 * swell * std::sin (2.0 * pi * f * 1.003 * t + 0.3);
            }
            // Time since the last kick, 0 to just under 0.25 s. It drives the decay as well as the
            // falling pitch, so every kick starts from phase 0.
            const double beat = std::fmod (t, 0.25);
            const double kick = 0.8 * std::exp (-beat * 18.0)
                * std::sin (2.0 * pi * (50.0 + 120.0 * std::exp (-beat * 40.0)) * beat);
            // Shifted by half a beat, so the hats fall between the kicks: the first full one
            // starts at t = 0.125 s, while the render opens in the tail of an earlier one.
            const double hatT = std::fmod (t + 0.125, 0.25);
            const double hat = 0.25 * std::exp (-hatT * 90.0) * noise();
            l += kick + hat;
            // The hat enters the right channel inverted and weaker, which gives the mix a side
            // component; the kick is equal in both.
            r += kick - 0.7 * hat;
        }
        else if (kind == "sine")
        {
            l = 0.5 * std::sin (2.0 * pi * 997.0 * t);
            r = 0.5 * std::sin (2.0 * pi * 997.0 * t + 0.5);
        }
        else if (kind == "sweep")
        {
            // Exponential 20 Hz .. 20 kHz over the render.
            const double k = std::log (1000.0) / seconds;
            // Integral of that frequency from 0 to t. Multiplying the momentary frequency by t
            // instead would sweep too fast.
            const double phase = 2.0 * pi * 20.0 * (std::exp (k * t) - 1.0) / k;
            l = 0.5 * std::sin (phase);
            r = 0.5 * std::cos (phase);
        }
        else if (kind == "impulse")
        {
            // At 44100 Hz the period is 8820 frames, with impulses at 100, 8920, 17740, 26560 and
            // 35380. The offset of 100 leaves silence ahead of the first.
            const auto period = static_cast<size_t> (std::round (0.2 * fs));
            if (i % period == 100)
            {
                l = 0.9;
                r = -0.9;
            }
        }
        x[0][i] = static_cast<float> (l);
        x[1][i] = static_cast<float> (r);
    }
    return x;
}

struct Rendered
{
    // As reported after the last block, so an order change during the stream is included.
    int32_t latency = 0;
    std::vector<float> planar; // channel 0 then channel 1
};

// Builds a new DSP for the case, so no state carries over from the one before and a filtered
// render handles a case just as a full one does. Settings and order go in after the first reset;
// the event then acts at block boundaries while the signal is streamed through.
Rendered renderCase (const Case& c)
{
    QMRAbstractDSP::HostConfig config;
    config.blockSize = static_cast<int32_t> (maxBlock);
    config.sampleRate = c.fs;
    config.numInputs = config.numOutputs = 2;
    config.channelTypes = { 1, 2 };
    auto dsp = std::make_unique<QMR0712DSP> (config, 0);
    dsp->reset();
    for (const auto& [slot, value] : c.setting->values)
        dsp->setParameter (slot, value, true);
    if (c.order != 0)
        dsp->setParameter (QMR0712DSP::orderSlot, static_cast<float> (c.order), true);
    // The second of the two resets, with settings and order already in place and no block
    // processed yet.
    if (std::string (c.event) == "restart")
        dsp->reset();

    const auto frames = static_cast<size_t> (std::round (seconds * c.fs));
    const auto input = makeSignal (c.signal, c.fs, frames);
    QMRAudioBuffer<float> in { 2 }, out { 2 };
    in.setSize (maxBlock);
    out.setSize (maxBlock);

    // Sized for both channels up front; the loop writes each block straight to its place in either
    // half.
    Rendered r;
    r.planar.assign (2 * frames, 0.0f);
    const std::string event = c.event;
    bool eventDone = false;
    size_t pos = 0;
    for (unsigned b = 0; pos < frames; ++b)
    {
        // Cuts the last block to what is left, so exactly the requested number of frames is
        // rendered.
        const auto n = static_cast<unsigned> (
            std::min<size_t> (blockPattern[b % std::size (blockPattern)], frames - pos));
        // Time at the start of the block. Events can only happen there, so their exact position
        // follows from blockPattern: at 44100 Hz the order change due at frame 22050 comes at
        // frame 22509.
        const double t = static_cast<double> (pos) / c.fs;
        if (event == "automate")
        {
            // Tone swings over 0 to 200 and the speed limit over 25 to 99, the same ends as the
            // min and max settings. The two rates differ, so the parameters move against each
            // other.
            dsp->setParameter (QMR0712DSP::toneSlot, static_cast<float> (100.0 + 100.0 * std::sin (2.0 * pi * 1.3 * t)),
                               true);
            dsp->setParameter (QMR0712DSP::speedLimitSlot,
                               static_cast<float> (62.0 + 37.0 * std::sin (2.0 * pi * 0.9 * t)), true);
        }
        else if (! eventDone && t >= 0.5 && event == "order-change")
        {
            // The last order wraps round to 0, so the change always goes to a valid index.
            dsp->setParameter (QMR0712DSP::orderSlot, static_cast<float> ((c.order + 1) % QMR0712DSP::numOrders), true);
            eventDone = true;
        }
        else if (! eventDone && t >= 0.6 && event == "reset")
        {
            dsp->reset();
            eventDone = true;
        }
        for (unsigned ch = 0; ch < 2; ++ch)
            std::memcpy (in.channels[ch], input[ch].data() + pos, n * sizeof (float));
        // processBlocks makes the same four calls in the same order; keep both in step, or run
        // would measure something other than what render checks.
        dsp->beginBlock();
        dsp->process (in, out, nullptr, n, false);
        dsp->processOutput (out, n);
        dsp->endBlock();
        // Channel 1 starts at offset frames in the planar buffer.
        for (unsigned ch = 0; ch < 2; ++ch)
            std::memcpy (r.planar.data() + ch * frames + pos, out.channels[ch], n * sizeof (float));
        pos += n;
    }
    r.latency = dsp->getLatencySamples();
    return r;
}

// Renders the cases whose name contains the filter; an empty filter takes them all. Returns 2 when
// the index cannot be opened, which includes a missing directory, since the stream does not create
// one.
int render (const std::string& dir, const std::string& filter)
{
    vQMR_FlushDenormalsGuard denormals;
    std::ofstream index (dir + "/index.txt");
    if (! index)
    {
        std::fprintf (stderr, "cannot write %s/index.txt\n", dir.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    size_t count = 0;
    for (const auto& c : grid())
    {
        if (! filter.empty() && c.name.find (filter) == std::string::npos)
            continue;
        const auto r = renderCase (c);
        std::ofstream f (dir + "/" + c.name + ".f32", std::ios::binary);
        f.write (reinterpret_cast<const char*> (r.planar.data()),
                 static_cast<std::streamsize> (r.planar.size() * sizeof (float)));
        // Frames per channel, hence the division by 2; compare multiplies by 2 again to get the
        // number of floats to read.
        index << c.name << ' ' << r.latency << ' ' << r.planar.size() / 2 << '\n';
        ++count;
    }
    std::printf ("%zu cases rendered in %.1f s\n", count,
                 std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    return 0;
}

struct Entry
{
    int32_t latency = 0;
    size_t frames = 0;
};

// Reads until the first line that does not parse. A missing index gives an empty map, which
// compare rejects for the reference and reports as MISSING cases for the new renders.
std::map<std::string, Entry> readIndex (const std::string& dir)
{
    std::map<std::string, Entry> m;
    std::ifstream index (dir + "/index.txt");
    std::string name;
    Entry e;
    while (index >> name >> e.latency >> e.frames)
        m[name] = e;
    return m;
}

// Takes count as the floats of both channels together. A missing or short file gives an empty
// vector, which the caller takes as the sign of failure.
std::vector<float> readRender (const std::string& dir, const std::string& name, size_t count)
{
    std::vector<float> v (count, 0.0f);
    std::ifstream f (dir + "/" + name + ".f32", std::ios::binary);
    f.read (reinterpret_cast<char*> (v.data()), static_cast<std::streamsize> (count * sizeof (float)));
    if (static_cast<size_t> (f.gcount()) != count * sizeof (float))
        v.clear();
    return v;
}

double toDb (double x)
{
    // Zero has no logarithm; -400 dB stands for "no difference" and prints as a plain number.
    return x > 0.0 ? 20.0 * std::log10 (x) : -400.0;
}

// The group of a case: its name without the order and the rate.
std::string groupOf (const std::string& name)
{
    // Searches from the end because "_o" can occur earlier: "mix_default_order-change_o0_44100"
    // has to give "mix_default_order-change".
    const auto o = name.rfind ("_o");
    return o == std::string::npos ? name : name.substr (0, o);
}

// The reference decides what is checked: a case found only in the new directory is ignored, so a
// reference rendered with a filter limits the comparison to those cases. Returns 0 for a pass, 1
// for any failure and 2 when the reference has no index entries.
int compare (const std::string& refDir, const std::string& newDir, double limitDb)
{
    const auto ref = readIndex (refDir);
    const auto cur = readIndex (newDir);
    if (ref.empty())
    {
        std::fprintf (stderr, "no renders in %s\n", refDir.c_str());
        return 2;
    }
    int failures = 0;
    double worstAll = 0.0;
    size_t identical = 0;
    std::map<std::string, double> groups;
    std::map<std::string, double> perRate;
    for (const auto& [name, e] : ref)
    {
        const auto it = cur.find (name);
        // A different frame count is treated like a missing case, as the samples could not be
        // paired up.
        if (it == cur.end() || it->second.frames != e.frames)
        {
            std::printf ("MISSING %s\n", name.c_str());
            ++failures;
            continue;
        }
        // No continue here: the samples are still compared, so one case can add two failures.
        if (it->second.latency != e.latency)
        {
            std::printf ("LATENCY %s: %d -> %d\n", name.c_str(), e.latency, it->second.latency);
            ++failures;
        }
        const auto a = readRender (refDir, name, 2 * e.frames);
        const auto b = readRender (newDir, name, 2 * e.frames);
        if (a.empty() || b.empty())
        {
            std::printf ("UNREADABLE %s\n", name.c_str());
            ++failures;
            continue;
        }
        double peak = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const double d = std::abs (static_cast<double> (a[i]) - static_cast<double> (b[i]));
            // A NaN would otherwise be lost in std::max. The 1e9 reads as 180 dBFS and stays the
            // peak through the later samples, since std::max keeps it.
            peak = std::isnan (d) ? 1e9 : std::max (peak, d);
        }
        identical += peak == 0.0 ? 1 : 0;
        worstAll = std::max (worstAll, peak);
        // A new map entry starts at 0.0, so the maximum works from the first case of a group on.
        auto& g = groups[groupOf (name)];
        g = std::max (g, peak);
        // The text after the last underscore is the rate, such as "44100".
        auto& pr = perRate[name.substr (name.rfind ('_') + 1)];
        pr = std::max (pr, peak);
        // The limit itself still passes. At -90 dBFS that is a peak difference of about 3.2e-5.
        if (toDb (peak) > limitDb)
        {
            std::printf ("OVER %s: %.1f dBFS\n", name.c_str(), toDb (peak));
            ++failures;
        }
    }
    std::printf ("%-36s %s\n", "group (all orders, all rates)", "peak difference dBFS");
    for (const auto& [g, peak] : groups)
        std::printf ("%-36s %8.1f\n", g.c_str(), toDb (peak));
    for (const auto& [rate, peak] : perRate)
        std::printf ("rate %-31s %8.1f\n", rate.c_str(), toDb (peak));
    std::printf ("%zu cases, %zu bit-identical, worst %.1f dBFS, limit %.1f dBFS: %s\n", ref.size(), identical,
                 toDb (worstAll), limitDb, failures == 0 ? "PASS" : "FAIL");
    return failures == 0 ? 0 : 1;
}
} // namespace

// Shared by the warm-up and the measured part of run, so both execute the same code. The noise is
// made inside the loop and therefore counts towards the measured time.
__attribute__ ((noinline)) void processBlocks (QMR0712DSP& dsp, QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out,
                                               unsigned block, unsigned blocks)
{
    // Restarts with each call, so the warm-up and the measured blocks begin with the same noise.
    uint32_t rng = 1u;
    for (unsigned b = 0; b < blocks; ++b)
    {
        for (unsigned ch = 0; ch < 2; ++ch)
            for (unsigned i = 0; i < block; ++i)
            {
                rng = rng * 1664525u + 1013904223u;
                // 24 random bits fit a float exactly; the result lies in [-0.5, 0.5).
                in.channels[ch][i] = static_cast<float> (rng >> 8) / 16777216.0f - 0.5f;
            }
        dsp.beginBlock();
        dsp.process (in, out, nullptr, block, false);
        dsp.processOutput (out, block);
        dsp.endBlock();
    }
}

// A wrapper with a name of its own, so that a profiler can switch on at this function while the
// warm-up, which calls processBlocks directly, stays out. The name is part of the callgrind
// pattern in the usage text, and inlining would take the function away from it.
__attribute__ ((noinline)) void runBlocks (QMR0712DSP& dsp, QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out,
                                           unsigned block, unsigned blocks)
{
    processBlocks (dsp, in, out, block, blocks);
}

int run (double fs, unsigned block, double duration, double warm)
{
    vQMR_FlushDenormalsGuard denormals;
    QMRAbstractDSP::HostConfig config;
    config.blockSize = static_cast<int32_t> (block);
    config.sampleRate = fs;
    config.numInputs = config.numOutputs = 2;
    config.channelTypes = { 1, 2 };
    auto dsp = std::make_unique<QMR0712DSP> (config, 0);
    dsp->reset();
    QMRAudioBuffer<float> in { 2 }, out { 2 };
    in.setSize (block);
    out.setSize (block);
    // Rounds up to whole blocks: 1 s at 48000 Hz in blocks of 512 is 93.75, so 94 are run.
    const auto blocks = static_cast<unsigned> (std::ceil (duration * fs / block));
    processBlocks (*dsp, in, out, block, static_cast<unsigned> (std::ceil (warm * fs / block)));
    timespec t0 {}, t1 {};
    // CPU time of this thread only, so time spent waiting or preempted is left out.
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t0);
    runBlocks (*dsp, in, out, block, blocks);
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t1);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s gives 1000000 -
    // 800000 = 200000 us.
    const double us = 1e6 * static_cast<double> (t1.tv_sec - t0.tv_sec)
        + 1e-3 * static_cast<double> (t1.tv_nsec - t0.tv_nsec);
    std::printf ("%u blocks of %u at %.0f Hz, %.2f us a block (thread CPU time)\n", blocks, block, fs,
                 us / std::max (blocks, 1u));
    return 0;
}

// Too few arguments for a mode fall through to the usage text and exit code 2, which keeps them
// apart from the 1 of a failed comparison.
int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "render") == 0)
        return render (argv[2], argc >= 4 ? argv[3] : "");
    if (argc >= 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3], argc >= 5 ? std::atof (argv[4]) : -90.0);
    if (argc >= 5 && std::strcmp (argv[1], "run") == 0)
        return run (std::atof (argv[2]), static_cast<unsigned> (std::atoi (argv[3])), std::atof (argv[4]),
                    argc >= 6 ? std::atof (argv[5]) : 0.25);
    std::fprintf (stderr, "usage: %s render DIR [FILTER] | compare REF NEW [LIMIT_DB] | run FS BLOCK SECONDS [WARM]\n",
                  argv[0]);
    return 2;
}
