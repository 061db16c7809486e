#pragma once
// Shared helpers of the drawing-layer tests: a small raster target and the test fonts.
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTypeface.h"
#include <cairo.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sktest
{
struct Raster
{
    int width, height;
    std::vector<uint32_t> pixels; // BGRA premultiplied, one word per pixel (little-endian ARGB)
    sk_sp<SkSurface> surface;

    Raster(int w, int h, SkColorType ct = kBGRA_8888_SkColorType) : width(w), height(h), pixels(size_t(w) * size_t(h), 0)
    {
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, ct, kPremul_SkAlphaType), pixels.data(), size_t(w) * 4);
    }
    SkCanvas* canvas() { return surface->getCanvas(); }
    // Premultiplied ARGB word at (x, y).
    uint32_t at(int x, int y)
    {
        surface->pixels();
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    static unsigned a(uint32_t p) { return p >> 24; }
    static unsigned r(uint32_t p) { return (p >> 16) & 0xff; }
    static unsigned g(uint32_t p) { return (p >> 8) & 0xff; }
    static unsigned b(uint32_t p) { return p & 0xff; }
    // Sum of alpha over the image.
    double alphaSum()
    {
        surface->pixels();
        double s = 0;
        for (uint32_t p : pixels) s += a(p);
        return s;
    }
    int countAlpha(unsigned minAlpha)
    {
        surface->pixels();
        int n = 0;
        for (uint32_t p : pixels) n += a(p) >= minAlpha;
        return n;
    }
};

inline std::string sourcePath(const std::string& rel) { return std::string(QMR_SOURCE_DIR) + "/" + rel; }

inline sk_sp<SkTypeface> loadFont(const std::string& path)
{
    sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile(path.c_str());
    EXPECT_TRUE(tf) << "missing font " << path;
    return tf;
}

inline sk_sp<SkTypeface> textVariable() { return loadFont(sourcePath("resources/fonts/installed/textv.ttf")); }
inline sk_sp<SkTypeface> symbols() { return loadFont(sourcePath("resources/fonts/TKVSymbols.ttf")); }
inline sk_sp<SkTypeface> pluginSymbols() { return loadFont(sourcePath("resources/fonts/TKVPluginSymbols.otf")); }
inline sk_sp<SkTypeface> boldCff() { return loadFont(sourcePath("resources/fonts/TKVCustomEmbed.otf")); }
// Debian's fonts-dejavu-core (Latin, Arabic, Hebrew) and fonts-wqy-microhei (Korean, Japanese).
inline sk_sp<SkTypeface> dejaVu() { return loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
inline sk_sp<SkTypeface> cjk() { return loadFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"); }
// Reads a PNG as premultiplied ARGB words (Cairo ARGB32), top row first.
inline bool loadPng(const std::string& path, std::vector<uint32_t>& out, int& w, int& h)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return false;
    }
    w = cairo_image_surface_get_width(s);
    h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const uint8_t* d = cairo_image_surface_get_data(s);
    out.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(&out[size_t(y) * size_t(w)], d + size_t(y) * size_t(stride), size_t(w) * 4);
    cairo_surface_destroy(s);
    return true;
}

// Writes premultiplied ARGB words (Cairo ARGB32), top row first, as a PNG.
inline void savePng(const std::string& path, std::vector<uint32_t>& px, int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

struct ImageDiff
{
    int worst = 0; // largest channel difference
    int bad = 0;   // channels that differ by more than the tolerance
};

// Channel-by-channel comparison of two images of the same size.
inline ImageDiff diffImages(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, int tolerance)
{
    ImageDiff r;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        for (int sh = 0; sh < 32; sh += 8)
        {
            const int d = std::abs(int((want[i] >> sh) & 0xff) - int((got[i] >> sh) & 0xff));
            r.worst = std::max(r.worst, d);
            r.bad += d > tolerance;
        }
    return r;
}
} // namespace sktest
