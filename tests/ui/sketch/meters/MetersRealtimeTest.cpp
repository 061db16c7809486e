// The meters' render-thread paths with every allocation counted: the
// handlers the drain calls, the per-frame advance and mode polling, and a
// steady frame of drawing.
#include "ui/sketch/meters/QMR0712TKVSketch.h"

#include "support/MeterTestSupport.h"
#include "core/ProcessorTestSupport.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
struct Fed
{
    Fed()
    {
        for (int i = 0; i < 12; ++i)
            pairs[size_t (i)].store (TKVSketchAbstract::packPair (0.0f, 0.0f));
        sketch.setMeteringEnabled (true);
        sketch.advancedPaneOpen = true;
        for (const auto& e : sketch.elements)
            canvases.push_back (std::make_unique<metertest::Canvas> (*e, 2.0f));
    }

    // What the drain hands the elements in one frame: 3 blocks of each feed.
    void feed (int frame)
    {
        for (int b = 0; b < 3; ++b)
        {
            sketch.inputMeter->onMeterBlock (level);
            sketch.outputMeter->onMeterBlock (level);
            for (const auto& m : sketch.grMeters)
                m->onMeterValue (gain);
            sketch.vuMeter->onMeterBlock (vu);
            sketch.softClipCurve->onMeterBlock (points);
            sketch.softClipCurve->onMeterPeaks (peaks);
        }
        gain.value = 0.3f + 0.2f * float (frame % 3);
    }

    void step()
    {
        sketch.syncParameters (false, pairs);
        sketch.renderFrame (2.0f, false);
    }

    void draw()
    {
        for (size_t i = 0; i < sketch.elements.size(); ++i)
            canvases[i]->render (*sketch.elements[i]);
    }

    QMR0712TKVSketch sketch { { 692, 482, false }, metertest::paramsAt (48000.0), nullptr };
    std::array<std::atomic<uint64_t>, 12> pairs {};
    std::vector<std::unique_ptr<metertest::Canvas>> canvases;
    SharedMeterTypes::QMRAudioBufferMeter<double> level = metertest::block<double> (
        2, 256, [] (uint32_t, uint32_t i) { return std::sin (0.05 * i); });
    SharedMeterTypes::DataPoint<float> gain = metertest::point (0.5f);
    SharedMeterTypes::QMRAudioBufferMeter<float> vu = metertest::block<float> (
        2, 256, [] (uint32_t c, uint32_t i) { return c ? 0.5 : std::sin (0.05 * i); });
    SharedMeterTypes::QMRAudioBufferMeter<float> points = metertest::block<float> (2, 52, [] (uint32_t c, uint32_t i) {
        const double in = 0.01 * (1.0 + i);
        return c == 0 ? in : std::min (in, 0.3);
    });
    SharedMeterTypes::DataArray<float> peaks = metertest::pair (0.5f, 0.3f);
};
} // namespace

TEST (MetersRealtime, HandlersAdvanceAndModePollingAllocateNothing)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    Fed fed;
    for (int f = 0; f < 5; ++f) // settles what the first frames set up
    {
        fed.feed (f);
        fed.step();
        fed.draw();
    }
    audioguard::Scope guard;
    for (int f = 0; f < 120; ++f)
    {
        fed.feed (f);
        fed.step();
    }
    const auto counts = guard.counts();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

TEST (MetersRealtime, ASteadyFrameOfDrawingAllocatesAFixedAmount)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    Fed fed;
    for (int f = 0; f < 5; ++f)
    {
        fed.feed (f);
        fed.step();
        fed.draw();
    }
    // Per element: what a frame of drawing allocates. Only the drawing
    // layer allocates (its snapshots and masks): no frame more than the
    // first, and less once a meter's value stays (its layer is not redrawn).
    std::vector<uint64_t> first (fed.sketch.elements.size());
    for (int f = 0; f < 30; ++f)
    {
        fed.feed (f);
        fed.step();
        for (size_t i = 0; i < fed.sketch.elements.size(); ++i)
        {
            audioguard::Scope guard;
            fed.canvases[i]->render (*fed.sketch.elements[i]);
            const auto n = guard.counts().allocations;
            if (f == 0)
            {
                first[i] = n;
                std::printf ("element %d: %llu allocations a frame\n", fed.sketch.elements[i]->elementId,
                             (unsigned long long) n);
            }
            else
                EXPECT_LE (n, first[i]) << "element " << fed.sketch.elements[i]->elementId << " frame " << f;
        }
    }
}
