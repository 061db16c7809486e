#pragma once
// Base of the path effects applied before filling or stroking. Immutable; shareable across threads.
#include "platform/skia/SkPath.h"
#include "platform/skia/SkRefCnt.h"

class SkPathEffect : public SkRefCnt
{
public:
    // Writes the effect's output into dst and returns true, or returns false when the effect does
    // not apply (the source is then drawn unchanged). isFill tells whether the paint fills.
    virtual bool filterPath (SkPath* dst, const SkPath& src, bool isFill) const = 0;
};
