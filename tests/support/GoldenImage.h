#pragma once
// Golden-image helpers shared by the drawing tests: PNG read and write through Cairo and a
// per-channel comparison. Images are premultiplied ARGB words (Cairo's ARGB32, JUCE's ARGB).
// Set QMR_UPDATE_GOLDENS=1 (or QMR_SKIA_UPDATE_GOLDENS=1) to rewrite the goldens on purpose.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace golden
{
inline bool loadPng (const std::string& path, std::vector<uint32_t>& out, int& w, int& h)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png (path.c_str());
    if (cairo_surface_status (s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy (s);
        return false;
    }
    w = cairo_image_surface_get_width (s);
    h = cairo_image_surface_get_height (s);
    const int stride = cairo_image_surface_get_stride (s);
    const uint8_t* d = cairo_image_surface_get_data (s);
    out.resize (size_t (w) * size_t (h));
    for (int y = 0; y < h; ++y)
        std::memcpy (&out[size_t (y) * size_t (w)], d + size_t (y) * size_t (stride), size_t (w) * 4);
    cairo_surface_destroy (s);
    return true;
}

inline void savePng (const std::string& path, std::vector<uint32_t>& px, int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create_for_data (reinterpret_cast<unsigned char*> (px.data()),
                                                              CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_surface_write_to_png (s, path.c_str());
    cairo_surface_destroy (s);
}

inline bool updateRequested()
{
    for (const char* name : { "QMR_UPDATE_GOLDENS", "QMR_SKIA_UPDATE_GOLDENS" })
        if (const char* v = std::getenv (name); v != nullptr && *v == '1')
            return true;
    return false;
}

struct Difference
{
    int worst = 0; // largest channel difference
    int bad = 0; // channels differing by more than the tolerance
};

inline Difference compare (const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, int tolerance)
{
    Difference d;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        for (int sh = 0; sh < 32; sh += 8)
        {
            const int c = std::abs (int ((want[i] >> sh) & 0xff) - int ((got[i] >> sh) & 0xff));
            d.worst = std::max (d.worst, c);
            d.bad += c > tolerance;
        }
    return d;
}
} // namespace golden
