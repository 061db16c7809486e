// Compositing of the component tree through a real OpenGL context (Mesa under Xvfb), one tick
// and one frame at a time.
#include "support/CompositingTestWindow.h"
#include "tests/ui/sketch/CompositingTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace juce;
using comptest::Fill;
using qmrtest::CompositingTestWindow;
using qmrtest::Pixels;

namespace
{
constexpr uint32_t red = 0xffff0000, blue = 0xff0000ff, green = 0xff00ff00;

std::shared_ptr<TKVTexture> textureOf (const TKVSkiaComponent& c)
{
    return std::static_pointer_cast<TKVTexture> (c.getScaffold()->texture.lock());
}
std::shared_ptr<TKVRenderTarget> targetOf (const TKVSkiaComponent& c)
{
    return std::static_pointer_cast<TKVRenderTarget> (c.getScaffold()->renderTarget.lock());
}

int near (uint32_t got, uint32_t want)
{
    int worst = 0;
    for (int sh = 0; sh < 32; sh += 8)
        worst = std::max (worst, std::abs (int ((got >> sh) & 0xff) - int ((want >> sh) & 0xff)));
    return worst;
}
} // namespace

class Compositing : public testing::Test
{
protected:
    std::unique_ptr<CompositingTestWindow> w = std::make_unique<CompositingTestWindow> (64, 48, 1.0f,
                                                                                        CompositingTestWindow::stepped);
};

TEST_F (Compositing, TranslucentSubtreeGoesThroughItsOwnTargetAndBack)
{
    Fill parent (8, 8, 32, 24, red);
    Fill child (4, 4, 8, 8, blue);
    parent.addAndMakeVisible (child);
    w->root().addAndMakeVisible (parent);
    parent.setAlpha (0.5f);
    Pixels p = w->stepAndCapture();
    ASSERT_TRUE (targetOf (parent));
    EXPECT_FALSE (targetOf (child));
    // The subtree is flattened first and drawn once at half opacity: blue covers red inside.
    EXPECT_LE (near (p.at (20, 20), 0x80800000), 1);
    EXPECT_LE (near (p.at (14, 14), 0x80000080), 1);
    EXPECT_EQ (p.at (4, 4), 0u);

    std::weak_ptr<TKVGPUReleasable> oldTarget = parent.getScaffold()->renderTarget;
    parent.setAlpha (1.0f);
    p = w->stepAndCapture();
    EXPECT_TRUE (oldTarget.expired()); // flagged and released after the frame
    EXPECT_FALSE (targetOf (parent));
    EXPECT_EQ (p.at (20, 20), red);
    EXPECT_EQ (p.at (14, 14), blue);
}

TEST_F (Compositing, OwnLayerKeepsATargetWhenOpaque)
{
    Fill box (8, 8, 16, 16, green);
    box.getScaffold()->keepLayer = true;
    w->root().addAndMakeVisible (box);
    const Pixels p = w->stepAndCapture();
    ASSERT_TRUE (targetOf (box));
    EXPECT_TRUE (targetOf (box)->isComplete());
    EXPECT_EQ (p.at (10, 10), green);
    EXPECT_EQ (p.at (23, 23), green);
    EXPECT_EQ (p.at (24, 24), 0u);
}

TEST_F (Compositing, ScaleChangeRecreatesTexturesAndRepaintsOnce)
{
    Fill a (2, 3, 21, 10, red);
    Fill b (1, 1, 5, 3, blue);
    a.addAndMakeVisible (b);
    w->root().addAndMakeVisible (a);
    w->step();
    w->step();
    EXPECT_EQ (a.painter->paints.load(), 1);
    EXPECT_EQ (b.painter->paints.load(), 1);
    EXPECT_EQ (textureOf (a)->width, 22);
    EXPECT_EQ (textureOf (a)->height, 11);
    std::weak_ptr<TKVGPUReleasable> oldA = a.getScaffold()->texture;

    for (const float s : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (s);
        w->withContext ([s] (TKVGPUContext* c) { c->setContentScale (s); });
        const int paintsA = a.painter->paints.load(), paintsB = b.painter->paints.load();
        w->step();
        w->step();
        EXPECT_EQ (a.painter->paints.load(), paintsA + 1);
        EXPECT_EQ (b.painter->paints.load(), paintsB + 1);
        EXPECT_EQ (textureOf (a)->width, int (std::ceil (21 * s + 1)));
        EXPECT_EQ (textureOf (a)->height, int (std::ceil (10 * s + 1)));
        EXPECT_EQ (textureOf (b)->width, int (std::ceil (5 * s + 1)));
        EXPECT_EQ (textureOf (b)->height, int (std::ceil (3 * s + 1)));
        EXPECT_TRUE (oldA.expired());
        oldA = a.getScaffold()->texture;
    }
    // At 2 the picture lands at twice its layout position.
    const Pixels p = w->stepAndCapture();
    EXPECT_EQ (p.at (4, 6), red);
    EXPECT_EQ (p.at (3, 6), 0u);
    EXPECT_EQ (p.at (6, 8), blue);
}

TEST_F (Compositing, MovingOnlyMovesTheTextureAndRepaintsThreeFramesAfter)
{
    Fill box (4, 4, 8, 8, green);
    w->root().addAndMakeVisible (box);
    w->step();
    ASSERT_EQ (box.painter->paints.load(), 1);
    for (int i = 1; i <= 4; ++i)
    {
        box.setTopLeftPosition (4 + 3 * i, 4 + i);
        const Pixels p = w->stepAndCapture();
        EXPECT_EQ (box.painter->paints.load(), 1) << "frame " << i;
        EXPECT_EQ (textureOf (box)->x, float (4 + 3 * i));
        EXPECT_EQ (p.at (4 + 3 * i, 4 + i), green);
        EXPECT_EQ (p.at (3 + 3 * i, 4 + i), 0u);
    }
    // Still for two frames: nothing; the third repaints once.
    w->step();
    w->step();
    EXPECT_EQ (box.painter->paints.load(), 1);
    w->step();
    EXPECT_EQ (box.painter->paints.load(), 2);
    w->step();
    w->step();
    w->step();
    EXPECT_EQ (box.painter->paints.load(), 2);
}

TEST_F (Compositing, DirtyContentRepaintsAndCleanFramesDoNot)
{
    Fill box (4, 4, 8, 8, green);
    w->root().addAndMakeVisible (box);
    w->step();
    w->step();
    EXPECT_EQ (box.painter->paints.load(), 1);
    EXPECT_FALSE (box.getScaffold()->needsRedraw());
    box.painter->colour = red;
    box.markDirty();
    const Pixels p = w->stepAndCapture();
    EXPECT_EQ (box.painter->paints.load(), 2);
    EXPECT_EQ (p.at (6, 6), red);
}

TEST_F (Compositing, ClippedChildPaintsOnlyItsVisiblePart)
{
    Fill parent (10, 10, 20, 20, blue);
    Fill child (12, -4, 16, 16, red); // sticks out at the top and the right
    parent.addAndMakeVisible (child);
    w->root().addAndMakeVisible (parent);
    Pixels p = w->stepAndCapture();
    EXPECT_EQ (p.at (25, 12), red); // inside both
    EXPECT_EQ (p.at (31, 12), 0u); // right of the parent
    EXPECT_EQ (p.at (25, 8), 0u); // above the parent
    EXPECT_EQ (p.at (15, 15), blue);
    // Scrolling the child changes its clip, which repaints it.
    child.setTopLeftPosition (12, -8);
    p = w->stepAndCapture();
    EXPECT_EQ (child.painter->paints.load(), 2);
    EXPECT_EQ (p.at (25, 17), red);
    EXPECT_EQ (p.at (25, 18), blue);
}

namespace
{
// Bands of 10 pixels down the whole component: red where y / 10 is even, green where it is odd.
struct Bands : TKVSkiaComponent
{
    struct Painter : PainterBase
    {
        void paint (SkCanvas* c) override
        {
            // The clip in the painter's own coordinates.
            SkMatrix inverse;
            const SkRect clip = c->getTotalMatrix().invert (&inverse)
                ? inverse.mapRect (SkRect::Make (c->getDeviceClipBounds()))
                : SkRect::MakeEmpty();
            SkPaint p;
            for (int band = std::max (0, int (clip.top()) / 10); band * 10 < int (clip.bottom()) + 1; ++band)
            {
                p.setColor (band % 2 == 0 ? red : green);
                c->drawRect (SkRect::MakeXYWH (0, float (band * 10), clip.right(), 10), p);
            }
        }
    };
    Bands (int x, int y, int width, int height)
    {
        setBounds (x, y, width, height);
        setPainter (std::make_shared<Painter>());
    }
};
} // namespace

TEST_F (Compositing, TallerThanTheLargestTextureGetsAPictureOfItsVisiblePart)
{
    Fill parent (8, 8, 40, 30, blue);
    Bands tall (4, -50000, 20, 200000); // shows its rows 50000 to 50029
    parent.addAndMakeVisible (tall);
    w->root().addAndMakeVisible (parent);
    GLint limit = 0;
    w->withContext ([&] (TKVGPUContext*) { gl::glGetIntegerv (gl::GL_MAX_TEXTURE_SIZE, &limit); });
    ASSERT_GT (200000, limit);

    Pixels p = w->stepAndCapture();
    ASSERT_TRUE (textureOf (tall));
    EXPECT_LE (textureOf (tall)->height, limit);
    // Window row y shows the component's row y + 49992.
    EXPECT_EQ (p.at (20, 9), red); // band 5000
    EXPECT_EQ (p.at (20, 17), red);
    EXPECT_EQ (p.at (20, 18), green); // band 5001
    EXPECT_EQ (p.at (20, 28), red); // band 5002
    EXPECT_EQ (p.at (40, 20), blue); // the parent beside it

    // Scrolled by 5 pixels (row y + 49997 at y), the picture follows the part that shows.
    tall.setTopLeftPosition (4, -50005);
    p = w->stepAndCapture();
    EXPECT_EQ (p.at (20, 9), red);
    EXPECT_EQ (p.at (20, 12), red);
    EXPECT_EQ (p.at (20, 13), green);
}

TEST_F (Compositing, ZeroSizeOwnsNoTextureAndHiddenIsSkipped)
{
    Fill empty (4, 4, 0, 10, red);
    Fill hidden (20, 4, 8, 8, red);
    Fill shown (30, 4, 8, 8, green);
    w->root().addAndMakeVisible (empty);
    w->root().addChildComponent (hidden);
    w->root().addAndMakeVisible (shown);
    w->step();
    EXPECT_FALSE (textureOf (empty));
    EXPECT_FALSE (textureOf (hidden));
    // A shrunk component drops out of the tree (its clip is empty); a node of zero size that
    // still reaches a scaffold gives its texture and target up.
    shown.setAlpha (0.5f);
    w->step();
    std::weak_ptr<TKVGPUReleasable> tex = shown.getScaffold()->texture, target = shown.getScaffold()->renderTarget;
    ASSERT_FALSE (tex.expired());
    ASSERT_FALSE (target.expired());
    auto scaffold = shown.getScaffold();
    w->withContext ([&] (TKVGPUContext* c) {
        auto window = TKVRenderTarget::forWindow();
        c->pushRenderTarget (window.get());
        scaffold->geometry.bounds.setWidth (0);
        scaffold->prepareGPU (c);
        EXPECT_FALSE (scaffold->surface);
        scaffold->composite (c); // draws nothing
        c->popRenderTarget();
    });
    EXPECT_TRUE (tex.expired());
    EXPECT_TRUE (target.expired());
}

namespace
{
// A solid painter that can have nothing to draw.
class QuietPainter : public comptest::FillPainter
{
public:
    using FillPainter::FillPainter;
    void paint (SkCanvas* c) override
    {
        if (! quiet.load())
            FillPainter::paint (c);
    }
    bool paintsNothing() const override { return quiet.load(); }
    std::atomic<bool> quiet { true };
};
} // namespace

TEST_F (Compositing, AScaffoldWithNothingToDrawHasNoPictureUntilItHasSomething)
{
    TKVSkiaComponent holder; // no painter
    holder.setBounds (4, 4, 40, 30);
    Fill child (2, 2, 8, 8, blue);
    holder.addAndMakeVisible (child);
    w->root().addAndMakeVisible (holder);
    TKVSkiaComponent overlay;
    overlay.setBounds (50, 4, 10, 10);
    const auto quiet = std::make_shared<QuietPainter> (red);
    overlay.setPainter (quiet);
    w->root().addAndMakeVisible (overlay);

    Pixels p = w->stepAndCapture();
    EXPECT_FALSE (textureOf (holder));
    EXPECT_FALSE (textureOf (overlay));
    EXPECT_EQ (quiet->paints.load(), 0);
    // Neither asks for more frames.
    EXPECT_FALSE (holder.getScaffold()->dirty.load());
    EXPECT_FALSE (overlay.getScaffold()->dirty.load());
    EXPECT_EQ (p.at (8, 8), blue);
    EXPECT_EQ (p.at (30, 20), 0u);
    EXPECT_EQ (p.at (55, 8), 0u);

    // Once there is something to draw, the picture is made and shown.
    quiet->quiet = false;
    overlay.markDirty();
    const auto green = std::make_shared<comptest::FillPainter> (0xff00ff00);
    holder.setPainter (green);
    p = w->stepAndCapture();
    ASSERT_TRUE (textureOf (holder));
    ASSERT_TRUE (textureOf (overlay));
    EXPECT_EQ (quiet->paints.load(), 1);
    EXPECT_EQ (p.at (30, 20), 0xff00ff00);
    EXPECT_EQ (p.at (8, 8), blue);
    EXPECT_EQ (p.at (55, 8), red);

    // Quiet again: the picture it has is painted empty, not dropped.
    quiet->quiet = true;
    overlay.markDirty();
    p = w->stepAndCapture();
    EXPECT_TRUE (textureOf (overlay));
    EXPECT_EQ (p.at (55, 8), 0u);
}

TEST_F (Compositing, SubpixelPositionPaintsWithTheFraction)
{
    // A translated plain parent puts the box at 5.5: texture at 5, picture painted half a
    // pixel in, so columns 5 and 13 are half covered.
    Component holder;
    holder.setBounds (0, 0, 64, 48);
    holder.setTransform (AffineTransform::translation (0.5f, 0.0f));
    Fill box (5, 4, 8, 8, green);
    holder.addAndMakeVisible (box);
    w->root().addAndMakeVisible (holder);
    const Pixels p = w->stepAndCapture();
    EXPECT_EQ (textureOf (box)->x, 5.0f);
    EXPECT_NEAR (int (Pixels::a (p.at (5, 6))), 128, 2);
    EXPECT_EQ (p.at (8, 6), green);
    EXPECT_NEAR (int (Pixels::a (p.at (13, 6))), 128, 2);
    EXPECT_EQ (p.at (14, 6), 0u);
}

TEST_F (Compositing, ContextClosingReleasesEveryObjectOnTheRenderThread)
{
    auto box = std::make_unique<Fill> (4, 4, 8, 8, green);
    box->setAlpha (0.5f);
    w->root().addAndMakeVisible (*box);
    w->step();
    std::weak_ptr<TKVGPUReleasable> tex = box->getScaffold()->texture, target = box->getScaffold()->renderTarget;
    ASSERT_FALSE (tex.expired());
    ASSERT_FALSE (target.expired());
    // The component goes; its scaffold lives on in the published frame until the next tick.
    std::weak_ptr<TKVSkiaComponent::Scaffold> scaffold = box->getScaffold();
    box.reset();
    EXPECT_FALSE (scaffold.expired());
    // Gone once the triple buffer's slots hold newer frames; its objects go after the next frame.
    for (int i = 0; i < 5; ++i)
        w->step();
    EXPECT_TRUE (scaffold.expired());
    EXPECT_TRUE (tex.expired());
    EXPECT_TRUE (target.expired());
    size_t left = 99;
    w->withContext ([&] (TKVGPUContext* c) { left = c->resources.size(); });
    EXPECT_EQ (left, 0u);

    Fill other (4, 4, 8, 8, green);
    w->root().addAndMakeVisible (other);
    w->step();
    tex = other.getScaffold()->texture;
    w.reset(); // the context closes and releases what remains
    EXPECT_TRUE (tex.expired());
}

TEST (CompositingNodes, AncestorScaledByTwoHalvesThePosition)
{
    qmrtest::GLTestWindow::initialiseJuce();
    Component top, zoomed;
    top.setBounds (0, 0, 200, 200);
    zoomed.setBounds (10, 10, 50, 50);
    zoomed.setTransform (AffineTransform::scale (2.0f));
    top.addAndMakeVisible (zoomed);
    Fill box (6, 8, 10, 10, red);
    zoomed.addAndMakeVisible (box);
    std::vector<TKVSkiaComponent::RenderNode> nodes;
    TKVSkiaComponent::collectRenderNodes (nodes, top, {});
    ASSERT_EQ (nodes.size(), 1u);
    // In top's coordinates the box is at 2 x (10 + 6, 10 + 8) = (32, 36): reported halved.
    EXPECT_FLOAT_EQ (nodes[0].geometry.position.x, 16.0f);
    EXPECT_FLOAT_EQ (nodes[0].geometry.position.y, 18.0f);
    EXPECT_EQ (nodes[0].geometry.bounds, Rectangle<int> (6, 8, 10, 10));
}

TEST (CompositingTicking, TheEditorsScheduleShowsTheTreeAtTwiceTheSize)
{
    // Ticks and frames on their own threads, as later screenshots take them.
    CompositingTestWindow w (48, 32, 2.0f, CompositingTestWindow::ticking);
    Fill box (4, 6, 10, 8, green);
    w.root().addAndMakeVisible (box);
    ASSERT_TRUE (w.window().waitForFrames (3));
    const Pixels p = w.window().capture();
    ASSERT_EQ (p.width, 96);
    ASSERT_EQ (p.height, 64);
    EXPECT_EQ (p.at (8, 12), green);
    EXPECT_EQ (p.at (27, 27), green);
    EXPECT_EQ (p.at (28, 28), 0u);
    EXPECT_EQ (p.at (7, 12), 0u);
    EXPECT_GE (w.ticks(), 1);
}
