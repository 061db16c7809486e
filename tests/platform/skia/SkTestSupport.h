/*
 * Gives the tests a surface that draws into a vector they can inspect, and loaders for the fonts
 * they use. Drawing goes through canvas(), and the readers call the surface's pixels() before they
 * look at the vector. A font that fails to load marks the test as failed, yet the null typeface is
 * still returned.
 */
#pragma once
// Shared helpers of the drawing-layer tests: a small raster target and the test fonts.
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTypeface.h"
#include "support/TreePaths.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sktest
{
// The surface points into the vector, so pixels must never be resized or reassigned to other
// storage. A copy would have its own pixels but share the surface that draws into the first one's.
struct Raster
{
    int width, height;
    std::vector<uint32_t> pixels; // BGRA premultiplied, one word per pixel (little-endian ARGB)
    sk_sp<SkSurface> surface;

    Raster (int w, int h, SkColorType ct = kBGRA_8888_SkColorType)
        : width (w),
          height (h),
          pixels (size_t (w) * size_t (h), 0)
    {
        // Rows are packed without padding, which at() relies on when it computes y * width + x.
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, ct, kPremul_SkAlphaType), pixels.data(),
                                               size_t (w) * 4);
    }
    SkCanvas* canvas() { return surface->getCanvas(); }
    // Premultiplied ARGB word at (x, y).
    uint32_t at (int x, int y)
    {
        // The result is unused, but the call must stay ahead of the read.
        surface->pixels();
        return pixels[size_t (y) * size_t (width) + size_t (x)];
    }
    // Splits a word laid out as ARGB; on an RGBA surface r and b would trade places.
    static unsigned a (uint32_t p) { return p >> 24; }
    static unsigned r (uint32_t p) { return (p >> 16) & 0xff; }
    static unsigned g (uint32_t p) { return (p >> 8) & 0xff; }
    static unsigned b (uint32_t p) { return p & 0xff; }
    // Sum of alpha over the image.
    double alphaSum()
    {
        surface->pixels();
        double s = 0;
        for (uint32_t p : pixels)
            s += a (p);
        return s;
    }
    int countAlpha (unsigned minAlpha)
    {
        surface->pixels();
        int n = 0;
        // The limit is inclusive, so a minimum of 0 counts all pixels.
        for (uint32_t p : pixels)
            n += a (p) >= minAlpha;
        return n;
    }
};

inline std::string sourcePath (const std::string& rel)
{
    return std::string (qmrtest::sourceDir()) + "/" + rel;
}

inline sk_sp<SkTypeface> loadFont (const std::string& path)
{
    sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile (path.c_str());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and only compiles in void
    // functions.
    EXPECT_TRUE (tf) << "missing font " << path;
    return tf;
}

inline sk_sp<SkTypeface> textVariable()
{
    return loadFont (sourcePath ("resources/fonts/installed/textv.ttf"));
}
inline sk_sp<SkTypeface> symbols()
{
    return loadFont (sourcePath ("resources/fonts/TKVSymbols.ttf"));
}
inline sk_sp<SkTypeface> pluginSymbols()
{
    return loadFont (sourcePath ("resources/fonts/TKVPluginSymbols.otf"));
}
inline sk_sp<SkTypeface> boldCff()
{
    return loadFont (sourcePath ("resources/fonts/TKVCustomEmbed.otf"));
}
// Debian's fonts-dejavu-core (Latin, Arabic, Hebrew) and fonts-wqy-microhei (Korean, Japanese).
inline sk_sp<SkTypeface> dejaVu()
{
    return loadFont ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
inline sk_sp<SkTypeface> cjk()
{
    return loadFont ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
}
} // namespace sktest
