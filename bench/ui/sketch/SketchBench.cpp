// Render-thread costs of the meter road and of the element base, per frame
// (a 60 Hz frame has 16.7 ms).
#include "ui/sketch/meters/QMRMeterRegistration.h"
#include "ui/sketch/meters/QMRSketch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Every ring of the seven meters holding some records (45: full), then one
// drain. The listeners scan every sample of a block, as the level meters do.
void BM_Drain (benchmark::State& state)
{
    const auto blockSize = static_cast<uint32_t> (state.range (0));
    const auto waiting = static_cast<int> (state.range (1));
    TKSketchAudioParams params;
    params.outputChannels = 2;
    params.processingBlockSize = static_cast<int32_t> (blockSize);
    MeterMessaging hub (7, 46);
    double sink = 0.0;
    const auto peak = [&sink] (const MeterData& d) {
        using namespace SharedMeterTypes;
        double m = 0.0;
        if (const auto* f = dynamic_cast<const QMRAudioBufferMeter<float>*> (&d))
        {
            for (uint32_t c = 0; c < f->buffer.numChannels; ++c)
                for (uint32_t i = 0; i < f->numSamples; ++i)
                    m = std::max (m, double (std::fabs (f->buffer.channels[c][i])));
        }
        else if (const auto* b = dynamic_cast<const QMRAudioBufferMeter<double>*> (&d))
        {
            for (uint32_t c = 0; c < b->buffer.numChannels; ++c)
                for (uint32_t i = 0; i < b->numSamples; ++i)
                    m = std::max (m, std::fabs (b->buffer.channels[c][i]));
        }
        else if (const auto* p = dynamic_cast<const DataPoint<float>*> (&d))
            m = p->value;
        else if (const auto* a = dynamic_cast<const DataArray<float>*> (&d))
            m = a->data[0];
        sink += m > 0.0 ? 20.0 * std::log10 (m) : -200.0;
    };
    for (const auto& row : QMRMeterRegistration::keys())
        QMRMeterRegistration::addListener (hub, row.key, peak, params);
    hub.enable();

    QMRAudioBuffer<float> floats (2);
    floats.setSize (blockSize);
    QMRAudioBuffer<double> doubles (2);
    doubles.setSize (blockSize);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            floats.channels[c][i] = 0.5f * std::sin (0.01f * float (i));
            doubles.channels[c][i] = 0.5 * std::sin (0.01 * double (i));
        }
    const float peaks[2] = { 0.5f, 0.25f };
    uint64_t records = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int k = 0; k < waiting; ++k)
        {
            for (int id : { 1, 2, 3 })
                hub.pushValue (id, 0.5f);
            hub.pushBlock (inputMeterId, 0, doubles, blockSize);
            hub.pushBlock (outputMeterId, 0, doubles, blockSize);
            hub.pushBlock (sidebarMeterId, 0, floats, blockSize);
            hub.pushBlock (softClipMeterId, 0, floats, blockSize);
            hub.pushArray (softClipMeterId, 1, peaks, 2);
        }
        state.ResumeTiming();
        hub.processMessages();
        records += static_cast<uint64_t> (waiting) * 8u;
    }
    benchmark::DoNotOptimize (sink);
    state.counters["records"] = benchmark::Counter (double (records), benchmark::Counter::kIsRate);
    hub.clearListeners();
}
// 256 and 2048 at 48 kHz; 8192 is a 2048-sample block taken four times over
// to 192 kHz (and a host block of 8192 at 192 kHz). Full rings, then what a
// 60 Hz frame gathers in steady state (4 blocks of 256, 1 of 2048 at 48 kHz;
// 1 of 8192 at 192 kHz).
BENCHMARK (BM_Drain)
    ->ArgsProduct ({ { 256, 2048, 8192 }, { 45 } })
    ->Args ({ 256, 4 })
    ->Args ({ 2048, 1 })
    ->Args ({ 8192, 1 })
    ->ArgNames ({ "block", "waiting" })
    ->Unit (benchmark::kMicrosecond);

// A level meter's shape: a still scale and a moving bar.
class StillAndMoving : public QMRSketch
{
public:
    StillAndMoving() : QMRSketch (inputMeterId, {})
    {
        defineSkiaDrawLayer (0, [] (SkCanvas* c) {
            SkPaint frame;
            frame.setAntiAlias (true);
            frame.setStyle (SkPaint::kStroke_Style);
            frame.setColor (0xFF808080);
            c->drawRect (SkRect::MakeXYWH (18, 97, 10, 204), frame);
            for (int i = 0; i <= 20; ++i)
                c->drawLine (10, 97 + i * 10.2f, 16, 97 + i * 10.2f, frame);
        });
        defineSkiaDrawLayer (1, [this] (SkCanvas* c) {
            SkPaint bar;
            bar.setColor (0xCCFFFFFF);
            c->drawRect (SkRect::MakeXYWH (18, 301 - 204 * level, 10, 204 * level), bar);
        });
    }
    float level = 0.5f;
};

// Per frame, as the host renders a meter: clear its canvas, then render with
// 0 nothing to redraw (composite only), 1 the bar redrawn, 2 both layers.
void BM_ElementFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    const int mode = int (state.range (1));
    auto target = SkSurface::MakeRasterN32Premul (int (56 * scale), int (315 * scale));
    SkCanvas* canvas = target->getCanvas();
    canvas->scale (scale, scale);
    StillAndMoving element;
    element.render (canvas, false);
    int frame = 0;
    for (auto _ : state)
    {
        element.level = 0.5f + 0.4f * std::sin (0.1f * float (++frame));
        if (mode >= 1)
            element.layers[1].redrawState = QMRSketch::redrawPending;
        element.needsFullRedraw = mode == 2;
        canvas->clear (0);
        element.render (canvas, false);
        benchmark::DoNotOptimize (target->pixels());
    }
}
BENCHMARK (BM_ElementFrame)
    ->ArgsProduct ({ { 1, 2 }, { 0, 1, 2 } })
    ->ArgNames ({ "scale", "redraw" })
    ->Unit (benchmark::kMicrosecond);
} // namespace
