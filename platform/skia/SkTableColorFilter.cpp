/*
 * Maps each colour channel through its own 256-entry table, copied when the filter is made, so the
 * caller's arrays may go away afterwards.
 */
#include "platform/skia/SkTableColorFilter.h"
#include <cmath>

sk_sp<SkColorFilter> SkTableColorFilter::Make (const uint8_t table[256])
{
    return MakeARGB (table, table, table, table);
}

sk_sp<SkColorFilter> SkTableColorFilter::MakeARGB (const uint8_t a[256], const uint8_t r[256], const uint8_t g[256],
                                                   const uint8_t b[256])
{
    auto* f = new SkTableColorFilter();
    const uint8_t* src[4] = { r, g, b, a };
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            f->fTables[c][i] = src[c] ? src[c][i] : uint8_t (i);
    return sk_sp<SkColorFilter> (f);
}

void SkTableColorFilter::filterUnpremul (float c[4]) const
{
    for (int i = 0; i < 4; ++i)
    {
        // Clamping keeps the index within 0 to 255; 0.5 gives 127.5, which rounds to entry 128.
        long v = std::lround (std::max (0.0f, std::min (1.0f, c[i])) * 255.0f);
        c[i] = fTables[i][v] / 255.0f;
    }
}
