/*
 * Binds a block of 32-bit pixels to a Cairo image surface and a canvas that draws into it. The two
 * factories check the format and supply either the caller's memory or a zeroed buffer, and the
 * constructor joins the parts. Cairo may hold back drawing, so each path that reads the pixels
 * directly flushes first.
 */
#include "platform/skia/SkSurface.h"
#include <cairo.h>

sk_sp<SkSurface> SkSurface::MakeRasterDirect (const SkImageInfo& info, void* pixels, size_t rowBytes,
                                              const SkSurfaceProps*)
{
    if (info.isEmpty() || ! pixels)
        return nullptr;
    if (info.colorType() != kBGRA_8888_SkColorType && info.colorType() != kRGBA_8888_SkColorType)
        return nullptr;
    if (info.alphaType() != kPremul_SkAlphaType && info.alphaType() != kOpaque_SkAlphaType)
        return nullptr;
    // Cairo requires an ARGB32 stride to be a multiple of 4 and would otherwise return a surface
    // in an error state.
    if (rowBytes < info.minRowBytes() || rowBytes % 4 != 0)
        return nullptr;
    return sk_sp<SkSurface> (new SkSurface (info, pixels, rowBytes, {}));
}

sk_sp<SkSurface> SkSurface::MakeRaster (const SkImageInfo& info, const SkSurfaceProps*)
{
    if (info.isEmpty())
        return nullptr;
    if (info.colorType() != kBGRA_8888_SkColorType && info.colorType() != kRGBA_8888_SkColorType)
        return nullptr;
    std::vector<uint8_t> buf (info.minRowBytes() * size_t (info.height()), 0);
    void* p = buf.data();
    return sk_sp<SkSurface> (new SkSurface (info, p, info.minRowBytes(), std::move (buf)));
}

// An empty owned vector means the pixels belong to the caller and must outlive the surface. fOwned
// must stay declared before fPixels, whose initializer reads it.
SkSurface::SkSurface (const SkImageInfo& info, void* pixels, size_t rowBytes, std::vector<uint8_t> owned)
    : fInfo (info),
      fOwned (std::move (owned)),
      fPixels (fOwned.empty() ? pixels : fOwned.data()),
      fRowBytes (rowBytes)
{
    fSurface = cairo_image_surface_create_for_data (static_cast<unsigned char*> (fPixels), CAIRO_FORMAT_ARGB32,
                                                    info.width(), info.height(), int (rowBytes));
    fCanvas.reset (new SkCanvas (fSurface, info.width(), info.height(), info.colorType() == kRGBA_8888_SkColorType));
}

SkSurface::~SkSurface()
{
    // The canvas goes first because it was built on fSurface. An owned buffer is freed only after
    // this body, so Cairo's last writes still land in live memory.
    fCanvas.reset();
    cairo_surface_finish (fSurface);
    cairo_surface_destroy (fSurface);
}

const void* SkSurface::pixels()
{
    cairo_surface_flush (fSurface);
    return fPixels;
}

void SkSurface::notifyContentWillChange (ContentChangeMode)
{
    cairo_surface_flush (fSurface);
    // Makes Cairo drop anything cached from the old pixels; it must follow the flush, or pending
    // drawing could land over the new content.
    cairo_surface_mark_dirty (fSurface);
}

sk_sp<SkImage> SkSurface::makeImageSnapshot()
{
    cairo_surface_flush (fSurface);
    return SkImage::MakeRasterCopy (fInfo, fPixels, fRowBytes);
}

void SkSurface::draw (SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint)
{
    if (! canvas)
        return;
    if (canvas == fCanvas.get())
    {
        // Onto itself: from a copy of the pixels as they were.
        sk_sp<SkImage> img = makeImageSnapshot();
        canvas->drawImage (img.get(), x, y, sampling, paint);
        return;
    }
    cairo_surface_flush (fSurface);
    canvas->drawPixelsInternal (fInfo, static_cast<const uint8_t*> (fPixels), fRowBytes, SkMatrix::Translate (x, y),
                                nullptr, sampling, paint);
}
