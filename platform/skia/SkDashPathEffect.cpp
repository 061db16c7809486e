/*
 * Cuts the contours of a stroked path into dashes. Make() validates the intervals, the constructor
 * turns the phase into a starting interval and the length left in it, and filterPath() walks each
 * contour from there, measuring with SkPathMeasure. Intervals at even indices are drawn and those
 * at odd indices are gaps, which is why their count must be even.
 */
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkPathMeasure.h"
#include <cmath>

sk_sp<SkPathEffect> SkDashPathEffect::Make (const SkScalar intervals[], int count, SkScalar phase)
{
    if (intervals == nullptr || count < 2 || (count & 1) != 0 || ! SkScalarIsFinite (phase))
        return nullptr;
    double sum = 0;
    for (int i = 0; i < count; ++i)
    {
        // Written as a negated comparison so that NaN fails too.
        if (! (intervals[i] >= 0) || ! SkScalarIsFinite (intervals[i]))
            return nullptr;
        sum += intervals[i];
    }
    // With a zero total the walk along a contour would not advance.
    if (! (sum > 0) || ! std::isfinite (sum))
        return nullptr;
    return sk_sp<SkPathEffect> (new SkDashPathEffect (std::vector<SkScalar> (intervals, intervals + count), phase));
}

SkDashPathEffect::SkDashPathEffect (std::vector<SkScalar> intervals, SkScalar phase)
    : fIntervals (std::move (intervals))
{
    for (SkScalar v : fIntervals)
        fIntervalLength += v;
    SkScalar len = fIntervalLength;
    // Counts a negative phase back from the end of the pattern. With intervals 10 and 5, a phase
    // of -4 becomes 11; -30 reduces to 0, gives 15, and is then wrapped to 0 to stay below the
    // length.
    if (phase < 0)
    {
        phase = -phase;
        if (phase > len)
            phase = std::fmod (phase, len);
        phase = len - phase;
        if (phase == len)
            phase = 0;
    }
    else if (phase >= len)
        phase = std::fmod (phase, len);
    fPhase = phase;
    // Find the interval that the phase falls in.
    SkScalar p = phase;
    // For a phase of 11 in 10 and 5, the first interval is used up, leaving 1, so the walk starts
    // in the gap with 4 to go. A phase exactly at the end of an interval moves to the next one,
    // except that a zero-length interval at that spot is kept.
    for (size_t i = 0; i < fIntervals.size(); ++i)
    {
        SkScalar gap = fIntervals[i];
        if (p > gap || (p == gap && gap != 0))
            p -= gap;
        else
        {
            fInitialIndex = i;
            fInitialLength = gap - p;
            return;
        }
    }
    // Reached if rounding in the subtractions leaves p beyond the last interval.
    fInitialIndex = 0;
    fInitialLength = fIntervals[0];
}

bool SkDashPathEffect::filterPath (SkPath* dst, const SkPath& src, bool isFill) const
{
    if (isFill)
        return false;
    SkPath out;
    SkPathMeasure meas (src, false);
    do
    {
        const SkScalar length = meas.getLength();
        // In a do-while, continue jumps to the condition, so nextContour() still moves on.
        if (! (length > 0))
            continue;
        const bool closed = meas.isClosed();
        bool skipFirst = closed;
        bool added = false;
        SkScalar distance = 0, dlen = fInitialLength;
        size_t index = fInitialIndex;
        SkPath firstPiece;
        bool haveFirst = false;
        // Bound the number of dashes, as a guard against tiny intervals.
        int guard = 0;
        while (distance < length && guard++ < 1000000)
        {
            added = false;
            if ((index & 1) == 0 && dlen > 0)
            {
                // On a closed contour the opening dash is held back, because whether it joins the
                // last dash is not known until the walk ends.
                if (skipFirst && distance == 0)
                {
                    haveFirst = meas.getSegment (0, dlen, &firstPiece, true);
                }
                else
                {
                    meas.getSegment (distance, distance + dlen, &out, true);
                    added = true;
                }
            }
            distance += dlen;
            skipFirst = skipFirst && distance == 0 ? skipFirst : false;
            index = (index + 1) % fIntervals.size();
            dlen = fIntervals[index];
        }
        // A closed contour joins its last dash to its first one.
        if (haveFirst)
        {
            // Joins when the last step was a dash that reached the end. With 10 and 5 at phase 0,
            // a closed contour of 40 ends in the dash 30 to 40 and continues into the first; one
            // of 43 ends in a gap, so the first dash stays separate.
            if (added && distance >= length)
                out.addPath (firstPiece, SkPath::kExtend_AddPathMode);
            else
                out.addPath (firstPiece);
        }
    } while (meas.nextContour());
    *dst = out;
    return true;
}
