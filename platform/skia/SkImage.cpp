/*
 * Copies caller pixels into a tightly packed image and reads single pixels back as unpremultiplied
 * colour.
 */
#include "platform/skia/SkImage.h"
#include <cstring>

sk_sp<SkImage> SkImage::MakeRasterCopy (const SkImageInfo& info, const void* pixels, size_t rowBytes)
{
    if (info.isEmpty() || ! pixels
        || (info.colorType() != kBGRA_8888_SkColorType && info.colorType() != kRGBA_8888_SkColorType))
        return nullptr;
    // Rows are stored without padding, whatever the source's rowBytes.
    const size_t rb = size_t (info.width()) * 4;
    std::vector<uint8_t> px (rb * size_t (info.height()));
    for (int y = 0; y < info.height(); ++y)
        std::memcpy (px.data() + rb * size_t (y), static_cast<const uint8_t*> (pixels) + rowBytes * size_t (y), rb);
    return sk_sp<SkImage> (new SkImage (info, std::move (px), rb));
}

uint32_t SkImage::getPixelColor (int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    const uint8_t* p = fPixels.data() + fRowBytes * size_t (y) + size_t (x) * 4;
    bool rgba = fInfo.colorType() == kRGBA_8888_SkColorType;
    uint32_t r = rgba ? p[0] : p[2], g = p[1], b = rgba ? p[2] : p[0], a = p[3];
    if (a == 0)
        return 0;
    // Divides by alpha, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
    // The cap covers a channel larger than its alpha.
    auto un = [a] (uint32_t c) { return std::min<uint32_t> (255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un (r) << 16) | (un (g) << 8) | un (b);
}
