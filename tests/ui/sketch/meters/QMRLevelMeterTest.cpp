// The level and gain-reduction bars: ballistics, lamp, bar lengths and
// colours against hand-computed values.
#include "ui/sketch/meters/QMRLevelMeter.h"

#include "support/MeterTestSupport.h"
#include "ui/sketch/meters/QMR0712TKVSketch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using metertest::block;
using metertest::point;

namespace
{
// Each advance steps one sixtieth of a second; the 60 in the exponents of the expected
// coefficients comes from here, so changing it invalidates the hand-computed values.
constexpr float frame = 1.0f / 60.0f;

// Applies the same configuration function as the product sketch and then resets, so a level meter
// starts at its floor. The ballistics test relies on that start: its first attack runs from -30
// dB.
std::shared_ptr<QMRLevelMeter> levelMeter()
{
    auto m = std::make_shared<QMRLevelMeter> (inputMeterId);
    QMR0712TKVSketch::configureLevelMeter (*m);
    m->reset();
    return m;
}

// The default id is the first gain-reduction stage; the colour test adds 1 and 2 to it to reach
// the other two. There is no reset here, and the meter must still start at gain 1, which the
// ballistics test checks.
std::shared_ptr<QMRLevelMeter> grMeter (int id = optoGainReductionMeterId)
{
    auto m = std::make_shared<QMRLevelMeter> (id, QMRLevelMeter::ColorPreset::gainReduction);
    QMR0712TKVSketch::configureGainReductionMeter (*m);
    return m;
}

// A stereo block whose peak is the given magnitude, reached on channel 1.
SharedMeterTypes::QMRAudioBufferMeter<double> peakBlock (double peak)
{
    // The peak is negative and sits in a single sample of the second channel, while all other
    // samples are a tenth of it. A meter that read just channel 0, or took the signed maximum,
    // would come out 20 dB low.
    return block<double> (2, 64, [peak] (uint32_t c, uint32_t i) { return c == 1 && i == 9 ? -peak : 0.1 * peak; });
}
} // namespace

TEST (LevelMeter, BallisticsUseTheAttackAndReleaseCoefficients)
{
    // exp(-1000 / 10 ms / 60) = exp(-5/3) = 0.188876; exp(-1000 / 250 ms / 60) = 0.935507.
    auto level = levelMeter();
    level->onMeterBlock (peakBlock (1.0)); // 0 dB
    level->advance (frame);
    // The distance to the target shrinks by the attack coefficient: from -30 towards 0 dB, one
    // frame leaves -30 * 0.188876 = -5.66628.
    EXPECT_NEAR (level->currentValue, -30.0f * 0.188876f, 1e-4f);
    level->onMeterBlock (peakBlock (0.0)); // silence: minus infinity, held at -30 dB
    EXPECT_EQ (level->targetValue, -30.0f);
    level->advance (frame);
    // The release starts where the attack stopped. The distance to the floor, 24.33372, shrinks to
    // 22.7644, so the bar stands at about -7.236 dB.
    EXPECT_NEAR (level->currentValue, (-5.66628f + 30.0f) * 0.935507f - 30.0f, 1e-3f);

    // Inverted: a falling gain attacks.
    auto gr = grMeter();
    EXPECT_EQ (gr->currentValue, 1.0f);
    gr->onMeterValue (point (0.5f));
    gr->advance (frame);
    // The gain falls from 1 to 0.5 with the fast coefficient: 0.5 + 0.5 * 0.188876 = 0.594438,
    // which the next step takes as its start.
    EXPECT_NEAR (gr->currentValue, 0.5f * 0.188876f + 0.5f, 1e-5f);
    gr->onMeterValue (point (1.0f));
    gr->advance (frame);
    EXPECT_NEAR (gr->currentValue, (0.594438f - 1.0f) * 0.935507f + 1.0f, 1e-5f);
}

TEST (LevelMeter, BarLengthsFollowTheMappings)
{
    struct Case
    {
        bool gainReduction;
        double input;
        float length; // of the 204-pixel meter rectangle
    };
    // Level bars map -30..+30 dB linearly onto 204 pixels, so -20 dB gives 10 / 60 * 204 = 34.
    // Reduction bars are full at 10 dB: a gain of 0.5 is 6.0206 dB and fills 60.206 %, while 20 dB
    // and a gain of zero are held at the full length.
    const Case cases[] = {
        { false, 1.0, 102.0f }, // 0 dB is half of -30..+30
        { false, 0.1, 34.0f }, // -20 dB
        { false, 2.0, 204.0f * 36.0206f / 60.0f }, // +6.02 dB
        { false, 100.0, 204.0f }, // +40 dB, held at +30
        { false, 0.0, 0.0f }, // silence
        { true, 1.0, 0.0f }, // no reduction
        { true, 0.5, 204.0f * 0.60206f }, // 6.02 dB of reduction: 60 %
        { true, 0.1, 204.0f }, // 20 dB: full
        { true, 0.0, 204.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainReduction << " " << c.input);
        auto m = c.gainReduction ? grMeter() : levelMeter();
        // Without ballistics a single advance puts the value on its target, so the length shows
        // the mapping alone.
        m->ballisticsEnabled = false;
        if (c.gainReduction)
            m->onMeterValue (point (float (c.input)));
        else
            m->onMeterBlock (peakBlock (c.input));
        m->advance (frame);
        const SkRect bar = m->barRect();
        EXPECT_NEAR (bar.height(), c.length, 0.01f);
        // An empty bar has no meaningful edges and lights no pixels, so the remaining checks do
        // not apply.
        if (c.length == 0.0f)
            continue;
        EXPECT_FLOAT_EQ (bar.left(), 18.0f);
        EXPECT_FLOAT_EQ (bar.right(), 28.0f);
        // Level bars stand on the bottom of the rectangle, reduction hangs from its top.
        EXPECT_FLOAT_EQ (c.gainReduction ? bar.top() : bar.bottom(), c.gainReduction ? 97.0f : 301.0f);

        metertest::Canvas canvas (*m, 2.0f);
        canvas.render (*m);
        // The canvas has two pixels per layout unit, hence the division. Column 23 is the middle
        // of the bar, which spans 18 to 28.
        EXPECT_NEAR (canvas.litRows (23.0f, 0) / 2.0f, c.length, 1.0f);
        // These two points lie just outside the left and right edges of the bar, so nothing may be
        // drawn there.
        EXPECT_EQ (metertest::Canvas::alpha (canvas.at (17.0f, 200.0f)), 0u);
        EXPECT_EQ (metertest::Canvas::alpha (canvas.at (28.5f, 200.0f)), 0u);
    }
}

TEST (LevelMeter, OverLampRisesInAFrameAndFadesInASecond)
{
    auto m = levelMeter();
    m->onMeterBlock (peakBlock (1.0));
    m->advance (frame);
    EXPECT_NEAR (m->lampValue, 1.0f - 0.188876f, 1e-5f);
    m->onMeterBlock (peakBlock (0.5));
    for (int f = 0; f < 60; ++f)
        m->advance (frame);
    // A peak of 0.5 no longer drives the lamp. Sixty frames make one second, and over that time
    // the lamp falls by exp(-1), from 0.811124 to about 0.298.
    EXPECT_NEAR (m->lampValue, 0.811124f * std::exp (-1.0f), 1e-4f);

    // A lit lamp turns the bar to the over colour.
    m->onMeterBlock (peakBlock (1.0));
    // Thirty attack steps leave 0.188876 to the 30th power of the distance, practically nothing,
    // so the colour can be compared with the final one.
    for (int f = 0; f < 30; ++f)
        m->advance (frame);
    const SkColor4f c = m->barColour();
    EXPECT_NEAR (c.fR, 1.0f, 1e-3f);
    EXPECT_NEAR (c.fG, 0.0f, 1e-3f);
    EXPECT_NEAR (c.fA, 0.2f, 1e-3f);
}

TEST (LevelMeter, ResetLeavesNoBarOnEitherKind)
{
    for (const bool gainReduction : { false, true })
    {
        auto m = gainReduction ? grMeter() : levelMeter();
        if (gainReduction)
            m->onMeterValue (point (0.2f));
        else
            m->onMeterBlock (peakBlock (1.0));
        for (int f = 0; f < 20; ++f)
            m->advance (frame);
        ASSERT_FALSE (m->barRect().isEmpty());
        m->reset();
        // A frame after the reset shows that the old target is gone too; if it were kept, the bar
        // would start to grow again.
        m->advance (frame);
        EXPECT_TRUE (m->barRect().isEmpty()) << gainReduction;
    }
}

TEST (LevelMeter, GainReductionBarsTakeTheirStageColours)
{
    // Colours are written as RRGGBB, one per stage in id order. Red and blue are compared after
    // scaling by the alpha: 0xF9 is 249, and 249 * 0.3 gives 74.
    const uint32_t want[] = { 0xF97E24, 0xDF2B20, 0x3370CC };
    for (int i = 0; i < 3; ++i)
    {
        auto m = grMeter (optoGainReductionMeterId + i);
        m->ballisticsEnabled = false;
        // A gain of 0.1 is 20 dB of reduction and fills the whole bar, so the pixel sampled at y
        // 150 is certain to lie inside it.
        m->onMeterValue (point (0.1f));
        m->advance (frame);
        metertest::Canvas canvas (*m, 1.0f);
        canvas.render (*m);
        const uint32_t p = canvas.at (23.0f, 150.0f);
        // Premultiplied at alpha 0.3.
        EXPECT_NEAR (int (p >> 24), 77, 1);
        EXPECT_NEAR (int ((p >> 16) & 0xff), int (((want[i] >> 16) & 0xff) * 0.3f), 2);
        EXPECT_NEAR (int (p & 0xff), int ((want[i] & 0xff) * 0.3f), 2);
    }
}

TEST (LevelMeter, AWrongRecordIsRefused)
{
    auto m = levelMeter();
    // Each handler casts the record to the type it expects by reference, so a mismatch throws and
    // is not silently skipped.
    EXPECT_THROW (m->onMeterBlock (point (1.0f)), std::bad_cast);
    EXPECT_THROW (m->onMeterValue (peakBlock (1.0)), std::bad_cast);
}

TEST (LevelMeter, ADecayEndsOnceItChangesNoPixelAndTheBarSaysWhereItChanged)
{
    auto m = levelMeter();
    metertest::Canvas canvas (*m, 2.0f);
    m->onMeterBlock (peakBlock (1.0));
    for (int f = 0; f < 10; ++f)
        m->advance (frame);
    canvas.render (*m);
    SkRect area;
    EXPECT_FALSE (m->takeChangedArea (area)) << "a first draw may change the whole element";

    // Silence: the bar falls and the lamp fades; each redraw names the bar before and after.
    const SkRect lit = m->barRect();
    m->onMeterBlock (peakBlock (0.0));
    m->advance (frame);
    canvas.render (*m);
    ASSERT_TRUE (m->takeChangedArea (area));
    // A falling bar uncovers pixels that were lit before. The area must therefore join the old and
    // the new bar; the new one alone would leave the uncovered strip on screen.
    SkRect expected = lit;
    expected.join (m->barRect());
    EXPECT_EQ (area, expected);
    EXPECT_LT (area.width(), m->description->w);

    int frames = 0;
    // The comparisons are exact on purpose. An exponential decay merely approaches its target, so
    // the meter has to land on it at some point for this loop to end before 900 frames.
    while (frames < 900 && (m->lampValue != 0.0f || m->currentValue != m->targetValue))
    {
        m->advance (frame);
        ++frames;
    }
    EXPECT_LT (frames, 900) << "the decay went on for 15 s";
    // The state is set to clean by hand, so a redraw request from any of the next 60 idle frames
    // would show up.
    m->layers[0].redrawState = QMRSketch::clean;
    for (int f = 0; f < 60; ++f)
        m->advance (frame);
    EXPECT_EQ (m->layers[0].redrawState, QMRSketch::clean);
}
