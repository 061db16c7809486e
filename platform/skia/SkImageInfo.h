/*
 * Describes a raster's size and pixel layout as a small value. The Make factories fill it in, and
 * the byte and emptiness queries are computed from those fields on demand.
 */
#pragma once
// Pixel dimensions and format of a raster surface.
#include "platform/skia/SkRect.h"

enum SkColorType
{
    kUnknown_SkColorType,
    kAlpha_8_SkColorType,
    kRGBA_8888_SkColorType,
    kBGRA_8888_SkColorType,
    kN32_SkColorType = kBGRA_8888_SkColorType
};
enum SkAlphaType
{
    kUnknown_SkAlphaType,
    kOpaque_SkAlphaType,
    kPremul_SkAlphaType,
    kUnpremul_SkAlphaType
};

class SkImageInfo
{
public:
    SkImageInfo() = default;
    static SkImageInfo Make (int width, int height, SkColorType ct, SkAlphaType at)
    {
        SkImageInfo i;
        i.fWidth = width;
        i.fHeight = height;
        i.fColorType = ct;
        i.fAlphaType = at;
        return i;
    }
    static SkImageInfo MakeN32Premul (int width, int height)
    {
        return Make (width, height, kN32_SkColorType, kPremul_SkAlphaType);
    }
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    SkColorType colorType() const { return fColorType; }
    SkAlphaType alphaType() const { return fAlphaType; }
    // An unknown colour type counts as 4 bytes too; alpha-8 alone takes 1.
    int bytesPerPixel() const { return fColorType == kAlpha_8_SkColorType ? 1 : 4; }
    // Both factors are widened before multiplying, so a large width can't overflow int. Width 3
    // gives 12 bytes in N32 and 3 in alpha-8.
    size_t minRowBytes() const { return size_t (fWidth) * size_t (bytesPerPixel()); }
    // A default-constructed info is empty.
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }

private:
    int fWidth = 0, fHeight = 0;
    SkColorType fColorType = kUnknown_SkColorType;
    SkAlphaType fAlphaType = kUnknown_SkAlphaType;
};
