/*
 * Owns a block of 32-bit pixels that is filled once at creation and then only read.
 */
#pragma once
// Immutable raster image (premultiplied 32-bit pixels). Shareable across threads.
#include "platform/skia/SkImageInfo.h"
#include "platform/skia/SkRefCnt.h"
#include <vector>

class SkImage : public SkRefCnt
{
public:
    // Copies the pixels.
    static sk_sp<SkImage> MakeRasterCopy (const SkImageInfo& info, const void* pixels, size_t rowBytes);

    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    const SkImageInfo& imageInfo() const { return fInfo; }
    SkIRect bounds() const { return SkIRect::MakeWH (width(), height()); }
    // Points into the image's own storage, so the caller must keep a reference to the image while
    // using it.
    const uint8_t* pixels() const { return fPixels.data(); }
    size_t rowBytes() const { return fRowBytes; }
    // Colour of one pixel, unpremultiplied ARGB.
    uint32_t getPixelColor (int x, int y) const;

private:
    // Private, so images come from MakeRasterCopy, which checks the format and makes px exactly rb
    // * height bytes.
    SkImage (const SkImageInfo& info, std::vector<uint8_t> px, size_t rb)
        : fInfo (info),
          fPixels (std::move (px)),
          fRowBytes (rb)
    {
    }
    SkImageInfo fInfo;
    std::vector<uint8_t> fPixels;
    size_t fRowBytes;
};
