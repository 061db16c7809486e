#pragma once

#include <cstdint>

// An opaque RGB colour, each component 0..1.
struct TKVColour
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;

    // From a 24-bit 0xRRGGBB value: each byte divided by 255.
    static constexpr TKVColour fromRgb (uint32_t rgb)
    {
        return { static_cast<float> ((rgb >> 16) & 0xFFu) / 255.0f, static_cast<float> ((rgb >> 8) & 0xFFu) / 255.0f,
                 static_cast<float> (rgb & 0xFFu) / 255.0f };
    }

    friend constexpr bool operator== (const TKVColour& a, const TKVColour& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    friend constexpr bool operator!= (const TKVColour& a, const TKVColour& b) { return ! (a == b); }
};
