/*
 * Checks that an oversampler reports the delay of its round trip correctly. The reported value is
 * compared with the latencies of the up and down converters, then an impulse is sent through both
 * and its peak located in the output.
 */
#include "dsp/blocks/resampling/QMRSRCOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (QMRSRCOversampler, LatencyIsTheSumOfBothConvertersAtTheBaseRate)
{
    for (unsigned factor : { 2u, 4u })
    {
        QMRSRCOversampler os (256, 48000.0, 2, factor, 8);
        // The up converter counts its latency in samples of the high rate, so it is divided by the
        // factor before the down converter's latency is added.
        const auto upLatency = static_cast<int32_t> (os.up.getLatency());
        EXPECT_EQ (os.latency, upLatency / static_cast<int32_t> (factor) + static_cast<int32_t> (os.down.getLatency()));
        EXPECT_GT (os.latency, 0);
    }
}

TEST (QMRSRCOversampler, AnImpulseComesBackAfterTheReportedLatency)
{
    const unsigned block = 64, factor = 2;
    QMRSRCOversampler os (block, 48000.0, 1, factor, 8);
    QMRAudioBuffer<float> in (1), high (1), out (1);
    in.setSize (block);
    high.setSize (os.up.maxDestLength);
    out.setSize (os.down.maxDestLength);
    std::vector<float> y;
    for (int k = 0; k < 20; ++k)
    {
        std::fill (in.channels[0], in.channels[0] + block, 0.0f);
        // The impulse opens the second block, at sample 64, after one block of silence.
        if (k == 1)
            in.channels[0][0] = 1.0f;
        uint32_t highLength = 0, outLength = 0;
        os.up.processSrc (in, block, high, &highLength);
        // The down converter gets the length the up converter actually produced, not the size of
        // its buffer.
        os.down.processSrc (high, highLength, out, &outLength);
        y.insert (y.end(), out.channels[0], out.channels[0] + outLength);
    }
    ASSERT_GT (y.size(), block + static_cast<size_t> (os.latency));
    size_t peak = 0;
    for (size_t i = 1; i < y.size(); ++i)
        if (std::abs (y[i]) > std::abs (y[peak]))
            peak = i;
    // Output runs as long as the input, so the impulse sits at block + latency.
    EXPECT_NEAR (double (peak), double (block + os.latency), 1.0);
    // Unity gain at DC: the response sums to 1.
    double sum = 0.0;
    for (float v : y)
        sum += v;
    EXPECT_NEAR (sum, 1.0, 1e-3);
}
