#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"

#include <cmath>
#include <functional>
#include <vector>

namespace filtertest
{
// Gain in dB of a sine at hz through process (called per block, in place),
// measured over the last quarter of `seconds` of signal.
template <typename T>
double sineGainDb (double hz, double rate, unsigned channels, unsigned block, double seconds,
                   const std::function<void (QMRAudioBuffer<T>&, unsigned)>& process)
{
    QMRAudioBuffer<T> buffer (channels);
    buffer.setSize (block);
    const size_t total = (size_t) (seconds * rate);
    const size_t from = total - total / 4;
    double inPower = 0.0, outPower = 0.0;
    size_t pos = 0;
    while (pos < total)
    {
        const unsigned n = (unsigned) std::min<size_t> (block, total - pos);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
                buffer.channels[c][i] = (T) std::sin (2.0 * M_PI * hz * (double) (pos + i) / rate);
        process (buffer, n);
        for (unsigned i = 0; i < n; ++i)
            if (pos + i >= from)
            {
                const double x = std::sin (2.0 * M_PI * hz * (double) (pos + i) / rate);
                inPower += x * x;
                outPower += (double) buffer.channels[0][i] * (double) buffer.channels[0][i];
            }
        pos += n;
    }
    return 10.0 * std::log10 (outPower / inPower);
}
} // namespace filtertest
