/*
 * Draws a small two-layer element onto a raster canvas and checks its pixels, draw counts and
 * layer states. Rendering has two steps: layers that need it are redrawn into surfaces of their
 * own, and then the surfaces are composited onto the target in order. Many tests tell these steps
 * apart, because a layer can be drawn without being shown, or shown again without being drawn. The
 * last tests cover hit testing, the choice of sketch controls, and copying a layer with its
 * pixels.
 */
#include "ui/sketch/meters/QMRSketch.h"

#include "dsp/blocks/metering/MeterMessaging.h"

#include "platform/skia/SkTestSupport.h"
#include "core/TKVAudioParameter.h"
#include "product/TKVParameterDescription.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/controls/TKVSketchControl.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using sktest::Raster;

namespace
{
// Both colours are opaque, so premultiplying leaves them unchanged and target pixels can be
// compared with them directly.
constexpr SkColor still = 0xFFFF0000; // opaque red, left half
constexpr SkColor moving = 0xFF00FF00; // opaque green bar, right half

// The sidebar's 54 x 54 rectangle with a still layer (left half) and a moving
// bar (right half, `level` of the height from the bottom).
class Fixture : public QMRSketch
{
public:
    explicit Fixture (bool lazy = false) : QMRSketch (sidebarMeterId, { false, lazy })
    {
        // The callbacks capture this, so they are tied to this one fixture. They count before
        // looking at the canvas, which makes a draw without a canvas visible to the tests.
        defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
            ++stillDraws;
            if (c != nullptr)
                c->drawRect (SkRect::MakeXYWH (0, 0, 27, 54), fill (still));
        });
        defineSkiaDrawLayer (1, [this] (SkCanvas* c) {
            ++movingDraws;
            if (c == nullptr)
                return;
            if (driftsMatrix)
                c->translate (0, 5); // left for the layer's own restore
            // The bar grows upwards from the bottom: at level 0.5 it covers y 27 to 54, at level 1
            // the full height.
            c->drawRect (SkRect::MakeXYWH (27, 54 * (1 - level), 27, 54 * level), fill (moving));
        });
    }

    static SkPaint fill (SkColor colour)
    {
        SkPaint p;
        p.setColor (colour);
        return p;
    }

    using QMRSketch::defineSkiaDrawLayer;
    using QMRSketch::defineSkiaDrawLayerAnimates;
    using QMRSketch::defineSkiaDrawLayerAnimatesContinuously;

    int stillDraws = 0;
    int movingDraws = 0;
    float level = 0.5f;
    bool driftsMatrix = false;
};

// The element's backing canvas at a pixel scale.
struct Target
{
    // In the initialisers, scale names the parameter and not the member, so the raster gets its
    // size although the member is set after it.
    explicit Target (float scale) : raster (int (54 * scale), int (54 * scale)), scale (scale)
    {
        // With this matrix the element draws in layout units at any pixel scale.
        raster.canvas()->scale (scale, scale);
    }
    void clear() { raster.canvas()->clear (0); }
    // The pixel at layout point (x, y).
    uint32_t at (float x, float y) { return raster.at (int (x * scale), int (y * scale)); }
    Raster raster;
    float scale;
};
} // namespace

TEST (SketchElement, ConstructionTakesTheRowOrFails)
{
    Fixture e;
    EXPECT_EQ (e.elementId, 5);
    EXPECT_EQ (e.description, &QMRSketchElementDescription::get (5));
    EXPECT_TRUE (e.keepsLightStyle);
    EXPECT_NEAR (e.renderTimeDecay, 0.7356422f, 1e-6f);
    EXPECT_EQ (e.language, 12);
    EXPECT_EQ (e.index, -1);
    EXPECT_TRUE (e.meteringEnabled);
    ASSERT_EQ (e.layers.size(), 2u);
    // New layers start out asking for a redraw, so the first render draws them without further
    // setup.
    EXPECT_EQ (e.layers[0].redrawState, QMRSketch::redrawNow);
    EXPECT_TRUE (e.layers[1].meteringOnly);
    // The input meter starts at x 64, outside the band that keeps the light style.
    EXPECT_FALSE (QMRSketch (inputMeterId, {}).keepsLightStyle);
    try
    {
        QMRSketch missing (7, {});
        ADD_FAILURE();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ (error.what(), "invalid map<K, T> key");
    }
}

TEST (SketchElement, LayersCompositeInOrderAtTheTargetsScale)
{
    for (float scale : { 1.0f, 2.0f })
    {
        Fixture e;
        Target t (scale);
        e.level = 0.5f;
        e.render (t.raster.canvas(), false);
        EXPECT_EQ (t.at (10, 10), still) << scale;
        EXPECT_EQ (t.at (40, 40), moving) << scale;
        EXPECT_EQ (t.at (40, 10), 0u) << scale;
        ASSERT_NE (e.layers[1].surface, nullptr);
        // Surfaces are sized in pixels of the target, 108 wide at scale 2, so a layer is not
        // stretched when composited.
        EXPECT_EQ (e.layers[1].surface->width(), int (54 * scale));
        // The target's matrix is untouched by the blit.
        EXPECT_FLOAT_EQ (t.raster.canvas()->getTotalMatrix().get (0), scale);
    }
}

// Each case starts from an element whose two layers have been drawn once, then sets states and
// flags by hand and renders a second time. Draw counts show what was redrawn, and the pixels show
// what was composited.
TEST (SketchElement, RedrawRulesFollowStatesRefreshAndMetering)
{
    struct Case
    {
        const char* label;
        bool lazy;
        int stillState, movingState;
        bool fullRefresh, metering, fullRedraw;
        int stillDraws, movingDraws;
        bool movingShown;
    };
    using S = QMRSketch::RedrawState;
    // A full redraw draws both layers in any state. Otherwise metering must be on, and a layer is
    // drawn if it is marked redrawNow, or if it is pending and the element is either not lazy or
    // in a full refresh. Metering alone decides whether the layers are shown.
    const Case cases[] = {
        { "clean layers stay", false, S::clean, S::clean, false, true, false, 0, 0, true },
        { "pending redraws every frame", false, S::clean, S::redrawPending, false, true, false, 0, 1, true },
        { "lazy: pending waits", true, S::clean, S::redrawPending, false, true, false, 0, 0, true },
        { "lazy: pending at full refresh", true, S::redrawPending, S::redrawPending, true, true, false, 1, 1, true },
        { "lazy: now redraws", true, S::clean, S::redrawNow, false, true, false, 0, 1, true },
        { "full refresh leaves clean layers", false, S::clean, S::clean, true, true, false, 0, 0, true },
        { "metering off: not drawn, not shown", false, S::redrawNow, S::redrawNow, false, false, false, 0, 0, false },
        { "full redraw draws clean layers", true, S::clean, S::clean, false, true, true, 1, 1, true },
        { "full redraw draws but metering hides", false, S::clean, S::clean, false, false, true, 1, 1, false },
    };
    for (const Case& c : cases)
    {
        Fixture e (c.lazy);
        Target t (1.0f);
        e.render (t.raster.canvas(), false); // first draw of both layers
        ASSERT_EQ (e.stillDraws, 1);
        e.stillDraws = e.movingDraws = 0;
        e.level = 1.0f; // a redraw of the bar reaches the top
        e.layers[0].redrawState = c.stillState;
        e.layers[1].redrawState = c.movingState;
        e.meteringEnabled = c.metering;
        e.needsFullRedraw = c.fullRedraw;
        // The target still holds the first render; without clearing it, old pixels would pass for
        // a new composite.
        t.clear();
        e.render (t.raster.canvas(), c.fullRefresh);
        EXPECT_EQ (e.stillDraws, c.stillDraws) << c.label;
        EXPECT_EQ (e.movingDraws, c.movingDraws) << c.label;
        const bool barAtTop = t.at (40, 2) == moving;
        // The first draw left the bar at half height, so a lit pixel at y 2 proves that the layer
        // was redrawn and shown. The pixel at y 50 is lit by the old bar too and proves just the
        // showing.
        EXPECT_EQ (barAtTop, c.movingShown && c.movingDraws > 0) << c.label;
        EXPECT_EQ (t.at (40, 50) == moving, c.movingShown) << c.label;
        // Every layer of the element is metering-only, so the still one too.
        EXPECT_EQ (t.at (10, 10) == still, c.movingShown) << c.label;
        if (c.stillDraws > 0)
        {
            EXPECT_EQ (e.layers[0].redrawState, S::clean) << c.label;
        }
        if (c.movingDraws > 0)
        {
            EXPECT_EQ (e.layers[1].redrawState, S::clean) << c.label;
        }
    }
}

TEST (SketchElement, ALayerDefinedPastTheEndLeavesEmptyLayersThatNeverDraw)
{
    Fixture e;
    Target t (1.0f);
    e.render (t.raster.canvas(), false);
    int farDraws = 0;
    // Growing the list moves the layers that exist; their callbacks and
    // surfaces must still be their own.
    e.defineSkiaDrawLayer (4, [&] (SkCanvas*) { ++farDraws; });
    ASSERT_EQ (e.layers.size(), 5u);
    for (size_t i : { 2u, 3u })
    {
        EXPECT_FALSE (e.layers[i].draw);
        EXPECT_EQ (e.layers[i].redrawState, QMRSketch::clean);
    }
    // A full redraw asks for every layer, which is the hardest case for the two gaps: they have no
    // callback and must not get a surface either.
    e.needsFullRedraw = true;
    t.clear();
    e.render (t.raster.canvas(), true);
    EXPECT_EQ (farDraws, 1);
    EXPECT_EQ (e.layers[2].surface, nullptr);
    EXPECT_EQ (e.layers[3].surface, nullptr);
    EXPECT_EQ (t.at (10, 10), still);
    EXPECT_EQ (t.at (40, 40), moving);
}

TEST (SketchElement, ADrawThatMovesTheMatrixDoesNotPileUp)
{
    Fixture e;
    e.driftsMatrix = true;
    e.level = 0.2f; // bar from y 43.2 + 5 down
    Target t (1.0f);
    for (int frame = 0; frame < 4; ++frame)
    {
        // Rendering leaves a drawn layer clean, so it has to be marked again to be drawn in all
        // four frames.
        e.layers[1].redrawState = QMRSketch::redrawNow;
        t.clear();
        e.render (t.raster.canvas(), false);
    }
    EXPECT_EQ (e.movingDraws, 4);
    EXPECT_EQ (t.at (40, 50), moving); // four frames of drift would start it at 63
    EXPECT_EQ (t.at (40, 47), 0u);
}

TEST (SketchElement, DimmingCompositesTheElementAtFortyPercent)
{
    Fixture e;
    Target t (1.0f);
    e.setHighlighted (true);
    EXPECT_TRUE (e.dimmed);
    EXPECT_TRUE (e.needsComposite);
    e.render (t.raster.canvas(), false);
    const uint32_t p = t.at (10, 10);
    // Forty percent of 255 is 102. Red is premultiplied and falls to the same value.
    EXPECT_NEAR (Raster::a (p), 102, 1);
    EXPECT_NEAR (Raster::r (p), 102, 1); // premultiplied red
    // Whatever the render saved on the canvas has been restored; 1 is the count of an untouched
    // Skia canvas.
    EXPECT_EQ (t.raster.canvas()->getSaveCount(), 1);

    // External highlight keeps it dimmed when the own one goes.
    e.needsComposite = false;
    e.externallyHighlighted = true;
    // The element is dimmed if either highlight is on. The result does not change here, so no new
    // composite may be requested.
    e.setHighlighted (false);
    EXPECT_TRUE (e.dimmed);
    EXPECT_FALSE (e.needsComposite);
    e.externallyHighlighted = false;
    // externallyHighlighted is a plain field, so the change has no effect until updateDimmed works
    // out the state again.
    e.updateDimmed();
    EXPECT_FALSE (e.dimmed);
    EXPECT_TRUE (e.needsComposite);
    t.clear();
    e.render (t.raster.canvas(), false);
    EXPECT_EQ (t.at (10, 10), still);
}

TEST (SketchElement, TheLayerFlagHidesEveryLayerUntilCleared)
{
    Fixture e;
    Target t (1.0f);
    // The flag blocks compositing but not drawing. It also requests a full redraw, so the layers
    // hold current pixels when they are shown again.
    e.setLayerFlag (true);
    EXPECT_TRUE (e.needsFullRedraw);
    e.render (t.raster.canvas(), false);
    EXPECT_EQ (e.stillDraws, 1); // drawn, not shown
    EXPECT_EQ (t.raster.countAlpha (1), 0);
    e.needsFullRedraw = false;
    e.setLayerFlag (false);
    e.render (t.raster.canvas(), false);
    EXPECT_EQ (t.at (10, 10), still);
    EXPECT_EQ (t.at (40, 40), moving);
}

// The callbacks still run and receive null, so a draw callback must check its canvas. Surfaces are
// created from the target, so without one there are none, yet the layers count as drawn.
TEST (SketchElement, WithoutACanvasLayersDrawWithNoneAndNothingIsComposited)
{
    Fixture e;
    e.render (nullptr, false);
    EXPECT_EQ (e.stillDraws, 1);
    EXPECT_EQ (e.movingDraws, 1);
    EXPECT_EQ (e.layers[0].surface, nullptr);
    EXPECT_EQ (e.layers[0].redrawState, QMRSketch::clean);
}

TEST (SketchElement, ReleasedSurfacesComeBackAtTheNextFullRedraw)
{
    Fixture e;
    Target t (1.0f);
    e.render (t.raster.canvas(), false);
    e.releaseGPUResources();
    EXPECT_EQ (e.layers[0].surface, nullptr);
    EXPECT_TRUE (e.layers[0].pixels.empty());
    t.clear();
    // Releasing does not mark the layers, which are still clean, so this render neither draws them
    // nor has pixels to show. Whoever releases the surfaces has to request the full redraw.
    e.render (t.raster.canvas(), false);
    EXPECT_EQ (t.raster.countAlpha (1), 0); // nothing to composite
    e.needsFullRedraw = true;
    e.render (t.raster.canvas(), false);
    EXPECT_EQ (t.at (10, 10), still);
}

TEST (SketchElement, AnimatesPredicatesAttachToExistingLayersOnly)
{
    Fixture e;
    e.defineSkiaDrawLayerAnimatesContinuously (1);
    // Unlike defining a layer, attaching a predicate past the end is ignored and does not grow the
    // list.
    e.defineSkiaDrawLayerAnimates (9, [] { return true; });
    EXPECT_EQ (e.layers.size(), 2u);
    ASSERT_TRUE (e.layers[1].animates);
    EXPECT_TRUE (e.layers[1].animates());
    EXPECT_FALSE (e.layers[0].animates);
}

// Points are relative to the element's own corner, not to the sketch: the sidebar sits at 434, 64
// but is hit from 0, 0. All four edges belong to it, so 54 hits and 54.01 does not.
TEST (SketchElement, HitTestIsTheClosedRectangle)
{
    const QMRSketch e (sidebarMeterId, {}); // 54 x 54
    struct Case
    {
        float x, y;
        bool hit;
    };
    for (const auto& c : { Case { 0, 0, true }, Case { 54, 54, true }, Case { 54, 0, true }, Case { 27, 27, true },
                           Case { 54.01f, 10, false }, Case { 10, 54.01f, false }, Case { -0.01f, 10, false },
                           Case { 10, -0.01f, false } })
        EXPECT_EQ (e.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST (SketchElement, SetSketchControlsNoLongerDropsTheSketchControlsOfTheRow)
{
    // JUCE components need its message manager, which has to exist before the first control is
    // created and outlast the last one.
    juce::ScopedJuceInitialiser_GUI gui;
    // Each control refers to its parameter. Holding the parameters by pointer keeps their
    // addresses when the vector grows, and declaring them first lets them outlive the controls.
    std::vector<std::unique_ptr<juce::TKVAudioParameter>> parameters;
    const auto sketchControl = [&] (uint32_t index) {
        const auto& row = getParameterDescription (index);
        parameters.push_back (std::make_unique<juce::TKVAudioParameter> (juce::String (index), row.versionHint,
                                                                         row.name, row.defaultValue, row.defaultValue));
        return std::make_shared<juce::TKVSketchControl> (*parameters.back(), index, nullptr);
    };

    // A row listing parameters 3 and 7; the product's rows list none.
    QMRSketchElementDescription row = QMRSketchElementDescription::get (sidebarMeterId);
    // The list is deliberately in the reverse of the order in which the controls are passed, to
    // show which order wins.
    row.parameterList = { 7, 3 };
    // The element stores a pointer to this row, so the row must outlive it.
    QMRSketch e (row, {});
    EXPECT_EQ (e.elementId, sidebarMeterId);
    EXPECT_EQ (e.description, &row);

    const auto three = sketchControl (3), five = sketchControl (5), seven = sketchControl (7);
    const auto plain = std::make_shared<juce::TKVComponent>();
    // Kept are the controls whose parameter index is in the row's list. The plain component has no
    // index, the null entry is skipped, and parameter 5 is not listed.
    e.setSketchControls ({ plain, three, nullptr, five, seven });
    ASSERT_EQ (e.sketchControls.size(), 2u);
    EXPECT_EQ (e.sketchControls[0], three); // in the order given
    EXPECT_EQ (e.sketchControls[1], seven);
    // The temporary list is gone after the call, so a count of 1 means that the local pointer is
    // the last owner.
    EXPECT_EQ (plain.use_count(), 1); // not held on
    EXPECT_EQ (five.use_count(), 1);

    // A second call replaces the kept ones.
    e.setSketchControls ({ seven });
    ASSERT_EQ (e.sketchControls.size(), 1u);
    EXPECT_EQ (e.sketchControls[0], seven);
    EXPECT_EQ (three.use_count(), 1);

    for (const int id : { 0, 5, 6 })
    {
        QMRSketch productElement (id, {});
        productElement.setSketchControls ({ three, seven, plain });
        // The product rows have empty parameter lists, so even sketch controls are dropped.
        EXPECT_TRUE (productElement.sketchControls.empty()) << id;
    }
}

TEST (SketchLayer, ACopyOwnsItsPixelsAndOutlivesTheOriginal)
{
    Target t (2.0f);
    auto original = std::make_unique<QMRSketch::SkiaDrawLayer>();
    // The layer takes its size and scale from the target canvas, so it needs a target before it
    // can be drawn into.
    original->ensureSurface (t.raster.canvas());
    original->getCanvas()->drawRect (SkRect::MakeXYWH (0, 0, 10, 10), Fixture::fill (still));
    original->usePaint = true;
    original->paint.setAlphaf (0.5f);

    QMRSketch::SkiaDrawLayer copy (*original);
    ASSERT_NE (copy.surface, nullptr);
    // A shared surface or pixel block would let later draws into one layer change the other, and
    // would dangle once the original is gone.
    EXPECT_NE (copy.surface, original->surface);
    EXPECT_NE (copy.pixels.data(), original->pixels.data());
    EXPECT_EQ (copy.pixelBytes, original->pixelBytes);
    // The copy draws in the original's coordinates.
    EXPECT_FLOAT_EQ (copy.getCanvas()->getTotalMatrix().get (0), 2.0f);

    // Drawing into the original after the copy does not reach the copy.
    original->getCanvas()->drawRect (SkRect::MakeXYWH (20, 20, 10, 10), Fixture::fill (moving));
    // Destroying the original before the copy is used shows that the copy's blit callback does not
    // refer back to it.
    original.reset();

    copy.composite (t.raster.canvas(), copy.blit);
    // Half of 255 rounds to 128, so the alpha setting was copied along with the pixels.
    const uint32_t p = t.at (5, 5);
    EXPECT_NEAR (Raster::a (p), 128, 1); // the copy's paint
    EXPECT_NEAR (Raster::r (p), 128, 1);
    EXPECT_EQ (t.at (25, 25), 0u);

    // Assignment and moves keep the callbacks on the layer that holds them.
    QMRSketch::SkiaDrawLayer assigned;
    assigned = copy;
    // The assignment has to come first, because the move takes the contents out of the copy.
    QMRSketch::SkiaDrawLayer moved (std::move (copy));
    t.clear();
    moved.composite (t.raster.canvas(), moved.blit);
    EXPECT_NEAR (Raster::a (t.at (5, 5)), 128, 1);
    t.clear();
    // Turning the paint off here gives full red, so the assigned layer reads its own setting and
    // its own pixels.
    assigned.usePaint = false;
    assigned.composite (t.raster.canvas(), assigned.blit);
    EXPECT_EQ (t.at (5, 5), still);
}

TEST (SketchLayer, ALayerWithoutASurfaceBlitsNothing)
{
    Target t (1.0f);
    QMRSketch::SkiaDrawLayer layer;
    QMRSketch::SkiaDrawLayer copy (layer);
    EXPECT_EQ (copy.surface, nullptr);
    // Both the copy constructor and the blit have to cope with a null surface, the state of a
    // layer that has not been drawn yet.
    copy.composite (t.raster.canvas(), copy.blit);
    EXPECT_EQ (t.raster.countAlpha (1), 0);
}
