/*
 * Declares the enums and small value types through which the paragraph code takes its options and
 * reports lines, boxes and text positions.
 */
#pragma once
// Enums and small records of the paragraph module. Text indices are code points.
#include "platform/skia/SkRect.h"
#include <cstddef>

namespace skia::textlayout
{
enum class TextAlign
{
    kLeft,
    kRight,
    kCenter,
    kJustify,
    kStart,
    kEnd
};
enum class TextDirection
{
    kRtl,
    kLtr
};
// Tells which neighbour a position belongs to: the character before it (upstream) or the one after
// it (downstream). Where directions meet, the two lie at different places.
enum class Affinity
{
    kUpstream,
    kDownstream
};
enum class RectHeightStyle
{
    kTight,
    kMax,
    kIncludeLineSpacingMiddle,
    kIncludeLineSpacingTop,
    kIncludeLineSpacingBottom,
    kStrut
};
enum class RectWidthStyle
{
    kTight,
    kMax
};

struct PositionWithAffinity
{
    int32_t position = 0;
    Affinity affinity = Affinity::kDownstream;
    PositionWithAffinity() = default;
    PositionWithAffinity (int32_t p, Affinity a) : position (p), affinity (a) {}
};

struct TextBox
{
    SkRect rect;
    TextDirection direction;
    TextBox (SkRect r, TextDirection d) : rect (r), direction (d) {}
};

// A half-open range. With an unsigned T, width() needs start <= end or it wraps round.
template <typename T>
struct SkRange
{
    T start = 0, end = 0;
    SkRange() = default;
    SkRange (T s, T e) : start (s), end (e) {}
    T width() const { return end - start; }
    bool operator== (const SkRange& o) const { return start == o.start && end == o.end; }
};

struct LineMetrics
{
    size_t fStartIndex = 0, fEndIndex = 0; // code points, end excludes the line break
    size_t fEndIncludingNewline = 0;
    bool fHardBreak = false;
    // The ascent is a positive distance above the baseline; left and baseline are measured from
    // the paragraph's origin.
    double fAscent = 0, fDescent = 0, fHeight = 0, fWidth = 0, fLeft = 0, fBaseline = 0;
    size_t fLineNumber = 0;
};
} // namespace skia::textlayout
