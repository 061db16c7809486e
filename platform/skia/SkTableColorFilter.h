#pragma once
// Per-channel lookup tables on unpremultiplied 8-bit values.
#include "platform/skia/SkColorFilter.h"

class SkTableColorFilter : public SkColorFilter
{
public:
    // The same table for alpha, red, green and blue.
    static sk_sp<SkColorFilter> Make (const uint8_t table[256]);
    // Null tables leave their channel unchanged.
    static sk_sp<SkColorFilter> MakeARGB (const uint8_t tableA[256], const uint8_t tableR[256],
                                          const uint8_t tableG[256], const uint8_t tableB[256]);
    void filterUnpremul (float rgba[4]) const override;

private:
    SkTableColorFilter() = default;
    uint8_t fTables[4][256]; // r, g, b, a
};
