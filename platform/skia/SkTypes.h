/*
 * Defines the scalar types, tags and enums that the drawing code shares, with two small helpers
 * for building tags and testing floats.
 */
#pragma once
// Basic scalar types, tags and enums of the drawing layer.
#include <cstddef>
#include <cstdint>

using SkScalar = float;
using SkGlyphID = uint16_t;
using SkUnichar = int32_t;
using SkFourByteTag = uint32_t;
using U8CPU = unsigned;
using SkAlpha = uint8_t;

// Packs four characters with the first in the top byte, so 'w', 'g', 'h', 't' gives 0x77676874.
// Each char goes through uint8_t first, since a negative char would otherwise spread its sign bit
// over the other bytes.
static constexpr inline SkFourByteTag SkSetFourByteTag (char a, char b, char c, char d)
{
    return (SkFourByteTag (uint8_t (a)) << 24) | (SkFourByteTag (uint8_t (b)) << 16)
        | (SkFourByteTag (uint8_t (c)) << 8) | SkFourByteTag (uint8_t (d));
}

constexpr SkScalar SK_Scalar1 = 1.0f;
constexpr SkScalar SK_ScalarPI = 3.14159265f;
constexpr SkScalar SK_ScalarInfinity = __builtin_huge_valf();

// Zero times infinity or NaN is NaN, which equals nothing, so only finite values pass. Compiler
// modes that assume finite maths would break this test.
inline bool SkScalarIsFinite (SkScalar x)
{
    return x * 0 == 0;
}

enum class SkBlendMode
{
    kClear,
    kSrc,
    kDst,
    kSrcOver,
    kDstOver,
    kSrcIn,
    kDstIn,
    kSrcOut,
    kDstOut,
    kSrcATop,
    kDstATop,
    kXor,
    kPlus,
    kModulate,
    kScreen,
    kOverlay,
    kDarken,
    kLighten,
    kMultiply
};

enum class SkClipOp
{
    kDifference,
    kIntersect
};
enum class SkTileMode
{
    kClamp,
    kRepeat,
    kMirror,
    kDecal
};
enum class SkTextEncoding
{
    kUTF8,
    kUTF16,
    kUTF32,
    kGlyphID
};
enum class SkFontHinting
{
    kNone,
    kSlight,
    kNormal,
    kFull
};
enum SkBlurStyle
{
    kNormal_SkBlurStyle,
    kSolid_SkBlurStyle,
    kOuter_SkBlurStyle,
    kInner_SkBlurStyle
};
enum class SkPathFillType
{
    kWinding,
    kEvenOdd,
    kInverseWinding,
    kInverseEvenOdd
};
enum class SkBudgeted : bool
{
    kNo = false,
    kYes = true
};
