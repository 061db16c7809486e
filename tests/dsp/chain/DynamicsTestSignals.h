#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"

#include <cmath>
#include <functional>
#include <vector>

// Signals and block runners for the dynamics stage tests.
namespace dynamics_test
{
inline QMRAudioBuffer<double> makeBuffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<double> b (channels);
    b.setSize (n);
    b.numSamples = n;
    return b;
}

// Runs a stage over a signal of total samples in blocks: fill(channel,
// index) gives the input, stage(buffer, n) processes in place, and every
// output sample is handed to sink(channel, index, value).
inline void runBlocks (unsigned channels, unsigned blockSize, unsigned total,
                       const std::function<double (unsigned, unsigned)>& fill,
                       const std::function<void (QMRAudioBuffer<double>&, unsigned)>& stage,
                       const std::function<void (unsigned, unsigned, double)>& sink)
{
    auto buffer = makeBuffer (channels, blockSize);
    for (unsigned start = 0; start < total; start += blockSize)
    {
        const unsigned n = std::min (blockSize, total - start);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
                buffer.channels[c][i] = fill (c, start + i);
        stage (buffer, n);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
                sink (c, start + i, buffer.channels[c][i]);
    }
}

inline double sine (double amplitude, double hz, double fs, unsigned i)
{
    return amplitude * std::sin (2.0 * 3.141592653589793 * hz * i / fs);
}

// The input signals every stage must survive.
struct HostileSignal
{
    const char* name;
    std::function<double (unsigned, unsigned)> fill;
};

inline std::vector<HostileSignal> hostileSignals (double fs)
{
    return {
        { "silence", [] (unsigned, unsigned) { return 0.0; } },
        { "square", [fs] (unsigned, unsigned i) { return (static_cast<unsigned> (i * 100.0 / fs) % 2) ? -1.0 : 1.0; } },
        { "dc", [] (unsigned, unsigned) { return 0.75; } },
        { "plus1e30", [] (unsigned, unsigned) { return 1e30; } },
        { "minus1e30", [] (unsigned, unsigned) { return -1e30; } },
        { "alternating1e30", [] (unsigned, unsigned i) { return (i % 2) ? 1e30 : -1e30; } },
        { "silenceThenSine", [fs] (unsigned, unsigned i) { return i < 1000 ? 0.0 : sine (0.9, 440.0, fs, i); } },
    };
}
} // namespace dynamics_test
