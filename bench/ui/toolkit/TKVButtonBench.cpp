// A text button's painter per frame, with and without the drop-shadow content layer, and the
// modal viewer's dim over the advanced editor's 692 x 482, at display scale 1 and 2: painted as
// the compositor calls the painters (canvas scaled, cleared).
#include "ui/toolkit/widgets/TKVModalViewer.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct Target
{
    Target (int w, int h, float scale) : pw (int (float (w) * scale)), ph (int (float (h) * scale)), s (scale)
    {
        pixels.resize (size_t (pw) * size_t (ph));
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (pw, ph, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t (pw) * 4);
    }
    SkCanvas* begin()
    {
        SkCanvas* c = surface->getCanvas();
        c->resetMatrix();
        c->clear (0);
        c->scale (s, s);
        return c;
    }
    int pw, ph;
    float s;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

// A 100 x 30 two-state rounded button with a text, outlined, on; drop shadow by the first
// argument, display scale by the second.
void buttonFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const bool shadow = state.range (0) != 0;
    const float scale = float (state.range (1));
    juce::TKVTextButton button (0, 2);
    button.setBounds (0, 0, 100, 30);
    button.setShape (juce::TKVTextButton::roundedRectangle);
    button.setOutlined (true);
    button.setDropShadow (shadow);
    button.setText ("Save preset", juce::TKVFontSpec (juce::kTextRegular, 13, 0xff202020));
    button.setState (1, false);
    button.getScaffold()->geometry.bounds = button.getLocalBounds();
    Target target (100, 30, scale);
    for (int i = 0; i < 4; ++i) // let the construction's click animation end
    {
        button.updateFrame (false);
        button.getPainter()->paint (target.begin());
    }
    for (auto _ : state)
    {
        button.getPainter()->paint (target.begin());
        benchmark::DoNotOptimize (target.surface->pixels());
    }
    state.SetLabel (std::string (shadow ? "drop shadow" : "no shadow") + ", scale " + std::to_string (int (scale)));
}

void viewerDim (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const float scale = float (state.range (0));
    auto viewer = std::make_unique<juce::TKVModalViewer>();
    Target target (692, 482, scale);
    for (auto _ : state)
    {
        viewer->getPainter()->paint (target.begin());
        benchmark::DoNotOptimize (target.surface->pixels());
    }
    state.SetLabel ("692 x 482, scale " + std::to_string (int (scale)));
}
} // namespace

BENCHMARK (buttonFrame)->ArgsProduct ({ { 1, 0 }, { 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (viewerDim)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
