/*
 * Checks the small building blocks of the tube and tape stages one at a time, without a full
 * processor around them. The slot tests follow the change flags through create, set and
 * clearChanges. The signal tests feed constant levels or a sine for many blocks, so that smoothing
 * and envelopes settle, and then compare the result with a closed formula or a table entry. Where
 * a smoothed input such as the wet share is involved, its block has to be processed before the
 * component reads it.
 */
#include "dsp/chain/tubetape/QMR0526Bias.h"
#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"
#include "dsp/chain/tubetape/QMR0526LevelGainTables.h"
#include "dsp/chain/tubetape/QMR0526SupplyRipple.h"
#include "dsp/chain/tubetape/QMR0526Tables.h"
#include "dsp/chain/tubetape/QMR0526TubeModeConstant.h"
#include "dsp/chain/common/QMR0893THD.h"

#include "dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (QMR0526KeyedSlots, SlotRuleTracksChangesAndDirections)
{
    QMR0526KeyedSlots<float> s;
    // A newly created slot counts as changed, so its first value is picked up like any later one.
    s.create (0, 1.0f);
    EXPECT_TRUE (s.changed (0));
    s.clearChanges();
    EXPECT_FALSE (s.changed (0));
    s.set (0, 1.0f);
    EXPECT_FALSE (s.changed (0)) << "an equal value changes nothing";
    // Two sets without a clear in between add up their directions: 1 to 2 marks up, 2 to 0.5 marks
    // down. previous holds the value just before the last set, 2, not the one at the last clear.
    s.set (0, 2.0f);
    s.set (0, 0.5f);
    const auto* slot = s.find (0);
    EXPECT_TRUE (slot->changed && slot->wentUp && slot->wentDown);
    EXPECT_EQ (slot->previous, 2.0f);
    EXPECT_EQ (slot->value, 0.5f);
    // A jump writes the new value to previous as well, so no transition from 0.5 to 7 is visible.
    // The flag is used up by that one set.
    s.find (0)->jump = true;
    s.set (0, 7.0f);
    EXPECT_EQ (slot->previous, 7.0f);
    EXPECT_FALSE (slot->jump);
    s.clearChanges();
    EXPECT_FALSE (slot->wentUp || slot->wentDown || slot->changed);
    s.set (9, 1.0f); // unknown key ignored
    EXPECT_EQ (s.find (9), nullptr);
}

TEST (QMR0526KeyedSlots, AnyChangedFollowsSetCreateAndClear)
{
    QMR0526KeyedSlots<float> s;
    s.create (0, 1.0f);
    s.create (3, 2.0f);
    EXPECT_TRUE (s.anyChanged ({ 3 }));
    s.clearChanges();
    // Key 9 was never created and simply counts as unchanged.
    EXPECT_FALSE (s.anyChanged ({ 0, 3, 9 }));
    s.set (3, 2.0f);
    EXPECT_FALSE (s.anyChanged ({ 0, 3 })) << "an equal value changes nothing";
    s.set (3, 4.0f);
    EXPECT_FALSE (s.anyChanged ({ 0 }));
    EXPECT_TRUE (s.anyChanged ({ 0, 3 }));
    s.clearChanges();
    // The value set next equals the current one, which would normally be ignored; the jump flag
    // alone makes it count.
    s.find (0)->jump = true;
    s.set (0, 1.0f);
    EXPECT_TRUE (s.anyChanged ({ 0 })) << "a jump marks the slot changed";
    s.clearChanges();
    s.create (5, 0.0f);
    EXPECT_TRUE (s.anyChanged ({ 5 }));
}

TEST (QMR0526Bias, GainAndOffsetByAmountAndWetShare)
{
    const double fs = 48000.0;
    struct Case
    {
        double amount;
        double wet;
        double gainDb;
        double offset;
    };
    // The offset equals the amount and ignores the wet share. The gain is 3 dB at full amount and
    // halves with a wet share of 0.5. A share above 1 brings no boost: amount 0.5 with share 2
    // gives 0.75 dB, not the 3 dB of a plain product.
    const Case cases[] = {
        { 0.0, 1.0, 0.0, 0.0 }, { 1.0, 1.0, 3.0, 1.0 }, { 1.0, 0.5, 1.5, 1.0 }, { 0.5, 2.0, 0.75, 0.5 }
    };
    for (const auto& c : cases)
    {
        QMR0526Bias bias (512, fs);
        QMREasingFloat<double> wet (512, fs);
        wet.reset();
        wet.setTarget (c.wet);
        bias.amount.reset();
        bias.setAmount (c.amount);
        for (int b = 0; b < 60; ++b) // 0.64 s: the scale has faded in
        {
            // computeGain reads the wet share for this block, so the share has to be advanced
            // first.
            wet.processBlock (512);
            bias.computeGain (wet, 512);
        }
        EXPECT_FALSE (bias.isMoving());
        EXPECT_NEAR (20.0 * std::log10 (bias.gainBlock[0]), c.gainDb, 1e-9);
        std::vector<double> d (512, 0.0);
        // addOffset adds to what is there, so a buffer of zeros shows the offset alone.
        bias.addOffset (d.data(), 512);
        EXPECT_NEAR (d[100], c.offset, 1e-12);
    }
}

TEST (QMR0526Bias, ScaleFadesInOver250MsAfterRestart)
{
    const double fs = 48000.0;
    QMR0526Bias bias (480, fs);
    QMREasingFloat<double> wet (480, fs);
    wet.reset();
    wet.setTarget (1.0);
    bias.amount.reset();
    bias.setAmount (1.0);
    // Runs 0.4 s to finish the first fade, so that the gains collected later show only the one
    // begun by restartScale.
    for (int b = 0; b < 40; ++b)
    {
        wet.processBlock (480);
        bias.computeGain (wet, 480);
    }
    bias.restartScale();
    std::vector<double> gains;
    for (int b = 0; b < 40; ++b)
    {
        wet.processBlock (480);
        bias.computeGain (wet, 480);
        // While the gain moves, the last sample shows how far the fade got in this block. Once it
        // rests, the first entry is enough.
        gains.push_back (bias.isMoving() ? bias.gainBlock[479] : bias.gainBlock[0]);
    }
    EXPECT_LT (gains[0], 1.01);
    EXPECT_TRUE (bias.isMoving() == false);
    // 250 ms = 25 blocks of 10 ms.
    EXPECT_LT (gains[20], std::pow (10.0, 3.0 / 20.0) - 1e-3);
    // Index 20 is the end of the 21st block, 210 ms into the fade and still short of 3 dB. Index
    // 26 ends at 270 ms, after the fade, and has to match exactly.
    EXPECT_NEAR (gains[26], std::pow (10.0, 3.0 / 20.0), 1e-12);
}

TEST (QMR0526LevelGainTables, ModesSelectSetsAndClampedLevelsReadTheEnds)
{
    const double fs = 48000.0;
    QMR0526LevelGainTables t (256, fs, 2);
    EXPECT_EQ (t.tableA, QMR0526Tables::levelGainTables[0][0]);
    t.setMode (5);
    EXPECT_EQ (t.tableC, QMR0526Tables::levelGainTables[2][2]);
    EXPECT_EQ (t.offsetDb, 12.0);
    // A mode without a table set leaves the pointers null, and the gains then have to read 1 so
    // the signal keeps its level.
    t.setMode (9);
    EXPECT_EQ (t.tableA, nullptr);
    EXPECT_EQ (t.gainA.channels[1][17], 1.0);

    struct Case
    {
        double level;
        int entry;
    };
    // Level 10 is +20 dB and 1e-9 is -180 dB, so both fall well outside the envelope range and are
    // clamped to its ends.
    for (const Case c : { Case { 10.0, 54 }, Case { 1e-9, 0 } })
    {
        t.setMode (4);
        // Clears the envelope, otherwise the quiet case would start from the loud one before it.
        t.resetState();
        std::vector<double> x (256, c.level);
        for (int b = 0; b < 200; ++b)
            t.process (x.data(), 1, 256);
        const double db = 20.0 * std::log10 (t.gainC.channels[1][255]);
        // The envelope is held within [-48, +6] dB, so the low end reads
        // position 0.28 and the top end the last entry.
        const double* c3 = QMR0526Tables::levelGainTables[2][2];
        // Entries are 1 dB apart and start at about -48.28 dB. The floor of -48 dB thus lies 0.28
        // of the way from entry 0 to entry 1 and is interpolated, while +6 dB would be position
        // 54.28 and is held at entry 54.
        const double expected = c.entry == 54 ? c3[54] : c3[0] + (48.282006430392414 - 48.0) * (c3[1] - c3[0]);
        EXPECT_NEAR (db, expected, 1e-6) << c.level;
    }
}

TEST (QMR0526SupplyRipple, LevelZeroLeavesTheSignalAndLevelOneRipplesAtTwiceTheMains)
{
    const double fs = 48000.0;
    QMR0526SupplyRipple off (512, fs);
    auto x = tape_test::makeBuffer (2, 512);
    for (unsigned i = 0; i < 512; ++i)
        x.channels[0][i] = x.channels[1][i] = 0.5;
    off.process (x, 512);
    EXPECT_EQ (x.channels[1][300], 0.5);

    QMR0526SupplyRipple on (512, fs);
    on.frequency = 50.0;
    on.setLevel (1.0, false);
    std::vector<double> y;
    for (int b = 0; b < 200; ++b)
    {
        // Refilled for each block because the ripple is applied in place. With a constant input,
        // any variation in the output is the ripple itself.
        for (unsigned i = 0; i < 512; ++i)
            x.channels[0][i] = x.channels[1][i] = 1.0;
        on.process (x, 512);
        if (b > 100)
            y.insert (y.end(), x.channels[0], x.channels[0] + 512);
    }
    double mean = 0.0;
    for (double v : y)
        mean += v;
    mean /= y.size();
    // Period 1 / 100 s: a lag of 480 samples repeats the ripple.
    double err = 0.0, spread = 0.0;
    for (size_t i = 480; i < y.size(); ++i)
    {
        err = std::max (err, std::abs (y[i] - y[i - 480]));
        spread = std::max (spread, std::abs (y[i] - mean));
    }
    // A flat output would pass the repeat check, so some ripple is required first. A component at
    // 50 Hz has a period of 960 samples and would come back inverted at a lag of 480, failing the
    // 5 percent limit.
    EXPECT_GT (spread, 1e-3);
    EXPECT_LT (err, spread * 0.05);
}

TEST (QMR0526TubeModeConstant, ValuesByMode)
{
    EXPECT_EQ (QMR0526TubeModeConstant (0), -0.0911409482359886);
    EXPECT_EQ (QMR0526TubeModeConstant (6), 0.711815595626831);
    // Mode 8 has the constant 0, and so does an index outside the table such as -1.
    EXPECT_EQ (QMR0526TubeModeConstant (8), 0.0);
    EXPECT_EQ (QMR0526TubeModeConstant (-1), 0.0);
}

TEST (QMR0893THD, FollowsTheHighPassedMagnitudeToThePowerOfOneOverRootTwo)
{
    const double fs = 48000.0;
    QMR0893DSP::THD thd (2, 4800, fs, 6.0f);
    std::vector<double> dc (4800, 0.5), tone (4800);
    for (unsigned i = 0; i < 4800; ++i)
        tone[i] = 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / fs);
    // The channels keep separate filter states, so constant input on one and a sine on the other
    // can be tested in one pass.
    thd.process (dc.data(), 0, 4800);
    thd.process (tone.data(), 1, 4800);
    EXPECT_LT (std::abs (thd.work.channels[0][4799]), 0.02f) << "DC is removed";
    float peak = 0.0f;
    for (unsigned i = 2400; i < 4800; ++i)
        peak = std::max (peak, thd.work.channels[1][i]);
    // An amplitude of 0.5 to the power 0.7071 is about 0.613, and the 6 dB given to the
    // constructor roughly doubles it to 1.222. Only the second half is searched, after the high
    // pass has settled.
    EXPECT_NEAR (peak, std::pow (0.5f, 0.70710677f) * std::pow (10.0f, 0.3f), 0.01f);
    // Reset has to clear the work buffer too, not only the filter state.
    thd.reset();
    EXPECT_EQ (thd.work.channels[1][100], 0.0f);
}
