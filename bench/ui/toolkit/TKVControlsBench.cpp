// The parameter controls: one render-thread frame of the twelve product controls with every
// control dirty (a value change each), at scale 1 and 2, against the 16.7 ms frame; the slider
// painter alone with its blurred shadow and value text; and the message-thread tick of a slider
// being dragged (thumb easing and value text). Frame figures: median and worst per frame.
#include "tests/ui/toolkit/ProductControls.h"

#include "platform/skia/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
void initialiseJuce()
{
    // Never shut down: at exit JUCE would delete its objects after statics they use are gone.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void) gui;
}

struct Canvas
{
    Canvas (int w, int h) : pixels (size_t (w) * size_t (h))
    {
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t (w) * 4);
    }
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

// Median and worst of the per-frame times, in microseconds.
void report (benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;
    std::sort (times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_us"] = times.back();
    state.counters["budget_share"] = times.back() / 16700.0;
}

void twelveControlsFrame (benchmark::State& state)
{
    initialiseJuce();
    const float scale = float (state.range (0));
    controltest::ProductControls product;
    product.show (-1.0f, juce::TKVLanguage::English, 0);
    Canvas target (int (692 * scale), int (482 * scale));
    SkCanvas* canvas = target.surface->getCanvas();
    std::vector<double> times;
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every control gets a new value: the editor's tick before the frame.
        const float v = (frame++ % 2) == 0 ? 0.25f : 0.75f;
        for (size_t i = 0; i < product.controls.size(); ++i)
        {
            auto& c = *product.controls[i];
            product.parameters[i]->setValue (v);
            c.value.store (v);
            c.textDirty.store (true);
            juce::triggerAnimation (c.getPainter()->animations, juce::TKVControl::valueAnimation);
            c.updateFrame (true);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        canvas->resetMatrix();
        canvas->clear (0xFFF7F7F7);
        canvas->scale (scale, scale);
        product.paint (canvas);
        benchmark::DoNotOptimize (target.pixels.data());
        times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    report (state, times);
    state.SetLabel ("scale " + std::to_string (int (scale)));
}

void sliderPainter (benchmark::State& state)
{
    initialiseJuce();
    const float scale = float (state.range (0));
    controltest::ProductControls product;
    product.show (-1.0f, juce::TKVLanguage::English, 1);
    auto& slider = static_cast<juce::TKVSlider&> (*product.controls[1]);
    auto painter = std::static_pointer_cast<juce::TKVSlider::ControlPainter> (slider.getPainter());
    painter->showValueText.store (true);
    Canvas target (int (56 * scale), int (315 * scale));
    SkCanvas* canvas = target.surface->getCanvas();
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        canvas->resetMatrix();
        canvas->clear (0xFF1A1A1A);
        canvas->scale (scale, scale);
        painter->paint (canvas);
        benchmark::DoNotOptimize (target.pixels.data());
        times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    report (state, times);
    state.SetLabel ("scale " + std::to_string (int (scale)));
}

// What the editor's 16 ms tick costs for a dragged slider: a new value, the value text shaped,
// the thumb eased and published.
void draggedSliderTick (benchmark::State& state)
{
    initialiseJuce();
    controltest::ProductControls product;
    product.show (-1.0f, juce::TKVLanguage::English, 0);
    auto& slider = *product.controls[2];
    int frame = 0;
    for (auto _ : state)
    {
        const float v = 0.3f + 0.001f * float (frame++ % 100);
        product.parameters[2]->setValue (v);
        slider.value.store (v);
        slider.textDirty.store (true);
        juce::triggerAnimation (slider.getPainter()->animations, juce::TKVControl::valueAnimation);
        benchmark::DoNotOptimize (slider.updateFrame (true));
    }
}
} // namespace

BENCHMARK (twelveControlsFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (sliderPainter)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (draggedSliderTick)->Unit (benchmark::kMicrosecond);
