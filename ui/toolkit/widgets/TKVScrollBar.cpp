/*
 * Turns a visible range inside a total range into a thumb in pixels, and turns presses, drags and
 * wheel turns back into a range. Mouse input and callers meet in setCurrentRange, which clamps the
 * range, has updateThumb recompute the thumb and then emits moved. updateThumb also settles
 * visibility and hands changed pixels to the painter, whose own copy of the geometry is what paint
 * works from.
 */
#include "ui/toolkit/widgets/TKVScrollBar.h"

#include "ui/toolkit/system/TKVWheel.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkRRect.h"

namespace juce
{
TKVScrollBar::TKVScrollBar (bool vertical) : mPainter (std::make_shared<Painter> (vertical)), mVertical (vertical)
{
    setPainter (mPainter);
    updatePainterGeometry();
}

TKVScrollBar::~TKVScrollBar() = default;

// Twice the bar's thickness: a bar 12 wide and 200 high gives 24.
int TKVScrollBar::minimumThumb() const
{
    return 2 * jmin (getWidth(), getHeight());
}

void TKVScrollBar::updatePainterGeometry()
{
    mPainter->setGeometry ({ mAreaSize, mThumbStart, mThumbSize, minimumThumb() });
}

void TKVScrollBar::setRangeLimits (double newMinimum, double newMaximum)
{
    const Range<double> limits (newMinimum, jmax (newMinimum, newMaximum));
    if (limits == mTotal)
        return;
    mTotal = limits;
    // Returns early when the visible range still fits unchanged, so the thumb is recomputed
    // separately below: growing the total from 100 to 200 halves the thumb without moving the
    // range.
    setCurrentRange (mVisible);
    updateThumb();
}

bool TKVScrollBar::setCurrentRange (Range<double> range)
{
    const double length = range.getLength();
    if (length >= mTotal.getLength())
        range = mTotal;
    else
    {
        // With a total of 0 to 100, a request for 95 to 105 starts at min (90, 95) and becomes 90
        // to 100.
        const double start = range.getStart() < mTotal.getStart() ? mTotal.getStart()
                                                                  : jmin (mTotal.getEnd() - length, range.getStart());
        range = { start, start + length };
    }
    if (range == mVisible)
        return false;
    mVisible = range;
    // Comes before the signal, so listeners already find the new thumb position.
    updateThumb();
    moved.emit (this, mVisible.getStart());
    return true;
}

void TKVScrollBar::moveBy (double delta)
{
    setCurrentRange (mVisible + delta);
}

void TKVScrollBar::setVisible (bool wanted)
{
    if (wanted == mWantedVisible)
        return;
    mWantedVisible = wanted;
    applyVisibility();
}

void TKVScrollBar::applyVisibility()
{
    // Calls the base class by name: this class's own setVisible would record the computed result
    // as the caller's wish.
    Component::setVisible (mWantedVisible && mTotal.getLength() > mVisible.getLength() && mVisible.getLength() > 0.0);
}

void TKVScrollBar::resized()
{
    const int n = mVertical ? getHeight() : getWidth();
    // A bar 12 wide needs 24 + 32 = 56 pixels of length; below that the area is empty and paint
    // draws nothing.
    if (n < minimumThumb() + 32)
    {
        mAreaStart = n / 2;
        mAreaSize = 0;
    }
    else
    {
        mAreaStart = 0;
        mAreaSize = n;
    }
    // Needed besides updateThumb, which publishes only when the thumb itself changed, not when
    // just the area or the minimum did.
    updatePainterGeometry();
    updateThumb();
}

void TKVScrollBar::updateThumb()
{
    const double total = mTotal.getLength(), visible = mVisible.getLength();
    int size = total > 0.0 ? roundToInt (visible * mAreaSize / total) : mAreaSize;
    const int minimum = minimumThumb();
    // A raised thumb stays one pixel short of the area so that it can still move. An empty area
    // gives -1 here, which the limit below turns into 0.
    if (size < minimum)
        size = jmin (minimum, mAreaSize - 1);
    size = jlimit (0, jmax (0, mAreaSize), size);

    // The range offset is scaled to the free pixels, not to the whole area, so a raised thumb
    // still ends flush. Area 200, thumb 50, total 100, visible 25 at 75: 75 * 150 / 75 = 150, and
    // 150 + 50 = 200.
    int start = mAreaStart;
    if (total > visible)
        start += roundToInt ((mVisible.getStart() - mTotal.getStart()) * (mAreaSize - size) / (total - visible));

    applyVisibility();
    if (start != mThumbStart || size != mThumbSize)
    {
        mThumbStart = start;
        mThumbSize = size;
        updatePainterGeometry();
        markDirty();
    }
}

int TKVScrollBar::along (const MouseEvent& event) const
{
    return mVertical ? event.getPosition().y : event.getPosition().x;
}

void TKVScrollBar::mouseMove (const MouseEvent&)
{
    mPainter->hovered.store (isMouseOver (false));
}

void TKVScrollBar::mouseEnter (const MouseEvent&)
{
    mPainter->hovered.store (isMouseOver (false));
    markDirty();
}

void TKVScrollBar::mouseExit (const MouseEvent&)
{
    mPainter->hovered.store (isMouseOver (false));
    markDirty();
}

void TKVScrollBar::mouseDown (const MouseEvent& event)
{
    mDragging = false;
    // Drags are computed from these press values rather than step by step, so rounding does not
    // add up.
    mDragStartValue = mVisible.getStart();
    mDragStartPosition = mLastDragPosition = along (event);
    if (mDragStartPosition < mThumbStart)
        moveBy (-mVisible.getLength());
    else if (mDragStartPosition >= mThumbStart + mThumbSize)
        moveBy (mVisible.getLength());
    else
        mDragging = mAreaSize > minimumThumb() && mThumbSize < mAreaSize;
}

void TKVScrollBar::mouseDrag (const MouseEvent& event)
{
    const int position = along (event);
    if (mDragging && position != mLastDragPosition && mThumbSize < mAreaSize)
    {
        // The inverse of the thumb formula: with area 200, thumb 50, total 100 and visible 25, a
        // drag of 30 pixels moves the range by 30 * 75 / 150 = 15. setCurrentRange clamps whatever
        // overshoots.
        const double start = mDragStartValue
            + (position - mDragStartPosition) * (mTotal.getLength() - mVisible.getLength()) / (mAreaSize - mThumbSize);
        setCurrentRange ({ start, start + mVisible.getLength() });
    }
    mLastDragPosition = position;
}

void TKVScrollBar::mouseUp (const MouseEvent&)
{
    mDragging = false;
    markDirty();
}

void TKVScrollBar::mouseWheelMove (const MouseEvent&, const MouseWheelDetails& details)
{
    const MouseWheelDetails wheel = TKVWheel::normalise (details);
    // A delta of 0.3 is three steps; a tiny 0.02 is raised to one whole step. Zero stays zero, and
    // a positive delta moves the range towards its start.
    double increment = 10.0 * (mVertical ? wheel.deltaY : wheel.deltaX);
    if (increment < 0.0)
        increment = jmin (increment, -1.0);
    else if (increment > 0.0)
        increment = jmax (increment, 1.0);
    if (increment != 0.0)
        moveBy (-increment * mSingleStep);
}

//==============================================================================
void TKVScrollBar::Painter::setGeometry (const Geometry& g) noexcept
{
    const TKVPauseSpinLock::Guard guard (mLock);
    mGeometry = g;
}

TKVScrollBar::Painter::Geometry TKVScrollBar::Painter::getGeometry() noexcept
{
    const TKVPauseSpinLock::Guard guard (mLock);
    return mGeometry;
}

void TKVScrollBar::Painter::paint (SkCanvas* canvas)
{
    // One snapshot serves the whole paint, so start and size belong together.
    const Geometry g = getGeometry();
    if (g.areaSize <= 0)
        return;
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    const float width = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float height = sc ? float (sc->geometry.bounds.getHeight()) : 0.0f;

    SkPaint track;
    track.setColor (findColour (ScrollBar::trackColourId));
    canvas->drawRect (SkRect::MakeLTRB (0, 0, 1, height), track);

    const int t = g.minimumThumb < g.areaSize ? g.thumbSize : 0;
    SkColor thumb = findColour (ScrollBar::thumbColourId);
    if (hovered.load())
    {
        // Moves a channel a fifth of the way to white: 155 becomes 255 - 100 * 0.8 = 175. Alpha is
        // kept.
        auto lighten = [] (unsigned v) { return unsigned (255.0f - (255.0f - float (v)) * 0.8f); };
        thumb = SkColorSetARGB (SkColorGetA (thumb), lighten (SkColorGetR (thumb)), lighten (SkColorGetG (thumb)),
                                lighten (SkColorGetB (thumb)));
    }
    // The thumb is drawn one pixel short at both ends, so 50 pixels show as 48; the size tests
    // keep lengths from going negative.
    SkRect r;
    if (vertical)
        r = SkRect::MakeXYWH (2.0f, float (g.thumbStart + 1), width >= 4 ? width - 3 : 0.0f,
                              t >= 3 ? float (t - 2) : 0.0f);
    else
        r = SkRect::MakeXYWH (float (g.thumbStart + 1), 1.0f, t >= 3 ? float (t - 2) : 0.0f,
                              height >= 3 ? height - 2 : 0.0f);
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setColor (thumb);
    canvas->drawRRect (SkRRect::MakeRectXY (r, 4, 4), paint);
}
} // namespace juce
