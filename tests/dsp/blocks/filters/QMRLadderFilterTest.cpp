/*
 * Measures the ladder filters with sine tones and compares the gains with figures derived from
 * pole count, shelf steps and drive. Settings go in through the setters, then measure pushes a
 * tone through process in blocks and returns the gain in dB. Some tests also read internal fields
 * such as stageWeights, scale and svfDamping, where the audible result alone would not show which
 * path was taken. The last test compares the rate correction with a one-pole model computed at two
 * sample rates.
 */
#include "dsp/blocks/FilterTestHelpers.h"

#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/blocks/filters/QMRLadderFilter.h"
#include "dsp/blocks/filters/QMRLadderFilterNoSVF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double rate = 48000.0;
constexpr unsigned block = 64;
const double fourPoles = -std::log (13.0) / std::log (25.0); // slope value 4

// The filter keeps its state between calls, so tests that change a setting and measure again pass
// a longer duration.
double measure (QMRLadderFilterBase& f, double hz, double seconds = 0.6)
{
    return filtertest::sineGainDb<double> (hz, rate, 1, block, seconds,
                                           [&] (QMRAudioBuffer<double>& b, unsigned n) { f.process (b, n); });
}

TEST (QMRLadderFilter, SlopeControlMapsToSlopeValue)
{
    // The negative side fits (25^-r - 1) / 3: -1 gives 24 / 3 = 8 poles, and fourPoles gives 12 /
    // 3 = 4. The positive side is linear, -4 * r, and counts shelving steps as negative values.
    EXPECT_DOUBLE_EQ (QMRLadderFilterBase::slopeValueFor (-1.0), 8.0);
    EXPECT_NEAR (QMRLadderFilterBase::slopeValueFor (-0.7968463), 4.0, 1e-6);
    EXPECT_DOUBLE_EQ (QMRLadderFilterBase::slopeValueFor (0.0), 0.0);
    EXPECT_DOUBLE_EQ (QMRLadderFilterBase::slopeValueFor (0.5), -2.0);
    EXPECT_DOUBLE_EQ (QMRLadderFilterBase::slopeValueFor (1.0), -4.0);
}

TEST (QMRLadderFilter, StageWeightsBlendNeighboursAndSpreadShelves)
{
    QMRLadderFilterNoSVF f (block, rate, 1, false, 0.0, nullptr);
    // The third argument is the slope value itself, not the control position. Halfway between 4
    // and 5 the weights are 0.25 and 0.75, so the blend is not linear, though they still add up to
    // 1.
    f.setParameters (1000.0, 0.0, 4.5);
    for (unsigned k = 0; k <= 8; ++k)
        EXPECT_DOUBLE_EQ (f.stageWeights[k], k == 4 ? 0.25 : (k == 5 ? 0.75 : 0.0)) << k;
    f.setParameters (1000.0, 0.0, -2.0);
    // A 6 dB step adds 10^0.3 - 1, about 0.995, on top of the direct signal. A slope value of -2
    // gives that weight to stages 1 and 2 and none to the others.
    const double step = std::pow (10.0, 6.0 / 20.0) - 1.0;
    for (unsigned k = 1; k <= 8; ++k)
        EXPECT_NEAR (f.stageWeights[k], k <= 2 ? step : 0.0, 1e-12) << k;
}

struct CornerCase
{
    bool highpass;
    double r;
    double expectedDb; // at the analogue corner
};

class LadderCorner : public ::testing::TestWithParam<CornerCase>
{
};

TEST_P (LadderCorner, StagesGiveThreeDbPerPoleAtTheCorner)
{
    const auto c = GetParam();
    QMRLadderFilterNoSVF f (block, rate, 1, c.highpass, 0.0, nullptr);
    f.setCutoff (1000.0);
    f.setDrive (0.0);
    f.setSlope (c.r);
    const double h = analogCornerFactor (0.0);
    // The stages' corner is shifted from the cutoff by h, upwards for low-pass and downwards for
    // high-pass: about 1609 Hz and 622 Hz.
    const double corner = c.highpass ? 1000.0 / h : 1000.0 * h;
    EXPECT_NEAR (measure (f, corner), c.expectedDb, 0.05);
}

// Each pole loses 3.0103 dB at the corner, so four give -12.0412 and eight give -24.0824. The last
// row has slope 0 and must stay flat.
INSTANTIATE_TEST_SUITE_P (Corners, LadderCorner,
                          ::testing::Values (CornerCase { false, fourPoles, -12.0412 },
                                             CornerCase { false, -1.0, -24.0824 },
                                             CornerCase { true, fourPoles, -12.0412 },
                                             CornerCase { true, -1.0, -24.0824 }, CornerCase { false, 0.0, 0.0 }));

TEST (QMRLadderFilter, ShelvingStepsLiftTheBandAboveTheCorner)
{
    QMRLadderFilterNoSVF f (block, rate, 1, false, 0.0, nullptr);
    f.setCutoff (200.0);
    f.setDrive (0.0);
    f.setSlope (0.5); // two 6 dB steps
    EXPECT_NEAR (measure (f, 20.0, 1.5), 0.0, 0.2);
    // A second filter keeps the 20 Hz run's state out of the high-frequency measurement.
    QMRLadderFilterNoSVF g (block, rate, 1, false, 0.0, nullptr);
    g.setCutoff (200.0);
    g.setDrive (0.0);
    g.setSlope (0.5);
    EXPECT_NEAR (measure (g, 15000.0), 12.04, 0.1);
}

TEST (QMRLadderFilter, DrivePeaksAtTheCutoffWithMakeUpAbove18Db)
{
    struct Row
    {
        double drive, expected;
    };
    // Beyond 18 dB the peak stops growing: a drive of 24 still measures 18, so make-up removes the
    // extra 6 dB.
    for (const Row r : { Row { 12.0, 12.0 }, Row { -12.0, -12.0 }, Row { 24.0, 18.0 } })
    {
        QMRLadderFilterNoSVF f (block, rate, 1, false, 0.0, nullptr);
        f.setCutoff (1000.0);
        f.setSlope (0.0);
        f.setDrive (r.drive);
        EXPECT_NEAR (measure (f, 1000.0), r.expected, 0.05) << r.drive;
    }
}

TEST (QMRLadderFilter, BypassFrequencyFlattensAndRestores)
{
    QMRLadderFilterNoSVF f (block, rate, 1, false, 1000.0, nullptr);
    f.setCutoff (500.0);
    f.setSlope (0.0);
    f.setDrive (12.0);
    EXPECT_NEAR (measure (f, 500.0), 12.0, 0.05);
    f.setCutoff (2000.0);
    // The scale is already 0 before any audio is processed, since 2000 Hz is above the 1000 Hz
    // bypass frequency. Returning to 500 Hz has to restore it to 1 just as directly.
    EXPECT_EQ (f.scale, 0.0);
    EXPECT_NEAR (measure (f, 2000.0, 1.5), 0.0, 0.05);
    f.setCutoff (500.0);
    EXPECT_EQ (f.scale, 1.0);
    EXPECT_NEAR (measure (f, 500.0, 1.5), 12.0, 0.05);
}

TEST (QMRLadderFilter, StateVariableSectionRingsOnlyAbove18Db)
{
    for (const double driveDb : { 12.0, 24.0 })
    {
        QMRLadderFilter f (block, rate, 1, false, 0.0, nullptr);
        f.setCutoff (1000.0);
        f.setSlope (0.0);
        f.setDrive (driveDb);
        QMRAudioBuffer<double> b (1);
        b.setSize (block);
        double energy = 0.0;
        bool produced = false;
        for (int k = 0; k < 200; ++k)
        {
            // A single unit impulse followed by silence, so later energy can come only from the
            // section's own ringing.
            for (unsigned i = 0; i < block; ++i)
                b.channels[0][i] = (k == 0 && i == 0) ? 1.0 : 0.0;
            f.process (b, block);
            produced = produced || f.svfProduced;
            // The output buffer is counted only for blocks in which the section reports that it
            // ran.
            if (f.svfProduced)
                for (unsigned i = 0; i < block; ++i)
                    energy += f.svfOutput.channels[0][i] * f.svfOutput.channels[0][i];
        }
        if (driveDb <= 18.0)
            EXPECT_EQ (energy, 0.0);
        else
        {
            EXPECT_TRUE (produced);
            EXPECT_GT (energy, 0.0);
            // With zero damping nothing makes the ringing die away, so the energy is also checked
            // to be finite.
            EXPECT_EQ (f.svfDamping, 0.0);
            EXPECT_TRUE (std::isfinite (energy));
        }
    }
}

TEST (QMRLadderFilter, CorrectionMovesTheResponseTowardsTheReferenceRate)
{
    // A four-pole low-pass near Nyquist: at 48 kHz the bilinear transform
    // squashes the response; the correction aims at the 192 kHz design.
    const double cutoffHz = 9000.0, probe = 15000.0;
    const double corner = cutoffHz * analogCornerFactor (0.0);
    auto onePole = [&] (double fs, double f) {
        const double u = std::tan (M_PI * std::min (corner, 0.495 * fs) / fs);
        const double d = (1.0 - u) / (1.0 + u);
        const double e1 = (1.0 - d) / 2.0;
        const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
        // At DC z1 is 1 and this equals 2 * e1 / (1 - d) = 1, so the model has unity gain there
        // and any loss at the probe comes from the pole.
        return std::abs (e1 * (1.0 + z1) / (1.0 - d * z1));
    };
    // Four equal poles in series multiply the dB figure by four. The reference is evaluated at 192
    // kHz and the plain figure at 48 kHz.
    const double reference = 4.0 * 20.0 * std::log10 (onePole (4.0 * rate, probe));
    const double plain = 4.0 * 20.0 * std::log10 (onePole (rate, probe));

    QMRLadderFilterNoSVF f (block, rate, 1, false, 0.0, nullptr);
    f.setFilterCompRate (false, 4.0 * rate);
    ASSERT_NE (f.filterComp, nullptr);
    f.setCutoff (cutoffHz);
    f.setDrive (0.0);
    f.setSlope (fourPoles);
    const double corrected = measure (f, probe);
    // A filter with no setter called must pass 1 kHz at 0 dB.
    EXPECT_NEAR (measure (*std::make_unique<QMRLadderFilterNoSVF> (block, rate, 1, false, 0.0, nullptr), 1000.0), 0.0,
                 1e-9);
    // The correction need not be exact, but it must leave less than a quarter of the error of the
    // uncorrected design.
    EXPECT_LT (std::fabs (corrected - reference), 0.25 * std::fabs (plain - reference))
        << "plain " << plain << " corrected " << corrected << " reference " << reference;
}
} // namespace
