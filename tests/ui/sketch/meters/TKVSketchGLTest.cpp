// The sketch drawn and composited on a real OpenGL context (Xvfb, Mesa):
// element positions, goldens, rebuilt canvases, failures, the time budget and
// the raster fallback of GPU mode.
#include "ui/sketch/meters/TKVSketchPublic.h"

#include "support/GLFixture.h"
#include "support/GLTestWindow.h"
#include "support/StubAudioProcessor.h"
#include "ui/sketch/gpu/TKVTexture.h"
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"
#include "ui/sketch/meters/TKVStandInSketch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace juce::gl;

namespace
{
// The bar's place taken by an element that throws or takes its time.
class Trouble : public QMRSketch
{
public:
    // Takes the bar's id, and with it the bar's place in the layout, so the tests can check the
    // same pixels.
    explicit Trouble (bool t) : QMRSketch (optoGainReductionMeterId, {}), throws (t)
    {
        defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
            // Counted before the throw, so a failed attempt also shows in draws.
            ++draws;
            if (throws)
                throw std::runtime_error ("broken element");
            std::this_thread::sleep_for (std::chrono::milliseconds (slowMs));
            SkPaint p;
            p.setColor (0xFF00FF00);
            if (c != nullptr)
                c->drawRect (SkRect::MakeXYWH (0, 0, 56, 315), p);
        });
        // Asks for a draw in every frame. Without it an idle frame would look like one skipped for
        // the budget.
        defineSkiaDrawLayerAnimatesContinuously (0);
    }
    const bool throws;
    int slowMs = 0;
    int draws = 0;
};

class TroubleSketch : public TKVStandInSketch
{
public:
    TroubleSketch (Settings s, bool throws) : TKVStandInSketch (s, {}, nullptr)
    {
        // The base constructor has already filled the elements, so slot 0 can be replaced here.
        // The typed pointer shares ownership and spares the tests a cast.
        elements[0] = trouble = std::make_shared<Trouble> (throws);
    }
    std::shared_ptr<Trouble> trouble;
};

struct Rig
{
    explicit Rig (float scale, bool gpu = false, int kind = 0) : window (692, 482, scale), host (processor, gpu)
    {
        // The stand-in sketch unless a kind asks for trouble.
        host.factory = [kind] (const TKVSketchAbstract::Settings& s, const TKSketchAudioParams& p,
                               const std::shared_ptr<MeterMessaging>& hub) -> std::unique_ptr<TKVSketchAbstract> {
            if (kind == 1)
                return std::make_unique<TroubleSketch> (s, true);
            if (kind == 2)
                return std::make_unique<TroubleSketch> (s, false);
            return std::make_unique<TKVStandInSketch> (s, p, hub);
        };
        host.pendingMetering.set (true);
        window.onRender = [this] { frame(); };
        // GPU resources have to go while their context still exists, so they are released here and
        // not in the sketch's destructor.
        window.onContextClosing = [this] {
            if (host.getSketch() != nullptr)
                host.getSketch()->releaseGPUResources();
        };
    }
    // Members are destroyed in reverse order, so the host would go before the window whose
    // callbacks use it. Closing the window first ends those calls.
    ~Rig() { window.close(); }

    // The editor's frame: configuration, settings, sketch.
    void frame()
    {
        // Passed in every frame as the editor does. An unchanged configuration builds nothing new,
        // so only the first call creates the sketch.
        host.setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
        // The scale goes in before the settings are applied, so that canvases set up in this frame
        // get the right size.
        if (auto* s = host.getSketch())
            s->interfaceScale = window.getContentScale();
        // Clearing to black makes each pixel that no element covers read as 0, which the position
        // tests rely on.
        glClearColor (0, 0, 0, 1);
        glClear (GL_COLOR_BUFFER_BIT);
        host.applyPendingSettings (window.context());
        host.renderSketch();
    }

    // Valid only after a frame has built the sketch, so tests wait for frames or run one first.
    TKVSketchAbstract& sketch() { return *host.getSketch(); }

    teststub::StubAudioProcessor processor;
    qmrtest::GLTestWindow window;
    TKVSketchPublic host;
};

// Drops the alpha byte, so the comparisons look at colour alone.
uint32_t rgb (uint32_t argb)
{
    return argb & 0xFFFFFF;
}

class SketchGL : public qmrtest::GLFixture
{
};

// The name serves both as the test's suffix and as the image's file name, so it must keep to
// letters, digits and underscores.
struct GoldenCase
{
    const char* name;
    bool dark;
    float scale;
};
} // namespace

TEST_F (SketchGL, ElementsCompositeAtTheirDevicePositions)
{
    for (const float s : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (s);
        Rig rig (s);
        ASSERT_TRUE (rig.window.waitForFrames (2));
        const auto p = rig.window.capture();
        ASSERT_EQ (p.width, int (692 * s));
        // Maps sketch coordinates to device pixels: at scale 2 the point (461, 69) is read at
        // (922, 138).
        const auto at = [&] (float x, float y) { return rgb (p.at (int (x * s), int (y * s))); };
        // The pad at (434, 64, 54, 54): light above the half-way fill, dark below.
        EXPECT_EQ (at (434 + 27, 64 + 5), 0x80A0E0u);
        EXPECT_EQ (at (434 + 27, 64 + 49), 0x102060u);
        // Two units outside the left edge, and next two outside the right edge at 434 + 54 = 488.
        // A canvas placed or sized wrongly would spill into one of them.
        EXPECT_EQ (at (434 - 2, 64 + 27), 0u);
        EXPECT_EQ (at (488 + 2, 64 + 27), 0u);
        // The bar at (110, 7, 56, 315), at rest: its background only.
        EXPECT_EQ (at (110 + 4, 7 + 100), 0xE0E0E0u);
        EXPECT_EQ (at (110 - 2, 7 + 100), 0u);
        // The bar ends at 7 + 315 = 322, so y = 324 is just below it.
        EXPECT_EQ (at (110 + 28, 7 + 317), 0u);
    }
}

class SketchGolden : public qmrtest::GLFixture, public testing::WithParamInterface<GoldenCase>
{
};

TEST_P (SketchGolden, MatchesGolden)
{
    const auto c = GetParam();
    Rig rig (c.scale);
    // Dark mode and the parameter go in through the host, because the sketch doesn't exist until a
    // frame has built it.
    rig.host.pendingDarkMode.set (c.dark ? 1 : 0);
    rig.host.writeParameterPair (0, 0.3f, 0.3f);
    ASSERT_TRUE (rig.window.waitForFrames (2));
    const auto p = rig.window.capture();
    EXPECT_TRUE (qmrtest::matchesGolden (p, std::string ("tests/ui/sketch/golden/") + c.name + ".png"));
}

// Both styles at both scales. The last argument names each test after its image, so a failure
// points straight to the file.
INSTANTIATE_TEST_SUITE_P (Sketch, SketchGolden,
                          testing::Values (GoldenCase { "sketch_light_1x", false, 1.0f },
                                           GoldenCase { "sketch_dark_1x", true, 1.0f },
                                           GoldenCase { "sketch_light_2x", false, 2.0f },
                                           GoldenCase { "sketch_dark_2x", true, 2.0f }),
                          [] (const testing::TestParamInfo<GoldenCase>& i) { return std::string (i.param.name); });

TEST_F (SketchGL, CanvasesAreRebuiltWhenTheScaleChanges)
{
    Rig rig (1.0f);
    ASSERT_TRUE (rig.window.waitForFrames (2));
    int before = 0, after = 0;
    rig.window.runOnRenderThread ([&] {
        before = rig.sketch().elements[1]->backingCanvas->texture->width;
        // The window's own frame would write its content scale of 1 back into the sketch, so it is
        // switched off before the scale is raised.
        rig.window.onRender = nullptr;
        rig.sketch().interfaceScale = 2.0f;
        // Changing the scale alone isn't relied on here: this flag asks for the set-up that the
        // next call carries out.
        rig.host.needsGPUSetup = true;
        rig.host.applyPendingSettings (rig.window.context());
        rig.host.renderSketch();
        // The canvas is looked up again, since the old one may be gone. The pad is 54 wide, so the
        // texture grows from 54 to 108 pixels.
        after = rig.sketch().elements[1]->backingCanvas->texture->width;
    });
    EXPECT_EQ (before, 54);
    EXPECT_EQ (after, 108);
}

TEST_F (SketchGL, AThrowingElementStaysBlankWhileTheOtherDraws)
{
    Rig rig (1.0f, false, 1);
    ASSERT_TRUE (rig.window.waitForFrames (3));
    const auto p = rig.window.capture();
    // The bar's place keeps the black of the clear, while the pad has the same colour as in an
    // undisturbed sketch.
    EXPECT_EQ (rgb (p.at (110 + 28, 7 + 100)), 0u);
    EXPECT_EQ (rgb (p.at (434 + 27, 64 + 5)), 0x80A0E0u);
    rig.window.runOnRenderThread ([&] {
        EXPECT_EQ (rig.sketch().failedElements, std::set<int32_t> { optoGainReductionMeterId });
        EXPECT_EQ (static_cast<TroubleSketch&> (rig.sketch()).trouble->draws, 1); // never tried again
    });
}

TEST_F (SketchGL, AnElementOverBudgetIsSkippedAndComesBack)
{
    Rig rig (1.0f, false, 2);
    // Only the frames run below may count, so the window's own drawing is switched off.
    rig.window.onRender = nullptr;
    std::vector<int> drawnFrames;
    rig.window.runOnRenderThread ([&] {
        rig.frame(); // builds the sketch
        auto& t = *static_cast<TroubleSketch&> (rig.sketch()).trouble;
        t.slowMs = 30;
        for (int f = 0; f < 12; ++f)
        {
            // The counter moves only if the element was drawn in this frame, which tells a drawn
            // frame from a skipped one.
            const int before = t.draws;
            rig.frame();
            if (t.draws != before)
                drawnFrames.push_back (f);
            // Only frame 0 is slow. Later draws are quick, so the skips come from the average it
            // left behind.
            t.slowMs = 0;
        }
    });
    // Asserted, because the checks below index three entries.
    ASSERT_GE (drawnFrames.size(), 3u);
    EXPECT_EQ (drawnFrames[0], 0);
    // Frames 1 and 2 at least must be skipped, so the second draw comes in frame 3 or later.
    EXPECT_GE (drawnFrames[1], 3); // skipped while the average decays
    // Back within a few frames: a draw stretched by a loaded machine may lift
    // the average over the budget once more.
    EXPECT_LE (drawnFrames[2], drawnFrames[1] + 4);
}

TEST_F (SketchGL, GPUModeWithoutAGPUBackEndDrawsInRaster)
{
    Rig rig (1.0f, true);
    ASSERT_TRUE (rig.window.waitForFrames (2));
    const auto p = rig.window.capture();
    EXPECT_EQ (rgb (p.at (434 + 27, 64 + 5)), 0x80A0E0u);
    rig.window.runOnRenderThread ([&] {
        // The sketch keeps the requested mode. The fallback shows in the missing context and in
        // the canvas, which records that it is a raster one.
        EXPECT_TRUE (rig.sketch().gpuMode);
        EXPECT_EQ (rig.sketch().grContext, nullptr);
        EXPECT_FALSE (rig.sketch().elements[1]->backingCanvas->gpuMode);
    });
}
