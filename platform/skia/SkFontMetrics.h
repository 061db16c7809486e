#pragma once
// Font metrics in pixels at the font's size; ascent and top are negative (above the baseline),
// cap height and x-height positive.
#include "platform/skia/SkTypes.h"

struct SkFontMetrics
{
    uint32_t fFlags = 0;
    SkScalar fTop = 0;
    SkScalar fAscent = 0;
    SkScalar fDescent = 0;
    SkScalar fBottom = 0;
    SkScalar fLeading = 0;
    SkScalar fAvgCharWidth = 0;
    SkScalar fMaxCharWidth = 0;
    SkScalar fXMin = 0;
    SkScalar fXMax = 0;
    SkScalar fXHeight = 0;
    SkScalar fCapHeight = 0;
    SkScalar fUnderlineThickness = 0;
    SkScalar fUnderlinePosition = 0;
};
