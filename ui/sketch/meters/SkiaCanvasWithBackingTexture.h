#pragma once

#include "dsp/vector/QMRArray.h"
#include "platform/skia/GrDirectContext.h"
#include "platform/skia/SkSurface.h"

#include <cstdint>
#include <memory>

class QMRSketch;

namespace juce
{
class TKVGPUContext;
struct TKVTexture;
} // namespace juce

// The canvas one sketch element is drawn into, and the texture it is
// composited from. Raster mode draws into aligned memory that is uploaded
// into the texture; GPU mode draws into the texture through Skia's GPU back
// end. The element draws in its own layout pixels, (0, 0) at its corner.
//
// Render thread, with the OpenGL context current; the destructor frees
// memory only (call release first).
class SkiaCanvasWithBackingTexture
{
public:
    struct Rect
    {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    };

    explicit SkiaCanvasWithBackingTexture (bool gpuMode);
    ~SkiaCanvasWithBackingTexture();

    SkiaCanvasWithBackingTexture (const SkiaCanvasWithBackingTexture&) = delete;
    SkiaCanvasWithBackingTexture& operator= (const SkiaCanvasWithBackingTexture&) = delete;

    // Nothing without a context. Otherwise makes the texture and surface for
    // the layout rectangle at the context's pixel scale. Raster memory that
    // cannot be allocated throws std::bad_alloc.
    void setup (juce::TKVGPUContext* context, sk_sp<GrDirectContext> grContext, Rect rect);
    bool isValid() const;
    void release();
    // Draws the element within its time budget and uploads the result.
    void drawElement (QMRSketch& element, bool fullRefresh);

    SkCanvas* getCanvas() const { return surface != nullptr ? surface->getCanvas() : nullptr; }

    const bool gpuMode;
    float originX = 0.0f, originY = 0.0f;
    // The canvas's transform: element pixels times scale, moved by the offset within the
    // texture.
    float scale = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
    float bounds[4] {};
    sk_sp<SkSurface> surface;
    std::shared_ptr<juce::TKVTexture> texture;
    QMRArray<uint8_t> pixels;
    sk_sp<GrDirectContext> grContext;
};
