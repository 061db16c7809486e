// Render-thread frame time of an editor-sized tree (692 x 482, 41 scaffolds) at scale 1 and 2,
// with nothing, one control or every scaffold dirty. Paint, upload and composite are timed
// apart (each with glFinish, so the GL work is counted where it happens); counters give the
// median and worst frame in ms against the 16.7 ms frame. On Mesa's llvmpipe every GL step is
// CPU work.
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/sketch/bench_sketch_compositing
#include "support/CompositingTestWindow.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkRRect.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>

using namespace juce;
using namespace juce::gl;

namespace
{
using Clock = std::chrono::steady_clock;
using Window = qmrtest::CompositingTestWindow;
// The double-based duration keeps fractions: 250 microseconds come back as 0.25.
double msSince (Clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
}

// A control-like picture: face, ring, eleven ticks and a value arc; times its own painting.
class ControlPainter : public TKVSkiaComponent::PainterBase
{
public:
    // The clock is held by reference and shared by the whole tree, so it must outlive the
    // painters, and it sums their times until someone resets it.
    ControlPainter (int w, int h, uint32_t c, double& clock)
        : width (float (w)),
          height (float (h)),
          colour (c),
          paintMs (clock)
    {
    }
    void paint (SkCanvas* c) override
    {
        const auto t = Clock::now();
        SkPaint p;
        p.setAntiAlias (true);
        p.setColor (0xff2a2d33);
        c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (width, height), 5, 5), p);
        // The radius follows the shorter side so the picture fits. A 68 by 68 control gets 25.84,
        // and its ticks end at 1.25 times that, 32.3, inside the half-width of 34.
        const float r = std::min (width, height) * 0.38f, cx = width * 0.5f, cy = height * 0.5f;
        p.setColor (colour);
        c->drawCircle (cx, cy, r, p);
        // The same paint object turns from fill to stroke here and stays so for the ticks and the
        // arc.
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.5f);
        p.setColor (0xffe8e8e8);
        SkPath ticks;
        for (int i = 0; i <= 10; ++i)
        {
            // Angles are in radians, clockwise from the top, because x uses sine and y uses minus
            // cosine. They run from -2.356 (-135 degrees) through about 0 at i = 5 to 2.356.
            const float a = float (-2.356 + i * 0.4712);
            ticks.moveTo (cx + std::sin (a) * r * 1.1f, cy - std::cos (a) * r * 1.1f)
                .lineTo (cx + std::sin (a) * r * 1.25f, cy - std::cos (a) * r * 1.25f);
        }
        c->drawPath (ticks, p);
        p.setStrokeWidth (3.0f);
        p.setColor (0xfff0a030);
        SkPath arc;
        // addArc counts degrees clockwise from three o'clock, so -225 is the direction of the
        // first tick. The 200-degree sweep covers part of the ticks' 270.
        arc.addArc (SkRect::MakeXYWH (cx - r * 0.8f, cy - r * 0.8f, r * 1.6f, r * 1.6f), -225, 200);
        c->drawPath (arc, p);
        paintMs += msSince (t);
    }

private:
    const float width, height;
    const uint32_t colour;
    double& paintMs;
};

class Control : public TKVSkiaComponent
{
public:
    Control (int x, int y, int w, int h, uint32_t colour, double& clock)
    {
        // The painter gets its size once, here; resizing the control later would not change what
        // it draws.
        setBounds (x, y, w, h);
        setPainter (std::make_shared<ControlPainter> (w, h, colour, clock));
    }
};

struct EditorTree
{
    // Builds 1 background, 4 groups of 1 + 6 controls, 8 small ones along the top, 3 tall ones and
    // 1 translucent panel: 41 in all.
    explicit EditorTree (double& clock)
    {
        // The returned reference stays valid as the vector grows, because the vector moves the
        // pointers and not the controls.
        auto add = [&] (Component& parent, int x, int y, int w, int h, uint32_t colour) -> Control& {
            controls.push_back (std::make_unique<Control> (x, y, w, h, colour, clock));
            parent.addAndMakeVisible (*controls.back());
            return *controls.back();
        };
        Control& background = add (holder, 0, 0, 692, 482, 0xff3a3f47);
        for (int g = 0; g < 4; ++g)
        {
            Control& group = add (background, 10 + g * 170, 50, 160, 240, 0xff4a515b);
            // The remainder picks one of two columns and the quotient one of three rows: i = 5
            // lands at 84, 160 and ends at 152, 228, inside the 160 by 240 group.
            for (int i = 0; i < 6; ++i)
                add (group, 8 + (i % 2) * 76, 8 + (i / 2) * 76, 68, 68, 0xff5c87b8);
        }
        for (int i = 0; i < 8; ++i)
            add (background, 10 + i * 48, 10, 40, 24, 0xff6b7480);
        for (int i = 0; i < 3; ++i)
            add (background, 20 + i * 30, 300, 20, 170, 0xff2e8b57);
        Control& hud = add (background, 480, 400, 180, 60, 0xff20242a);
        hud.setAlpha (0.85f);
        holder.setBounds (0, 0, 692, 482);
    }
    // Declared before the controls, so it is destroyed after them; a JUCE component leaves its
    // parent when it is destroyed.
    Component holder;
    std::vector<std::unique_ptr<Control>> controls;
};

struct Percentiles
{
    std::vector<double> v;
    void add (double x) { v.push_back (x); }
    // Sorts the samples in place, so their frame order is lost. An even count yields the upper
    // middle value: for 200 samples, index 100. No samples give 0.
    double median()
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double worst() const { return v.empty() ? 0 : *std::max_element (v.begin(), v.end()); }
};

// The values travel as benchmark arguments and are cast back in compositingFrame.
enum Dirty
{
    none,
    one,
    all
};

void compositingFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    const Dirty dirty = Dirty (state.range (1));
    Window w (692, 482, scale, Window::stepped);
    double paintClock = 0;
    EditorTree tree (paintClock);
    w.root().addAndMakeVisible (tree.holder);
    w.step(); // first frame: every texture made and painted
    std::vector<TKVSkiaComponent::RenderNode> nodes;
    // The list is collected once and reused, as marking a control dirty leaves the tree's shape
    // alone.
    TKVSkiaComponent::collectRenderNodes (nodes, w.window().content(), {});
    Percentiles paint, upload, composite, frame;
    // Starting at 1 makes the first dirty control a group and not the background. The modulo then
    // walks through the tree, reaching the full-size background at counts 41, 82 and so on.
    size_t next = 1;
    w.withContext ([&] (TKVGPUContext* gpu) {
        const auto windowTarget = TKVRenderTarget::forWindow();
        for (auto _ : state)
        {
            if (dirty == one)
                tree.controls[next++ % tree.controls.size()]->markDirty();
            else if (dirty == all)
                for (auto& c : tree.controls)
                    c->markDirty();
            // Reset for each frame, since the painters only add to it.
            paintClock = 0;
            const auto t0 = Clock::now();
            Window::beginFrame (*gpu, *windowTarget, 0);
            Window::prepareNodes (*gpu, nodes);
            // Waits for the GL work issued so far; without it that work could be charged to the
            // composite time.
            glFinish();
            const double prepared = msSince (t0);
            const auto t1 = Clock::now();
            Window::compositeNodes (*gpu, nodes);
            Window::endFrame (*gpu);
            glFinish();
            const double composited = msSince (t1);
            paint.add (paintClock);
            // What remains of the prepare phase after painting, beginFrame included: 5.0 ms
            // prepared with 3.2 ms of painting gives 1.8.
            upload.add (prepared - paintClock);
            composite.add (composited);
            // Marking controls dirty and storing the samples fall outside this sum.
            frame.add (prepared + composited);
        }
    });
    // Each median is taken on its own, so the three stage medians need not add up to the frame
    // median.
    state.counters["paint_med_ms"] = paint.median();
    state.counters["paint_max_ms"] = paint.worst();
    state.counters["upload_med_ms"] = upload.median();
    state.counters["upload_max_ms"] = upload.worst();
    state.counters["composite_med_ms"] = composite.median();
    state.counters["composite_max_ms"] = composite.worst();
    state.counters["frame_med_ms"] = frame.median();
    state.counters["frame_max_ms"] = frame.worst();
    state.counters["frame_share_of_16.7ms"] = frame.median() / 16.7;
}
} // namespace

// Two scales by three dirty modes give six runs. The fixed 200 iterations give each the same
// number of samples, and wall time is reported because CPU time of the calling thread would miss
// work done on other threads.
BENCHMARK (compositingFrame)
    ->ArgNames ({ "scale", "dirty" })
    ->ArgsProduct ({ { 1, 2 }, { none, one, all } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (200)
    ->UseRealTime();
