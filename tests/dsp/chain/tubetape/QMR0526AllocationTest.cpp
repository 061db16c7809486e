/*
 * Counts heap allocations while a running processor has its parameters changed between blocks,
 * with the tboo parameter at 0 and at 1. Construction, buffer sizing and a warm-up come before the
 * guard is armed, so the count covers steady running alone.
 */
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/tubetape/QMR0526DSP.h"
#include "dsp/chain/tubetape/QMR0526Parameters.h"

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <new>

using P = QMR0526Parameters;

namespace
{
// Processes in place, so the input is written anew for each block. The sine's phase restarts at
// every call, and beginBlock and endBlock must enclose process64.
void runBlocks (QMR0526DSP& d, QMRAudioBuffer<double>& b, int blocks, unsigned n)
{
    for (int k = 0; k < blocks; ++k)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n; ++i)
                b.channels[c][i] = 0.3 * std::sin (0.05 * (k * n + i) + c);
        d.beginBlock();
        d.process64 (b, b, nullptr, n, false);
        d.endBlock();
    }
}
} // namespace

// The parameters the product moves per block, with the tube stage on too.
TEST (QMR0526Allocation, ProcessorAllocatesNothingWhileTheProductsParametersMove)
{
    QMRAbstractDSP::HostConfig config;
    config.blockSize = 256;
    config.sampleRate = 48000.0;
    config.numInputs = config.numOutputs = 2;
    for (float tube : { 0.0f, 1.0f })
    {
        QMR0526DSP d (config, 0);
        d.setParameter (P::tpm, 4.0f, true);
        d.setParameter (P::tboo, tube, true);
        d.setParameter (P::ooo, 0.0f, true);
        d.setParameter (P::vumm, 1.0f, true);
        QMRAudioBuffer<double> b (2);
        b.setSize (256);
        // Forty blocks, about 213 ms, let first-use work finish before counting starts.
        runBlocks (d, b, 40, 256);
        audioguard::Scope armed;
        for (int k = 0; k < 20; ++k)
        {
            // Each step changes four parameters and then runs two blocks; tp, for example, climbs
            // from 50 to 183.
            d.setParameter (P::tp, 50.0f + 7.0f * k, true);
            d.setParameter (P::twa, 5.0f + k * 0.5f, true);
            d.setParameter (P::mix, 100.0f - k, true);
            d.setParameter (P::tb, 100.0f + 3.0f * k, true);
            runBlocks (d, b, 2, 256);
        }
        EXPECT_EQ (static_cast<long> (armed.counts().allocations), 0) << "tube " << tube;
    }
}
