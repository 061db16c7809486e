// The soft-clip curve display: sizes per rate, the plotted points, a trace
// that fades right out (also once the points stop), and the peak marker.
#include "ui/sketch/meters/QMRSoftClipCurve.h"

#include "support/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using metertest::block;
using metertest::pair;

namespace
{
constexpr float frame = 1.0f / 60.0f;

// n points of the curve out = min(in, limit) over in from -50 dB up.
SharedMeterTypes::QMRAudioBufferMeter<float> curve (uint32_t n, double firstIn = 0.00316)
{
    return block<float> (2, n, [=] (uint32_t c, uint32_t i) {
        const double in = i == 0 ? firstIn : 0.00316 * std::pow (1.04, i);
        return c == 0 ? in : std::min (in, 0.7);
    });
}

unsigned maxAlpha (metertest::Canvas& canvas)
{
    canvas.surface->pixels();
    unsigned a = 0;
    for (const uint32_t p : canvas.pixels)
        a = std::max (a, metertest::Canvas::alpha (p));
    return a;
}
} // namespace

TEST (SoftClipCurve, SizesFollowTheRateAndBlock)
{
    struct Case
    {
        double rate;
        int32_t block;
        uint32_t decimation, perFrame, history;
    };
    const Case cases[] = {
        { 44100.0, 256, 5, 147, 147 + 147 },  { 48000.0, 512, 5, 160, 160 + 160 },
        { 96000.0, 256, 10, 160, 160 + 160 }, { 96000.0, 4096, 10, 160, 160 + 410 },
        { 22050.0, 64, 3, 123, 123 + 123 },
    };
    for (const auto& c : cases)
    {
        QMRSoftClipCurve s (6, metertest::paramsAt (c.rate, c.block), 25.0f);
        EXPECT_EQ (s.decimation, c.decimation) << c.rate;
        EXPECT_EQ (s.pointsPerFrame, c.perFrame) << c.rate;
        EXPECT_EQ (s.historyLength, c.history) << c.rate << " " << c.block;
    }
}

TEST (SoftClipCurve, PointsMapLevelsOntoThePlotAndStayFinite)
{
    QMRSoftClipCurve s (6, metertest::paramsAt (48000.0, 256), 25.0f);
    const auto b = block<float> (2, 3, [] (uint32_t c, uint32_t i) {
        const double levels[3][2] = { { 1.0, 1.0 }, { 0.001, 3.16227766 }, { 0.0, 0.0 } };
        return levels[i][c];
    });
    s.onMeterBlock (b);
    ASSERT_EQ (s.points.stored, 3u);
    const float* x = s.points.readPointer (0);
    const float* y = s.points.readPointer (1);
    EXPECT_NEAR (x[0], 175.0f * 60.0f / 70.0f, 1e-3f); // 0 dB
    EXPECT_NEAR (y[0], 175.0f - 175.0f * 60.0f / 70.0f, 1e-3f);
    EXPECT_NEAR (x[1], 0.0f, 1e-3f); // -60 dB on the left edge
    EXPECT_NEAR (y[1], 0.0f, 1e-2f); // +10 dB at the top
    // A level of 0 lies far outside, but finite.
    EXPECT_TRUE (std::isfinite (x[2]) && std::isfinite (y[2]));
    EXPECT_LT (x[2], -1000.0f);
    EXPECT_GT (y[2], 1000.0f);
}

TEST (SoftClipCurve, ASilentPointDoesNotTakeTheFramesSegmentWithIt)
{
    QMRSoftClipCurve s (6, metertest::paramsAt (48000.0, 256), 25.0f);
    metertest::Canvas canvas (s, 1.0f);
    s.onMeterBlock (curve (160, 0.0)); // the first point is silence
    canvas.render (s);
    EXPECT_GT (maxAlpha (canvas), 100u);
    EXPECT_EQ (s.points.stored, 0u);
}

TEST (SoftClipCurve, TheTraceFadesRightOutAfterThePointsStop)
{
    QMRSoftClipCurve s (6, metertest::paramsAt (48000.0, 256), 25.0f);
    metertest::Canvas canvas (s, 2.0f);
    for (int f = 0; f < 60; ++f) // a steady curve builds the kept trace up
    {
        s.onMeterBlock (curve (160));
        canvas.render (s);
    }
    ASSERT_TRUE (s.traceVisible());
    // Without points the layer keeps animating: the kept trace fades every frame.
    s.layers[2].hidden = true; // the marker is not under test
    canvas.render (s);
    const unsigned first = maxAlpha (canvas);
    for (int f = 0; f < 30; ++f)
    {
        ASSERT_TRUE (s.layers[1].animates());
        canvas.render (s);
    }
    const unsigned later = maxAlpha (canvas);
    EXPECT_GT (first, 0u);
    EXPECT_LT (later, first);
    int frames = 31;
    while (s.layers[1].animates() && frames < 1000)
    {
        canvas.render (s);
        ++frames;
    }
    EXPECT_LT (frames, 300); // about two seconds at the brightest, then gone
    EXPECT_EQ (maxAlpha (canvas), 0u);
}

TEST (SoftClipCurve, TheFadeLeavesNoGhostAtAnyLevel)
{
    // Per frame 0.9679 with floor rounding: 2 % or less after 120 frames, nothing soon after.
    for (unsigned v = 1; v < 256; ++v)
    {
        uint8_t byte = uint8_t (v);
        int frames = 0;
        while (byte != 0 && frames < 1000)
        {
            QMRSoftClipCurve::fadeInto (&byte, &byte, 1);
            ++frames;
            if (frames == 120)
            {
                EXPECT_LE (byte, v * 0.02 + 1.0) << v;
            }
        }
        EXPECT_EQ (byte, 0) << v;
        EXPECT_LE (frames, 250) << v;
    }
}

TEST (SoftClipCurve, TheMarkerJumpsUpAndFallsTwoThirdsOfADecibelAFrame)
{
    QMRSoftClipCurve s (6, metertest::paramsAt (48000.0, 256), 25.0f);
    s.onMeterPeaks (pair (1.0f, 0.1f)); // 0 dB in, -20 dB out
    s.advance (frame);
    EXPECT_NEAR (s.markerPoint().fX, 175.0f * 60.0f / 70.0f, 1e-3f);
    EXPECT_NEAR (s.markerPoint().fY, 175.0f - 175.0f * 40.0f / 70.0f, 1e-3f);
    s.onMeterPeaks (pair (0.0f, 0.0f));
    struct Step
    {
        int frames;
        float inDb;
    };
    int done = 0;
    for (const Step step : { Step { 1, -2.0f / 3.0f }, Step { 30, -20.0f }, Step { 90, -60.0f } })
    {
        for (; done < step.frames; ++done)
            s.advance (frame);
        EXPECT_NEAR (s.markerPoint().fX, std::max (0.0f, 175.0f * (step.inDb + 60.0f) / 70.0f), 0.05f) << step.frames;
    }
    EXPECT_FLOAT_EQ (s.markerPoint().fY, 175.0f);

    // Drawn along both axes while it shows.
    s.onMeterPeaks (pair (1.0f, 1.0f));
    s.advance (frame);
    metertest::Canvas canvas (s, 1.0f);
    canvas.render (s);
    EXPECT_GT (metertest::Canvas::alpha (canvas.at (1.0f, 100.0f)), 0u);
    EXPECT_GT (metertest::Canvas::alpha (canvas.at (100.0f, 173.5f)), 0u);
    EXPECT_EQ (metertest::Canvas::alpha (canvas.at (100.0f, 100.0f)), 0u);
    s.reset();
    EXPECT_EQ (s.markerIn, 0.0f);
    EXPECT_FALSE (s.peakInValid);
}
