// The product sketch's meters at 60 Hz with all seven moving (advanced pane
// open, a busy signal), at pixel scale 1 and 2: per element the CPU time of
// a frame's drawing against the 4.17 ms budget, and the whole sketch's frame
// on Mesa (drain, advance, draw, upload, composite, glFinish) with the bytes
// uploaded per frame.
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/sketch/bench_sketch_meters
#include "support/GLTestWindow.h"
#include "support/MeterTestSupport.h"
#include "support/StubAudioProcessor.h"
#include "ui/sketch/gpu/TKVTexture.h"
#include "ui/sketch/meters/QMR0712TKVSketch.h"
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"
#include "ui/sketch/meters/TKVSketchPublic.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

using namespace juce::gl;

namespace
{
// A busy signal's meter data for one frame: about 800 samples in blocks of
// 256, pushed as the product chain pushes them.
struct Feeder
{
    Feeder() : level (2), vu (2), points (2)
    {
        level.setSize (256);
        vu.setSize (256);
        points.setSize (52);
    }
    void push (MeterMessaging& hub)
    {
        for (int b = 0; b < 3; ++b, ++block)
        {
            const double g = 0.2 + 0.8 * std::abs (std::sin (0.013 * block));
            for (uint32_t c = 0; c < 2; ++c)
            {
                for (uint32_t i = 0; i < 256; ++i)
                {
                    const double x = g * std::sin (0.031 * double (block * 256 + i) + c);
                    level.channels[c][i] = x;
                    vu.channels[c][i] = float (x);
                }
                for (uint32_t i = 0; i < 52; ++i)
                {
                    const double in = g * std::abs (std::sin (0.15 * double (block * 52 + i)));
                    points.channels[c][i] = float (c == 0 ? in : std::tanh (in));
                }
            }
            hub.pushBlock (inputMeterId, 0, level, 256);
            hub.pushBlock (outputMeterId, 0, level, 256);
            for (const int id : { optoGainReductionMeterId, clipperGainReductionMeterId, tapeGainReductionMeterId })
                hub.pushValue (id, float (1.0 - 0.6 * g));
            hub.pushBlock (sidebarMeterId, 0, vu, 256);
            hub.pushBlock (softClipMeterId, 0, points, 52);
            const float peaks[2] = { float (g), float (std::tanh (g)) };
            hub.pushArray (softClipMeterId, 1, peaks, 2);
        }
    }
    QMRAudioBuffer<double> level;
    QMRAudioBuffer<float> vu, points;
    int block = 0;
};

// Per element: one frame's drawing into raster memory, the way the sketch
// draws it (layers due, then composited), without OpenGL.
void BM_MeterElementFrameCPU (benchmark::State& state)
{
    const int element = int (state.range (0));
    const float s = float (state.range (1));
    MeterMessaging hub (7, 46);
    QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), &hub);
    hub.enable();
    sketch.setMeteringEnabled (true);
    sketch.advancedPaneOpen = true;
    sketch.setDarkMode (1);
    std::array<std::atomic<uint64_t>, 12> pairs {};
    QMRSketch* e = nullptr;
    for (const auto& candidate : sketch.elements)
        if (candidate->elementId == element)
            e = candidate.get();
    const int w = int (std::ceil (e->description->w * s)), h = int (std::ceil (e->description->h * s));
    std::vector<uint32_t> pixels (size_t (w) * size_t (h));
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                                pixels.data(), size_t (w) * 4);
    SkCanvas* c = surface->getCanvas();
    c->scale (s, s);
    Feeder feeder;
    for (auto _ : state)
    {
        state.PauseTiming();
        feeder.push (hub);
        hub.processMessages();
        sketch.syncParameters (false, pairs);
        sketch.renderFrame (s, false);
        for (auto& layer : e->layers)
            if (layer.animates && layer.animates())
                layer.redrawState = QMRSketch::redrawNow;
        state.ResumeTiming();
        c->drawColor (0, SkBlendMode::kSrc);
        e->render (c, false);
        surface->pixels();
    }
    state.counters["budget_ms"] = TKVSketchAbstract::renderBudgetMs;
    hub.clearListeners();
}
BENCHMARK (BM_MeterElementFrameCPU)
    ->ArgsProduct ({ { 0, 1, 4, 5, 6 }, { 1, 2 } })
    ->ArgNames ({ "element", "scale" })
    ->Unit (benchmark::kMicrosecond);

// The whole sketch's CPU side of a frame: drain, mirror, advance and every
// element drawn into raster memory as the sketch draws it, without OpenGL.
void BM_ProductSketchFrameCPU (benchmark::State& state)
{
    const float s = float (state.range (0));
    MeterMessaging hub (7, 46);
    QMR0712TKVSketch sketch ({ 692, 482, false }, metertest::paramsAt (48000.0), &hub);
    hub.enable();
    sketch.setMeteringEnabled (true);
    sketch.advancedPaneOpen = true;
    sketch.setDarkMode (1);
    std::array<std::atomic<uint64_t>, 12> pairs {};
    std::vector<std::unique_ptr<metertest::Canvas>> canvases;
    for (const auto& e : sketch.elements)
        canvases.push_back (std::make_unique<metertest::Canvas> (*e, s));
    Feeder feeder;
    for (auto _ : state)
    {
        feeder.push (hub);
        hub.processMessages();
        sketch.syncParameters (false, pairs);
        sketch.renderFrame (s, false);
        for (size_t i = 0; i < sketch.elements.size(); ++i)
            canvases[i]->render (*sketch.elements[i]);
    }
    hub.clearListeners();
}
BENCHMARK (BM_ProductSketchFrameCPU)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMillisecond);

// The whole sketch's frame as the editor runs it, on Mesa: drain, settings
// and mirror, advance, every element drawn and uploaded, composited, then
// glFinish. Reports each element's smoothed drawing time (the sketch's own
// renderTimeAverage, upload included) and the bytes uploaded per frame.
void BM_ProductSketchFrameMesa (benchmark::State& state)
{
    const float s = float (state.range (0));
    qmrtest::GLTestWindow::initialiseJuce();
    qmrtest::GLTestWindow window (692, 482, s, false);
    teststub::StubAudioProcessor processor;
    TKVSketchPublic host (processor, false);
    auto hub = std::make_shared<MeterMessaging> (7, 46);
    host.pendingMetering.set (true);
    host.pendingAdvancedPane.set (true);
    host.pendingDarkMode.set (1);
    std::map<int, double> sum;
    std::map<int, float> worst;
    int64_t frames = 0;
    double uploaded = 0.0;
    Feeder feeder;
    window.runOnRenderThread ([&] {
        host.setAudioConfig (metertest::paramsAt (48000.0), hub);
        host.getSketch()->interfaceScale = s;
        for (auto _ : state)
        {
            feeder.push (*hub);
            host.processMeterMessages();
            glViewport (0, 0, window.pixelWidth(), window.pixelHeight());
            glClear (GL_COLOR_BUFFER_BIT);
            host.applyPendingSettings (window.context());
            host.renderSketch();
            glFinish();
            ++frames;
            for (const auto& e : host.getSketch()->elements)
            {
                sum[e->elementId] += e->renderTimeAverage;
                worst[e->elementId] = std::max (worst[e->elementId], e->renderTimeAverage);
            }
        }
        uploaded = 0.0;
        for (const auto& e : host.getSketch()->elements)
            if (e->backingCanvas != nullptr && e->backingCanvas->texture != nullptr)
                uploaded += 4.0 * e->backingCanvas->texture->width * e->backingCanvas->texture->height;
        host.getSketch()->releaseGPUResources();
        hub->clearListeners();
    });
    window.close();
    // Each element's smoothed drawing time: its mean over the run, and the
    // largest it reached (the budget skips an element from 4.17 ms).
    for (const auto& [id, ms] : worst)
    {
        state.counters["e" + std::to_string (id) + "_ms"] = sum[id] / double (std::max<int64_t> (frames, 1));
        state.counters["e" + std::to_string (id) + "_max_ms"] = ms;
    }
    state.counters["bytes_per_frame"] = uploaded;
}
BENCHMARK (BM_ProductSketchFrameMesa)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMillisecond);
} // namespace
