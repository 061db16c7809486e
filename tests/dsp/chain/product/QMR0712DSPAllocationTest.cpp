/*
 * Runs the product chain over 400 blocks of changing length with a range of parameters moving
 * between them, and requires that the audio calls and reset never allocate. An audio guard scoped
 * to each block does the counting, after the input and parameters are written. The second test
 * allocates once under such a guard, so a zero count carries meaning.
 */
#include "dsp/chain/product/QMR0712DSP.h"
#include "product/range/TKVParameterRange.h"

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

TEST (QMR0712DSPAllocation, ProcessingAllocatesNothingWhileEverythingMoves)
{
    for (uint8_t wrapper : { uint8_t (0), uint8_t (5) })
    {
        QMRAbstractDSP::HostConfig config;
        config.blockSize = 256;
        config.sampleRate = 48000.0;
        config.numInputs = config.numOutputs = 2;
        config.channelTypes = { 1, 2 };
        config.wrapperType = wrapper;
        QMR0712DSP dsp (config, 0);
        // Meter feeds run only with a listener.
        dsp.meterMessaging->addListener<SharedMeterTypes::DataPoint<float>> ({ optoGainReductionMeterId, 0 },
                                                                             [] (const MeterData&) {});
        dsp.meterMessaging->enable();
        dsp.reset();
        QMRAudioBuffer<float> in (2), out (2);
        in.setSize (256);
        out.setSize (256);
        long total = 0;
        for (int k = 0; k < 400; ++k)
        {
            // The step of 37 is odd, so every length from 1 to 256 occurs within the first 256
            // blocks.
            const unsigned n = 1 + static_cast<unsigned> (k * 37) % 256;
            for (unsigned i = 0; i < n; ++i)
                in.channels[0][i] = in.channels[1][i] = static_cast<float> (0.9 * std::sin (0.05 * (256.0 * k + i)));
            // Slot 0 and the last two slots keep their values.
            for (unsigned p = 1; p < numProductParameters - 2; ++p)
            {
                const auto& row = parameterRanges[p];
                // The offset by p spreads the parameters over different positions: in block 1,
                // slot 1 stands at 1.0 and slot 2 at 0.2.
                const float t = static_cast<float> ((k * 7 + static_cast<int> (p) * 3) % 11) / 10.0f;
                dsp.setParameter (p, row.minimum + t * (row.maximum - row.minimum), true);
            }
            audioguard::Scope armed;
            dsp.beginBlock();
            dsp.process (in, out, nullptr, n, false);
            dsp.processOutput (out, n);
            dsp.endBlock();
            // Every fiftieth block, the first included, also resets under the guard.
            if (k % 50 == 0)
                dsp.reset();
            total += static_cast<long> (armed.counts().allocations);
        }
        EXPECT_EQ (total, 0) << int (wrapper);
    }
}

TEST (QMR0712DSPAllocation, TheCounterSeesAllocations)
{
    // Comes first because the exact count below relies on counting being available.
    QMR_REQUIRE_ALLOCATION_COUNTING();
    audioguard::Scope armed;
    std::vector<double> v (16);
    EXPECT_EQ (static_cast<long> (armed.counts().allocations), 1);
}
