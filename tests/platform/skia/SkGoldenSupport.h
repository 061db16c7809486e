/*
 * Loads, saves and compares 32-bit pixel buffers for picture tests. expectMatchesGolden is the
 * entry point: it either rewrites the golden or loads it, checks the size and counts the channels
 * that differ by more than the tolerance. Buffers are tightly packed, with w * h pixels and no row
 * padding.
 */
#pragma once
// Golden PNG comparison for raster pictures: a small per-channel tolerance; with
// QMR_SKIA_UPDATE_GOLDENS=1 the golden is rewritten instead; a failing picture is written into
// the build folder as <name>.actual.png.
#include <cairo.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sktest
{
inline bool loadPng(const std::string& path, std::vector<uint32_t>& out, int& w, int& h)
{
    // Cairo hands back a surface even when loading fails, so the status must be checked and the
    // surface destroyed on both paths.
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
    // Cairo rows may be padded, so they are copied one at a time into the packed buffer.
    for (int y = 0; y < h; ++y) std::memcpy(&out[size_t(y) * size_t(w)], d + size_t(y) * size_t(stride), size_t(w) * 4);
    cairo_surface_destroy(s);
    return true;
}

inline void savePng(const std::string& path, std::vector<uint32_t>& px, int w, int h)
{
    // The surface borrows px without copying, so px must stay alive until the destroy.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// Compares premultiplied ARGB pixels with the golden at goldenPath (channels within tolerance).
inline void expectMatchesGolden(const std::string& goldenPath, const std::string& name, std::vector<uint32_t>& pixels, int width,
                                int height, int tolerance = 3)
{
    const char* update = std::getenv("QMR_SKIA_UPDATE_GOLDENS");
    if (update && *update == '1')
    {
        savePng(goldenPath, pixels, width, height);
        GTEST_SKIP() << "golden written";
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(loadPng(goldenPath, want, w, h)) << goldenPath;
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    int worst = 0, bad = 0;
    // Reads pixels up to the golden's size, so the caller must pass width * height entries. Counts
    // channels, not pixels: with tolerance 3, 0x80 against 0x83 passes and against 0x84 adds one.
    for (size_t i = 0; i < want.size(); ++i)
        for (int sh = 0; sh < 32; sh += 8)
        {
            int d = std::abs(int((want[i] >> sh) & 0xff) - int((pixels[i] >> sh) & 0xff));
            worst = std::max(worst, d);
            bad += d > tolerance;
        }
    if (bad > 0) savePng(std::string(QMR_BINARY_DIR) + "/" + name + ".actual.png", pixels, width, height);
    EXPECT_EQ(bad, 0) << name << ": worst channel difference " << worst;
}
} // namespace sktest
