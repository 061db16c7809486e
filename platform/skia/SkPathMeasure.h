#pragma once
// Length, positions and sub-segments along a path's contours, one contour at a time.
#include "platform/skia/SkPath.h"
#include <vector>

class SkPathMeasure
{
public:
    SkPathMeasure() = default;
    // Starts on the first contour; forceClosed measures every contour as if closed.
    SkPathMeasure (const SkPath& path, bool forceClosed, SkScalar resScale = 1);

    // Length of the current contour (the first one until nextContour), 0 when there is none.
    SkScalar getLength() const;
    bool getPosTan (SkScalar distance, SkPoint* position, SkVector* tangent) const;
    // Appends the piece between the two distances; false when it is empty.
    bool getSegment (SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo) const;
    bool isClosed() const;
    bool nextContour();

private:
    struct Contour
    {
        std::vector<SkPoint> pts;
        std::vector<SkScalar> dist; // cumulative, same size as pts
        bool closed = false;
    };
    void build (const SkPath& path, bool forceClosed);
    std::vector<Contour> fContours;
    size_t fIndex = 0;
    SkScalar fResScale = 1;
};
