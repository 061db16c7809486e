/*
 * Draws simple shapes in known colours through Skia, so that tests can predict pixels and tell how
 * often a component was painted. Box and Fill each build a painter, set their bounds and hand the
 * painter to the component base, keeping a shared reference through which a test reads the count
 * or changes the fill colour. The counts and that colour are atomic, since painting may happen on
 * another thread than the test's.
 */
#pragma once
// Test pictures for the compositing tests: a box painted as a framed card in a light or dark
// scheme, counting its paints.
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkRRect.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include <atomic>

namespace comptest
{
struct Scheme
{
    // Colours are 0xAARRGGBB; every entry below is fully opaque.
    uint32_t face, frame, mark;
};
constexpr Scheme light[] = { { 0xfff2efe6, 0xff8a8170, 0xffd0402f },
                             { 0xffcfe3f5, 0xff33658f, 0xff1d8a4a },
                             { 0xfff7d37a, 0xff8f6a12, 0xff2f3fd0 } };
// Must keep as many entries as the light list, because the golden tree picks 0 to 2 from either
// one.
constexpr Scheme dark[] = { { 0xff23262b, 0xff6c7480, 0xffff7a5c },
                            { 0xff1d3347, 0xff7fb0dc, 0xff52d68a },
                            { 0xff4d3b12, 0xffd9b25a, 0xff8fa0ff } };

class BoxPainter : public juce::TKVSkiaComponent::PainterBase
{
public:
    BoxPainter (int w, int h, Scheme s) : width (w), height (h), scheme (s) {}
    void paint (SkCanvas* c) override
    {
        ++paints;
        SkPaint p;
        p.setAntiAlias (true);
        p.setColor (scheme.face);
        c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (float (width), float (height)), 4, 4), p);
        // The same paint strokes from here on, so the mark is drawn as a line and not filled.
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.5f);
        p.setColor (scheme.frame);
        // The 1.5 wide stroke is centred on an edge 1 inside the box, so it covers 0.25 to 1.75
        // and is not cut off at the bounds.
        c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeXYWH (1, 1, float (width) - 2, float (height) - 2), 3.5f, 3.5f),
                      p);
        p.setColor (scheme.mark);
        p.setStrokeWidth (2.0f);
        SkPath path;
        path.moveTo (4, float (height) - 4)
            .lineTo (float (width) * 0.5f, 5)
            .lineTo (float (width) - 4, float (height) - 6);
        c->drawPath (path, p);
    }
    std::atomic<int> paints { 0 };

private:
    // Fixed at construction: resizing a Box later does not resize the card it draws.
    const int width, height;
    const Scheme scheme;
};

// A solid painter: the whole canvas in one premultiplied colour.
class FillPainter : public juce::TKVSkiaComponent::PainterBase
{
public:
    explicit FillPainter (uint32_t c) : colour (c) {}
    void paint (SkCanvas* c) override
    {
        ++paints;
        // kSrc replaces the pixels instead of blending, so a translucent colour does not build up
        // over an earlier paint.
        c->drawColor (colour.load(), SkBlendMode::kSrc);
    }
    // Changing it does not ask for a repaint; the component must also be marked dirty.
    std::atomic<uint32_t> colour;
    std::atomic<int> paints { 0 };
};

class Box : public juce::TKVSkiaComponent
{
public:
    Box (int x, int y, int w, int h, Scheme s) : painter (std::make_shared<BoxPainter> (w, h, s))
    {
        setBounds (x, y, w, h);
        setPainter (painter);
    }
    std::shared_ptr<BoxPainter> painter;
};

class Fill : public juce::TKVSkiaComponent
{
public:
    Fill (int x, int y, int w, int h, uint32_t colour) : painter (std::make_shared<FillPainter> (colour))
    {
        setBounds (x, y, w, h);
        setPainter (painter);
    }
    std::shared_ptr<FillPainter> painter;
};
} // namespace comptest
