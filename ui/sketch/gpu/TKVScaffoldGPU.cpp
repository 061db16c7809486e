// The GPU side of the component scaffold: each scaffold's picture is painted into raster memory,
// uploaded into its texture and composited into the parent's target; a translucent subtree (or
// one that keeps its own layer) is flattened into a render target first. A component too large
// for one texture gets a picture of its visible part only, and one that draws nothing of its own
// gets none. Render thread, with the OpenGL context current.
#include "ui/sketch/gpu/TKVGPUContext.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "platform/skia/SkCanvas.h"
#include <cmath>

namespace juce
{
using namespace juce::gl;

namespace
{
std::shared_ptr<TKVTexture> lockTexture (const std::weak_ptr<TKVGPUReleasable>& slot)
{
    return std::static_pointer_cast<TKVTexture> (slot.lock());
}

std::shared_ptr<TKVRenderTarget> lockTarget (const std::weak_ptr<TKVGPUReleasable>& slot)
{
    return std::static_pointer_cast<TKVRenderTarget> (slot.lock());
}

// The GPU's largest texture side; asked once, with the context current.
int largestTextureSide()
{
    static const int side = [] {
        GLint value = 0;
        glGetIntegerv (GL_MAX_TEXTURE_SIZE, &value);
        return value > 0 ? int (value) : 4096;
    }();
    return side;
}

// Texture pixels for a side of the picture, with one spare pixel for the sub-pixel offset.
int texturePixels (int side, float scale)
{
    return int (std::ceil (float (side) * scale + 1.0f));
}

// The part of the component its picture covers: all of it, or its visible part when the whole
// would not fit in a texture.
Rectangle<int> pictureArea (const TKVSkiaComponent::NodeGeometry& geometry, float scale)
{
    const Rectangle<int> all (0, 0, geometry.bounds.getWidth(), geometry.bounds.getHeight());
    const int side = largestTextureSide();
    if (texturePixels (all.getWidth(), scale) <= side && texturePixels (all.getHeight(), scale) <= side)
        return all;
    return geometry.clip.getSmallestIntegerContainer().getIntersection (all);
}

void placeTarget (TKVRenderTarget& target, float x, float y)
{
    target.x = x;
    target.y = y;
    if (target.texture)
    {
        target.texture->x = x;
        target.texture->y = y;
    }
}

// Paints the picture at the current device position and uploads it; `clear` is false for a
// surface whose pixels are still the zeroes it was made with.
void repaintPicture (TKVSkiaComponent::Scaffold& s, SkCanvas* canvas, bool resetMatrix, bool clear, TKVTexture& texture,
                     TKVRenderTarget* target)
{
    s.structureChanged = true;
    const Point<float> device = *s.devicePosition;
    const float ix = std::trunc (device.x), iy = std::trunc (device.y);
    const Point<float> offset (device.x - ix, device.y - iy);
    if (! s.subpixelOffset.isValid() || *s.subpixelOffset != offset)
    {
        s.subpixelOffset = offset;
        resetMatrix = true;
    }
    if (resetMatrix)
    {
        canvas->resetMatrix();
        canvas->translate (offset.x, offset.y);
        canvas->scale (s.lastScale, s.lastScale);
        canvas->translate (-float (s.pictureOrigin.x), -float (s.pictureOrigin.y));
    }
    s.framesSinceMove = 0;
    canvas->save();
    if (clear)
        canvas->drawColor (0, SkBlendMode::kSrc);
    const Rectangle<float>& c = s.geometry.clip;
    canvas->clipRect (SkRect::MakeXYWH (c.getX(), c.getY(), c.getWidth(), c.getHeight()), SkClipOp::kIntersect, true);
    if (const auto painter = s.painter.load())
        painter->paint (canvas);
    texture.upload (s.surface->pixels(), ix, iy);
    if (target != nullptr)
        placeTarget (*target, ix, iy);
    canvas->restore();
}
} // namespace

void TKVSkiaComponent::Scaffold::prepareGPU (TKVGPUContext* context)
{
    if (context == nullptr)
        return;
    const float s = context->getPixelScale();
    auto tex = lockTexture (texture);
    auto target = lockTarget (renderTarget);
    // Nothing of its own to draw and no layer of its own (a container, a hidden overlay): no
    // picture until there is something to paint; its children composite into the parent's target.
    if (! tex && ! target && geometry.opacity >= 1.0f && ! keepLayer)
        if (const auto p = painter.load(); p == nullptr || p->paintsNothing())
        {
            dirty.store (false);
            return;
        }
    const Rectangle<int> area = pictureArea (geometry, s);
    const int width = area.getWidth(), height = area.getHeight();
    const bool originMoved = area.getPosition() != pictureOrigin;
    pictureOrigin = area.getPosition();

    bool remade = false, surfaceIsNew = false;
    if (! tex || width != lastWidth || height != lastHeight || s != lastScale)
    {
        structureChanged = true;
        dirty.store (true);
        lastWidth = width;
        lastHeight = height;
        lastScale = s;
        if (width <= 0 || height <= 0)
        {
            surface.reset();
            releaseTexture (texture);
            releaseTexture (renderTarget);
            return;
        }
        const int tw = texturePixels (width, s), th = texturePixels (height, s);
        // Painted and uploaded whole below before it is drawn.
        auto fresh = std::make_shared<TKVTexture> (tw, th, false);
        if (tex)
            tex->releaseRequested.store (true);
        tex = fresh;
        texture = fresh;
        context->addResource (fresh);
        if (target)
        {
            target->width = float (tw);
            target->height = float (th);
            target->attachTexture (false);
        }
        remade = true;
        surface.reset();
        // Zeroed (often straight from the system, so not written twice): the first paint
        // need not clear it.
        pixels.calloc (size_t (tw) * size_t (th) * 4u);
        if (pixels != nullptr)
            surface = SkSurface::MakeRasterDirect (
                SkImageInfo::Make (tw, th, kRGBA_8888_SkColorType, kPremul_SkAlphaType), pixels.get(), size_t (tw) * 4);
        if (! surface || surface->getCanvas() == nullptr)
        {
            // Nothing to paint it with: no picture rather than an unpainted one.
            releaseTexture (texture);
            releaseTexture (renderTarget);
            return;
        }
        surfaceIsNew = true;
    }

    if (tex && ((remade && ! target) || geometry.opacity != lastAlpha))
    {
        structureChanged = true;
        lastAlpha = geometry.opacity;
        if (lastAlpha < 1.0f || keepLayer)
        {
            if (! target)
            {
                target = std::make_shared<TKVRenderTarget> (tex->x, tex->y, float (tex->width), float (tex->height));
                // Cleared when first composited.
                target->attachTexture (false);
                renderTarget = target;
                context->addResource (target);
            }
        }
        else if (target)
        {
            releaseTexture (renderTarget);
            target.reset();
        }
    }

    SkCanvas* canvas = surface ? surface->getCanvas() : nullptr;
    if (canvas == nullptr || ! tex)
        return;

    const bool contentDirty = dirty.exchange (false);
    const bool clipMoved = ! lastClip.isValid() || *lastClip != geometry.clip;
    lastClip = geometry.clip;
    const Point<float> device (s * (geometry.position.x + float (pictureOrigin.x)),
                               s * (geometry.position.y + float (pictureOrigin.y)));
    const bool moved = ! devicePosition.isValid() || *devicePosition != device;
    devicePosition = device;

    if (contentDirty || clipMoved)
    {
        repaintPicture (*this, canvas, surfaceIsNew || originMoved, ! surfaceIsNew, *tex, target.get());
        ++context->repaints;
    }
    else if (moved)
    {
        // Only moved: place the picture painted for the old sub-pixel offset.
        structureChanged = true;
        const Point<float> at = device - *subpixelOffset;
        tex->x = at.x;
        tex->y = at.y;
        if (target)
            placeTarget (*target, at.x, at.y);
        framesSinceMove = 1;
    }
    else if (framesSinceMove > 0)
    {
        if (framesSinceMove < 3)
            ++framesSinceMove;
        else
        {
            repaintPicture (*this, canvas, false, true, *tex, target.get());
            ++context->repaints;
        }
    }

    if (target && target->texture)
        target->texture->alpha = lastAlpha;
}

void TKVSkiaComponent::Scaffold::prepareTree (TKVGPUContext* context)
{
    if (context == nullptr)
        return;
    prepareGPU (context);
    for (const RenderNode& child : children)
        if (child.scaffold)
            child.scaffold->prepareTree (context);
}

void TKVSkiaComponent::Scaffold::composite (TKVGPUContext* context)
{
    if (context == nullptr)
        return;
    const auto tex = lockTexture (texture);
    const auto target = lockTarget (renderTarget);
    const auto compositeChildren = [&] {
        for (const RenderNode& child : children)
            if (child.scaffold)
                child.scaffold->composite (context);
    };
    if (target)
    {
        if (needsRedraw())
        {
            context->pushRenderTarget (target.get());
            glClearColor (0, 0, 0, 0);
            glClear (GL_COLOR_BUFFER_BIT);
            if (tex)
                context->quad->draw (*tex);
            structureChanged = false;
            compositeChildren();
            context->popRenderTarget();
        }
        if (target->texture && ! context->isClippedAway (*target->texture))
            context->quad->draw (*target->texture);
        return;
    }
    if (tex && ! context->isClippedAway (*tex))
        context->quad->draw (*tex);
    structureChanged = false;
    compositeChildren();
}
} // namespace juce
