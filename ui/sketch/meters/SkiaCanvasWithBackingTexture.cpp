/*
 * Gives one sketch element a Skia canvas whose picture ends up in an OpenGL texture. setup turns
 * the layout rectangle into a texture and a surface, drawElement clears and redraws that surface,
 * and release drops both. In raster mode the surface writes into pixels and a draw ends with an
 * upload; in GPU mode Skia writes into the texture itself.
 */
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"

#include "ui/sketch/gpu/TKVGPUContext.h"
#include "ui/sketch/gpu/TKVTexture.h"
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include <cmath>
#include <new>

using namespace juce::gl;

SkiaCanvasWithBackingTexture::SkiaCanvasWithBackingTexture (bool gpu) : gpuMode (gpu)
{
}

SkiaCanvasWithBackingTexture::~SkiaCanvasWithBackingTexture() = default;

void SkiaCanvasWithBackingTexture::setup (juce::TKVGPUContext* context, sk_sp<GrDirectContext> gr, Rect r)
{
    if (context == nullptr)
        return;
    // release() also drops grContext in GPU mode, so it has to run before the new one is stored.
    release();
    if (gpuMode)
        grContext = std::move (gr);
    const float s = context->getContentScale() * context->getRenderScale();
    // The texture starts on a whole pixel and the remaining fraction goes into the canvas
    // transform. With x 10.25, width 20 and scale 1.5, X is 15.375 and W is 30, so originX is 15,
    // fx is 0.375 and the width is ceil (30.375) = 31.
    const float X = r.x * s, Y = r.y * s, W = r.w * s, H = r.h * s;
    originX = std::floor (X);
    originY = std::floor (Y);
    const float fx = X - originX, fy = Y - originY;
    scale = s;
    offsetX = fx;
    offsetY = fy;
    bounds[0] = 0.0f;
    bounds[1] = 0.0f;
    bounds[2] = fx + W;
    bounds[3] = fy + H;
    const int width = (int) std::ceil (X + W - originX);
    const int height = (int) std::ceil (Y + H - originY);
    if (width <= 0 || height <= 0)
        return;
    texture = std::make_shared<juce::TKVTexture> (width, height);
    texture->x = originX;
    texture->y = originY;

    if (gpuMode)
    {
        const GrBackendTexture backend (width, height, GrMipmapped::kNo,
                                        { (uint32_t) GL_TEXTURE_2D, texture->name, (uint32_t) GL_RGBA8 });
        surface = SkSurface::MakeFromBackendTexture (grContext.get(), backend, kTopLeft_GrSurfaceOrigin, 1,
                                                     kRGBA_8888_SkColorType, nullptr, nullptr);
    }
    else
    {
        pixels.reallocate ((uint32_t) width * (uint32_t) height * 4u);
        if (pixels.empty())
            throw std::bad_alloc();
        surface = SkSurface::MakeRasterDirect (
            SkImageInfo::Make (width, height, kRGBA_8888_SkColorType, kPremul_SkAlphaType), pixels.data(),
            (size_t) width * 4);
    }
    if (auto* canvas = getCanvas())
    {
        canvas->translate (fx, fy);
        canvas->scale (s, s);
    }
}

bool SkiaCanvasWithBackingTexture::isValid() const
{
    if (texture == nullptr || surface == nullptr || getCanvas() == nullptr)
        return false;
    return gpuMode ? grContext != nullptr : ! pixels.empty();
}

void SkiaCanvasWithBackingTexture::release()
{
    // The surface goes first because it refers to the texture's GL name or to the memory in
    // pixels.
    surface.reset();
    if (texture != nullptr)
        texture->release();
    texture.reset();
    if (gpuMode)
        grContext.reset();
    else
        pixels.reallocate (0);
}

void SkiaCanvasWithBackingTexture::drawElement (QMRSketch& element, bool fullRefresh)
{
    if (! isValid())
        return;
    auto* canvas = getCanvas();
    TKVSketchAbstract::drawWithinBudget (element, [&] {
        // kSrc overwrites the old picture with transparent pixels; blending a transparent colour
        // over it would change nothing.
        canvas->drawColor (0, SkBlendMode::kSrc);
        // Other code has changed GL state since Skia last drew, so Skia must forget the state it
        // remembers.
        if (gpuMode)
            grContext->resetContext();
        const int count = canvas->save();
        // Undoes what the element did to the transform and clip even if render throws, so the
        // transform from setup survives.
        struct Restore
        {
            SkCanvas* c;
            int n;
            ~Restore() { c->restoreToCount (n); }
        } restore { canvas, count };
        element.render (canvas, fullRefresh);
        canvas->flush();
        if (! gpuMode)
            texture->upload (pixels.data(), originX, originY);
    });
}
