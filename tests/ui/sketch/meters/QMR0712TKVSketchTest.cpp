// The product sketch: its elements and their configurations, the keys it
// registers, the VU mode from "VU Meter Mode", and the meters fed by the
// product processor through its hub.
#include "ui/sketch/meters/QMR0712TKVSketch.h"

#include "core/ProcessorTestSupport.h"
#include "support/MeterTestSupport.h"
#include "ui/sketch/meters/QMRMeterRegistration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sets parameter 7 to a mode (0 drive, 1 gain reduction, 2 output) and runs one frame.
void selectVUMode (QMR0712TKVSketch& sketch, float mode, std::array<std::atomic<uint64_t>, 12>& pairs)
{
    const float v = convertTo0to1 (7, mode);
    // The newest value so far becomes the older half of the new pair, so a step's pair carries
    // both where the parameter is and where it came from.
    const float before = TKVSketchAbstract::pairNewest (pairs[7].load());
    pairs[7].store (TKVSketchAbstract::packPair (v, before));
    sketch.syncParameters (true, pairs);
    sketch.renderFrame (1.0f, false);
}
} // namespace

TEST (ProductSketch, BuildsTheSevenElementsInTheirConfigurations)
{
    QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), nullptr);
    std::vector<int> ids;
    for (const auto& e : sketch.elements)
        ids.push_back (e->elementId);
    // Comparing whole vectors pins the order of the elements as well as the set, so moving an
    // element within the list fails here even if nothing is added or removed.
    EXPECT_EQ (ids, (std::vector<int> { 6, 0, 4, 5, 1, 2, 3 }));

    for (const auto* m : { sketch.inputMeter.get(), sketch.outputMeter.get() })
    {
        EXPECT_EQ (m->barWidth, 10.0f);
        // The range is in decibels and symmetric about 0 dB, which therefore sits halfway up: a
        // peak of 0.5 is about -6 dB, or (-6 + 30) / 60 = 0.4 of the bar.
        EXPECT_EQ (m->minValue, -30.0f);
        EXPECT_EQ (m->maxValue, 30.0f);
        EXPECT_TRUE (m->convertToDecibels);
        EXPECT_FLOAT_EQ (m->lightOver.fA, 0.2f);
        EXPECT_FLOAT_EQ (m->darkOver.fA, 0.2f);
        EXPECT_FLOAT_EQ (m->lightOver.fR, 1.0f);
    }
    ASSERT_EQ (sketch.grMeters.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& m = *sketch.grMeters[size_t (i)];
        EXPECT_EQ (m.elementId, i + 1);
        EXPECT_TRUE (m.inverted);
        EXPECT_FALSE (m.convertToDecibels);
        EXPECT_FALSE (m.overLampEnabled);
        EXPECT_EQ (m.maxValue, 1.0f);
        EXPECT_FLOAT_EQ (m.darkHigh.fA, 0.3f);
        // These meters take a linear gain, where 1 means no reduction. The mapping puts that at 1
        // and a gain of 0.316, 20 * log10 (0.316) = -10 dB, at 0; since the meter is inverted, the
        // bar grows as the mapped value falls.
        EXPECT_FLOAT_EQ (m.valueMapping (1.0f), 1.0f);
        EXPECT_NEAR (m.valueMapping (0.31622777f), 0.0f, 1e-5f); // 10 dB of reduction
    }
    EXPECT_EQ (sketch.softClipCurve->inset, 25.0f);
    EXPECT_EQ (sketch.vuMeter->unitStyle.fontId, 12);
    EXPECT_EQ (sketch.vuMeter->labelStyle.size, 9.0f);
}

TEST (ProductSketch, RegistersEveryKeyOfTheMeterTable)
{
    // The hub is declared outside the inner scope because the sketch is handed a plain pointer to
    // it and must be gone first.
    MeterMessaging hub (7, 46);
    {
        QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), &hub);
        // The expected keys come from the registration table itself, so a key added there without
        // a listener in the sketch fails this loop.
        for (const auto& row : QMRMeterRegistration::keys())
            EXPECT_TRUE (hub.hasStore (row.key)) << row.key.meterId << "," << row.key.subIndex;
        EXPECT_TRUE (hub.disabled.load()); // the host enables it
    }
    hub.clearListeners();
}

TEST (ProductSketch, VUModeFollowsItsParameter)
{
    QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), nullptr);
    std::array<std::atomic<uint64_t>, 12> pairs {};
    // Both halves of each pair hold the default, so no pair describes a change; the first sync has
    // to report the values regardless.
    for (int i = 0; i < 12; ++i)
        pairs[size_t (i)].store (
            TKVSketchAbstract::packPair (convertTo0to1 (uint32_t (i), getParameterDefault (uint32_t (i))),
                                         convertTo0to1 (uint32_t (i), getParameterDefault (uint32_t (i)))));
    sketch.syncParameters (false, pairs); // the first sync reports every parameter
    sketch.renderFrame (1.0f, false);
    auto& vu = *sketch.vuMeter;
    EXPECT_EQ (vu.unitLabel, "%"); // "Drive Meter" is the default
    EXPECT_FLOAT_EQ (vu.lampThreshold, 0.1f);

    struct Step
    {
        float mode;
        int detector;
        const char* unit;
        float referenceDb;
    };
    // The order makes every step a real change: it leaves the default mode 0 at once and enters
    // mode 1 twice, from 2 and from 0, so settings left over from either neighbour would show.
    for (const Step s :
         { Step { 2, 0, "vu", -3.0f }, Step { 1, 1, "dB", 0.0f }, Step { 0, 0, "%", 0.0f }, Step { 1, 1, "dB", 0.0f } })
    {
        selectVUMode (sketch, s.mode, pairs);
        EXPECT_EQ (vu.detectorKind, s.detector) << s.mode;
        EXPECT_EQ (vu.unitLabel, s.unit) << s.mode;
        EXPECT_EQ (vu.referenceDb, s.referenceDb) << s.mode;
    }
    // No change, no reset: the integrator keeps running.
    vu.powerState[0] = 0.5f;
    vu.hasData = true;
    sketch.syncParameters (false, pairs);
    sketch.renderFrame (1.0f, false);
    // The exact comparison also requires that a frame without new blocks leaves the integrator's
    // state alone.
    EXPECT_EQ (vu.powerState[0], 0.5f);
}

TEST (ProductSketch, WithoutAHubEveryMeterRests)
{
    QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), nullptr);
    // Metering is switched on so that the empty bars below come from the lack of data and not from
    // a disabled display.
    sketch.setMeteringEnabled (true);
    for (int f = 0; f < 30; ++f)
        sketch.renderFrame (1.0f, false);
    EXPECT_TRUE (sketch.inputMeter->barRect().isEmpty());
    EXPECT_TRUE (sketch.outputMeter->barRect().isEmpty());
    for (const auto& m : sketch.grMeters)
        EXPECT_TRUE (m->barRect().isEmpty());
    EXPECT_EQ (sketch.vuMeter->needlePositions[0], 0.0f);
    EXPECT_EQ (sketch.softClipCurve->points.stored, 0u);
}

// The product processor writes, the sketch's elements read: every record
// type matches its listener, and the values are the signal's.
class ProductSketchFed : public proctest::ProcessorSuite
{
};

TEST_F (ProductSketchFed, MetersReadTheProcessorsFeeds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        proctest::ProductProcessor processor;
        // Preparing comes first because it publishes the record, with the hub and parameters, that
        // is read next.
        processor.prepareToPlay (rate, 512);
        const auto* record = processor.mAudioParamsForUI[1].read();
        ASSERT_NE (record, nullptr);
        const std::shared_ptr<MeterMessaging> hub = record->meterMessaging;
        ASSERT_NE (hub, nullptr);
        const auto params = TKSketchAudioParams::from (*record);
        // The order matters: old listeners go, the sketch's constructor registers its own, and
        // only then is the hub enabled, since registration leaves it disabled.
        hub->clearListeners();
        QMR0712TKVSketch sketch ({ 692, 482, false }, params, hub.get());
        hub->enable();

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const double w = 2.0 * juce::MathConstants<double>::pi * 997.0 / rate;
        for (int b = 0; b < 16; ++b)
        {
            // The buffer is refilled for each block because processBlock overwrites it with the
            // output. Counting from b * 512 keeps the sine's phase continuous across blocks; at 48
            // kHz a period is about 48 samples, so each block holds some ten full peaks.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, float (0.5 * std::sin (w * (b * 512 + i))));
            processor.processBlock (buffer, midi);
            EXPECT_EQ (hub->processMessages(), 0u); // no listener threw: the types match
        }
        // A sine of amplitude 0.5 peaks at 20 * log10 (0.5) = -6.02 dB; the tolerance covers
        // samples that miss the exact crest.
        EXPECT_NEAR (sketch.inputMeter->targetValue, -6.02f, 0.1f);
        // The output level depends on the processing, so this only asks for more than the bottom
        // of the scale.
        EXPECT_GT (sketch.outputMeter->targetValue, -30.0f);
        // The targets are linear gains: 1 is no reduction, and 0 or less would not be a valid
        // gain.
        for (const auto& m : sketch.grMeters)
            EXPECT_TRUE (m->targetValue > 0.0f && m->targetValue <= 1.0f);
        EXPECT_GT (sketch.vuMeter->history.stored, 0u);
        EXPECT_GT (sketch.softClipCurve->points.stored, 0u);
        EXPECT_TRUE (sketch.softClipCurve->peakInValid);
        hub->clearListeners();
    }
}
