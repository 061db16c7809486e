/*
 * Paints the common parts of a control: background and label drawings, hover corners, lock markers
 * and the fades for inactive controls and taps. A frame reads one data record and uses it
 * throughout, while drawings and marker paths are cached between frames. The control's own content
 * comes from paintControl, which paint calls once, or three times when the control is faded, with
 * mPass telling it which part to draw. Animations advance only after everything is drawn, so the
 * passes of a frame see the same progress.
 */
#include "ui/toolkit/controls/TKVControl.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "product/TKVMeterDescription.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace juce
{

namespace
{
// Runs in the initialiser of the base class, so too small a count throws before the constructor
// body indexes any animation.
size_t checkedAnimationCount (size_t count)
{
    if (count < 6)
        throw std::out_of_range ("invalid vector subscript");
    return count;
}

SkPaint strokePaint (uint32_t argb)
{
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (1.0f);
    paint.setColor (argb);
    return paint;
}

// Mean of the strongest and weakest channel, from 0 to 1, with alpha ignored: pure red gives 0.5,
// white gives 1.
float lightness (uint32_t argb) noexcept
{
    const float r = static_cast<float> ((argb >> 16) & 0xFFu) / 255.0f;
    const float g = static_cast<float> ((argb >> 8) & 0xFFu) / 255.0f;
    const float b = static_cast<float> (argb & 0xFFu) / 255.0f;
    return (std::max ({ r, g, b }) + std::min ({ r, g, b })) * 0.5f;
}

void addPolyline (SkPath& path, float x0, float y0, float x1, float y1, float x2, float y2)
{
    // Each call starts a new open contour, so many corners can share one path and one draw call.
    path.moveTo (x0, y0);
    path.lineTo (x1, y1);
    path.lineTo (x2, y2);
}
} // namespace

TKVControl::Painter::Painter (TKVControl&, size_t count, const TKVControlDescription& row, float initialValue)
    : PainterBase (checkedAnimationCount (count)),
      mRow (row),
      mData (Data { TKVLanguage::None, 2, 1, initialValue, 0.0f, false, false, false, false, nullptr }),
      mDrawingDescription (TKDrawingJSON::get())
{
    animations[hoverAnimation].setDurationMs (500.0f);
    // These two flags are cleared before the loop below triggers all animations, these included.
    animations[inactiveAnimation].animate.store (false);
    animations[highlightAnimation].animate.store (false);
    for (unsigned i = 0; i < animations.size(); ++i)
        triggerAnimation (animations, i);
}

TKVControl::Painter::~Painter() = default;

// Draws nothing by default. An override has to look at the pass, or a faded control would paint
// its content three times.
void TKVControl::Painter::paintControl (SkCanvas*, const Data&)
{
}

void TKVControl::Painter::setTextData (std::unique_ptr<TextData> text)
{
    auto data = mData.write();
    // The record takes over ownership from the caller. The flag is raised only after the text is
    // in place.
    data->textData = std::shared_ptr<TextData> (std::move (text));
    changed.store (true);
}

void TKVControl::Painter::updateDrawings (const Data* record)
{
    // paint passes its own record so that the drawings match the rest of the frame; without one
    // the current record is read.
    const Data& d = record != nullptr ? *record : mData.read();
    const bool markers = d.hoverMarkers != 0;
    if (mDrawingsBuilt && d.language == mBuiltLanguage && d.theme == mBuiltTheme && markers == mBuiltHoverMarkers)
        return;
    mBuiltLanguage = d.language;
    mBuiltTheme = d.theme;
    mBuiltHoverMarkers = markers;
    // Marked as built even if there is no drawing description, so the lookup is not repeated each
    // frame.
    mDrawingsBuilt = true;
    ++mDrawingBuilds;
    if (mDrawingDescription == nullptr)
        return;
    mBackgroundDrawing = TKVHelpers::getParameterBackgrounds (*mDrawingDescription, mRow.index, d.theme);
    mLabelDrawing = TKVHelpers::getParameterLabels (*mDrawingDescription, mRow.index,
                                                    static_cast<TKVLanguage::Language> (d.language), d.theme);
}

void TKVControl::Painter::paintValueLayers (SkCanvas* canvas, const Data* record)
{
    updateDrawings (record);
    // The drawings are laid out in editor coordinates.
    canvas->save();
    // Moves the control's corner in the editor to the origin: with bounds at (200, 50), a drawing
    // point at (210, 60) lands on (10, 10).
    canvas->translate (-mRow.bounds.getX(), -mRow.bounds.getY());
    mBackgroundDrawing.draw (canvas);
    mLabelDrawing.draw (canvas);
    canvas->restore();
}

void TKVControl::Painter::buildMarkerPath (const TKVControlDescription& row)
{
    mMarkerPath.reset();
    // Set before the early return below, so that an empty path is remembered as well.
    mMarkerPathBuilt = true;

    // Of the controls sharing a sketch element, only the one whose parameter the meter description
    // names gets markers. An unknown element id makes at() throw.
    if (row.controlKind == TKVControlKind::sketch && meterDescriptions.at (row.elementId).parameterIndex != row.index)
        return;

    const auto& bounds = row.hasAlternativeBounds ? row.alternativeBounds : row.bounds;
    const float W = bounds.getWidth();
    const float H = bounds.getHeight();
    const auto& a = row.activeRect;
    const float vertical = std::min (a.getY(), H - a.getY() - a.getHeight());
    const float horizontal = std::min (a.getX(), W - a.getX() - a.getWidth());
    // Tick length follows the margin around the active rectangle. In each direction the narrower
    // side counts, then the larger of the two results, held between 3 and 6.
    const float g = std::clamp (std::max (vertical, horizontal), 3.0f, 6.0f);

    // Rounding to whole steps makes the ticks fill the side evenly at about 2.5 apart. With H = 31
    // and g = 3 there are 25 / 2.5 = 10 steps, so 9 ticks from y = 5.5 to 25.5. A side too short
    // for two steps gets none, which also avoids dividing by zero.
    const int nv = static_cast<int> (std::round ((H - 2.0f * g) / 2.5f));
    const int nh = static_cast<int> (std::round ((W - 2.0f * g) / 2.5f));
    for (int i = 1; i < nv; ++i)
    {
        const float y = g + static_cast<float> (i) * (H - 2.0f * g) / static_cast<float> (nv);
        mMarkerPath.moveTo (0.0f, y).lineTo (g, y);
        mMarkerPath.moveTo (W - g, y).lineTo (W, y);
    }
    for (int i = 1; i < nh; ++i)
    {
        const float x = g + static_cast<float> (i) * (W - 2.0f * g) / static_cast<float> (nh);
        mMarkerPath.moveTo (x, 0.0f).lineTo (x, g);
        mMarkerPath.moveTo (x, H - g).lineTo (x, H);
    }
    // Nested angles fill the corners the ticks leave free: g = 6 gives them at 5.5 and 3, g = 3
    // only at 2.5.
    for (float s = g - 0.5f; s >= 2.0f; s -= 2.5f)
    {
        addPolyline (mMarkerPath, s, 0.0f, s, s, 0.0f, s);
        addPolyline (mMarkerPath, W - s, 0.0f, W - s, s, W, s);
        addPolyline (mMarkerPath, s, H, s, H - s, 0.0f, H - s);
        addPolyline (mMarkerPath, W - s, H, W - s, H - s, W, H - s);
    }
}

void TKVControl::Painter::paint (SkCanvas* canvas)
{
    const bool fresh = mData.hasNewRecord();
    const Data& d = mData.read();
    if (fresh && d.textData != nullptr)
    {
        const float alpha = 1.0f - d.inactiveAmount * 0.25f;
        d.textData->first.alpha = alpha;
        d.textData->second.alpha = alpha;
    }

    const uint32_t colour = mRow.getControlColour (d.theme);

    if (d.hoverMarkers != 0)
    {
        // mCornerAlpha persists between frames and moves towards its target; fully shown, the
        // corners have alpha 0.65 * 255, rounded to 166.
        mCornerAlpha = animations[hoverAnimation].approach (mCornerAlpha, d.hovered ? 1.0f : 0.0f);
        const auto alpha = static_cast<uint32_t> (std::clamp (std::lround (mCornerAlpha * 0.65f * 255.0f), 0L, 255L));
        if (alpha > 0)
        {
            const auto& r = mRow.hoverMarkerRect;
            const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
            SkPath corners;
            addPolyline (corners, x + 5.0f, y, x, y, x, y + 6.0f);
            addPolyline (corners, x, y + h - 6.0f, x, y + h, x + 5.0f, y + h);
            addPolyline (corners, x + w, y + h - 6.0f, x + w, y + h, x + w - 5.0f, y + h);
            addPolyline (corners, x + w - 5.0f, y, x + w, y, x + w, y + 6.0f);
            canvas->drawPath (corners, strokePaint ((alpha << 24) | (colour & 0x00FFFFFFu)));
        }
    }

    float flash = 1.0f;
    const auto& tapFlash = animations[tapAnimation];
    // The square root puts the darkest moment early: at progress 0.25 the sine is 1 and flash is
    // 0.5, and at both ends flash is back at 1.
    if (tapFlash.running.load())
        flash = 1.0f - std::sin (std::sqrt (tapFlash.progress.load()) * MathConstants<float>::pi) * 0.5f;

    const int saveCount = canvas->getSaveCount();
    const bool ownDrawings = ! mRow.hasBackgroundLayer();
    // A fully inactive control keeps 0.4 of its opacity here, against 0.75 for label and texts.
    // That difference is why fading needs separate layers and passes.
    const float layerAlpha = (1.0f - d.inactiveAmount * 0.6f) * flash;
    const bool faded = ownDrawings && layerAlpha != 1.0f && mRow.styleCode != TKVStyleCode::shadowed;
    if (ownDrawings)
    {
        // The label and scale fade no further than the value text, so that they stay readable.
        const float labelAlpha = (1.0f - d.inactiveAmount * 0.25f) * flash;
        if (labelAlpha != 1.0f && mRow.styleCode != TKVStyleCode::shadowed)
            canvas->saveLayerAlphaf (nullptr, labelAlpha);
        paintValueLayers (canvas, &d);
        if (faded)
        {
            // The cover pass runs while the label layer is still open, so it lies over the label
            // and fades with it.
            mPass = Pass::cover;
            paintControl (canvas, d);
        }
        canvas->restoreToCount (saveCount);
        if (faded)
            canvas->saveLayerAlphaf (nullptr, layerAlpha);
    }

    // Drawn before the body pass, so the control's content covers the markers and both share the
    // body's fade.
    if (d.showsLock && d.locked)
    {
        if (! mMarkerPathBuilt)
            buildMarkerPath (mRow);
        // Light control colours get white markers, others grey, both at about 45 percent opacity.
        const uint32_t lockColour = lightness (colour) < 0.8f ? 0x73808080u : 0x73FFFFFFu;
        canvas->drawPath (mMarkerPath, strokePaint (lockColour));
    }

    mPass = faded ? Pass::body : Pass::whole;
    paintControl (canvas, d);
    if (faded)
    {
        // The texts carry their own fade; the tap flash still dims them.
        canvas->restoreToCount (saveCount);
        if (flash != 1.0f)
            canvas->saveLayerAlphaf (nullptr, flash);
        mPass = Pass::text;
        paintControl (canvas, d);
    }
    // Back to the default, so a later paintControl is not restricted to the text pass.
    mPass = Pass::whole;

    for (auto& animation : animations)
        animation.tick();
    canvas->restoreToCount (saveCount);
}

} // namespace juce
