/*
 * Packs, unpacks and converts colours between a 32-bit integer and four floats. The integer form
 * holds alpha in the top byte, then red, green and blue, whatever the byte order of the machine.
 * SkColor4f builds on the packing helpers in both directions.
 */
#pragma once
// 32-bit unpremultiplied ARGB colours and the float colour.
#include "platform/skia/SkTypes.h"

using SkColor = uint32_t;

// Keeps the low 8 bits of each argument instead of clamping: 256 becomes 0, not 255.
constexpr inline SkColor SkColorSetARGB (U8CPU a, U8CPU r, U8CPU g, U8CPU b)
{
    return (SkColor (a & 0xff) << 24) | (SkColor (r & 0xff) << 16) | (SkColor (g & 0xff) << 8) | SkColor (b & 0xff);
}
constexpr inline U8CPU SkColorGetA (SkColor c)
{
    return (c >> 24) & 0xff;
}
constexpr inline U8CPU SkColorGetR (SkColor c)
{
    return (c >> 16) & 0xff;
}
constexpr inline U8CPU SkColorGetG (SkColor c)
{
    return (c >> 8) & 0xff;
}
constexpr inline U8CPU SkColorGetB (SkColor c)
{
    return c & 0xff;
}

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xff000000;
constexpr SkColor SK_ColorWHITE = 0xffffffff;
constexpr SkColor SK_ColorRED = 0xffff0000;
constexpr SkColor SK_ColorGREEN = 0xff00ff00;
constexpr SkColor SK_ColorBLUE = 0xff0000ff;
constexpr SkColor SK_ColorGRAY = 0xff888888;

// Float colour; toSkColor clamps to [0, 1] and rounds each channel half up.
struct SkColor4f
{
    float fR = 0, fG = 0, fB = 0, fA = 0;

    static SkColor4f FromColor (SkColor c)
    {
        return { SkColorGetR (c) / 255.0f, SkColorGetG (c) / 255.0f, SkColorGetB (c) / 255.0f,
                 SkColorGetA (c) / 255.0f };
    }
    SkColor toSkColor() const
    {
        // Clamping comes first so the result fits a byte. For example 0.5 gives 127.5 + 0.5 = 128,
        // and 128 / 255 from FromColor comes back as 128.
        auto q = [] (float x) -> U8CPU {
            x = x < 0 ? 0 : (x > 1 ? 1 : x);
            return U8CPU (x * 255.0f + 0.5f);
        };
        return SkColorSetARGB (q (fA), q (fR), q (fG), q (fB));
    }
    bool operator== (const SkColor4f& o) const { return fR == o.fR && fG == o.fG && fB == o.fB && fA == o.fA; }
};
