// The focus ring painter per frame (outline, measure, dash, stroke) at display
// scale 1 and 2: it runs every frame while a ring is shown.
#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One frame of the overlay around a 60 x 30 control, shape by the first
// argument, scale by the second, painted as the compositor calls the painter.
void ringFrame (benchmark::State& state)
{
    const int shape = int (state.range (0));
    const float scale = float (state.range (1));
    constexpr int w = 76, h = 46;
    const int pw = int (w * scale), ph = int (h * scale);
    std::vector<uint32_t> pixels (size_t (pw) * size_t (ph));
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (pw, ph, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                pixels.data(), size_t (pw) * 4);
    SkCanvas* canvas = surface->getCanvas();

    juce::TKVFocusRingParent::Painter painter;
    painter.ring.shape = shape;
    juce::TKVFocusRing::setRing (painter.ring, 0, 0, 60, 30, 4, 0xff2060c0);
    for (auto _ : state)
    {
        canvas->resetMatrix();
        canvas->scale (scale, scale);
        painter.paint (canvas);
        benchmark::DoNotOptimize (surface->pixels());
    }
    state.SetLabel (std::string ("shape ") + std::to_string (shape) + ", scale " + std::to_string (int (scale)));
}
} // namespace

BENCHMARK (ringFrame)->ArgsProduct ({ { 0, 2, 3, 1 }, { 1, 2 } })->Unit (benchmark::kMicrosecond);
