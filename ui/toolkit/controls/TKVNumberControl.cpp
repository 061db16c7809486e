/*
 * Turns presses, drags and fine steps into parameter values and draws the result as text with a
 * level bar. mouseDown records the start value and origin, and mouseDrag turns the distance from
 * them into a new value through getValueForDrag or, with ctrl held, fineDrag. updateValueDisplay
 * refreshes the text, while the painter eases its own level towards the value it is handed. The
 * row's style picks one of three layouts: text over a strip, text alone, or a filled box with a
 * marker.
 */
#include "ui/toolkit/controls/TKVNumberControl.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkRRect.h"
#include "product/range/TKVParameterRange.h"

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

uint32_t withAlpha (uint32_t argb, uint32_t alpha) noexcept
{
    // alpha must stay within 0 to 255, as higher bits are shifted out. 0xFF336699 with alpha 38
    // becomes 0x26336699.
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}
} // namespace

//==============================================================================
TKVControl::Options TKVNumberControl::makeOptions (const TKVControlDescription& row)
{
    Options o;
    o.typedEntryKind = row.unitCode == TKVUnitCode::hertz && row.displayKind == TKVDisplayKind::frequency ? 3 : 1;
    o.gesturePerPress = true;
    o.setTaps (row);
    // Reads tapEnabled, so it has to stay after setTaps.
    o.ignoreKeyRepeat = o.tapEnabled;
    return o;
}

Rectangle<float> TKVNumberControl::textArea (float w, float h) noexcept
{
    if (h > 20.0f)
    {
        // The ends count as half circles of radius h / 2, and s is the width still free 10 px
        // above and below the centre. For 60 by 52 that is 2 * sqrt (676 - 100) + 8 = 56, giving
        // the area (2, 16, 56, 20).
        const float s = 2.0f * std::sqrt (std::max ((h * 0.5f) * (h * 0.5f) - 100.0f, 0.0f)) + (w - h);
        return { (w - s) * 0.5f, (h - 20.0f) * 0.5f, s, 20.0f };
    }
    return { h * 0.5f, 0.0f, w - h, h };
}

TKVNumberControl::TKVNumberControl (TKVAudioParameter& p, uint32_t i)
    : TKVNumberControl (p, TKVControlDescription::forIndex (i))
{
}

TKVNumberControl::TKVNumberControl (TKVAudioParameter& p, const TKVControlDescription& row)
    : TKVControl (p, row, makeOptions (row))
{
    construct();
}

void TKVNumberControl::construct()
{
    mBox = description.activeRect;
    mTextArea = textArea (mBox.getWidth(), mBox.getHeight());
    mDragLength = dragLength (mBox);
    // The painter starts at the current value, so its first paint doesn't sweep up from zero.
    mPainter = std::make_shared<ControlPainter> (*this, description, value.load(), mBox);
    installPainter (mPainter);

    const uint32_t colour = description.getControlColour (0);
    if (description.styleCode == Style::textLine)
        setRing ({ mBox.getX() - 2.0f, mBox.getY() + 2.0f, mBox.getWidth() + 4.0f, mBox.getHeight() - 4.0f },
                 description.cornerRadius, colour);
    else
        setRing (mBox, description.cornerRadius, colour);
    if (description.styleCode == Style::textOnly)
        changeRing ([] (TKVFocusRing::Data& ring) { ring.outset = 2.0f; });
    finishConstruction();
}

TKVNumberControl::~TKVNumberControl() = default;

//==============================================================================
void TKVNumberControl::mouseDown (const MouseEvent& event)
{
    dragStartValue = value.load();
    startValid = true;
    originSet = false;
    // A press taken as another action must not start a drag, so startValid is cleared and the
    // origin stays unset; mouseDrag tests both.
    if (handlePress (event) || handleModifierClick (event))
    {
        startValid = false;
        return;
    }
    dragOrigin = event.getPosition();
    originSet = true;
}

void TKVNumberControl::mouseDrag (const MouseEvent& event)
{
    if (restartDragIfModifiersChanged (event, mBox.getCentre()))
        return;
    if (! originSet || ! startValid)
        return;

    // Only shift alone or ctrl alone has a special meaning; combinations and alt fall through to
    // the plain drag. Shift swaps the granularity: with coarseGranularity 1 a plain drag uses 2
    // and shift uses 1, otherwise the reverse.
    const int keys = event.mods.getRawFlags()
        & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    const auto delta = (event.getPosition() - dragOrigin).toFloat();
    if (keys == ModifierKeys::shiftModifier)
        getValueForDrag (dragStartValue, delta, coarseGranularity == 1 ? 1 : 2);
    else if (keys == ModifierKeys::ctrlModifier)
        fineDrag (event);
    else
        getValueForDrag (dragStartValue, delta, coarseGranularity == 1 ? 2 : 1);
}

// Whole fine steps by the pixels one step takes, three times over; re-based after each change.
void TKVNumberControl::fineDrag (const MouseEvent& event)
{
    const auto delta = event.getPosition() - dragOrigin;
    const float d = static_cast<float> (description.horizontal ? delta.x : -delta.y);
    if (std::abs (d) <= 1.0f)
        return;
    const float v = convertFrom0to1AndSnap (index, dragStartValue);
    const float step = static_cast<float> (getParameterStep (index, v, StepGranularity::Grid).ratio());
    // p is how many pixels one step covers in an ordinary drag. The floor of 1 avoids dividing by
    // zero when a step adds no distance. With a drag length of 124 and a step worth 0.01, p is
    // 1.24 and a step takes 3.72 px, so 8 px rounds to 2 steps.
    const float p = std::abs (convertTo0to1 (index, v + (d < 0.0f ? -step : step)) - dragStartValue) * mDragLength;
    const int n = static_cast<int> (std::lround (d / (std::max (p, 1.0f) * 3.0f)));
    const float stepped = offsetBySteps (v, n);
    // The origin is kept when nothing changed, so small movements add up until they reach a step.
    if (stepped == v)
        return;
    dragStartValue = setRealValue (stepped, false);
    dragOrigin = event.getPosition();
}

float TKVNumberControl::getValueForDrag (float start, Point<float> delta, int granularity)
{
    // A travel of mDragLength covers the whole range: with 124 px, dragging up 31 px from 0.5
    // gives 0.75.
    float v = description.horizontal ? start + delta.x / mDragLength : start - delta.y / mDragLength;
    // Written as a negated test so that NaN also enters the branch and ends as 0.
    if (! (v > 0.0f && v < 1.0f))
        v = v >= 1.0f ? 1.0f : 0.0f;
    return setNormalisedWithGranularity (v, granularity);
}

void TKVNumberControl::updateMouseCursor()
{
    if (learnMode)
        setMouseCursor (MouseCursor::ParentCursor);
    else
        setMouseCursor (description.horizontal ? MouseCursor::LeftRightResizeCursor : MouseCursor::UpDownResizeCursor);
}

void TKVNumberControl::updateValueDisplay()
{
    mPainter->animations[valueAnimation].setDurationMs (150.0f);
    // The exchange stands first so the flag is cleared even while typed text forces a rebuild on
    // each call.
    if (textDirty.exchange (false) || ! typedText.isEmpty())
        rebuildValueText();
}

// The width the painter draws the text in: the strip of style 11, the box less 2 px each side
// for style 9, else the box less the 4 px each side the marker keeps clear.
float TKVNumberControl::getValueTextRoom() const
{
    if (description.styleCode == Style::textLine)
        return mBox.getWidth();
    return mBox.getWidth() - (description.styleCode == Style::textOnly ? 4.0f : 8.0f);
}

//==============================================================================
TKVNumberControl::ControlPainter::ControlPainter (TKVNumberControl& control, const TKVControlDescription& row,
                                                  float initialValue, Rectangle<float> box)
    : Painter (control, animationCount, row, initialValue),
      mBox (box),
      mVertical (! row.horizontal),
      mLevel (initialValue)
{
}

TKVNumberControl::ControlPainter::~ControlPainter() = default;

void TKVNumberControl::ControlPainter::paintControl (SkCanvas* canvas, const Data& data)
{
    if (paintsCover())
        return;
    // Easing advances only in a pass that paints the body, so a pass for the text alone reuses the
    // level.
    if (paintsBody())
        mLevel = std::clamp (animations[valueAnimation].approach (mLevel, data.value), 0.0f, 1.0f);
    const uint32_t d = mRow.getControlColour (data.theme);
    SkPaint bar;
    bar.setAntiAlias (true);
    bar.setColor (withAlpha (d, 38));
    const auto& b = mBox;
    const Style style = mRow.styleCode;
    const auto* line = data.textData != nullptr && data.textData->first.isReady() ? &data.textData->first : nullptr;

    canvas->save();
    // The strip layout isn't clipped, and its text can lie outside the box: at a height of 24 it
    // starts at 12 - 12 - 4 = -4.
    if (style != Style::textLine)
        canvas->clipRRect (SkRRect::MakeRectXY (toSk (b), mRow.cornerRadius, mRow.cornerRadius), true);

    if (style == Style::textLine)
    {
        const float half = b.getHeight() * 0.5f;
        const Rectangle<float> track (b.getX(), b.getY() + half + 4.0f, b.getWidth(), 6.0f);
        if (paintsBody())
        {
            canvas->drawRect (toSk (track), bar);
            SkPaint fill;
            fill.setAntiAlias (true);
            fill.setColor (withAlpha (d, 217));
            canvas->drawRect (toSk (track.withWidth (b.getWidth() * mLevel)), fill);
        }
        if (line != nullptr && paintsText())
            line->draw (canvas, b.getX(), b.getY() + half - 12.0f - 4.0f, b.getWidth(), 12.0f, 1.0f);
    }
    else if (style == Style::textOnly)
    {
        if (line != nullptr && paintsText())
            line->draw (canvas, b.getX() + 2.0f, b.getY(), b.getWidth() - 4.0f, b.getHeight(), 1.0f);
    }
    else
    {
        const SkRect textBounds = line != nullptr ? line->getBounds() : SkRect::MakeEmpty();
        const float textWidth = textBounds.width();
        const float textHeight = textBounds.height();
        // The knob radius is 2 px at the middle and grows to 4 px at either end, where the box
        // clip cuts off the outer half; at 0.375 it is 3 px.
        const float knob = 2.0f + 2.0f * std::sqrt (std::abs (1.0f - 2.0f * mLevel));
        SkPaint marker;
        marker.setAntiAlias (true);
        // The marker stays outside the text's rounded box.
        const float gapY = mVertical ? 3.0f : 2.0f;
        const Rectangle<float> textBox (b.getCentreX() - textWidth * 0.5f - 4.0f,
                                        b.getCentreY() - textHeight * 0.5f - gapY, textWidth + 8.0f,
                                        textHeight + 2.0f * gapY);
        canvas->save();
        canvas->clipRRect (SkRRect::MakeRectXY (toSk (textBox), 2.0f, 2.0f), SkClipOp::kDifference, true);
        if (paintsBody() && mVertical)
        {
            // Level 0 is at the bottom edge: 0.25 in a 40 px high box puts the marker 30 px down
            // and fills the lowest 10 px.
            const float y = b.getY() + (1.0f - mLevel) * b.getHeight();
            canvas->drawRect (SkRect::MakeLTRB (b.getX(), y, b.getRight(), b.getBottom()), bar);
            marker.setColor (withAlpha (d, 178));
            canvas->drawRect (SkRect::MakeXYWH (b.getX(), y - 0.5f, b.getWidth(), 1.0f), marker);
            canvas->drawCircle (b.getCentreX(), y, knob, marker);
        }
        else if (paintsBody())
        {
            const float x = b.getX() + mLevel * b.getWidth();
            canvas->drawRect (SkRect::MakeLTRB (b.getX(), b.getY(), x, b.getBottom()), bar);
            marker.setColor (withAlpha (d, 204));
            canvas->drawRect (SkRect::MakeXYWH (x - 0.5f, b.getY(), 1.0f, b.getHeight()), marker);
            canvas->drawCircle (x, b.getCentreY(), knob, marker);
        }
        // Lifts the cut-out around the text before the text itself is drawn, otherwise the text
        // would be clipped away.
        canvas->restore();
        if (line != nullptr && paintsText())
            line->draw (canvas, b.getX(), b.getY(), b.getWidth(), b.getHeight(), 1.0f);
    }
    canvas->restore();
}

} // namespace juce
