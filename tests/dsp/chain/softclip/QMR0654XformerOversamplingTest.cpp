/*
 * Checks a four-mode shaping stage that outputs a gain, the transfer curve divided by the input,
 * and not the shaped sample. curveGain is called directly for static values, while process is used
 * where the stateFader's history matters, since a mode request is carried out over the blocks that
 * follow it. Each test builds its own XformerRig, so no fade or kept constant leaks from one test
 * into another.
 */
#include "dsp/chain/softclip/QMR0654XformerOversampling.h"

#include "dsp/chain/DynamicsTestSignals.h"
#include "dsp/blocks/base/QMRResetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dynamics_test;

namespace
{
struct XformerRig
{
    // The stage is constructed from resetter, a and b, so they must stay declared before it:
    // members are initialised in declaration order and destroyed in reverse.
    explicit XformerRig (unsigned blockSize = 64)
        : resetter (std::make_shared<QMRResetter>()),
          a (blockSize),
          b (blockSize),
          stage (QMRAudioParams (2, blockSize, 48000.0, resetter), false, a, b)
    {
        stage.stateFader.setState (QMR0654XFadeData::modes()[0]);
    }
    std::shared_ptr<QMRResetter> resetter;
    QMRArray<double> a, b;
    QMR0654XformerOversampling stage;
};
} // namespace

TEST (Transformer, SilenceGivesTheSmallSignalGainInEveryMode)
{
    XformerRig rig;
    auto in = makeBuffer (2, 64);
    auto out = makeBuffer (2, 64);
    for (int m = 0; m < 4; ++m)
    {
        in.clear (64);
        // At x = 0 the ratio of curve to input is 0/0, so the stage has to deliver its limit, a
        // gain of 1.
        rig.stage.curveGain (QMR0654XFadeData::modes()[m], in.channels[0], out.channels[0], 64);
        for (unsigned i = 0; i < 64; ++i)
        {
            ASSERT_TRUE (std::isfinite (out.channels[0][i])) << m;
            EXPECT_NEAR (out.channels[0][i], 1.0, 1e-5) << m;
        }
    }
}

TEST (Transformer, ExactZerosAndNegativeZerosStayFinite)
{
    XformerRig rig;
    auto in = makeBuffer (2, 64);
    auto out = makeBuffer (2, 64);
    for (unsigned i = 0; i < 64; ++i)
        in.channels[0][i] = in.channels[1][i] = (i % 2) ? -0.0 : 0.0;
    // The first block is all signed zeros. In the second and third, channel 0 turns into a sine at
    // sample 32 while channel 1 stays at zero.
    for (int block = 0; block < 3; ++block)
    {
        rig.stage.process (in, out, 64);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (out.channels[c][i]));
        // Then from exact silence into signal.
        for (unsigned i = 32; i < 64; ++i)
            in.channels[0][i] = 0.5 * std::sin (i * 0.3);
    }
}

TEST (Transformer, GainsAtFullScaleAreCompressedAsymmetrically)
{
    XformerRig rig;
    const double x[2] = { 1.0, -1.0 };
    double g[2];
    // Columns are mode, gain at +1 and gain at -1. Mode 0 compresses the negative side more (0.620
    // against 0.657), mode 3 the positive side (0.554 against 0.622).
    const std::tuple<int, double, double> table[] = { { 0, 0.657, 0.620 }, { 3, 0.554, 0.622 } };
    for (const auto& [m, plus, minus] : table)
    {
        rig.stage.curveGain (QMR0654XFadeData::modes()[m], x, g, 2);
        EXPECT_NEAR (g[0], plus, 1.5e-3) << m;
        EXPECT_NEAR (g[1], minus, 1.5e-3) << m;
    }
}

TEST (Transformer, CurveGainIsTheTransferCurveOverTheInput)
{
    XformerRig rig;
    std::vector<double> x (64), g (64);
    // The half-step offset keeps 0 off the grid, so the division by x below is valid: the points
    // run from -3.9375 to 3.9375 and the nearest to zero are -0.0625 and 0.0625.
    for (unsigned i = 0; i < 64; ++i)
        x[i] = (static_cast<double> (i) - 31.5) / 8.0;
    for (int m = 0; m < 4; ++m)
    {
        const auto& s = QMR0654XFadeData::modes()[m];
        rig.stage.curveGain (s, x.data(), g.data(), 64);
        for (unsigned i = 0; i < 64; ++i)
            EXPECT_NEAR (g[i], QMR0654XformerOversampling::transfer (s, x[i]) / x[i], 1e-12) << m << " " << x[i];
    }
}

TEST (Transformer, ModeChangeCrossfadesAndAWaitingRequestWaitsForTheFade)
{
    XformerRig rig (480);
    const auto& modes = QMR0654XFadeData::modes();
    auto in = makeBuffer (2, 480);
    auto out = makeBuffer (2, 480);
    // With a constant input the output is one steady gain per mode, so any deviation from g0, g2
    // or g3 shows the fade itself.
    for (unsigned i = 0; i < 480; ++i)
        in.channels[0][i] = in.channels[1][i] = 0.9;
    double g0 = 0.0, g2 = 0.0, g3 = 0.0;
    rig.stage.curveGain (modes[0], in.channels[0], &g0, 1);
    rig.stage.curveGain (modes[2], in.channels[0], &g2, 1);
    rig.stage.curveGain (modes[3], in.channels[0], &g3, 1);

    // A fresh fader takes its first change at once; the next ones fade.
    rig.stage.process (in, out, 480);
    EXPECT_NEAR (out.channels[0][0], g0, 1e-12);
    rig.stage.stateFader.requestState (modes[2]);
    rig.stage.process (in, out, 480);
    EXPECT_TRUE (rig.stage.stateFader.switching);
    // The fader's weight at the last sample gives the expected blend, which is linear in the two
    // gains.
    const double w = rig.stage.stateFader.fade.block[479];
    EXPECT_NEAR (out.channels[0][479], (1.0 - w) * g0 + w * g2, 1e-12);

    rig.stage.stateFader.requestState (modes[3]);
    for (int k = 0; k < 9; ++k)
        rig.stage.process (in, out, 480);
    // 100 ms at 48 kHz: the fade to mode 2 has just ended; mode 3 waits.
    EXPECT_NEAR (out.channels[0][479], g2, 1e-9);
    // Twelve blocks are 120 ms, enough for the whole 100 ms fade to mode 3 that could not start
    // earlier.
    for (int k = 0; k < 12; ++k)
        rig.stage.process (in, out, 480);
    EXPECT_NEAR (out.channels[1][479], g3, 1e-9);
}

// The terms' constants are kept between calls: one stage that goes through
// the modes in turn gives the bits of a fresh stage for each.
TEST (Transformer, KeptTermConstantsFollowTheCurve)
{
    XformerRig kept;
    std::vector<double> x (64), g (64), fresh (64);
    for (unsigned i = 0; i < 64; ++i)
        x[i] = (static_cast<double> (i) - 31.5) / 16.0;
    // The order includes returns to earlier modes and a direct repeat of mode 3, so both stale and
    // reused constants would show.
    for (int m : { 0, 1, 0, 2, 3, 1, 3, 3, 0 })
    {
        XformerRig once;
        // A copy, so that changing the drive leaves the shared mode table alone.
        auto s = QMR0654XFadeData::modes()[m];
        s.drive = 1.0 + 0.25 * m;
        kept.stage.curveGain (s, x.data(), g.data(), 64);
        once.stage.curveGain (s, x.data(), fresh.data(), 64);
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_EQ (g[i], fresh[i]) << m << " " << i;
    }
}
