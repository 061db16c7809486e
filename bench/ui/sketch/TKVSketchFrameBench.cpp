// One sketch frame with 2, 7 and 20 elements at pixel scale 1 and 2: the CPU
// side (mirror, frame update, every element redrawn into raster memory) and
// the frame on Mesa (the same plus texture upload and compositing, with
// glFinish), reported apart; and one rebuild of the host's sketch.
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/sketch/bench_sketch_frame
#include "support/GLTestWindow.h"
#include "support/StubAudioProcessor.h"
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"
#include "ui/sketch/meters/TKVSketchPublic.h"
#include "ui/sketch/meters/TKVStandInSketch.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace juce::gl;

namespace
{
// Many walks this table with i % 7, so element 7 gets inputMeterId again. With 20 elements the
// first six ids appear three times and softClipMeterId twice.
const int32_t ids[] = {
    inputMeterId,   optoGainReductionMeterId, clipperGainReductionMeterId, tapeGainReductionMeterId, outputMeterId,
    sidebarMeterId, softClipMeterId
};

// n pads over the table's rectangles, every one redrawn each frame.
struct Many : TKVSketchAbstract
{
    Many (Settings s, int n) : TKVSketchAbstract (s)
    {
        for (int i = 0; i < n; ++i)
        {
            auto pad = std::make_shared<TKVStandInSketch::Pad> (ids[i % 7]);
            pad->layers[0].animates = [] { return true; };
            elements.push_back (pad);
        }
        advancedPaneOpen = true;
    }
};

struct Raster
{
    explicit Raster (const QMRSketch& e, float s)
        : width (int (std::ceil (e.description->w * s)) + 1),
          height (int (std::ceil (e.description->h * s)) + 1),
          pixels (size_t (width) * size_t (height))
    {
        // The surface draws straight into pixels and does not own them. The row stride is width *
        // 4 bytes, which matches one uint32_t per pixel with no padding.
        surface = SkSurface::MakeRasterDirect (
            SkImageInfo::Make (width, height, kRGBA_8888_SkColorType, kPremul_SkAlphaType), pixels.data(),
            size_t (width) * 4);
        // Set once and kept for the whole run, so elements draw in the units of their description
        // at either scale.
        surface->getCanvas()->scale (s, s);
    }
    // The order matters: pixels is sized from width and height, and surface, declared last, is
    // destroyed before the buffer it draws into.
    int width, height;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

void BM_SketchFrameCPU (benchmark::State& state)
{
    const int n = int (state.range (0));
    const float s = float (state.range (1));
    Many sketch ({ 692, 482, false }, n);
    sketch.setMeteringEnabled (true);
    std::array<std::atomic<uint64_t>, TKVSketchAbstract::numParameters> pairs {};
    std::vector<Raster> canvases;
    for (auto& e : sketch.elements)
        canvases.emplace_back (*e, s);
    float v = 0.0f;
    for (auto _ : state)
    {
        // The level climbs by 0.01 a frame and returns to 0 once past 0.9, so successive frames
        // get different values.
        v = v > 0.9f ? 0.0f : v + 0.01f;
        pairs[0].store (TKVSketchAbstract::packPair (v, v));
        sketch.syncParameters (true, pairs);
        sketch.renderFrame (s, false);
        for (size_t i = 0; i < sketch.elements.size(); ++i)
        {
            auto& e = *sketch.elements[i];
            auto* c = canvases[i].surface->getCanvas();
            // Set after renderFrame, so whatever state that call left on layer 0 is replaced
            // before the redraw.
            e.layers[0].redrawState = QMRSketch::redrawNow;
            TKVSketchAbstract::drawWithinBudget (e, [&] {
                // kSrc overwrites with transparent black. Under the usual source-over blending a
                // colour with zero alpha would leave the last frame in place.
                c->drawColor (0, SkBlendMode::kSrc);
                e.render (c, false);
            });
        }
        sketch.parameterAnimation.tick();
        benchmark::DoNotOptimize (canvases[0].pixels[0]);
    }
}
BENCHMARK (BM_SketchFrameCPU)->ArgsProduct ({ { 2, 7, 20 }, { 1, 2 } })->Unit (benchmark::kMillisecond);

void BM_SketchFrameMesa (benchmark::State& state)
{
    const int n = int (state.range (0));
    const float s = float (state.range (1));
    qmrtest::GLTestWindow::initialiseJuce();
    qmrtest::GLTestWindow window (692, 482, s, false);
    teststub::StubAudioProcessor processor;
    TKVSketchPublic host (processor, false);
    // Must be in place before setAudioConfig builds the sketch. The count is captured by value,
    // and the audio parameters and messaging are ignored.
    host.factory = [n] (const TKVSketchAbstract::Settings& settings, const TKSketchAudioParams&,
                        const std::shared_ptr<MeterMessaging>&) { return std::make_unique<Many> (settings, n); };
    host.pendingMetering.set (true);
    // The timing loop runs inside a single render-thread call, so handing work between threads is
    // not counted in each frame.
    window.runOnRenderThread ([&] {
        host.setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
        host.getSketch()->interfaceScale = s;
        for (auto _ : state)
        {
            for (auto& e : host.getSketch()->elements)
                e->layers[0].redrawState = QMRSketch::redrawNow;
            host.applyPendingSettings (window.context());
            host.renderSketch();
            // Waits until the GPU work is complete. Without it the loop could time little more
            // than submitting the commands.
            glFinish();
        }
        // Done here because GL objects have to be freed with their context current, before the
        // window closes.
        host.getSketch()->releaseGPUResources();
    });
    window.close();
}
BENCHMARK (BM_SketchFrameMesa)->ArgsProduct ({ { 2, 7, 20 }, { 1, 2 } })->Unit (benchmark::kMillisecond);

void BM_SetAudioConfigRebuild (benchmark::State& state)
{
    teststub::StubAudioProcessor processor;
    TKVSketchPublic host (processor, false);
    auto hub = std::make_shared<MeterMessaging> (7, 46);
    auto params = TKVSketchPublic::defaultAudioParams();
    for (auto _ : state)
    {
        // Flipping the lowest bit makes each configuration differ from the one before, for example
        // 0, 1, 0.
        params.latency ^= 1;
        host.setAudioConfig (params, hub);
    }
    // Checked after the loop, because a time taken from failed builds would mean nothing.
    if (host.getSketch() == nullptr || host.failedBuilds != 0)
        state.SkipWithError ("the sketch was not built");
}
BENCHMARK (BM_SetAudioConfigRebuild)->Unit (benchmark::kMicrosecond);
} // namespace
