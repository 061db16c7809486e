/*
 * Runs dynamics stages over short sine blocks while their settings change from block to block, and
 * sums the heap allocations that a scoped guard reports. Each guard is made inside the loop, so
 * construction and buffer setup stay outside the count. The last test makes one known allocation
 * under the same kind of guard, so that a zero total elsewhere cannot come from a counter that
 * counts nothing.
 */
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/softclip/QMR0654DSP.h"
#include "dsp/chain/product/QMR0712Clipper.h"
#include "dsp/chain/opto/QMROptoCompressor.h"

#include "DynamicsTestSignals.h"

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace dynamics_test;
using P = QMR0654Parameters;

TEST (DynamicsAllocation, SoftClipProcessorAllocatesNothingWhileParametersMove)
{
    QMRAbstractDSP::HostConfig config;
    config.blockSize = 128;
    config.sampleRate = 48000.0;
    config.numInputs = config.numOutputs = 2;
    config.channelTypes = { 1, 2 };
    QMR0654DSP dsp (config, 0);
    dsp.reset();
    auto block = makeBuffer (2, 128);
    const unsigned moving[] = { P::scmo, P::scd,  P::scss, P::scls, P::sci,  P::sco,  P::scmx, P::emtl, P::emfl,
                                P::emrl, P::emsl, P::emfh, P::emrh, P::emsh, P::emtr, P::eml,  P::scll, P::sclsg };
    long total = 0;
    for (int k = 0; k < 60; ++k)
    {
        for (unsigned i = 0; i < 128; ++i)
            block.channels[0][i] = block.channels[1][i] = sine (0.8, 440.0, 48000.0, 128 * k + i);
        for (unsigned index : moving)
        {
            const auto& row = P::ranges[index];
            // Moves in tenths from 0 to 1. As 7 and 11 share no factor, each parameter meets all
            // eleven positions, both limits included, within eleven blocks; k = 3 and index = 2
            // give 23 % 11 = 1, so 0.1.
            const float t = static_cast<float> ((k * 7 + index) % 11) / 10.0f;
            dsp.setParameter (index, row.minimum + t * (row.maximum - row.minimum), true);
        }
        // Armed only after the parameter writes, so what setParameter allocates is not counted.
        audioguard::Scope armed;
        dsp.beginBlock();
        dsp.process64 (block, block, nullptr, 128, false);
        dsp.processOutput (block, 128);
        dsp.endBlock();
        total += static_cast<long> (armed.counts().allocations);
    }
    EXPECT_EQ (total, 0);
}

TEST (DynamicsAllocation, CompressorAndOutputClipperAllocateNothing)
{
    auto resetter = std::make_shared<QMRResetter>();
    const QMRAudioParams params (2, 128, 48000.0, resetter);
    QMROptoCompressor comp (params, false, 0);
    QMR0712Clipper clipper (params, 0);
    QMRGainMeterBuffer meter (128, 2);
    meter.enabled = true;
    resetter->resetAll();
    auto block = makeBuffer (2, 128);
    long total = 0;
    for (int k = 0; k < 60; ++k)
    {
        for (unsigned i = 0; i < 128; ++i)
            block.channels[0][i] = block.channels[1][i] = sine (3.0, 440.0, 48000.0, 128 * k + i);
        audioguard::Scope armed;
        // The setters run under the guard here. Their cycles of 4, 3, 2 and 5 blocks repeat
        // together only after 60 blocks, the length of the loop.
        comp.setCompAmount (0.5 + (k % 4) * 0.5);
        comp.setSlowness ((k % 3) * 0.5);
        comp.setMix (k % 2 ? 1.0 : 0.5);
        clipper.setSpeed (0.5 + (k % 5) * 0.125);
        meter.reset();
        comp.process (block, &meter, nullptr, 128, false);
        clipper.process (block, 128);
        total += static_cast<long> (armed.counts().allocations);
    }
    EXPECT_EQ (total, 0);
}

TEST (DynamicsAllocation, TheCounterSeesAllocations)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    audioguard::Scope armed;
    std::vector<double> v (16);
    EXPECT_EQ (static_cast<long> (armed.counts().allocations), 1);
}
