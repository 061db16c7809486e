#pragma once
// Raster surface over caller pixels or its own buffer, 32-bit premultiplied. Cairo draws in
// B, G, R, A byte order; kRGBA_8888 surfaces are drawn with red and blue exchanged so their
// bytes come out in R, G, B, A order. One thread at a time.
#include "platform/skia/GrBackendSurface.h"
#include "platform/skia/GrTypes.h"
#include "platform/skia/SkCanvas.h"
#include <cstddef>
#include <memory>

struct SkSurfaceProps
{
};

class SkSurface : public SkRefCnt
{
public:
    // Null for an unsupported format (only 32-bit premultiplied BGRA or RGBA), a null pointer,
    // or a row stride that is short or not a multiple of 4.
    static sk_sp<SkSurface> MakeRasterDirect (const SkImageInfo& info, void* pixels, size_t rowBytes,
                                              const SkSurfaceProps* props = nullptr);
    static sk_sp<SkSurface> MakeRaster (const SkImageInfo& info, const SkSurfaceProps* props = nullptr);
    // GPU render target: always null here, as no recording context exists.
    static sk_sp<SkSurface> MakeRenderTarget (GrRecordingContext*, SkBudgeted, const SkImageInfo&, int sampleCount,
                                              GrSurfaceOrigin, const SkSurfaceProps*, bool shouldCreateWithMips = false)
    {
        return nullptr;
    }
    // GPU surface over a GL texture: always null here, as no GPU context exists.
    static sk_sp<SkSurface> MakeFromBackendTexture (GrRecordingContext*, const GrBackendTexture&, GrSurfaceOrigin,
                                                    int sampleCount, SkColorType, std::nullptr_t colorSpace,
                                                    const SkSurfaceProps*)
    {
        return nullptr;
    }
    static sk_sp<SkSurface> MakeRasterN32Premul (int width, int height)
    {
        return MakeRaster (SkImageInfo::MakeN32Premul (width, height));
    }

    SkCanvas* getCanvas() { return fCanvas.get(); }
    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    const SkImageInfo& imageInfo() const { return fInfo; }
    // Immutable copy of the pixels as they are now.
    sk_sp<SkImage> makeImageSnapshot();
    // Draws the surface's pixels with their top left corner at (x, y).
    void draw (SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint);
    void draw (SkCanvas* canvas, SkScalar x, SkScalar y, const SkPaint* paint = nullptr)
    {
        draw (canvas, x, y, SkSamplingOptions(), paint);
    }
    GrRecordingContext* recordingContext() const { return nullptr; }

    // Pixel access for uploads and tests; flushes pending drawing first.
    const void* pixels();

    enum ContentChangeMode
    {
        kDiscard_ContentChangeMode,
        kRetain_ContentChangeMode,
    };
    // Call before code outside the canvas writes the pixels: pending drawing is finished and
    // nothing the canvas knew of the old pixels is kept.
    void notifyContentWillChange (ContentChangeMode mode);
    size_t rowBytes() const { return fRowBytes; }

    ~SkSurface() override;

private:
    SkSurface (const SkImageInfo& info, void* pixels, size_t rowBytes, std::vector<uint8_t> owned);
    SkImageInfo fInfo;
    std::vector<uint8_t> fOwned;
    void* fPixels;
    size_t fRowBytes;
    cairo_surface_t* fSurface = nullptr;
    std::unique_ptr<SkCanvas> fCanvas;
};
