/*
 * Turns mouse and key input into parameter changes and moves a thumb along a track to show the
 * value. The thumb rectangle lives in a local frame centred across the track, and frameTransform
 * places that frame in the component; painting, hit testing and the focus ring share this mapping.
 * A press fixes a start point and a start value, drags work from that pair, and release clears it.
 * On updates updateValueDisplay rebuilds the text, moves the thumb towards its target and hands
 * the rectangle to the painter through a locked copy. Modes 1 and 2 are the two halves of a range
 * and get their own offsets and hit areas.
 */
#include "ui/toolkit/controls/TKVSlider.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkRRect.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/look/TKVColorPalette.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
using Style = TKVStyleCode;

SkRect toSk (Rectangle<float> r) noexcept
{
    return SkRect::MakeXYWH (r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

SkMatrix toSk (const AffineTransform& t) noexcept
{
    // Both libraries keep the translation in the third column, so the six values go over row by
    // row, with the affine bottom row added.
    return SkMatrix::MakeAll (t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0.0f, 0.0f, 1.0f);
}

uint32_t withAlpha (uint32_t argb, uint32_t alpha) noexcept
{
    // Replaces the old alpha instead of scaling it; alpha is expected in 0 to 255.
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

bool insideRounded (Rectangle<float> r, float radius, Point<float> p)
{
    Path outline;
    outline.addRoundedRectangle (r, radius);
    return outline.contains (p);
}
} // namespace

//==============================================================================
TKVSlider::Geometry TKVSlider::Geometry::make (const TKVControlDescription& row, int mode, float size)
{
    Geometry g;
    g.row = row;
    g.mode = mode;
    g.thickness = size;
    // A standard thumb starts as a square of the given size; other styles have a fixed length of
    // 20.
    g.length = row.styleCode == Style::standard ? size : 20.0f;
    g.trackX = row.activeRect.getX();
    g.trackY = row.activeRect.getY();
    g.trackWidth = row.activeRect.getWidth();
    g.trackHeight = row.activeRect.getHeight();
    // In modes other than 0 the gap of 11 is split evenly about the track's centre by
    // frameTransform and hitTest.
    g.labelOffset = mode == 0 ? 0.0f : 11.0f;
    return g;
}

TKVControl::Options TKVSlider::makeOptions (const TKVControlDescription& row)
{
    Options o;
    if (row.unitCode == TKVUnitCode::hertz)
        o.typedEntryKind = row.displayKind == TKVDisplayKind::frequency ? 3 : 1;
    else
        o.typedEntryKind = row.unitCode == TKVUnitCode::ratio ? 4 : 1;
    o.gesturePerPress = true;
    // Fills the tap settings first, because ignoreKeyRepeat is taken from tapEnabled on the next
    // line.
    o.setTaps (row);
    o.ignoreKeyRepeat = o.tapEnabled;
    return o;
}

TKVSlider::TKVSlider (TKVAudioParameter& p, uint32_t i, int mode, int size)
    : TKVSlider (p, TKVControlDescription::forIndex (i), mode, size)
{
}

TKVSlider::TKVSlider (TKVAudioParameter& p, const TKVControlDescription& row, int mode, int size)
    : TKVControl (p, row, makeOptions (row))
{
    construct (mode, size);
}

void TKVSlider::construct (int mode, int size)
{
    // The geometry is built once and shared as const with the painter, so both sides can read it
    // without a lock.
    mGeometry = std::make_shared<const Geometry> (Geometry::make (description, mode, static_cast<float> (size)));
    mThumb = { 0.0f, 0.0f, mGeometry->thickness, mGeometry->length };

    // Later tests override earlier ones: a standard slider gets 2.0 even when its mode is not 0.
    if (mode != 0)
        mRingInset = 2.5f;
    if (description.styleCode == Style::textLine)
        mRingInset = 1.0f;
    if (description.styleCode == Style::standard)
        mRingInset = 2.0f;
    changeRing ([inset = mRingInset] (TKVFocusRing::Data& ring) { ring.outset = inset; });

    mPainter = std::make_shared<ControlPainter> (*this, mGeometry, value.load());
    installPainter (mPainter);
    // The start position needs the final mRingInset, because the inset takes part in the shift at
    // the track's ends. It is published before finishConstruction so that the painter has a valid
    // thumb from the start.
    mThumb = thumbTarget (*mGeometry, value.load(), { mGeometry->thickness, mGeometry->length }, mRingInset,
                          description.bounds.getWidth());
    mPainter->setThumb (mThumb);
    finishConstruction();
}

TKVSlider::~TKVSlider() = default;

//==============================================================================
AffineTransform TKVSlider::frameTransform (const Geometry& g, Rectangle<float> r, float componentHeight,
                                           bool rangeOffset)
{
    // For range thumbs, d runs from 1 at the track's left end to -1 at its right end, so the
    // optional shift pulls the thumb towards the middle. A thumb 40 wide at the left end moves 40
    // * 0.5 * 0.33 = 6.6 to the right.
    if (g.mode == 1 || g.mode == 2)
    {
        const float d = rangeOffset ? (g.trackCentreX() - r.getCentreX()) / (g.trackWidth * 0.5f) : 0.0f;
        const float lift = r.getHeight() / (g.style() == Style::standard ? 12.0f : 4.0f);
        // The thumb is centred on y = 0, so ty is its centre in the component. With a length of 20
        // in a non-standard style, lift is 5: mode 2 puts the centre 15.5 below the top, mode 1
        // 15.5 above the bottom.
        const float ty = g.mode == 2 ? g.labelOffset * 0.5f + 5.0f + lift
                                     : componentHeight - g.labelOffset * 0.5f - 5.0f - lift;
        return AffineTransform::translation (d * r.getWidth() * 0.5f * 0.33f, ty);
    }
    if (g.mode != 0)
        return {};
    if (g.style() == Style::textLine)
        return AffineTransform::translation (g.thickness * 0.5f, 0.0f);
    if (g.row.horizontal)
    {
        const float degrees = g.style() == Style::standard ? 0.0f : 44.0f;
        // The pivot is the thumb's own centre on the track axis, so the 44 degree tilt leaves its
        // position along the track unchanged. The move down to the track comes after the rotation.
        return AffineTransform::rotation (degreesToRadians (-degrees), r.getCentreX(), 0.0f)
            .translated (0.0f, g.trackCentreY());
    }
    return AffineTransform::translation (g.trackCentreX(), 0.0f);
}

Rectangle<float> TKVSlider::thumbTarget (const Geometry& g, float v, Point<float> size, float inset, float controlWidth)
{
    const float w = size.x;
    const float h = size.y;
    // A vertical track has its maximum at the top. With a track of 100 starting at 10, a value of
    // 0.25 and a height of 20, the centre is at 85 and the top at 75.
    if (! g.row.horizontal)
        return { -w * 0.5f, (1.0f - v) * g.trackHeight + g.trackY - h * 0.5f, w, h };

    const float p = g.row.inverted ? 1.0f - v : v;
    float x = p * g.trackWidth + g.trackX - w * 0.5f;
    if (g.style() == Style::standard)
    {
        // The smaller free space beside the track limits how far a wide thumb may stick out. With
        // a width of 40, an inset of 2 and a margin of 10 the excess is 12: the thumb moves 12
        // right at p = 0, not at all at 0.5, and 12 left at 1.
        const float margin = std::min (g.trackX, controlWidth - (g.trackX + g.trackWidth));
        // Shifted inward by the displayed position, so an inverted row is pulled in too.
        if (w * 0.5f + inset > margin)
            x += (w * 0.5f + inset - margin) * (1.0f - 2.0f * p);
    }
    return { x, -h * 0.5f, w, h };
}

Point<float> TKVSlider::thumbCentreInParent() const
{
    auto centre = mThumb.getCentre();
    // Leaves out the range shift, so the result follows the value's plain position on the track.
    // The component's position is added before its own transform, which JUCE applies in the
    // parent's space.
    frameTransform (*mGeometry, mThumb, static_cast<float> (getHeight()), false).transformPoint (centre.x, centre.y);
    centre += getPosition().toFloat();
    if (! getTransform().isIdentity())
        getTransform().transformPoint (centre.x, centre.y);
    return centre;
}

//==============================================================================
void TKVSlider::showValueText()
{
    if (description.styleCode != Style::standard)
        return;
    // The flag changes the target size in updateValueDisplay; the triggered animation makes that
    // method recompute the thumb even though the value has not moved.
    mValueTextShown = true;
    mPainter->showValueText.store (true);
    auto& thumbAnimation = mPainter->animations[valueAnimation];
    thumbAnimation.skip.store (true);
    triggerAnimation (mPainter->animations, valueAnimation);
    needsUpdate.store (true);
}

void TKVSlider::hideValueText()
{
    if (description.styleCode != Style::standard)
        return;
    mValueTextShown = false;
    // Text being typed keeps the painter's text visible even after the other reason for showing it
    // has ended.
    mPainter->showValueText.store (mTypedEntry);
    mPainter->animations[valueAnimation].skip.store (true);
    triggerAnimation (mPainter->animations, valueAnimation);
    needsUpdate.store (true);
}

void TKVSlider::typedTextChanged (const String& text)
{
    if (description.styleCode != Style::standard)
        return;
    // Kept apart from mValueTextShown so that ending one reason does not hide text the other still
    // needs.
    mTypedEntry = text.isNotEmpty();
    mPainter->showValueText.store (mValueTextShown || mTypedEntry);
}

bool TKVSlider::onThumb (Point<float> point) const
{
    // The point is taken back into the thumb's upright frame, because a tilted thumb cannot be
    // tested as a rectangle in component coordinates. The range shift is included, as it is when
    // painting.
    const auto toFrame = frameTransform (*mGeometry, mThumb, static_cast<float> (getHeight()), true).inverted();
    return insideRounded (mThumb, description.cornerRadius, point.transformedBy (toFrame));
}

bool TKVSlider::isInActiveArea (Point<float> point)
{
    return onThumb (point);
}

void TKVSlider::mouseDown (const MouseEvent& event)
{
    // Read before handlePress, so the drag starts from the value held before the press was
    // handled. Both flags are cleared first, so an early return leaves mouseDrag with nothing to
    // work from.
    const float remembered = parameter->getValue();
    mDragStartSet = false;
    mDragStartValueSet = false;
    if (handlePress (event))
        return;
    dragStartValue = remembered;
    mDragStartValueSet = true;
    if (handleModifierClick (event))
    {
        // A modifier click that was handled must not turn into a drag, so the start value is
        // withdrawn.
        mDragStartValueSet = false;
        return;
    }

    const int keys = event.mods.getRawFlags()
        & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    if ((keys & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier)) != 0)
        showValueText();

    const auto press = event.position;
    // A press on the thumb starts a drag without moving the value. For range sliders the same
    // holds for a press that began on another component and was passed on.
    if (onThumb (press) || (event.originalComponent != this && mGeometry->mode != 0))
    {
        mDragStart = press;
        mDragStartSet = true;
        return;
    }

    const bool horizontal = description.horizontal;
    // Ctrl by itself skips the click zones; Ctrl together with Shift or Alt does not.
    if (keys != ModifierKeys::ctrlModifier)
    {
        const float along = horizontal ? press.x : press.y;
        for (const auto& zone : description.clickZones)
        {
            // Both zone edges are exclusive and the first match wins. For horizontal sliders top
            // and bottom are compared with x.
            if (along > zone.top && along < zone.bottom)
            {
                dragStartValue = setRealValue (zone.value, false);
                mDragStart = press;
                mDragStartSet = true;
                return;
            }
        }
    }

    // The value moves so that the thumb centre lands under the press.
    auto centre = mThumb.getCentre();
    // The centre must be in component coordinates, with the range shift, to be comparable with the
    // press. On a vertical slider a centre at 80 and a press at 50 give a delta of -30, and the
    // value moves by that distance.
    frameTransform (*mGeometry, mThumb, static_cast<float> (getHeight()), true).transformPoint (centre.x, centre.y);
    mDragStart = horizontal ? Point<float> (centre.x, 0.0f) : Point<float> (0.0f, centre.y);
    const Point<float> delta (horizontal ? press.x - centre.x : 0.0f, horizontal ? 0.0f : press.y - centre.y);
    if (delta.x != 0.0f || delta.y != 0.0f)
    {
        dragStartValue = getValueForDrag (dragStartValue, delta, getGranularity (keys));
        // The jump is already in dragStartValue, so later travel must count from the press, not
        // from the old centre.
        mDragStart = press;
    }
    mDragStartSet = true;
}

void TKVSlider::mouseDrag (const MouseEvent& event)
{
    // When the modifiers change, the drag begins again from the new origin and the current value,
    // so that travel made under the old granularity is not converted again under the new one.
    if (restartDragIfModifiersChanged (event, mThumb.getCentre()))
    {
        if (originSet)
        {
            mDragStart = dragOrigin.toFloat();
            mDragStartSet = true;
        }
        if (startValid)
        {
            dragStartValue = value.load();
            mDragStartValueSet = true;
        }
        return;
    }
    if (! mDragStartSet || ! mDragStartValueSet)
        return;

    // Travel is measured from the start of the drag and rounded to whole pixels.
    const auto delta = (event.position - mDragStart).roundToInt();
    const int keys = event.mods.getRawFlags()
        & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    if ((keys & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier)) != 0)
        showValueText();

    const int granularity = getGranularity (keys);
    if (granularity == 0)
        fineDrag (delta);
    else
        getValueForDrag (dragStartValue, delta.toFloat(), granularity);
}

// One fine step per whole two step lengths of pointer travel (truncated, not
// rounded, so a shorter drag never moves), re-based after each step.
void TKVSlider::fineDrag (Point<int> delta)
{
    const bool horizontal = description.horizontal;
    const int along = horizontal ? delta.x : delta.y;
    if (along == 0)
        return;

    const float e = convertFrom0to1AndSnap (index, dragStartValue);
    const auto step = getParameterStep (index, e, StepGranularity::Grid);
    const float unit = static_cast<float> (step.ratio());
    // The probe is one step in the direction of the drag, since steps may differ in size on either
    // side of the value. Vertical travel is reversed because y grows downwards.
    const float probe = horizontal ? (along >= 1 ? unit : -unit) : (along < 1 ? unit : -unit);
    const float span = horizontal ? mGeometry->trackWidth : mGeometry->trackHeight;
    // Converts one step to pixels of track. If a step covers 0.01 of a 200 pixel track, perStep is
    // 2 and each step costs 4 pixels: a travel of 9 gives two steps, a travel of 3 none.
    const float perStep = std::abs (convertTo0to1 (index, e + probe) - dragStartValue) * span;
    // The minimum of 1 prevents a division by zero when the probe lands on the starting value, as
    // it can at the end of the range.
    const int k = static_cast<int> (static_cast<float> (along) / std::max (2.0f * perStep, 1.0f));
    const float stepped = offsetBySteps (e, horizontal ? k : -k);
    // Returning before the start point moves lets short travel build up over several events until
    // it is enough for a step.
    if (stepped == e)
        return;
    dragStartValue = setRealValue (stepped, false);
    // The whole delta is consumed, including any remainder: of 9 pixels at 4 per step, the last
    // one is not carried over.
    mDragStart += delta.toFloat();
}

void TKVSlider::mouseUp (const MouseEvent& event)
{
    // In this focus mode a slider may be dragged without having focus; focusLost would then not
    // come to hide the text, so release does it.
    if (keyboardFocusMode == 1 && ! hasKeyboardFocus (true))
        hideValueText();
    // The base class handles the release while the drag state is still set; the flags are cleared
    // afterwards.
    TKVControl::mouseUp (event);
    mDragStartSet = false;
    mDragStartValueSet = false;
}

bool TKVSlider::hitTest (int x, int y)
{
    if (mGeometry->mode == 0)
        return TKVControl::hitTest (x, y);
    // The base test must pass first; the range halves then narrow it further.
    if (! TKVControl::hitTest (x, y))
        return false;
    const float fx = static_cast<float> (x);
    const float fy = static_cast<float> (y);
    const float half = mGeometry->labelOffset * 0.5f;
    // Mode 1 takes the side above the track and mode 2 the side below, leaving a band of 11
    // between them to neither. With the track centre at 30, mode 1 accepts y below 24.5.
    if (mGeometry->mode == 1)
        return fx >= 0.0f && fx < static_cast<float> (getWidth()) && fy >= 0.0f
            && fy < mGeometry->trackCentreY() - half;
    // The slider's own y is subtracted here: with the track centre at 30 and the slider at y = 20,
    // mode 2 accepts from 15.5 down.
    return fy >= mGeometry->trackCentreY() + half - static_cast<float> (getY()) && fx < static_cast<float> (getWidth())
        && fy < static_cast<float> (getHeight());
}

void TKVSlider::focusLost (FocusChangeType cause)
{
    hideValueText();
    TKVControl::focusLost (cause);
    // A key held while focus moves away may send its release elsewhere, so a gesture still open
    // for the keys is ended here. Using find avoids adding an entry for a source that has none.
    const auto count = parameter->mGestureCounts.find (keySource);
    if (count != parameter->mGestureCounts.end() && count->second > 0)
        parameter->endGesture (keySource);
}

void TKVSlider::stepByKey (const KeyRecord& key)
{
    showValueText();
    TKVControl::stepByKey (key);
}

//==============================================================================
void TKVSlider::animateThumb (Rectangle<float> target)
{
    const auto& thumbAnimation = mPainter->animations[valueAnimation];
    // With no animation running the thumb goes straight to its target, which is how a size change
    // from new text takes effect at once.
    if (! thumbAnimation.running.load())
    {
        mThumb = target;
        return;
    }
    const float w = thumbAnimation.approach (mThumb.getWidth(), target.getWidth());
    const float h = thumbAnimation.approach (mThumb.getHeight(), target.getHeight());
    // Size and the coordinate along the track approach the target gradually; the coordinate across
    // it is taken from the target directly. Rebuilding around the centre makes the thumb grow
    // evenly on both sides.
    auto centre = target.getCentre();
    if (description.horizontal)
        centre.x = thumbAnimation.approach (mThumb.getCentreX(), target.getCentreX());
    else
        centre.y = thumbAnimation.approach (mThumb.getCentreY(), target.getCentreY());
    mThumb = Rectangle<float> (w, h).withCentre (centre);
}

// Style 10, vertical: the thumb grows around the track's centre to the text's width and its
// padding; the widest thumb that stays inside the control holds the room.
float TKVSlider::getValueTextRoom() const
{
    if (description.styleCode != Style::standard || description.horizontal || mGeometry->mode != 0)
        return 0.0f;
    const float centre = mGeometry->trackCentreX();
    // A centre at 20 in a control 50 wide gives a margin of 20, so the text may use 40 less the
    // padding. Zero means that no room is given.
    const float margin = std::min (centre, description.bounds.getWidth() - centre);
    return std::max (2.0f * margin - thumbPadding(), 0.0f);
}

uint32_t TKVSlider::getValueTextColour (int theme) const
{
    return description.styleCode == Style::standard ? description.getTextColourOnControl (theme)
                                                    : TKVControl::getValueTextColour (theme);
}

void TKVSlider::updateValueDisplay()
{
    // The exchange comes first so that the flag is always consumed, even when typed text would
    // force a rebuild anyway.
    const bool rebuilt = textDirty.exchange (false) || ! typedText.isEmpty();
    if (rebuilt)
    {
        rebuildValueText();
        const auto text = mPainter->stagingData().textData;
        if (text != nullptr)
        {
            // The bounds are stored before the target size is worked out below, so the thumb is
            // fitted to the text just built.
            const auto b = text->first.getBounds();
            mTextBounds = { b.x(), b.y(), b.width(), b.height() };
        }
        if (description.styleCode == Style::standard)
            setTooltipText (String::fromUTF8 (description.name.c_str()) + ": "
                            + parameter->getTextWithUnit (convertFrom0to1AndSnap (index, value.load())));
    }

    auto& thumbAnimation = mPainter->animations[valueAnimation];
    const bool standard = description.styleCode == Style::standard;
    // A standard thumb is also recomputed after a rebuild without animation, because the new text
    // may need another width. Otherwise a resting thumb is left alone.
    if (thumbAnimation.running.load() || (standard && rebuilt))
    {
        Point<float> size (mGeometry->thickness, mGeometry->length);
        // The height is the text's plus 6 but at least 19: text 11 high gives 19, text 15 high
        // gives 21.
        if (standard && (mValueTextShown || mTypedEntry))
            size = { mTextBounds.getWidth() + thumbPadding(), std::max (mTextBounds.getHeight() + 6.0f, 19.0f) };
        const auto target = thumbTarget (*mGeometry, value.load(), size, mRingInset, description.bounds.getWidth());
        // Set before animateThumb uses the animation. A drag gets the shorter time so that the
        // thumb stays close to the pointer.
        thumbAnimation.setDurationMs (dragMoved ? 50.0f : 100.0f);
        animateThumb (target);
        mPainter->setThumb (mThumb);
        // Emitted after the new rectangle is stored and published, so listeners that ask for the
        // thumb's centre get the moved one.
        thumbMoved.emit();
    }

    // Computed after the thumb has moved, so the ring gets the frame the thumb is drawn in and
    // follows its tilt and shift.
    const auto frame = frameTransform (*mGeometry, mThumb, static_cast<float> (getHeight()), true);
    const int theme = mPainter->stagingData().theme;
    const uint32_t colour = description.styleCode == Style::textLine ? description.getAccentColour (theme)
                                                                     : description.getControlColour (theme);
    changeRing ([&frame, this] (TKVFocusRing::Data& ring) {
        ring.transform[0] = frame.mat00;
        ring.transform[1] = frame.mat01;
        ring.transform[2] = frame.mat02;
        ring.transform[3] = frame.mat10;
        ring.transform[4] = frame.mat11;
        ring.transform[5] = frame.mat12;
        if (description.styleCode == Style::textLine)
            ring.shape = 3;
    });
    setRing (mThumb, description.cornerRadius, colour);
}

//==============================================================================
TKVSlider::ControlPainter::ControlPainter (TKVSlider& slider, std::shared_ptr<const Geometry> geometry,
                                           float initialValue)
    : Painter (slider, animationCount, geometry->row, initialValue),
      mGeometry (std::move (geometry))
{
}

TKVSlider::ControlPainter::~ControlPainter() = default;

void TKVSlider::ControlPainter::setThumb (Rectangle<float> thumb) noexcept
{
    mThumb.set (thumb);
}

Rectangle<float> TKVSlider::ControlPainter::getThumb() noexcept
{
    return mThumb.get();
}

void TKVSlider::ControlPainter::paintControl (SkCanvas* canvas, const Data& data)
{
    // Read once under the lock and used throughout, so outline, text and line agree even if the
    // thumb moves during the paint.
    const auto thumb = getThumb();
    const auto& g = *mGeometry;
    const Style style = g.style();
    const uint32_t q = mRow.getControlColour (data.theme);
    const float radius = mRow.cornerRadius;
    const SkRRect outline = SkRRect::MakeRectXY (toSk (thumb), radius, radius);

    canvas->save();
    // The height comes from the row here and from the component in onThumb. Mode 1 thumbs are
    // placed from the bottom, so drawing and hit testing agree as long as the two heights are
    // equal.
    canvas->concat (toSk (frameTransform (g, thumb, mRow.bounds.getHeight(), true)));

    if (paintsCover())
    {
        // The faded thumb hides the scale under it as the opaque one does.
        if (style != Style::textLine)
        {
            SkPaint clear;
            clear.setAntiAlias (true);
            clear.setBlendMode (SkBlendMode::kClear);
            canvas->drawRRect (outline, clear);
        }
        canvas->restore();
        return;
    }

    if (paintsBody() && style != Style::textLine)
    {
        // The shadow is the thumb's outline in a translucent colour, painted before the body. The
        // outlined style has a radius of 0 and so gets a sharp tint of its own colour instead of a
        // blur.
        uint32_t shadow = withAlpha (0xFF000000u, 38);
        float r = 12.0f;
        if (style == Style::standard)
        {
            shadow = withAlpha (0xFF000000u, data.theme == 1 ? 178u : 71u);
            r = 4.0f;
        }
        else if (style == Style::outlined)
        {
            shadow = withAlpha (q, 26);
            r = 0.0f;
        }
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setColor (shadow);
        if (r > 0.0f)
            paint.setMaskFilter (
                SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (r * 0.5f)));
        canvas->save();
        canvas->drawRRect (outline, paint);
        canvas->restore();
    }

    SkPaint fill;
    fill.setAntiAlias (true);
    if (paintsBody() && style == Style::outlined)
    {
        // The inside is erased first, or the tint and the scale would show through the translucent
        // fill. The fill comes after the stroke and covers its inner half.
        SkPaint clear;
        clear.setBlendMode (SkBlendMode::kClear);
        canvas->drawRRect (outline, clear);
        SkPaint stroke;
        stroke.setAntiAlias (true);
        stroke.setStyle (SkPaint::kStroke_Style);
        stroke.setStrokeWidth (1.0f);
        stroke.setColor (withAlpha (q, 191));
        canvas->drawRRect (outline, stroke);
        fill.setColor (withAlpha (findColour (TKVColorPalette::backgroundColourId), 191));
        canvas->drawRRect (outline, fill);
    }
    else if (paintsBody() && style != Style::textLine)
    {
        fill.setColor (q);
        canvas->drawRRect (outline, fill);
    }

    const auto text = data.textData;
    if (paintsText() && text != nullptr && text->first.isReady())
    {
        const auto& line = text->first;
        const float textWidth = line.getBounds().width();
        if (style == Style::standard)
        {
            // While the thumb is still growing and narrower than its text, no text is drawn, so it
            // does not stick out over the edges.
            if (showValueText.load() && thumb.getWidth() >= textWidth)
            {
                // A faded thumb is drawn whole under its text, in whose colour the text was chosen.
                if (! paintsBody())
                {
                    fill.setColor (q);
                    canvas->drawRRect (outline, fill);
                }
                line.draw (canvas, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(), 1.0f);
            }
        }
        else if (style == Style::textLine)
        {
            line.draw (canvas, thumb.getX(), thumb.getY(), g.trackX + g.trackWidth, thumb.getHeight(), 1.0f);
        }
        else
        {
            float shift = 0.0f;
            if (textWidth > thumb.getWidth())
            {
                // Text wider than the thumb is cut at the outline and its box moved left by half
                // the excess: 50 in a thumb of 40 moves it by 5. The clip lasts until the final
                // restore.
                canvas->clipRRect (outline, true);
                shift = (textWidth - thumb.getWidth()) * 0.5f;
            }
            line.draw (canvas, thumb.getX() - shift, thumb.getY(), thumb.getWidth(), thumb.getHeight(), 1.0f);
        }
    }
    if (paintsBody() && style == Style::textLine && text != nullptr && text->first.isReady())
    {
        SkPaint accent;
        accent.setAntiAlias (true);
        accent.setStyle (SkPaint::kStroke_Style);
        accent.setStrokeWidth (3.0f);
        accent.setColor (mRow.getAccentColour (data.theme));
        // The line fills the space before the text and stops 4 short of it: with a track ending at
        // 200 and text 30 wide, it ends 166 from the thumb's left edge.
        const float y = thumb.getCentreY() - 0.5f;
        const float textWidth = text->first.getBounds().width();
        canvas->drawLine (thumb.getX() + 8.25f, y, thumb.getX() + g.trackX + g.trackWidth - textWidth - 4.0f, y,
                          accent);
    }
    canvas->restore();
}

} // namespace juce
