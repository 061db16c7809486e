// Parameter controls: one control's paint per frame with its drawings (render
// thread) at scale 1 and 2, the value text rebuild (message thread), and the
// per-tick update of twelve idle controls on a desktop window (run under a
// display, e.g. Xvfb).
#include "core/TKVAudioParameter.h"
#include "support/DesktopTestSupport.h"
#include "ui/toolkit/controls/TKVBlankControl.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace juce;

namespace
{
struct Gui
{
    struct Atoms
    {
        Atoms() { desktoptest::createWindowManagerAtoms(); }
    } atoms; // before JUCE opens the display
    ScopedJuceInitialiser_GUI init;
};

Gui& gui()
{
    static Gui instance;
    return instance;
}

std::unique_ptr<TKVAudioParameter> makeParameter (unsigned index)
{
    const auto& row = getParameterDescription (index);
    return std::make_unique<TKVAudioParameter> (String (index), row.versionHint, row.name, row.defaultValue,
                                                row.defaultValue);
}

// Row by the first argument, scale by the second, state by the third (0 idle,
// 1 hovered, 2 locked, 3 inactive), painted as the compositor calls the painter.
void controlPaint (benchmark::State& state)
{
    gui();
    const auto index = unsigned (state.range (0));
    const float scale = float (state.range (1));
    const int look = int (state.range (2));
    auto parameter = makeParameter (index);
    TKVBlankControl control (*parameter, index);
    control.setDisplaySettings ({ TKVLanguage::English, 0, true });
    if (look == 2)
        control.setLocked (true);
    if (look == 3)
        control.getPainter()->writeData()->inactiveAmount = 1.0f;
    if (look == 1)
        control.getPainter()->writeData()->hovered = true;
    control.rebuildValueText();

    const auto bounds = control.description.bounds;
    const int pw = int (bounds.getWidth() * scale), ph = int (bounds.getHeight() * scale);
    std::vector<uint32_t> pixels (size_t (pw) * size_t (ph));
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (pw, ph, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                pixels.data(), size_t (pw) * 4);
    SkCanvas* canvas = surface->getCanvas();
    auto& painter = *control.getPainter();
    for (auto _ : state)
    {
        canvas->resetMatrix();
        canvas->clear (0);
        canvas->scale (scale, scale);
        painter.paint (canvas);
        benchmark::DoNotOptimize (surface->pixels());
    }
    static const char* looks[] = { "idle", "hovered", "locked", "inactive" };
    state.SetLabel ("row " + std::to_string (index) + ", scale " + std::to_string (int (scale)) + ", " + looks[look]);
}

// One value line (value and unit), as updateValueDisplay builds it.
void valueText (benchmark::State& state)
{
    gui();
    const auto index = unsigned (state.range (0));
    auto parameter = makeParameter (index);
    TKVBlankControl control (*parameter, index);
    control.setDisplaySettings ({ TKVLanguage::English, 0, true });
    for (auto _ : state)
        control.rebuildValueText();
    state.SetLabel ("row " + std::to_string (index));
}

// The editor's tick over twelve idle controls that are on screen.
void idleTick (benchmark::State& state)
{
    gui();
    Component window;
    window.setBounds (0, 0, 692, 482);
    std::vector<std::unique_ptr<TKVAudioParameter>> parameters;
    std::vector<std::unique_ptr<TKVBlankControl>> controls;
    for (unsigned i = 0; i < 12; ++i)
    {
        parameters.push_back (makeParameter (i));
        controls.push_back (std::make_unique<TKVBlankControl> (*parameters.back(), i));
        controls.back()->setBounds (controls.back()->description.bounds.getSmallestIntegerContainer());
        window.addAndMakeVisible (*controls.back());
    }
    window.addToDesktop (0);
    window.setVisible (true);
    // One tick and one painted frame each, so that the animations settle as on screen.
    auto surface = SkSurface::MakeRasterN32Premul (160, 320);
    for (auto& c : controls)
    {
        c->updateFrame (true);
        c->getPainter()->paint (surface->getCanvas());
        c->updateFrame (false);
    }
    if (! controls.front()->isShowing())
    {
        state.SkipWithError ("no display: the controls are not showing");
        return;
    }
    const bool queryOnly = state.range (0) == 1;
    for (auto _ : state)
    {
        bool any = false;
        for (auto& c : controls)
            any = (queryOnly ? c->isShowing() : c->updateFrame (false)) || any;
        benchmark::DoNotOptimize (any);
    }
    state.SetLabel (queryOnly ? "JUCE's isShowing alone" : "updateFrame");
    window.removeFromDesktop();
}
} // namespace

BENCHMARK (controlPaint)->ArgsProduct ({ { 2, 9 }, { 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (valueText)->Arg (2)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (idleTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
