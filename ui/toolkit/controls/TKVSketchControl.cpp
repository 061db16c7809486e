/*
 * Connects a parameter to a separate sketch component that draws it and handles its mouse input.
 * Mouse events are converted to the sketch's coordinates and passed on, while focus, tooltips and
 * value text stay with the control. The painter holds the drawing rectangle, corner radius and
 * angle; hitTest reads the rectangle and radius back, so what is drawn decides where the mouse is
 * accepted. Without a sketch the mouse handlers skip the forwarding and the rest still works.
 */
#include "ui/toolkit/controls/TKVSketchControl.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkRRect.h"
#include "product/range/TKVParameterRange.h"

#include <algorithm>

namespace juce
{

TKVControl::Options TKVSketchControl::makeOptions (const TKVControlDescription& row)
{
    Options o;
    o.typedEntryKind = row.unitCode == TKVUnitCode::hertz ? 3 : (row.unitCode == TKVUnitCode::none ? 2 : 1);
    o.wrapAround = row.unitCode == TKVUnitCode::none;
    // setTaps has to run before ignoreKeyRepeat copies tapEnabled, or the copy would hold the
    // default.
    o.gesturePerPress = true;
    o.setTaps (row);
    o.ignoreKeyRepeat = o.tapEnabled;
    return o;
}

TKVSketchControl::TKVSketchControl (TKVAudioParameter& p, uint32_t i, Component* sketch)
    : TKVSketchControl (p, TKVControlDescription::forIndex (i), sketch)
{
}

TKVSketchControl::TKVSketchControl (TKVAudioParameter& p, const TKVControlDescription& row, Component* sketch)
    : TKVControl (p, row, makeOptions (row)),
      mSketch (sketch)
{
    // The painter takes the current value as its starting point and is installed before
    // finishConstruction closes the set-up.
    mPainter = std::make_shared<ControlPainter> (*this, description, value.load());
    installPainter (mPainter);
    setMouseClickGrabsKeyboardFocus (true);
    changeRing ([] (TKVFocusRing::Data& ring) { ring.outset = 2.0f; });
    finishConstruction();
}

TKVSketchControl::~TKVSketchControl() = default;

MouseEvent TKVSketchControl::forSketch (const MouseEvent& event) const
{
    // Needs a non-null mSketch; the callers test it first.
    return event.getEventRelativeTo (mSketch);
}

void TKVSketchControl::mouseMove (const MouseEvent& event)
{
    if (mSketch != nullptr)
        mSketch->mouseMove (forSketch (event));
}

void TKVSketchControl::mouseEnter (const MouseEvent& event)
{
    if (tooltipsEnabled.load())
        showTooltip();
    if (mSketch != nullptr)
        mSketch->mouseEnter (forSketch (event));
}

void TKVSketchControl::mouseExit (const MouseEvent& event)
{
    withdrawTooltip();
    if (mSketch != nullptr)
        mSketch->mouseExit (forSketch (event));
}

void TKVSketchControl::mouseDown (const MouseEvent& event)
{
    withdrawTooltip();
    // In focus mode 0 each press takes keyboard focus; in other modes it takes the second click of
    // a multiple click.
    if (keyboardFocusMode == 0 || event.getNumberOfClicks() > 1)
        grabKeyboardFocus();
    if (mSketch != nullptr)
        mSketch->mouseDown (forSketch (event));
}

void TKVSketchControl::mouseUp (const MouseEvent& event)
{
    if (mSketch != nullptr)
        mSketch->mouseUp (forSketch (event));
}

void TKVSketchControl::mouseDrag (const MouseEvent& event)
{
    if (mSketch != nullptr)
        mSketch->mouseDrag (forSketch (event));
}

bool TKVSketchControl::hitTest (int x, int y)
{
    if (hitTestOnlyWhenDrawn && mPainter->off.load())
        return false;
    // An empty rectangle accepts no mouse input, so the control lets clicks through until the
    // sketch has an area.
    const auto area = mPainter->getArea();
    if (area.isEmpty())
        return false;
    Path outline;
    outline.addRoundedRectangle (area, mPainter->cornerRadius.load());
    return outline.contains (static_cast<float> (x), static_cast<float> (y));
}

void TKVSketchControl::focusGained (FocusChangeType cause)
{
    toFront (false);
    TKVControl::focusGained (cause);
}

void TKVSketchControl::updateValueDisplay()
{
    // The exchange stands first so that the flag is cleared even while typed text alone would
    // force the rebuild.
    if (textDirty.exchange (false) || ! typedText.isEmpty())
        rebuildValueText();
    auto text = String::fromUTF8 (description.name.c_str());
    if (showValueInTooltip)
        text += ": " + parameter->getTextWithUnit (convertFrom0to1AndSnap (index, value.load()));
    setTooltipText (text);
}

//==============================================================================
TKVSketchControl::ControlPainter::ControlPainter (TKVSketchControl& control, const TKVControlDescription& row,
                                                  float initialValue)
    : Painter (control, animationCount, row, initialValue)
{
}

TKVSketchControl::ControlPainter::~ControlPainter() = default;

void TKVSketchControl::ControlPainter::setArea (Rectangle<float> area) noexcept
{
    mArea.set (area);
}

Rectangle<float> TKVSketchControl::ControlPainter::getArea() noexcept
{
    return mArea.get();
}

void TKVSketchControl::ControlPainter::paintControl (SkCanvas* canvas, const Data& data)
{
    // Nothing is drawn in the cover pass. The body pass runs the external callback, and the text
    // pass goes on to the clipped value text.
    if (paintsCover())
        return;
    if (paintsBody() && ! off.load() && externalPaint)
        externalPaint (canvas, *this);
    const auto r = getArea();
    if (! paintsText() || off.load() || r.isEmpty())
        return;
    canvas->save();
    // The angle is stored in radians but Skia rotates in degrees. Turning before the clip makes
    // the rounded clip and the text turn together about the rectangle's centre.
    if (const float a = angle.load(); a != 0.0f)
        canvas->rotate (radiansToDegrees (a), r.getCentreX(), r.getCentreY());
    const float radius = cornerRadius.load();
    canvas->clipRRect (
        SkRRect::MakeRectXY (SkRect::MakeXYWH (r.getX(), r.getY(), r.getWidth(), r.getHeight()), radius, radius), true);
    if (data.textData != nullptr)
    {
        // A 60 by 30 rectangle leaves a text box of 52 by 28; the lower limit of zero keeps tiny
        // rectangles from giving negative sizes.
        const float w = std::max (r.getWidth() - 8.0f, 0.0f);
        const float h = std::max (r.getHeight() - 2.0f, 0.0f);
        if (data.textData->first.isReady())
            data.textData->first.draw (canvas, r.getX() + 4.0f, r.getY() - 3.0f, w, h, 1.0f);
        // The second line uses the same box 11.5 lower, so it starts 8.5 below the rectangle's
        // top.
        if (data.textData->second.isReady())
            data.textData->second.draw (canvas, r.getX() + 4.0f, r.getY() - 3.0f + 11.5f, w, h, 1.0f);
    }
    canvas->restore();
}

} // namespace juce
