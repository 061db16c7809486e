/*
 * Exercises the QMR0526 processor from its parameter table up to finished audio. The audio tests
 * of QMR0526DSP set parameters, then call runBlock, which fills a buffer with a 440 Hz sine,
 * processes it in place and leaves only the output there. Some compare that output with a lone
 * tape stage or a second processor, others read the ramps, slots and latency inside. Position is
 * passed in by the caller and has to advance by one block per call, or the sine would jump at
 * block edges. Nothing is shared between tests, so each starts from fresh objects.
 */
#include "dsp/chain/tubetape/QMR0526DSP.h"
#include "dsp/chain/tubetape/QMR0526FilterSection.h"
#include "dsp/chain/tubetape/QMR0526Parameters.h"
#include "dsp/chain/tubetape/QMR0526TubeTapeChain.h"
#include "tests/dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using tape_test::makeBuffer;
using tape_test::stereoConfig;
using P = QMR0526Parameters;

namespace
{
constexpr double fs = 48000.0;
constexpr unsigned block = 512;
constexpr double pi = 3.14159265358979323846;

// Brings the processor to a common starting point, with the tube switched off through tboo.
// Parameters not named here keep their defaults, so a test can add drive, mix or order changes
// afterwards.
void productSettings (QMR0526DSP& d)
{
    d.setParameter (P::tpm, 4.0f, true);
    d.setParameter (P::tboo, 0.0f, true);
    d.setParameter (P::ooo, 0.0f, true);
    d.setParameter (P::vumm, 1.0f, true);
}

// Computed from the absolute sample index rather than a running phase, so two processors or a
// reference buffer given the same position get identical input.
double tone (size_t i)
{
    return 0.25 * std::sin (2.0 * pi * 440.0 * static_cast<double> (i) / fs);
}

// One block through the processor with the begin and end calls.
void runBlock (QMR0526DSP& d, QMRAudioBuffer<double>& x, size_t pos, unsigned n = block)
{
    // Both channels get the same samples. The input is gone after the call, so a test that needs
    // it must call tone again with the same position.
    for (unsigned c = 0; c < x.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            x.channels[c][i] = tone (pos + i);
    d.beginBlock();
    d.process64 (x, x, nullptr, n, false);
    d.endBlock();
}
} // namespace

TEST (QMR0526Parameters, TableEdgesAndSnapping)
{
    // With 59 entries the legal indices are 0 to 58, which makes 59 in the checks below the first
    // one out of range.
    EXPECT_EQ (P::ranges.size(), 59u);
    // Each entry has to sit at its own index, because the enum value is used directly to look it
    // up.
    for (unsigned i = 0; i < P::numParameters; ++i)
        EXPECT_EQ (P::ranges[i].index, static_cast<int32_t> (i));
    EXPECT_STREQ (P::ranges[P::twsa].name, "twsa");
    // An index past the table gives 0 from both conversions instead of reading beyond the array.
    EXPECT_EQ (P::convertTo0to1 (59, 3.0f), 0.0f);
    EXPECT_EQ (P::snapToLegalValue (59, 3.0f), 0.0f);
    struct Case
    {
        unsigned index;
        float in, out;
    };
    // The ffl step grows with the value: 1234 goes to the nearest ten, 1230, while 56.7 goes to
    // the nearest whole number, 57. Values outside the range are clamped, so drv 250 becomes 100
    // and twsa 0 is raised to 0.1.
    const Case snaps[] = { { P::ffl, 1234.0f, 1230.0f }, { P::ffl, 56.7f, 57.0f }, { P::drv, 250.0f, 100.0f },
                           { P::drv, -250.0f, -100.0f }, { P::og, 3.14f, 3.1f },   { P::twsa, 0.0f, 0.1f } };
    for (const auto& c : snaps)
        EXPECT_NEAR (P::snapToLegalValue (c.index, c.in), c.out, 1e-4) << c.index;
    struct Norm
    {
        unsigned index;
        float x, y;
    };
    // drv runs from -100 to 100, so its zero lies halfway and normalises to 0.5. The upper ends of
    // ffl and twa have to reach exactly 1.
    const Norm norms[] = { { P::drv, 0.0f, 0.5f },  { P::ffl, 20000.0f, 1.0f }, { P::twa, 100.0f, 1.0f },
                           { P::twsa, 1.0f, 0.5f }, { P::twsp, 180.0f, 0.5f },  { P::ppig, 0.0f, 0.5f } };
    for (const auto& c : norms)
        EXPECT_NEAR (P::convertTo0to1 (c.index, c.x), c.y, 1e-6) << c.index;
}

TEST (QMR0526DSP, ModeMappingsAndNoiseLevels)
{
    // Parameter values 6 and 7 trade places on the way to the tube mode, and 8 passes straight
    // through. From 9 on the result falls back to mode 0, as it does for the tape from 6 on.
    EXPECT_EQ (QMR0526DSP::tubeModeFor (6.0f), 7);
    EXPECT_EQ (QMR0526DSP::tubeModeFor (7.0f), 6);
    EXPECT_EQ (QMR0526DSP::tubeModeFor (8.0f), 8);
    EXPECT_EQ (QMR0526DSP::tubeModeFor (9.0f), 0);
    EXPECT_EQ (QMR0526DSP::tubeModeFor (31.0f), 0);
    EXPECT_EQ (QMR0526DSP::tapeModeFor (5.0f), 5);
    EXPECT_EQ (QMR0526DSP::tapeModeFor (6.0f), 0);
    // Zero is a case of its own and yields minus infinity, while a tiny amount such as 1e-9 stops
    // at -96 dB. Full amount is +24 dB.
    EXPECT_EQ (QMR0526DSP::noiseLevelDb (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_NEAR (QMR0526DSP::noiseLevelDb (1.0f), 24.0f, 1e-3);
    EXPECT_NEAR (QMR0526DSP::noiseLevelDb (1e-9f), -96.0f, 1e-2);
}

TEST (QMR0526DSP, ProductSettingsMatchTheTapeStageAlone)
{
    QMR0526DSP d (stereoConfig (fs, block), 0);
    productSettings (d);
    auto comp = std::make_shared<QMREasingFloat<double>> (block, fs);
    comp->jumpTo (1.0);
    // The lone chain takes its seed from the parameters of d, so both tape stages start from the
    // same seed.
    QMR0526TubeTapeChain alone (block, fs, 2, std::make_shared<QMRResetter>(),
                                QMR0526AnalogTape::seedFromParameters (d), false, comp);
    // Its own wow processor, set as the processor sets its one.
    auto wow = std::make_shared<QMR0381DSP> (stereoConfig (fs, block), 0);
    for (auto [index, v] :
         { std::pair<unsigned, float> { 10, 0.0f }, { 8, 28.0f }, { 9, 100.0f }, { 16, 0.0f }, { 21, 0.0f } })
        wow->setParameter (index, v, true);
    alone.tape.wow = wow;
    alone.tape.setParameter (QMR0526AnalogTape::modeKey, 4.0f);
    // Minus infinity is what noiseLevelDb returns for a zero amount.
    alone.tape.setParameter (QMR0526AnalogTape::noiseKey, -std::numeric_limits<float>::infinity());
    alone.tape.setParameter (QMR0526AnalogTape::wowAmountKey, 0.0f);
    alone.gainVectorA.enabled = true;

    auto x = makeBuffer (2, block), y = makeBuffer (2, block);
    double err = 0.0, level = 0.0;
    // The lone tape is fed 6 dB hotter, a factor of about 1.995, so the 0.25 peak arrives as
    // roughly 0.5. Its output is divided by the same factor before comparing, which pins the level
    // at which the processor has to run its tape stage.
    const double cal = std::pow (10.0, 6.0 / 20.0);
    for (int b = 0; b < 200; ++b)
    {
        const size_t pos = static_cast<size_t> (b) * block;
        runBlock (d, x, pos);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                y.channels[c][i] = tone (pos + i) * cal;
        // processTape is called directly here, so the begin and end calls of the wow processor
        // have to be made by hand around it.
        wow->beginBlock();
        alone.processTape (y, block);
        wow->endBlock();
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
            {
                ASSERT_TRUE (std::isfinite (x.channels[c][i]));
                // The first 100 blocks, about 1.07 s, are only checked for finite values, which
                // keeps start-up differences out of the error.
                if (b >= 100)
                {
                    err = std::max (err, std::abs (x.channels[c][i] - y.channels[c][i] / cal));
                    level = std::max (level, std::abs (x.channels[c][i]));
                }
            }
    }
    // Without a minimum level, two silent outputs would pass the comparison. The error limit of 2
    // percent lies about 34 dB below the peak.
    EXPECT_GT (level, 0.1);
    // The emphasis tilts, the filter section and the wow processor are neutral here.
    EXPECT_LT (err, 0.02 * level);
}

TEST (QMR0526DSP, HeldPartsSoundAsTheirDefaultsAndIgnoreTheirParameters)
{
    // Held tilts, tube, noise and filter section: flat equalisers without
    // design memory, no noise drawn and no filter section run, the same
    // output to the bit as the full processor with those parameters left at
    // their defaults (the tube switched off), and their parameters ignored.
    QMR0526DSP full (stereoConfig (fs, block), 0);
    QMR0526DSP held (stereoConfig (fs, block), 0, QMR0526DSP::Held { true, true, true, true });
    productSettings (full);
    productSettings (held);
    for (auto [index, v] : { std::pair<unsigned, float> { P::ftl, 9.0f },
                             { P::etl, -6.0f },
                             { P::tboo, 1.0f },
                             { P::tpn, 50.0f },
                             { P::fsh, 50.0f },
                             { P::ffl, 300.0f },
                             { P::foo, 0.0f } })
    {
        // Setting a held parameter must leave its slot at the default. tboo is the exception,
        // reading 0 because a held tube counts as switched off.
        held.setParameter (index, v, true);
        EXPECT_EQ (held.slots[index].value, index == P::tboo ? 0.0f : P::ranges[index].defaultValue) << index;
    }
    EXPECT_TRUE (held.filters.tilt.isFlat() && held.filters.emphasis.emphasisTilt.isFlat()
                 && held.filters.emphasis.deEmphasisTilt.isFlat() && held.chain.tube.responseEq.isFlatOnly());
    // Neither equaliser of the full processor may report flat, otherwise the comparison would not
    // cover the normal path.
    EXPECT_FALSE (full.filters.tilt.isFlat() || full.chain.tube.responseEq.isFlatOnly());
    // Both are reset after the parameter calls so that they enter the loop in the same state,
    // which an exact comparison depends on.
    full.reset();
    held.reset();
    auto x = makeBuffer (2, block), y = makeBuffer (2, block);
    for (int b = 0; b < 40; ++b)
    {
        const size_t pos = static_cast<size_t> (b) * block;
        // Drive and mix move, so the stages redesign what they may.
        const float drive = static_cast<float> (20.0 * std::sin (0.3 * b));
        // Both get the same values before either runs. Drive swings within -20 to 20, and mix
        // drops from 100 to 60 at block 20.
        for (auto* d : { &full, &held })
        {
            d->setParameter (P::drv, drive, true);
            d->setParameter (P::mix, b < 20 ? 100.0f : 60.0f, true);
        }
        runBlock (full, x, pos);
        runBlock (held, y, pos);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                ASSERT_EQ (x.channels[c][i], y.channels[c][i]) << b << " " << i;
    }
}

TEST (QMR0526DSP, DriveCompensationIsMinusTheDriveWhereTheStagesAddNothing)
{
    struct Case
    {
        float drive, mix;
    };
    // Three ways for the stages to add no gain of their own: negative drive, no drive, and
    // positive drive with the mix at 0.
    const Case cases[] = { { -50.0f, 100.0f }, { 0.0f, 100.0f }, { 50.0f, 0.0f } };
    for (const auto& c : cases)
    {
        QMR0526DSP d (stereoConfig (fs, block), 0);
        productSettings (d);
        d.setParameter (P::drv, c.drive, true);
        d.setParameter (P::mix, c.mix, true);
        auto x = makeBuffer (2, block);
        runBlock (d, x, 0);
        // One unit of drive is 0.24 dB. Drive -50 therefore gives -12 dB of drive gain and +12 dB
        // of compensation, and drive 50 at mix 0 gives the reverse.
        EXPECT_NEAR (d.compensationGain->target, -0.24 * c.drive, 1e-6) << c.drive << " " << c.mix;
        EXPECT_NEAR (d.driveGain.target, 0.24 * c.drive, 1e-6);
    }
    // Positive drive with both stages on: the stages' own gain is taken off.
    QMR0526DSP d (stereoConfig (fs, block), 0);
    d.setParameter (P::drv, 50.0f, true);
    d.setParameter (P::ooo, 0.0f, true);
    auto x = makeBuffer (2, block);
    runBlock (d, x, 0);
    // Drive 50 is 12 dB. The compensation is that amount scaled by the first tube factor and the
    // tape's own factor for mode 0, instead of the full -12 dB.
    const double f = 12.0;
    double a = 0, b = 0;
    QMR0526TubeVoicing::compensationPair (0, a, b);
    const double r0 = QMR0526AnalogTape::getVoicing (0).driveCompensation[0];
    EXPECT_NEAR (d.compensationGain->target, -f * static_cast<float> (a) * static_cast<float> (r0), 1e-4);
}

TEST (QMR0526DSP, CompensationRampEndsWithTheDriveRamp)
{
    QMR0526DSP d (stereoConfig (fs, block), 0);
    productSettings (d);
    auto x = makeBuffer (2, block);
    runBlock (d, x, 0);
    // Drive -40 asks for -9.6 dB of drive gain and +9.6 dB of compensation. The compensation
    // therefore climbs, and its range is positive.
    d.setParameter (P::drv, -40.0f, true);
    runBlock (d, x, block);
    EXPECT_GT (d.compensationGain->range, 0.0);
    EXPECT_TRUE (d.driveGain.isRamping());
    EXPECT_TRUE (d.compensationGain->isRamping());
    // What counts is the number of samples left, not the two lengths. If one ramp ended earlier,
    // the level would drift until the other caught up.
    EXPECT_EQ (d.compensationGain->rampLength - d.compensationGain->rampPosition,
               d.driveGain.rampLength - d.driveGain.rampPosition);
}

TEST (QMR0526DSP, OrderChangeFadesThroughSilenceAndBack)
{
    QMR0526DSP d (stereoConfig (fs, block), 0);
    productSettings (d);
    auto x = makeBuffer (2, block);
    size_t pos = 0;
    for (int b = 0; b < 40; ++b, pos += block)
        runBlock (d, x, pos);
    EXPECT_EQ (d.orderSwitch.current.compPosition, 2);
    d.setParameter (P::tto, 1.0f, true);
    // Starting from the last settled sample includes the step across the boundary into the first
    // block after the change.
    double minimum = 1e9, maxStep = 0.0, last = x.channels[0][block - 1];
    bool switched = false;
    for (int b = 0; b < 20; ++b, pos += block)
    {
        runBlock (d, x, pos);
        // The flag only describes the current block, so it has to be collected over the loop.
        switched = switched || d.orderSwitch.switchedThisBlock;
        for (unsigned i = 0; i < block; ++i)
        {
            maxStep = std::max (maxStep, std::abs (x.channels[0][i] - last));
            last = x.channels[0][i];
        }
        // Two samples 39 apart are added because one alone could be a zero crossing. The sine's
        // half period is about 55 samples, so both cannot be near zero unless the output is
        // silent.
        if (b < 8)
            minimum = std::min (minimum, std::abs (x.channels[0][block - 1]) + std::abs (x.channels[0][block - 40]));
    }
    EXPECT_TRUE (switched);
    EXPECT_EQ (d.orderSwitch.current.order, 1);
    EXPECT_LT (minimum, 1e-3);
    // The input sine itself moves by at most about 0.0144 per sample, so 0.1 leaves room for gain
    // in the stages but not for a hard jump.
    EXPECT_LT (maxStep, 0.1);
}

TEST (QMR0526DSP, RippleWowAndRandomnessSettingsReachTheStages)
{
    QMR0526DSP d (stereoConfig (fs, block), 0);
    d.setParameter (P::rwoo, 0.0f, true);
    d.setParameter (P::twa, 80.0f, true);
    d.setParameter (P::trpl, 50.0f, true);
    d.setParameter (P::twrnde, 1.0f, true);
    auto x = makeBuffer (2, block);
    // Read before the block runs, since slot 22 is expected to become twice this value.
    const float w = d.wow->slots[2].value;
    runBlock (d, x, 0);
    // With rwoo at 0 the stages receive zero ripple level and zero wow amount, although trpl is 50
    // and twa is 80.
    EXPECT_EQ (d.chain.tube.params.value (QMR0526AnalogTube::rippleLevelKey), 0.0f);
    EXPECT_EQ (d.chain.tape.params.value (QMR0526AnalogTape::wowAmountKey), 0.0f);
    EXPECT_EQ (d.chain.tape.params.value (QMR0526AnalogTape::speedModeKey), 1.0f);
    EXPECT_EQ (d.wow->slots[21].value, 5.0f);
    EXPECT_NEAR (d.wow->slots[23].value, 100.0f, 1e-4);
    // The expected values pass through the wow processor's own snapping, because its slots hold
    // snapped values.
    EXPECT_NEAR (d.wow->slots[22].value, d.wow->snapFunction (22, 2.0f * w), 1e-4);
    EXPECT_NEAR (d.wow->slots[24].value, d.wow->snapFunction (24, 168.75f), 1e-4);
    d.setParameter (P::twrnde, 0.0f, true);
    runBlock (d, x, block);
    // Setting twrnde back to 0 has to undo the earlier setting, so slot 21 returns from 5 to 0.
    EXPECT_EQ (d.wow->slots[21].value, 0.0f);
    EXPECT_EQ (d.wow->slots[10].value, 0.0f);
}

TEST (QMR0526DSP, EveryPositionAndTheTubeStageStayFinite)
{
    // Covers 24 combinations, each with a new processor so that no filter state carries over from
    // the one before.
    for (int order = 0; order <= 1; ++order)
        for (int comp = 0; comp <= 3; ++comp)
            for (int filter = 0; filter <= 2; ++filter)
            {
                QMR0526DSP d (stereoConfig (fs, block), 0);
                d.setParameter (P::tto, static_cast<float> (order), true);
                d.setParameter (P::op, static_cast<float> (comp), true);
                d.setParameter (P::flp, static_cast<float> (filter), true);
                d.setParameter (P::drv, 40.0f, true);
                d.setParameter (P::oa, 100.0f, true);
                d.setParameter (P::ftl, 6.0f, true);
                d.setParameter (P::etl, -6.0f, true);
                auto x = makeBuffer (2, block);
                double peak = 0.0;
                for (int b = 0; b < 30; ++b)
                {
                    runBlock (d, x, static_cast<size_t> (b) * block);
                    for (unsigned i = 0; i < block; ++i)
                    {
                        ASSERT_TRUE (std::isfinite (x.channels[0][i])) << order << comp << filter;
                        peak = std::max (peak, std::abs (x.channels[0][i]));
                    }
                }
                // The upper limit is about 24 dB above the 0.25 input and catches runaway gain;
                // the lower one catches a position that mutes the signal.
                EXPECT_LT (peak, 4.0);
                EXPECT_GT (peak, 0.01);
            }
}

TEST (QMR0526EmphasisEQ, NeutralSettingsPassTheSignal)
{
    QMR0526EmphasisEQ e (block, fs, 2, std::make_shared<QMRResetter>());
    auto x = makeBuffer (2, block);
    double err = 0.0;
    for (int b = 0; b < 40; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                x.channels[c][i] = tone (static_cast<size_t> (b) * block + i);
        e.processEmphasis (x, block);
        e.processDeEmphasis (x, block);
        // The first 21 blocks are left out so that only the settled response is measured.
        if (b > 20)
            for (unsigned i = 0; i < block; ++i)
                err = std::max (err, std::abs (x.channels[0][i] - tone (static_cast<size_t> (b) * block + i)));
    }
    EXPECT_LT (err, 1e-6);
}

TEST (QMR0526DSP, OversampledLatencyIsTheSumOfTheStagesOversamplers)
{
    QMR0526DSP d (stereoConfig (fs, block), 1);
    // The opto stage may have no oversampler, in which case it adds nothing to the sum.
    const int32_t sum = d.chain.tape.getOversamplerLatency() + d.chain.tube.getOversamplerLatency()
        + (d.chain.opto.oversampler != nullptr ? d.chain.opto.oversampler->getLatency() : 0);
    EXPECT_GT (d.chain.tube.getOversamplerLatency(), 0);
    EXPECT_EQ (d.ownLatency, sum);
    d.setParameter (P::tbm, 8.0f, true);
    // Sized by the processor's own block size, while runBlock fills and processes only 512 samples
    // per call. That size must therefore not be smaller than block.
    auto x = makeBuffer (2, d.getProcessBlockSize());
    for (int b = 0; b < 20; ++b)
    {
        runBlock (d, x, static_cast<size_t> (b) * block, block);
        for (unsigned i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (x.channels[0][i]));
    }
}
