// The VU meter: what a frame takes from the history, the 300 ms integrator,
// the three modes, the reduction of channels and the needle geometry.
#include "ui/sketch/meters/QMRVUMeter.h"

#include "support/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using metertest::block;

namespace
{
constexpr float frame = 1.0f / 60.0f;

// Feeds one frame's worth of a signal, then advances.
void runFrames (QMRVUMeter& vu, int frames, const std::function<double (uint32_t, uint32_t)>& signal)
{
    const auto n = uint32_t (std::floor (frame * vu.audioParams.processingSampleRate));
    uint32_t t = 0;
    for (int f = 0; f < frames; ++f)
    {
        vu.onMeterBlock (block<float> (2, n, [&] (uint32_t c, uint32_t i) { return signal (c, t + i); }));
        t += n;
        vu.advance (frame);
    }
}
} // namespace

TEST (VUMeter, AFrameTakesItsShareOfTheHistory)
{
    struct Case
    {
        double rate;
        uint32_t capacity; // whole blocks of at least 1/30 s
        uint32_t left; // of 1024 samples after one frame
    };
    for (const Case c :
         { Case { 44100.0, 1536, 1024 - 735 }, Case { 48000.0, 1792, 1024 - 800 }, Case { 96000.0, 3328, 0 } })
    {
        QMRVUMeter vu (5, metertest::paramsAt (c.rate));
        EXPECT_EQ (vu.historyCapacity, c.capacity);
        for (int b = 0; b < 4; ++b)
            vu.onMeterBlock (block<float> (1, 256, [] (uint32_t, uint32_t) { return 0.5; }));
        vu.advance (frame);
        EXPECT_EQ (vu.history.stored, c.left) << c.rate;
    }
}

TEST (VUMeter, TheIntegratorReaches99PercentIn300Ms)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    runFrames (vu, 18, [] (uint32_t, uint32_t) { return 1.0; }); // 18 x 800 samples = 0.3 s
    EXPECT_NEAR (vu.powerState[0], 0.99f, 2e-4f);
}

TEST (VUMeter, ModesRestAndPinAsTheirScalesSay)
{
    struct Case
    {
        int mode;
        double level; // steady value of every sample (or a square's amplitude)
        bool square;
        float position;
        bool lamp;
    };
    const double drivePin = std::pow (10.0, -18.25 / 20.0);
    const Case cases[] = {
        { QMRVUMeter::outputMode, 1.0, true, 1.0f, true }, // full-scale square, RMS 1
        { QMRVUMeter::outputMode, 0.25, true, float (std::pow (0.25, 0.73)), false },
        { QMRVUMeter::driveMode, drivePin * 1.2, false, 1.0f, true }, // above -18.25 dB: pinned
        { QMRVUMeter::driveMode, drivePin * std::pow (10.0, -5.75 / 20.0), false,
          float (std::pow (10.0, -5.75 / 20.0 * 0.75)), false },
        { QMRVUMeter::gainReductionMode, 1.0, false, 1.0f, false }, // no reduction: rests at the top, no lamp
        { QMRVUMeter::gainReductionMode, 0.5, false, float (std::pow (0.5, 0.85)), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mode << " " << c.level);
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            QMRVUMeter vu (5, metertest::paramsAt (rate));
            vu.setMode (c.mode);
            runFrames (vu, 150, [&] (uint32_t, uint32_t i) { return c.square && (i & 16) ? -c.level : c.level; });
            EXPECT_NEAR (vu.needlePositions[0], c.position, 2e-3f) << rate;
            EXPECT_EQ (vu.lampValue > 0.9f, c.lamp) << rate;
        }
    }
}

TEST (VUMeter, SwitchingTheModeRestartsTheNeedleFromZero)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    vu.setMode (QMRVUMeter::outputMode);
    runFrames (vu, 60, [] (uint32_t, uint32_t) { return 0.7; });
    ASSERT_GT (vu.needlePositions[0], 0.5f);
    vu.setMode (QMRVUMeter::driveMode);
    EXPECT_EQ (vu.powerState[0], 0.0f);
    EXPECT_EQ (vu.history.stored, 0u);
    EXPECT_EQ (vu.unitLabel, "%");
    vu.advance (frame);
    EXPECT_EQ (vu.needlePositions[0], 0.0f);
}

TEST (VUMeter, ChannelsReduceToTheirPeakOrTheirMinimum)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    const auto stereo = [] (double a, double b) {
        return block<float> (2, 4, [=] (uint32_t c, uint32_t) { return c == 0 ? a : b; });
    };
    vu.setMode (QMRVUMeter::outputMode);
    vu.onMeterBlock (stereo (0.2, -0.6));
    EXPECT_FLOAT_EQ (vu.history.readPointer (0)[0], 0.6f);
    vu.setMode (QMRVUMeter::gainReductionMode);
    vu.onMeterBlock (stereo (0.8, 0.3));
    EXPECT_FLOAT_EQ (vu.history.readPointer (0)[0], 0.3f);
}

TEST (VUMeter, AFullHistoryDropsItsOldestSamples)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    for (int b = 0; b < 8; ++b) // 2048 samples into 1792
        vu.onMeterBlock (block<float> (1, 256, [b] (uint32_t, uint32_t) { return b; }));
    EXPECT_EQ (vu.history.stored, 1792u);
    EXPECT_EQ (vu.history.readPointer (0)[0], 1.0f);
    EXPECT_EQ (vu.history.readPointer (0)[1791], 7.0f);
}

TEST (VUMeter, NeedleGeometryOfTheSidebar)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    EXPECT_NEAR (vu.needleLength, 33.97f, 0.01f);
    EXPECT_FLOAT_EQ (vu.pivotX, 27.0f);
    EXPECT_NEAR (vu.pivotY, 57.40f, 0.01f);
    EXPECT_FLOAT_EQ (vu.lampCentre().fX, 46.0f);
    EXPECT_FLOAT_EQ (vu.lampCentre().fY, 47.0f);
    vu.setMode (QMRVUMeter::outputMode);
    const auto [bottom, top] = vu.detectorRange();
    EXPECT_EQ (bottom, 0.0f);
    EXPECT_NEAR (top, 1.0f, 1e-6f);
    // 42.5 degrees either side of vertical: the tip's x offset is the length x sin 42.5.
    EXPECT_NEAR (vu.pointAt (vu.needleLength, vu.angleOf (bottom)).fX, 27.0f - 33.97f * 0.67559f, 0.01f);
    EXPECT_NEAR (vu.pointAt (vu.needleLength, vu.angleOf (top)).fX, 27.0f + 33.97f * 0.67559f, 0.01f);
    // The needle's tip in pixels: at rest on the left, pinned on the right.
    metertest::Canvas canvas (vu, 2.0f);
    canvas.render (vu, true);
    const SkPoint left = vu.pointAt (vu.needleLength - 2.0f, vu.angleOf (bottom));
    EXPECT_GT (metertest::Canvas::alpha (canvas.at (left.fX, left.fY)), 100u);
    runFrames (vu, 150, [] (uint32_t, uint32_t i) { return (i & 8) ? 1.0 : -1.0; });
    canvas.render (vu);
    const SkPoint right = vu.pointAt (vu.needleLength - 2.0f, vu.angleOf (top));
    EXPECT_GT (metertest::Canvas::alpha (canvas.at (right.fX, right.fY)), 100u);
    EXPECT_LT (metertest::Canvas::alpha (canvas.at (left.fX, left.fY)), 100u);
}

TEST (VUMeter, AfterTheSoundStopsTheNeedlesAndLampSettleAndStopRedrawing)
{
    QMRVUMeter vu (5, metertest::paramsAt (48000.0));
    metertest::Canvas canvas (vu, 2.0f);
    canvas.render (vu, true);
    const auto loud = [] (uint32_t, uint32_t i) { return (i & 8) ? 1.0 : -1.0; };
    const auto silent = [] (uint32_t, uint32_t) { return 0.0; };
    runFrames (vu, 60, loud);
    canvas.render (vu);
    SkRect area;
    vu.takeChangedArea (area);

    // A redraw of the needles names the needles and the lamp, not the whole meter (the needle
    // leaves the pin after a few frames).
    for (int f = 0; f < 60 && ! vu.layers[1].animates(); ++f)
        runFrames (vu, 1, silent);
    canvas.render (vu);
    ASSERT_TRUE (vu.takeChangedArea (area));
    EXPECT_FALSE (area.isEmpty());
    EXPECT_LT (area.width() * area.height(), 0.75f * vu.description->w * vu.description->h);

    // Settled: a second of frames with nothing to redraw.
    int frames = 0, quiet = 0;
    for (; frames < 900 && quiet < 60; ++frames)
    {
        runFrames (vu, 1, silent);
        quiet = vu.layers[1].animates() ? 0 : quiet + 1;
        canvas.render (vu);
    }
    EXPECT_LT (frames, 900) << "the needles or the lamp still moved after 15 s";
    EXPECT_EQ (vu.lampValue, 0.0f);
}
