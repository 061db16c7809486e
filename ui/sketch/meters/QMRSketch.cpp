/*
 * Draws an element as a stack of cached layers and blends them onto the host's canvas. render
 * first lets redraw refresh the surfaces of the layers isDue picks, then compositeLayers blits
 * every visible surface in index order, so an unchanged layer costs only a blit. Subclasses supply
 * the drawing through defineSkiaDrawLayer, and redrawState and needsFullRedraw decide when it runs
 * again. Along the way redraw gathers the touched area, which takeChangedArea hands out and
 * clears.
 */
#include "ui/sketch/meters/QMRSketch.h"

#include "ui/sketch/meters/QMRSketchUtilities.h"
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/controls/TKVSketchControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
// Restores a canvas to its save count on every exit.
class CanvasRestore
{
public:
    // save returns the count from before it pushed, so the destructor also undoes any saves a draw
    // callback left open.
    explicit CanvasRestore (SkCanvas* c) : canvas (c), count (c->save()) {}
    ~CanvasRestore() { canvas->restoreToCount (count); }
    CanvasRestore (const CanvasRestore&) = delete;
    CanvasRestore& operator= (const CanvasRestore&) = delete;

private:
    SkCanvas* canvas;
    int count;
};
} // namespace

// ---------------------------------------------------------------------------
// SkiaDrawLayer

QMRSketch::SkiaDrawLayer::SkiaDrawLayer()
{
    bindCallbacks();
}

// composite and blit are left out of the list because they capture the layer they belong to;
// copied, they would draw the other layer's surface. bindCallbacks makes new ones.
QMRSketch::SkiaDrawLayer::SkiaDrawLayer (const SkiaDrawLayer& other)
    : surfaceKind (other.surfaceKind),
      pixelBytes (other.pixelBytes),
      draw (other.draw),
      redrawState (other.redrawState),
      animates (other.animates),
      sampling (other.sampling),
      paint (other.paint),
      usePaint (other.usePaint),
      meteringOnly (other.meteringOnly),
      hidden (other.hidden),
      changedArea (other.changedArea)
{
    copyPixelsFrom (other);
    bindCallbacks();
}

QMRSketch::SkiaDrawLayer::SkiaDrawLayer (SkiaDrawLayer&& other) noexcept
    : surfaceKind (other.surfaceKind),
      surface (std::move (other.surface)),
      pixels (std::move (other.pixels)),
      pixelBytes (other.pixelBytes),
      draw (std::move (other.draw)),
      redrawState (other.redrawState),
      animates (std::move (other.animates)),
      sampling (other.sampling),
      paint (std::move (other.paint)),
      usePaint (other.usePaint),
      meteringOnly (other.meteringOnly),
      hidden (other.hidden),
      changedArea (std::move (other.changedArea))
{
    other.pixelBytes = 0;
    bindCallbacks();
}

QMRSketch::SkiaDrawLayer& QMRSketch::SkiaDrawLayer::operator= (const SkiaDrawLayer& other)
{
    // The copy is complete before anything here changes, so if copying throws, this layer keeps
    // its old content.
    if (this != &other)
        *this = SkiaDrawLayer (other);
    return *this;
}

QMRSketch::SkiaDrawLayer& QMRSketch::SkiaDrawLayer::operator= (SkiaDrawLayer&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old surface goes before the pixel buffer it draws into is replaced.
    surfaceKind = other.surfaceKind;
    surface = std::move (other.surface);
    pixels = std::move (other.pixels);
    pixelBytes = other.pixelBytes;
    other.pixelBytes = 0;
    draw = std::move (other.draw);
    redrawState = other.redrawState;
    animates = std::move (other.animates);
    sampling = other.sampling;
    paint = std::move (other.paint);
    usePaint = other.usePaint;
    meteringOnly = other.meteringOnly;
    hidden = other.hidden;
    changedArea = std::move (other.changedArea);
    return *this; // the callbacks stay bound to this layer
}

void QMRSketch::SkiaDrawLayer::bindCallbacks()
{
    // composite chooses paint and sampling, blit does the drawing. Both read the layer's fields
    // when called, so a later change of usePaint or sampling shows at the next composite without
    // rebinding.
    composite = [this] (SkCanvas* target, CanvasDrawFunction& blitFunction) {
        blitFunction (target, usePaint ? &paint : nullptr, sampling);
    };
    blit = [this] (SkCanvas* target, SkPaint* blitPaint, SkSamplingOptions options) {
        if (surface == nullptr || target == nullptr)
            return;
        CanvasRestore restore (target);
        // The surface has the target's device size and its content was drawn with the target's
        // transform, so it goes back pixel for pixel from the origin. With the matrix kept, a
        // scale of 2 would be applied twice and give 4.
        target->resetMatrix();
        surface->draw (target, 0.0f, 0.0f, options, blitPaint);
    };
}

void QMRSketch::SkiaDrawLayer::copyPixelsFrom (const SkiaDrawLayer& other)
{
    // A surface without pixels of ours (none, or a GPU target) is shared;
    // raster pixels are copied and get a surface of their own, so that the
    // copy never draws into or shows the other layer's memory.
    if (other.surface == nullptr || other.pixels.empty())
    {
        surface = other.surface;
        return;
    }
    other.surface->pixels(); // finishes pending drawing
    pixels = other.pixels;
    surface = SkSurface::MakeRasterDirect (other.surface->imageInfo(), pixels.data(), other.surface->rowBytes());
    // A new surface starts with the identity matrix, and ensureSurface returns early for a layer
    // that has one, so the transform has to be carried over here.
    if (SkCanvas* from = other.getCanvas(); from != nullptr && surface != nullptr)
        surface->getCanvas()->setMatrix (from->getTotalMatrix());
}

void QMRSketch::SkiaDrawLayer::ensureSurface (SkCanvas* target)
{
    // An existing surface is kept even if the target's size or transform has changed since;
    // releaseSurface has to come first for the layer to follow.
    if (surface != nullptr)
        return;
    const SkISize size = target->getBaseLayerSize();
    if (surfaceKind != 2 && target->recordingContext() != nullptr)
    {
        const auto info = SkImageInfo::Make (size.width(), size.height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType);
        // Four samples per pixel are tried first, then none. If both fail the surface stays null:
        // redraw then calls the draw callback without a canvas, and compositeLayers skips the
        // layer.
        surface = SkSurface::MakeRenderTarget (target->recordingContext(), SkBudgeted::kNo, info, 4,
                                               kBottomLeft_GrSurfaceOrigin, nullptr, false);
        if (surface == nullptr)
            surface = SkSurface::MakeRenderTarget (target->recordingContext(), SkBudgeted::kNo, info, 0,
                                                   kBottomLeft_GrSurfaceOrigin, nullptr, false);
    }
    else
    {
        // Computed in 64 bits because the array's size is 32 bits wide: 32768 x 32768 pixels need
        // 4294967296 bytes, one more than fits, and throw.
        const uint64_t w = size.isEmpty() ? 0u : static_cast<uint64_t> (size.width());
        const uint64_t h = size.isEmpty() ? 0u : static_cast<uint64_t> (size.height());
        const uint64_t bytes = w * h * 4u;
        if (bytes > std::numeric_limits<uint32_t>::max())
            throw std::bad_alloc();
        pixels = QMRArray<uint8_t> (static_cast<uint32_t> (bytes));
        pixelBytes = static_cast<uint32_t> (bytes);
        // The target's byte order: a layer is only ever composited onto it,
        // and in another order every blit would exchange red and blue.
        const auto info = SkImageInfo::Make (size.width(), size.height(), target->imageInfo().colorType(),
                                             kPremul_SkAlphaType);
        surface = SkSurface::MakeRasterDirect (info, pixels.data(), static_cast<size_t> (w * 4u));
    }
    if (SkCanvas* canvas = getCanvas())
    {
        // Gives the layer the target's transform, so that draw callbacks can work in the same
        // coordinates as on the target itself.
        canvas->setMatrix (getTotalMatrix3x3 (target));
        canvas->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    }
}

void QMRSketch::SkiaDrawLayer::releaseSurface() noexcept
{
    // The raster surface points into pixels, so it is dropped before the buffer.
    surface.reset();
    pixels = QMRArray<uint8_t>();
    pixelBytes = 0;
}

// ---------------------------------------------------------------------------
// QMRSketch

QMRSketch::QMRSketch (int id, ConstructionFlags flags) : QMRSketch (QMRSketchElementDescription::get (id), flags)
{
}

// The light style choice is made once, from the row's rectangle at construction. The decay factor
// comes to about 0.736.
QMRSketch::QMRSketch (const QMRSketchElementDescription& row, ConstructionFlags flags)
    : elementId (row.id),
      lazyRedraw (flags.lazyRedraw),
      description (&row),
      keepsLightStyle (isInLightStyleBand (row)),
      renderTimeDecay (std::exp (-0.30701143f))
{
}

QMRSketch::~QMRSketch() = default;

bool QMRSketch::isInLightStyleBand (const QMRSketchElementDescription& d) noexcept
{
    // The whole rectangle must fit, edges included: x 430 with width 62 passes, x 480 with width
    // 20 ends at 500 and fails.
    return d.x >= 430.0f && d.x + d.w <= 492.0f && d.y >= 0.0f && d.y + d.h <= 482.0f;
}

void QMRSketch::advance (float)
{
}

void QMRSketch::releaseGPUResources()
{
    if (backingCanvas != nullptr)
        backingCanvas->release();
    backingCanvas.reset();
    for (auto& layer : layers)
        layer.releaseSurface();
}

QMRSketch::FocusBounds QMRSketch::getFocusBounds()
{
    return {};
}

bool QMRSketch::handleMouseEvent (int, const juce::MouseEvent&, std::vector<ParameterChange>&)
{
    return false;
}

bool QMRSketch::handleKeyDown (const juce::KeyPress&)
{
    return false;
}

bool QMRSketch::handleKeyUp (const juce::KeyPress&)
{
    return false;
}

bool QMRSketch::isDue (const SkiaDrawLayer& layer, bool fullRefresh) const noexcept
{
    if (! layer.draw)
        return false;
    // Overrides both the layer's state and the metering switch. render does not clear the flag, so
    // every layer with a draw callback is redrawn until something else does.
    if (needsFullRedraw)
        return true;
    // In a lazy element a layer in redrawPending waits for a full refresh, while redrawNow is
    // served in any frame. Elsewhere either state is enough.
    const bool anyState = fullRefresh || ! lazyRedraw;
    const bool wanted = anyState ? layer.redrawState != clean : layer.redrawState == redrawNow;
    return wanted && ! (layer.meteringOnly && ! meteringEnabled);
}

void QMRSketch::redraw (SkiaDrawLayer& layer, SkCanvas* target)
{
    SkCanvas* canvas = nullptr;
    if (target != nullptr)
    {
        // A new surface: what the layer showed before is not known.
        changedAnywhere = changedAnywhere || layer.getCanvas() == nullptr || ! layer.changedArea;
        // Has to follow the test above, which could not tell a new surface from an old one once
        // this has run.
        layer.ensureSurface (target);
        canvas = layer.getCanvas();
    }
    if (canvas != nullptr)
    {
        // kSrc replaces the pixels; blending a transparent colour over them would leave the
        // previous drawing in place.
        canvas->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        // A draw that moves the matrix must not carry it into the next one.
        CanvasRestore restore (canvas);
        layer.draw (canvas);
    }
    else
        layer.draw (nullptr);
    // Set after the draw: a callback that throws leaves its layer marked, and a mark the callback
    // puts on its own layer is overwritten.
    layer.redrawState = clean;
    // Asked after the draw, since the area covers both the previous drawing and the one just made.
    if (canvas != nullptr && layer.changedArea)
        changed.join (layer.changedArea());
}

bool QMRSketch::takeChangedArea (SkRect& area) noexcept
{
    // Written even when the result is false, but then it covers only the layers that could report
    // an area.
    area = changed;
    const bool known = ! changedAnywhere;
    changed = SkRect::MakeEmpty();
    changedAnywhere = false;
    return known;
}

void QMRSketch::compositeLayers (SkCanvas* target)
{
    for (auto& layer : layers)
    {
        // Hiding works here alone: isDue does not look at hidden, so a hidden layer that is marked
        // still gets redrawn into its surface.
        if (layer.getCanvas() == nullptr || layer.hidden || (layer.meteringOnly && ! meteringEnabled))
            continue;
        layer.composite (target, layer.blit);
    }
}

void QMRSketch::render (SkCanvas* canvas, bool fullRefresh)
{
    for (auto& layer : layers)
        if (isDue (layer, fullRefresh))
            redraw (layer, canvas);

    // Without a canvas the due callbacks have still run, with nullptr, and their marks are
    // cleared.
    if (canvas == nullptr)
        return;
    if (dimmed)
    {
        // The stack is blended as one picture at 102/255. Dimming each layer by itself would let
        // lower layers show through: two opaque ones would cover 1 - 0.6 x 0.6 = 0.64 instead of
        // 0.4.
        const int count = canvas->saveLayerAlpha (nullptr, dimmedAlpha);
        compositeLayers (canvas);
        canvas->restoreToCount (count);
    }
    else
        compositeLayers (canvas);
}

void QMRSketch::reset()
{
}

void QMRSketch::visibilityChanged()
{
}

void QMRSketch::themeChanged()
{
}

void QMRSketch::setIndex (int newIndex)
{
    index = newIndex;
}

void QMRSketch::meteringChanged()
{
}

void QMRSketch::setHighlighted (bool shouldBeHighlighted)
{
    if (shouldBeHighlighted == highlighted)
        return;
    highlighted = shouldBeHighlighted;
    updateDimmed();
}

void QMRSketch::updateDimmed() noexcept
{
    // Either source is enough, so clearing one leaves the element dimmed while the other is set.
    // Code that writes externallyHighlighted directly has to call this afterwards. Dimming happens
    // while compositing, so no layer needs a redraw.
    const bool d = highlighted || externallyHighlighted;
    if (d != dimmed)
    {
        dimmed = d;
        needsComposite = true;
    }
}

bool QMRSketch::hitTest (float x, float y) const
{
    const float w = description->w;
    const float h = description->h;
    // The size tests matter because the edges are inclusive: an element of no size would otherwise
    // be hit at (0, 0).
    return w > 0.0f && h > 0.0f && x >= 0.0f && x <= w && y >= 0.0f && y <= h;
}

void QMRSketch::setSketchControls (std::vector<std::shared_ptr<juce::TKVComponent>> controls)
{
    // Each call replaces the earlier set. Null entries, other component types and controls whose
    // index is not listed are dropped, so an empty parameter list keeps none.
    sketchControls.clear();
    const auto& listed = description->parameterList;
    for (auto& component : controls)
        if (auto control = std::dynamic_pointer_cast<juce::TKVSketchControl> (component))
            if (std::find (listed.begin(), listed.end(), int32_t (control->index)) != listed.end())
                sketchControls.push_back (std::move (control));
}

void QMRSketch::setLayerFlag (bool hide)
{
    for (auto& layer : layers)
        layer.hidden = hide;
    needsFullRedraw = true;
}

void QMRSketch::defineSkiaDrawLayer (unsigned layer, std::function<void (SkCanvas*)> drawFunction)
{
    // Defining layer 2 first makes three layers; the two without a draw callback are never due
    // and, having no surface, are not composited. Growing the vector may move the layers, so
    // pointers to them do not survive this call.
    if (layers.size() <= layer)
        layers.resize (static_cast<size_t> (layer) + 1);
    auto& l = layers[layer];
    l.draw = std::move (drawFunction);
    l.meteringOnly = description->meteringOnly;
    // Makes even a lazy element draw the layer in its next frame, though a metering-only layer
    // still waits for metering to be on.
    l.redrawState = redrawNow;
}

void QMRSketch::defineSkiaDrawLayerAnimates (unsigned layer, std::function<bool()> predicate)
{
    // A predicate for a layer that does not exist yet is discarded, so the layer has to be defined
    // first.
    if (layer < layers.size())
        layers[layer].animates = std::move (predicate);
}

void QMRSketch::defineSkiaDrawLayerAnimatesContinuously (unsigned layer)
{
    defineSkiaDrawLayerAnimates (layer, [] { return true; });
}
