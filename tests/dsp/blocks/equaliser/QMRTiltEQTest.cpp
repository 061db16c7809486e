/*
 * Tests the tilt curve as a plain function of frequency first, then the equaliser that realises it
 * on audio. designTiltCurve writes a gain in dB for each frequency and returns the offset it
 * applied, and setTilt hands back such an offset too. The audio test relies on that: it measures
 * steady sines and expects the curve without offset plus the returned value.
 */
#include "dsp/blocks/equaliser/QMRTiltCurve.h"
#include "dsp/blocks/equaliser/QMRTiltEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (QMRTiltCurve, MatchesReferenceValues)
{
    const double f[] = { 1.0, 100.0, 316.2278, 1000.0, 20000.0 };
    const double wanted[] = { 0.014845, 2.874775, 6.295240, 9.677393, 11.925837 };
    double out[5], half[5];
    // With tiltOffsetNone the weights and the scratch space may be null, and the returned offset
    // is exactly 0.
    EXPECT_EQ (designTiltCurve (f, 6.0, 100.0, 1000.0, tiltOffsetNone, nullptr, nullptr, out, 5), 0.0);
    designTiltCurve (f, 3.0, 100.0, 1000.0, tiltOffsetNone, nullptr, nullptr, half, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (out[i], wanted[i], 2e-6) << f[i];
        // The curve is proportional to the tilt, so 3 dB must give half of the 6 dB values.
        EXPECT_NEAR (half[i], wanted[i] / 2.0, 1e-6) << f[i];
    }
}

TEST (QMRTiltCurve, NarrowCornersAreWidenedAndNegativeTiltsMirror)
{
    const double f[] = { 20.0, 200.0, 2000.0, 20000.0 };
    double narrow[4], wide[4], negative[4];
    // An upper corner of 400 Hz is too close to 300 Hz and is treated as 600 Hz, twice the lower
    // one, so both curves match exactly.
    designTiltCurve (f, 4.0, 300.0, 400.0, tiltOffsetNone, nullptr, nullptr, narrow, 4);
    designTiltCurve (f, 4.0, 300.0, 600.0, tiltOffsetNone, nullptr, nullptr, wide, 4);
    designTiltCurve (f, -4.0, 300.0, 600.0, tiltOffsetNone, nullptr, nullptr, negative, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (narrow[i], wide[i]);
        EXPECT_NEAR (negative[i], -wide[i], 1e-12);
    }
}

TEST (QMRTiltCurve, LevelMatchingOffsetsAgainstTheTilt)
{
    std::vector<double> f (512), w (512), scratch (512), out (512);
    for (unsigned k = 0; k < 512; ++k)
    {
        // These are the bins of a 1024-point transform, 46.875 Hz apart. The first is 0 Hz, so the
        // weight and the curve must both cope with it.
        f[k] = k * 48000.0 / 1024.0;
        w[k] = tiltLevelWeight (f[k]);
    }
    EXPECT_LT (designTiltCurve (f.data(), 6.0, 200.0, 2000.0, tiltOffsetLevelMatched, w.data(), scratch.data(),
                                out.data(), 512),
               0.0);
    EXPECT_GT (designTiltCurve (f.data(), -6.0, 200.0, 2000.0, tiltOffsetLevelMatched, w.data(), scratch.data(),
                                out.data(), 512),
               0.0);
    // out still holds the curve of the -6 dB call, so the zeros checked below must really have
    // been written.
    EXPECT_EQ (designTiltCurve (f.data(), 0.0, 200.0, 2000.0, tiltOffsetLevelMatched, w.data(), scratch.data(),
                                out.data(), 512),
               0.0);
    for (double v : out)
        ASSERT_EQ (v, 0.0);
}

TEST (QMRTiltEQ, FftSizeGrowsWithTheSampleRate)
{
    struct Row
    {
        double rate;
        unsigned base, wanted;
    };
    for (const Row r : { Row { 44100.0, 4096, 4096 }, Row { 48000.0, 8192, 8192 }, Row { 96000.0, 4096, 8192 },
                         Row { 192000.0, 8192, 32768 }, Row { 88200.0, 4096, 8192 } })
        EXPECT_EQ (QMRTiltEQ<float>::fftSizeFor (r.base, r.rate), r.wanted) << r.rate;
    QMRTiltEQ<double> d (64, 1, 96000.0, 8192, 1.0);
    EXPECT_EQ (d.fftSize, 2048u);
}

TEST (QMRTiltEQ, TiltIsRealisedAndFlatTiltIsTheIdentity)
{
    QMRTiltEQ<float> tilt (64, 1, 48000.0, 4096, 1.0);
    const double offset = tilt.setTilt (6.0, 100.0, 1000.0);
    EXPECT_LT (offset, 0.0);

    // Returns the gain in dB for a unit sine. The sample index runs on across blocks to keep the
    // phase continuous. The first 200 blocks flush the delay and the tail of an earlier call; the
    // last 100, 6400 samples, are measured against a mean square of 0.5, so unity gain reads 0 dB.
    auto gainAt = [&] (QMRTiltEQ<float>& t, double hz) {
        QMRAudioBuffer<double> b (1);
        b.setSize (64);
        double power = 0.0;
        for (int k = 0; k < 300; ++k)
        {
            for (unsigned i = 0; i < 64; ++i)
                b.channels[0][i] = std::sin (2.0 * M_PI * hz * (k * 64 + i) / 48000.0);
            t.process (b, 64);
            if (k >= 200)
                for (unsigned i = 0; i < 64; ++i)
                    power += b.channels[0][i] * b.channels[0][i];
        }
        return 10.0 * std::log10 (power / (100.0 * 64 * 0.5));
    };
    const double f[] = { 316.2278, 5000.0 };
    double wanted[2];
    designTiltCurve (f, 6.0, 100.0, 1000.0, tiltOffsetNone, nullptr, nullptr, wanted, 2);
    EXPECT_NEAR (gainAt (tilt, f[0]), wanted[0] + offset, 0.3);
    EXPECT_NEAR (gainAt (tilt, f[1]), wanted[1] + offset, 0.3);

    QMRTiltEQ<double> flat (64, 1, 48000.0, 1024, 1.0);
    EXPECT_EQ (flat.setTilt (0.0, 100.0, 1000.0), 0.0);
    QMRAudioBuffer<double> b (1);
    b.setSize (64);
    b.channels[0][0] = 0.25;
    // A flat tilt has no work to do: processBlock returns false and the sample stays in place,
    // neither delayed nor rounded.
    EXPECT_FALSE (flat.getEQ().processBlock (b, 64));
    EXPECT_EQ (b.channels[0][0], 0.25);
}
} // namespace
