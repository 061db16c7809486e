// Counts heap allocations made while the audio-thread
// operations of the filters run after preparation.
#include "dsp/blocks/noise/QMRAnalogTHD.h"
#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/equaliser/QMRFAMEQ.h"
#include "dsp/blocks/equaliser/QMRFIRDesigner.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/delays/QMRInterpolatedDelay.h"
#include "dsp/blocks/noise/QMRNoiseSource.h"
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"
#include "dsp/blocks/filters/QMRVSButterworth.h"

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Counting begins when the object is created, because its Scope member opens then. A test
// therefore declares one after its set-up, so that allocations made by constructors and buffers
// stay out of the number count() returns.
struct CountAllocations
{
    long count() const { return static_cast<long> (scope.counts().allocations); }
    audioguard::Scope scope;
};

// The fill repeats eleven steps from -1.0 to 1.5, shifted by one step per channel so that the
// channels differ. Sample 1 gives 7 * 0.25 - 1 = 0.75 in channel 0 and 8 * 0.25 - 1 = 1.0 in
// channel 1.
template <typename T>
QMRAudioBuffer<T> buffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<T> b (channels);
    b.setSize (n);
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channels[c][i] = T (0.25) * T ((i * 7 + c) % 11) - T (1);
    return b;
}
} // namespace

// A count of zero in the tests below proves something only if the counter can rise, so this one
// allocates on purpose and expects at least one.
TEST (FiltersNoAllocation, TheCounterSeesAllocations)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    CountAllocations counter;
    std::vector<double> v (100, 1.0);
    // The volatile read gives the vector a visible use, which keeps an optimiser from removing it
    // together with its allocation.
    volatile double sink = v[50];
    (void) sink;
    EXPECT_GE (counter.count(), 1);
}

TEST (FiltersNoAllocation, DesignChangesAndProcessingAllocateNothing)
{
    const double fs = 48000.0;
    const unsigned block = 128;
    QMRBiquad<double> smooth (4, block, fs, true, nullptr);
    QMRBiquad<float> plain (QMRAudioParams (block, fs), 2, false);
    QMRBiquadM<double> multi (2, 4, block, fs, true);
    QMRVSButterworth<double> vs (2, block, fs, nullptr);
    QMRAnalogTHD<float> thd (QMRAudioParams (2, block, fs));
    QMRNoiseSource noise (block);
    QMRFIRDesigner designer (1024);
    std::vector<double> taps (1024);
    QMRFIRFilter<double> fir (2, block, 64);
    QMRPartitionedConvolver<double> conv (2, 1024);
    QMRInterpolatedDelay<double> delay;
    delay.setup (4, 2, block, 200, fs, 1);
    std::vector<QMRFilterSpec> specs { { 500.0, 0.0, 0.7, 4.0, butterworthHighPass, false },
                                       { 3000.0, 3.0, 1.0, 0.0, peaking, false } };
    auto bufD = buffer<double> (2, block);
    auto bufF = buffer<float> (2, block);
    std::vector<double> delays (block, 12.5), out (block);

    // The objects above have allocated what they need by now, so a single allocation in the 200
    // rounds that follow fails the test.
    CountAllocations counter;
    for (int k = 0; k < 200; ++k)
    {
        const double f = 200.0 + 10.0 * k;
        smooth.setFilter (f, 0.0, 0.7, 6.0, butterworthLowPass);
        smooth.process (bufD.channels[0], block);
        plain.setFilter (f, 2.0, 0.9, 0.0, lowShelf);
        plain.process (bufF.channels[0], block);
        multi.setFilters (specs);
        multi.process (bufD, block);
        vs.setFrequencyAndSlope (f, 0.5 + k % 4, 0.0);
        vs.processChannel (bufD.channels[0], 0, block);
        vs.processChannel (bufD.channels[1], 1, block);
        thd.measure (block);
        // Lengths of 128, 127 and 126 in turn include blocks shorter than the prepared size.
        noise.process (bufD, block - k % 3);
        for (unsigned i = 0; i < designer.getNumBins(); ++i)
            designer.getInput()[i] = -3.0 * i / designer.getNumBins();
        designer.design (taps.data());
        fir.getKernel().setTaps (taps.data());
        fir.process (bufD, bufD, block);
        if (k % 50 == 0)
        {
            conv.reset();
            conv.setKernel (taps.data());
        }
        // Odd rounds pass 77 samples, so the convolver also meets a block length other than the
        // 128 used elsewhere.
        conv.process (bufD, bufD, k % 2 == 0 ? block : 77);
        delay.write (bufD, block);
        delay.readFractional (1, delays.data(), out.data(), block);
        delay.read (3u, out.data(), block);
        if (k % 40 == 0)
        {
            smooth.reset();
            multi.reset();
            vs.reset();
            thd.reset();
        }
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (FiltersNoAllocation, SpreadFAMEQDesignsUnderAutomationAllocateNothing)
{
    const double fs = 192000.0;
    const unsigned block = 64, N = 32768;
    QMRFAMEQ<float> eq;
    eq.prepare (block, fs, 2, N, false, 1.0);
    auto buf = buffer<float> (2, block);
    auto bufD = buffer<double> (2, block);
    std::vector<double> curve (N / 2);
    // One block runs before counting starts, so whatever the first call sets up is not held
    // against the loop.
    eq.processBlock (buf, block);

    CountAllocations counter;
    for (int k = 0; k < 1500; ++k)
    {
        // The curve has one value for all N / 2 entries and drifts slowly with k. When k % 7 is 3
        // it drops to exactly zero, which mixes sudden jumps into the drift.
        std::fill (curve.begin(), curve.end(), k % 7 == 3 ? 0.0 : 3.0 * std::sin (0.02 * k));
        eq.setMagnitudes (curve.data());
        // Even rounds use the float entry point with 64 samples, odd rounds the double entry point
        // with 59, both on the same equaliser.
        if (k % 2 == 0)
            eq.processBlock (buf, block);
        else
            eq.process (bufD, block - 5);
        if (k == 900)
            eq.reset();
    }
    EXPECT_EQ (counter.count(), 0);
}
