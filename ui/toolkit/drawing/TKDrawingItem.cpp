/*
 * Paints one item onto a Skia canvas: its body, with or without a shadow, then its outline. draw()
 * sets the order and the clipping and leaves the body to drawFill() in both cases.
 */
#include "ui/toolkit/drawing/TKDrawingItem.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"

namespace juce
{

void TKDrawingItem::drawFill (SkCanvas* canvas) const
{
    // When a shader is set as well, Skia takes the colours from the shader and just the alpha from
    // fillColour.
    if (fillColour != 0)
    {
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setColor (fillColour);
        paint.setShader (shader);
        paint.setPathEffect (pathEffect);
        paint.setMaskFilter (maskFilter);
        canvas->drawPath (path, paint);
    }
    else if (shader != nullptr)
    {
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setShader (shader);
        canvas->drawPath (path, paint);
    }
}

void TKDrawingItem::draw (SkCanvas* canvas) const
{
    if (shadow.valid)
    {
        canvas->save();
        const auto& r = shadow.rectangle;
        const float x = float (r.getX()), y = float (r.getY());
        canvas->clipRect (SkRect::MakeLTRB (x, y, x + float (r.getWidth()), y + float (r.getHeight())),
                          SkClipOp::kIntersect, true);
        drawFill (canvas);
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setColor (shadow.colour);
        // The default radius of 4 goes into the conversion as 2; the last argument makes the blur
        // scale with the canvas.
        paint.setMaskFilter (SkMaskFilter::MakeBlur (
            kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (float (shadow.radius) * 0.5f), true));
        canvas->drawPath (path, paint);
        canvas->restore();
    }
    else
    {
        drawFill (canvas);
    }

    // The stroke comes after restore(), so the shadow's rectangle does not clip it.
    if (stroke.present)
    {
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setStyle (SkPaint::kStroke_Style);
        paint.setColor (stroke.colour);
        paint.setStrokeWidth (stroke.width);
        paint.setPathEffect (pathEffect);
        canvas->drawPath (path, paint);
    }
}

} // namespace juce
