/*
 * Implements a Skia-style canvas on top of a cairo context. The current transform lives in fMatrix
 * and is loaded into cairo when an operation needs it, while the clip and open layers live in the
 * cairo context itself. Each save therefore pushes a SaveRec and a cairo_save together, and
 * restore has to undo both. Shapes and text are turned into an SkPath and end in drawPathInternal,
 * images in drawPixelsInternal; paints whose filters cannot be folded into a single colour are
 * first redirected through a layer. With fSwapRB set, colours and image pixels reach cairo with
 * red and blue exchanged.
 */
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkUTF.h"
#include <cairo.h>
#include <cmath>
#include <cstring>

namespace
{
cairo_operator_t toOperator (SkBlendMode m)
{
    switch (m)
    {
        case SkBlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
        case SkBlendMode::kSrc: return CAIRO_OPERATOR_SOURCE;
        case SkBlendMode::kDst: return CAIRO_OPERATOR_DEST;
        case SkBlendMode::kSrcOver: return CAIRO_OPERATOR_OVER;
        case SkBlendMode::kDstOver: return CAIRO_OPERATOR_DEST_OVER;
        case SkBlendMode::kSrcIn: return CAIRO_OPERATOR_IN;
        case SkBlendMode::kDstIn: return CAIRO_OPERATOR_DEST_IN;
        case SkBlendMode::kSrcOut: return CAIRO_OPERATOR_OUT;
        case SkBlendMode::kDstOut: return CAIRO_OPERATOR_DEST_OUT;
        case SkBlendMode::kSrcATop: return CAIRO_OPERATOR_ATOP;
        case SkBlendMode::kDstATop: return CAIRO_OPERATOR_DEST_ATOP;
        case SkBlendMode::kXor: return CAIRO_OPERATOR_XOR;
        case SkBlendMode::kPlus: return CAIRO_OPERATOR_ADD;
        case SkBlendMode::kModulate: return CAIRO_OPERATOR_MULTIPLY;
        case SkBlendMode::kScreen: return CAIRO_OPERATOR_SCREEN;
        case SkBlendMode::kOverlay: return CAIRO_OPERATOR_OVERLAY;
        case SkBlendMode::kDarken: return CAIRO_OPERATOR_DARKEN;
        case SkBlendMode::kLighten: return CAIRO_OPERATOR_LIGHTEN;
        case SkBlendMode::kMultiply: return CAIRO_OPERATOR_MULTIPLY;
    }
    // Reached only by a value outside the cases above, which is then blended as source-over.
    return CAIRO_OPERATOR_OVER;
}

void setCairoMatrix (cairo_t* cr, const SkMatrix& m)
{
    // cairo takes the coefficients column by column (xx, yx, xy, yy, x0, y0), so the Y skew comes
    // second. cairo_set_matrix replaces the matrix instead of multiplying it, so fMatrix can be
    // loaded again at any time, inside a layer too, because cairo keeps a group's offset apart
    // from this matrix.
    cairo_matrix_t cm;
    cairo_matrix_init (&cm, m[SkMatrix::kMScaleX], m[SkMatrix::kMSkewY], m[SkMatrix::kMSkewX], m[SkMatrix::kMScaleY],
                       m[SkMatrix::kMTransX], m[SkMatrix::kMTransY]);
    cairo_set_matrix (cr, &cm);
}

// Quads become cubics exactly; conics become quads within a small tolerance, then cubics.
void appendPath (cairo_t* cr, const SkPath& path)
{
    SkPath::Iter it (path);
    SkPoint p[4];
    SkPath::Verb v;
    std::vector<SkPoint> quads;
    // Each cubic control point lies two thirds of the way from an end point to the quad's control
    // point: ends 0 and 6 with control 3 give 2 and 4. The start point a is not emitted, since
    // cairo_curve_to continues from the current point.
    auto quad = [cr] (SkPoint a, SkPoint b, SkPoint c) {
        cairo_curve_to (cr, a.fX + (b.fX - a.fX) * (2.0 / 3), a.fY + (b.fY - a.fY) * (2.0 / 3),
                        c.fX + (b.fX - c.fX) * (2.0 / 3), c.fY + (b.fY - c.fY) * (2.0 / 3), c.fX, c.fY);
    };
    while ((v = it.next (p)) != SkPath::kDone_Verb)
    {
        switch (v)
        {
            case SkPath::kMove_Verb: cairo_move_to (cr, p[0].fX, p[0].fY); break;
            case SkPath::kLine_Verb: cairo_line_to (cr, p[1].fX, p[1].fY); break;
            case SkPath::kQuad_Verb: quad (p[0], p[1], p[2]); break;
            case SkPath::kConic_Verb:
            {
                // The vector is reused between conics and read from index 0 below, so points of an
                // earlier conic must go first.
                quads.clear();
                int n = SkPath::ConvertConicToQuads (p[0], p[1], p[2], it.conicWeight(), quads);
                // Neighbouring quads share an end point, so n quads occupy 2n + 1 points: for n =
                // 2 they are points 0 to 2 and 2 to 4.
                for (int i = 0; i < n; ++i)
                    quad (quads[size_t (2 * i)], quads[size_t (2 * i + 1)], quads[size_t (2 * i + 2)]);
                break;
            }
            case SkPath::kCubic_Verb: cairo_curve_to (cr, p[1].fX, p[1].fY, p[2].fX, p[2].fY, p[3].fX, p[3].fY); break;
            case SkPath::kClose_Verb: cairo_close_path (cr); break;
            default: break;
        }
    }
}

void setFillRule (cairo_t* cr, SkPathFillType ft)
{
    bool evenOdd = ft == SkPathFillType::kEvenOdd || ft == SkPathFillType::kInverseEvenOdd;
    cairo_set_fill_rule (cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void setStroke (cairo_t* cr, const SkPaint& paint)
{
    cairo_set_line_width (cr, paint.getStrokeWidth());
    cairo_set_miter_limit (cr, paint.getStrokeMiter());
    switch (paint.getStrokeCap())
    {
        case SkPaint::kButt_Cap: cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT); break;
        case SkPaint::kRound_Cap: cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND); break;
        case SkPaint::kSquare_Cap: cairo_set_line_cap (cr, CAIRO_LINE_CAP_SQUARE); break;
    }
    switch (paint.getStrokeJoin())
    {
        case SkPaint::kMiter_Join: cairo_set_line_join (cr, CAIRO_LINE_JOIN_MITER); break;
        case SkPaint::kRound_Join: cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND); break;
        case SkPaint::kBevel_Join: cairo_set_line_join (cr, CAIRO_LINE_JOIN_BEVEL); break;
    }
}
} // namespace

SkCanvas::SkCanvas (cairo_surface_t* target, int width, int height, bool swapRB)
    : fCr (cairo_create (target)),
      fWidth (width),
      fHeight (height),
      fSwapRB (swapRB)
{
    // The tolerance is the largest error, in device pixels, allowed when curves are flattened;
    // half of cairo's default of 0.1 gives smoother curves at the cost of more segments.
    cairo_set_tolerance (fCr, 0.05);
}

SkCanvas::~SkCanvas()
{
    // Closes the saves still open, so that unfinished layers are composited onto the target before
    // the context goes away.
    restoreToCount (1);
    cairo_destroy (fCr);
}

SkImageInfo SkCanvas::imageInfo() const
{
    // cairo's ARGB32 is B, G, R, A in memory on little-endian machines. With red and blue
    // exchanged on the way in, the same bytes read as R, G, B, A.
    return SkImageInfo::Make (fWidth, fHeight, fSwapRB ? kRGBA_8888_SkColorType : kBGRA_8888_SkColorType,
                              kPremul_SkAlphaType);
}

int SkCanvas::save()
{
    // Taken before the push, so passing the result to restoreToCount undoes this save and whatever
    // was saved after it.
    int count = getSaveCount();
    SaveRec r;
    r.matrix = fMatrix;
    fStack.push_back (r);
    cairo_save (fCr);
    return count;
}

// The paint is only recorded here; its alpha, blend mode and filters take effect when restore
// composites the group. The order matters: cairo_save first, then the clip, then the group, so
// that restore can pop the group and still composite it under the bounds clip.
int SkCanvas::saveLayer (const SkRect* bounds, const SkPaint* paint)
{
    int count = getSaveCount();
    SaveRec r;
    r.layer = true;
    r.matrix = fMatrix;
    if (paint)
    {
        r.alpha = paint->getAlphaf();
        r.blend = paint->asBlendMode();
        r.imageFilter = paint->refImageFilter();
        r.colorFilter = paint->refColorFilter();
    }
    fStack.push_back (r);
    cairo_save (fCr); // keeps the clip of the bounds local to the layer
    if (bounds && bounds->isFinite())
    {
        setCairoMatrix (fCr, fMatrix);
        cairo_new_path (fCr);
        cairo_rectangle (fCr, bounds->fLeft, bounds->fTop, bounds->width(), bounds->height());
        // Without antialiasing the clip edge falls on whole pixels, so the layer gets no
        // half-covered border.
        cairo_set_antialias (fCr, CAIRO_ANTIALIAS_NONE);
        // Image filters may draw outside the bounds, so only plain layers clip to them.
        if (! r.imageFilter)
            cairo_clip (fCr);
        // With an image filter the rectangle was not consumed by cairo_clip. The path is not part
        // of cairo's saved state, so it would otherwise leak into the next drawing.
        cairo_new_path (fCr);
    }
    // From here on drawing goes to a transparent intermediate surface that covers the current clip
    // extents.
    cairo_push_group_with_content (fCr, CAIRO_CONTENT_COLOR_ALPHA);
    return count;
}

int SkCanvas::saveLayerAlpha (const SkRect* bounds, U8CPU alpha)
{
    SkPaint p;
    p.setAlpha (alpha);
    return saveLayer (bounds, &p);
}

int SkCanvas::saveLayerAlphaf (const SkRect* bounds, float alpha)
{
    SkPaint p;
    p.setAlphaf (alpha);
    return saveLayer (bounds, &p);
}

// Undoes the latest save; a call without a matching save does nothing. For a layer it pops the
// group, runs the filters over its pixels and then paints the result onto what lies below.
void SkCanvas::restore()
{
    if (fStack.empty())
        return;
    SaveRec r = fStack.back();
    fStack.pop_back();
    fMatrix = r.matrix;
    if (! r.layer)
    {
        cairo_restore (fCr);
        return;
    }
    cairo_pattern_t* pat = cairo_pop_group (fCr);
    if (r.imageFilter || r.colorFilter)
    {
        cairo_surface_t* s = nullptr;
        // The filters work on raw bytes, so they run only on an image surface; a group of another
        // kind is composited unfiltered.
        if (cairo_pattern_get_surface (pat, &s) == CAIRO_STATUS_SUCCESS
            && cairo_surface_get_type (s) == CAIRO_SURFACE_TYPE_IMAGE)
        {
            // cairo requires a flush before its pixels are touched directly and a mark_dirty
            // afterwards; otherwise it may work from stale contents.
            cairo_surface_flush (s);
            uint8_t* px = cairo_image_surface_get_data (s);
            int w = cairo_image_surface_get_width (s), h = cairo_image_surface_get_height (s);
            int stride = cairo_image_surface_get_stride (s);
            double ox = 0, oy = 0;
            cairo_surface_get_device_offset (s, &ox, &oy);
            // The image filter gets the matrix that was current at saveLayer, not one set later
            // inside the layer. It runs before the colour filter, which thus also recolours
            // whatever the image filter produced.
            if (r.imageFilter)
                r.imageFilter->apply (px, w, h, stride, r.matrix, fSwapRB);
            if (r.colorFilter)
                r.colorFilter->filterPixels (px, w, h, stride, fSwapRB);
            cairo_surface_mark_dirty (s);
        }
    }
    // No matrix is loaded between cairo_pop_group and cairo_set_source: the popped pattern is
    // aligned to the matrix in force at the pop, and another one would shift the layer.
    cairo_save (fCr);
    cairo_set_source (fCr, pat);
    cairo_set_operator (fCr, toOperator (r.blend));
    if (r.alpha >= 1)
        cairo_paint (fCr);
    else
        cairo_paint_with_alpha (fCr, std::max (0.0f, r.alpha));
    // This restore ends the local source and operator. The second one below matches the cairo_save
    // in saveLayer and drops the bounds clip, so it must come after the paint.
    cairo_restore (fCr);
    // cairo_pop_group hands its reference to the caller, so it is released here.
    cairo_pattern_destroy (pat);
    cairo_restore (fCr);
}

void SkCanvas::restoreToCount (int saveCount)
{
    // Count 1 is the state without any saves, so lower values are treated as 1.
    if (saveCount < 1)
        saveCount = 1;
    while (getSaveCount() > saveCount)
        restore();
}

void SkCanvas::translate (SkScalar dx, SkScalar dy)
{
    // This and the other pre-operations act on local coordinates before the existing matrix does:
    // after scale (2, 2), translate (10, 0) sends x = 1 to 2 * (1 + 10) = 22. Only fMatrix
    // changes, so clips and shapes already issued stay where they are.
    fMatrix.preTranslate (dx, dy);
}
void SkCanvas::scale (SkScalar sx, SkScalar sy)
{
    fMatrix.preScale (sx, sy);
}
void SkCanvas::rotate (SkScalar deg)
{
    fMatrix.preRotate (deg);
}
void SkCanvas::rotate (SkScalar deg, SkScalar px, SkScalar py)
{
    fMatrix.preConcat (SkMatrix::RotateDeg (deg, { px, py }));
}
void SkCanvas::concat (const SkMatrix& m)
{
    fMatrix.preConcat (m);
}
void SkCanvas::setMatrix (const SkMatrix& m)
{
    // Replaces the whole transform, including what was set before an open save; restore brings the
    // saved matrix back.
    fMatrix = m;
}
void SkCanvas::resetMatrix()
{
    fMatrix.reset();
}

void SkCanvas::clipPath (const SkPath& path, SkClipOp op, bool aa)
{
    // A path with infinite or NaN points leaves the clip as it was.
    if (! path.isFinite())
        return;
    // There is no cairo_save around this, because the matching restore would also remove the new
    // clip. The clip can only shrink until the canvas's own restore.
    setCairoMatrix (fCr, fMatrix);
    cairo_new_path (fCr);
    appendPath (fCr, path);
    setFillRule (fCr, path.getFillType());
    if (op == SkClipOp::kDifference)
    {
        // The path points were transformed to device space when they were appended, so the
        // identity matrix affects only the big rectangle. Under the even-odd rule a point outside
        // the path is enclosed once (kept), and one inside a simple path twice (cut out).
        cairo_identity_matrix (fCr);
        cairo_rectangle (fCr, -1e6, -1e6, 2e6, 2e6);
        cairo_set_fill_rule (fCr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_set_antialias (fCr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_clip (fCr);
}

void SkCanvas::clipRect (const SkRect& rect, SkClipOp op, bool aa)
{
    SkPath p;
    p.addRect (rect.makeSorted());
    clipPath (p, op, aa);
}

void SkCanvas::clipRRect (const SkRRect& rr, SkClipOp op, bool aa)
{
    SkPath p;
    p.addRRect (rr);
    clipPath (p, op, aa);
}

SkIRect SkCanvas::getDeviceClipBounds() const
{
    cairo_save (fCr);
    // cairo reports clip extents in user space, so the identity matrix is needed to get device
    // pixels.
    cairo_identity_matrix (fCr);
    double x0, y0, x1, y1;
    cairo_clip_extents (fCr, &x0, &y0, &x1, &y1);
    cairo_restore (fCr);
    // Rounds outwards so that partly covered pixels count: 2.3 to 7.1 becomes 2 to 8. The result
    // is then limited to the canvas.
    SkIRect r { int32_t (std::floor (x0)), int32_t (std::floor (y0)), int32_t (std::ceil (x1)),
                int32_t (std::ceil (y1)) };
    r.fLeft = std::max (r.fLeft, 0);
    r.fTop = std::max (r.fTop, 0);
    r.fRight = std::min (r.fRight, fWidth);
    r.fBottom = std::min (r.fBottom, fHeight);
    if (r.isEmpty())
        return SkIRect();
    return r;
}

// cairo ties a pattern to the matrix in force when it becomes the source. Callers must therefore
// load fMatrix before this call, and may change the matrix afterwards without moving the shader.
void SkCanvas::setSource (const SkPaint& paint)
{
    if (paint.getShader())
    {
        cairo_pattern_t* pat = paint.getShader()->makePattern (paint.getAlphaf(), fSwapRB);
        cairo_set_source (fCr, pat);
        // The context holds its own reference by now, so the one from makePattern can be released.
        cairo_pattern_destroy (pat);
        return;
    }
    // A single colour can be filtered once, right here. Filters over a shader do not get this far,
    // as needsFilterLayer sends them through a layer.
    SkColor4f c = paint.getColor4f();
    if (paint.getColorFilter())
        c = paint.getColorFilter()->filterColor4f (c);
    cairo_set_source_rgba (fCr, fSwapRB ? c.fB : c.fR, c.fG, fSwapRB ? c.fR : c.fB, c.fA);
}

void SkCanvas::drawColor (SkColor color, SkBlendMode mode)
{
    drawColor (SkColor4f::FromColor (color), mode);
}

void SkCanvas::drawColor (const SkColor4f& color, SkBlendMode mode)
{
    SkPaint p (color);
    p.setBlendMode (mode);
    drawPaint (p);
}

bool SkCanvas::needsFilterLayer (const SkPaint& paint, bool hasImage) const
{
    // An image filter needs finished pixels, so it always takes a layer. A colour filter needs one
    // only when the source varies from pixel to pixel; for a plain colour, setSource applies it.
    return paint.getImageFilter() || (paint.getColorFilter() && (paint.getShader() || hasImage));
}

void SkCanvas::drawPaint (const SkPaint& paint)
{
    if (needsFilterLayer (paint, false))
    {
        SkPaint lp;
        lp.setImageFilter (paint.refImageFilter());
        lp.setColorFilter (paint.refColorFilter());
        saveLayer (nullptr, &lp);
        // The inner paint carries neither filter, so the nested call draws directly and the
        // recursion ends after one level.
        SkPaint inner = paint;
        inner.setImageFilter (nullptr);
        inner.setColorFilter (nullptr);
        drawPaint (inner);
        restore();
        return;
    }
    cairo_save (fCr);
    setCairoMatrix (fCr, fMatrix);
    setSource (paint);
    // The shader is already placed by fMatrix; cairo_paint covers the whole clip whatever the
    // matrix.
    cairo_identity_matrix (fCr);
    cairo_set_operator (fCr, toOperator (paint.asBlendMode()));
    cairo_paint (fCr);
    cairo_restore (fCr);
}

void SkCanvas::drawRect (const SkRect& rect, const SkPaint& paint)
{
    SkPath p;
    p.addRect (rect.makeSorted());
    drawPath (p, paint);
}

void SkCanvas::drawRRect (const SkRRect& rr, const SkPaint& paint)
{
    SkPath p;
    p.addRRect (rr);
    drawPath (p, paint);
}

void SkCanvas::drawRoundRect (const SkRect& r, SkScalar rx, SkScalar ry, const SkPaint& paint)
{
    drawRRect (SkRRect::MakeRectXY (r, rx, ry), paint);
}

void SkCanvas::drawCircle (SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative radii.
    if (! (radius > 0))
        return;
    SkPath p;
    p.addCircle (cx, cy, radius);
    drawPath (p, paint);
}

void SkCanvas::drawLine (SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint)
{
    // Works on a copy, as the caller's paint must keep its style. A fill would show nothing, since
    // two points enclose no area.
    SkPaint p = paint;
    if (p.getStyle() == SkPaint::kFill_Style)
        p.setStyle (SkPaint::kStroke_Style); // lines are always stroked
    SkPath path;
    path.moveTo (x0, y0).lineTo (x1, y1);
    drawPath (path, p);
}

void SkCanvas::drawPath (const SkPath& path, const SkPaint& paint)
{
    drawPathInternal (path, paint, paint.isAntiAlias());
}

void SkCanvas::strokeOrFill (cairo_t* cr, const SkPaint& paint, bool fill)
{
    if (fill)
    {
        cairo_fill (cr);
        return;
    }
    // For other widths cairo scales the pen by the matrix in force at the stroke: width 3 under a
    // scale of 2 becomes 6 pixels.
    setStroke (cr, paint);
    if (paint.getStrokeWidth() == 0)
    {
        // Hairline: one device pixel whatever the matrix.
        cairo_save (cr);
        // The path is already held in device coordinates, so dropping the matrix changes only the
        // pen and not the shape.
        cairo_identity_matrix (cr);
        cairo_set_line_width (cr, 1.0);
        cairo_stroke (cr);
        cairo_restore (cr);
    }
    else
        cairo_stroke (cr);
}

// Common end point of shapes and text. The antialias choice is a separate argument because text
// takes it from the font's edging instead of the paint.
void SkCanvas::drawPathInternal (const SkPath& srcPath, const SkPaint& paint, bool aa)
{
    if (! srcPath.isFinite() || ! srcPath.getBounds().isFinite())
        return;
    if (needsFilterLayer (paint, false))
    {
        SkPaint lp;
        lp.setImageFilter (paint.refImageFilter());
        lp.setColorFilter (paint.refColorFilter());
        saveLayer (nullptr, &lp);
        SkPaint inner = paint;
        inner.setImageFilter (nullptr);
        inner.setColorFilter (nullptr);
        drawPathInternal (srcPath, inner, aa);
        restore();
        return;
    }
    const SkPath* path = &srcPath;
    SkPath effected;
    const bool fillOnly = paint.getStyle() == SkPaint::kFill_Style;
    // The effect writes into a local path, so the caller's stays unchanged; when filterPath
    // returns false, the source path is drawn as it is.
    if (paint.getPathEffect() && paint.getPathEffect()->filterPath (&effected, srcPath, fillOnly))
        path = &effected;
    if (path->isEmpty())
        return;

    // A stroke-and-fill paint makes both flags true; the fill is then drawn first and the stroke
    // over it.
    const bool doFill = paint.getStyle() != SkPaint::kStroke_Style;
    const bool doStroke = paint.getStyle() != SkPaint::kFill_Style;
    if (paint.getMaskFilter())
    {
        if (doFill)
            drawMasked (*path, paint, aa, true);
        if (doStroke)
            drawMasked (*path, paint, aa, false);
        return;
    }
    cairo_save (fCr);
    setCairoMatrix (fCr, fMatrix);
    setSource (paint);
    cairo_set_operator (fCr, toOperator (paint.asBlendMode()));
    cairo_set_antialias (fCr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    setFillRule (fCr, path->getFillType());
    if (doFill)
    {
        cairo_new_path (fCr);
        appendPath (fCr, *path);
        strokeOrFill (fCr, paint, true);
    }
    if (doStroke)
    {
        // cairo_fill consumes the path, so the stroke has to append it again.
        cairo_new_path (fCr);
        appendPath (fCr, *path);
        strokeOrFill (fCr, paint, false);
    }
    cairo_restore (fCr);
}

// Renders the coverage into an 8-bit mask, blurs it and paints the paint's colour through it.
void SkCanvas::drawMasked (const SkPath& path, const SkPaint& paint, bool aa, bool fill)
{
    const SkMaskFilter* mf = paint.getMaskFilter();
    // A sigma that respects the matrix is given in local units: 5 under a uniform scale of 2 blurs
    // with 10 device pixels. The clamp below bounds the margins and the kernel size.
    const float sigma = mf->respectCTM() ? fMatrix.mapRadius (mf->sigma()) : mf->sigma();
    const float sigmaClamped = std::min (sigma, 128.0f);
    SkRect dev = fMatrix.mapRect (path.getBounds());
    float strokePad = 1;
    if (! fill)
    {
        // A miter tip can reach half the line width times the miter limit beyond the path. Width 4
        // with limit 4 and no scaling gives strokePad 1 + 4 * 0.5 * 4 = 9; with sigma 2, pad
        // becomes 9 + 6 + 1 = 16.
        float w = paint.getStrokeWidth() == 0 ? 1.0f : paint.getStrokeWidth() * std::max (1.0f, fMatrix.mapRadius (1));
        strokePad += w * 0.5f * std::max (1.0f, paint.getStrokeMiter());
    }
    const float pad = strokePad + std::ceil (3 * sigmaClamped) + 1;
    dev.outset (pad, pad);
    SkIRect clip = getDeviceClipBounds();
    SkRect area = SkRect::Make (clip);
    // Only the part of the padded shape that meets the clip matters; without overlap there is
    // nothing to draw.
    if (! area.intersect (dev))
        return;
    // Blur needs the coverage just outside the clip too.
    SkIRect m = area.makeOutset (std::ceil (3 * sigmaClamped) + 1, std::ceil (3 * sigmaClamped) + 1).roundOut();
    // Trims the margin back to the padded shape. In one dimension, with sigma 2, clip 0 to 100 and
    // shape 50 to 300: the overlap 50 to 100 grows by 7 to 43 to 107, and is cut to 50 to 107.
    m.fLeft = std::max<int32_t> (m.fLeft, int32_t (std::floor (dev.fLeft)));
    m.fTop = std::max<int32_t> (m.fTop, int32_t (std::floor (dev.fTop)));
    m.fRight = std::min<int32_t> (m.fRight, int32_t (std::ceil (dev.fRight)));
    m.fBottom = std::min<int32_t> (m.fBottom, int32_t (std::ceil (dev.fBottom)));
    // A mask beyond this size on either side is not built, and the shape is left out.
    if (m.isEmpty() || m.width() > 16384 || m.height() > 16384)
        return;

    cairo_surface_t* mask = cairo_image_surface_create (CAIRO_FORMAT_A8, m.width(), m.height());
    cairo_t* mcr = cairo_create (mask);
    cairo_translate (mcr, -m.fLeft, -m.fTop);
    cairo_matrix_t base;
    cairo_get_matrix (mcr, &base);
    cairo_matrix_t cm;
    cairo_matrix_init (&cm, fMatrix[0], fMatrix[3], fMatrix[1], fMatrix[4], fMatrix[2], fMatrix[5]);
    // Applies fMatrix first and then the shift to the mask's origin. Setting fMatrix alone would
    // replace the shift from cairo_translate.
    cairo_matrix_multiply (&cm, &cm, &base);
    cairo_set_matrix (mcr, &cm);
    cairo_set_source_rgba (mcr, 0, 0, 0, 1);
    cairo_set_antialias (mcr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    setFillRule (mcr, path.getFillType());
    appendPath (mcr, path);
    strokeOrFill (mcr, paint, fill);
    cairo_destroy (mcr);
    cairo_surface_flush (mask);

    uint8_t* data = cairo_image_surface_get_data (mask);
    const int stride = cairo_image_surface_get_stride (mask);
    std::vector<uint8_t> original;
    // BlurA8 works in place, so the sharp coverage is copied first for the styles that combine
    // both.
    if (mf->style() != kNormal_SkBlurStyle)
        original.assign (data, data + size_t (stride) * size_t (m.height()));
    SkBlurMask::BlurA8 (data, m.width(), m.height(), stride, sigmaClamped, sigmaClamped);
    if (mf->style() != kNormal_SkBlurStyle)
    {
        for (size_t i = 0; i < original.size(); ++i)
        {
            // For blurred b = 100, full coverage o = 255 gives solid 255, outer 0 and inner 100;
            // no coverage gives solid 100, outer 100 and inner 0.
            unsigned b = data[i], o = original[i];
            switch (mf->style())
            {
                case kSolid_SkBlurStyle: data[i] = uint8_t (std::max (b, o)); break;
                case kOuter_SkBlurStyle: data[i] = uint8_t (b * (255 - o) / 255); break;
                case kInner_SkBlurStyle: data[i] = uint8_t (b * o / 255); break;
                default: break;
            }
        }
    }
    cairo_surface_mark_dirty (mask);

    cairo_save (fCr);
    // The source is fixed under fMatrix so that a shader follows the shape; the mask is already in
    // device pixels and is placed under the identity matrix.
    setCairoMatrix (fCr, fMatrix);
    setSource (paint);
    cairo_identity_matrix (fCr);
    cairo_set_operator (fCr, toOperator (paint.asBlendMode()));
    cairo_mask_surface (fCr, mask, m.fLeft, m.fTop);
    cairo_restore (fCr);
    cairo_surface_destroy (mask);
}

void SkCanvas::drawImageInternal (const SkImage* image, const SkMatrix& imageToLocal, const SkRect* clipLocal,
                                  const SkSamplingOptions& sampling, const SkPaint* paint)
{
    if (! image)
        return;
    drawPixelsInternal (image->imageInfo(), image->pixels(), image->rowBytes(), imageToLocal, clipLocal, sampling,
                        paint);
}

void SkCanvas::drawPixelsInternal (const SkImageInfo& info, const uint8_t* pixels, size_t rowBytes,
                                   const SkMatrix& imageToLocal, const SkRect* clipLocal,
                                   const SkSamplingOptions& sampling, const SkPaint* paint)
{
    const int width = info.width(), height = info.height();
    SkPaint defaults;
    const SkPaint& p = paint ? *paint : defaults;
    if (needsFilterLayer (p, true))
    {
        SkPaint lp;
        lp.setImageFilter (p.refImageFilter());
        lp.setColorFilter (p.refColorFilter());
        saveLayer (nullptr, &lp);
        SkPaint inner = p;
        inner.setImageFilter (nullptr);
        inner.setColorFilter (nullptr);
        drawPixelsInternal (info, pixels, rowBytes, imageToLocal, clipLocal, sampling, &inner);
        restore();
        return;
    }
    // Cairo reads B, G, R, A; convert when the image's byte order differs from this canvas's.
    const bool imageRGBA = info.colorType() == kRGBA_8888_SkColorType;
    std::vector<uint8_t> converted;
    const uint8_t* px = pixels;
    if (imageRGBA != fSwapRB)
    {
        // The copy keeps the row stride, padding included, so the source buffer must hold rowBytes
        // for the last row too. The loop steps through padding as if it were pixels, which keeps
        // its alignment only when rowBytes is a multiple of 4.
        converted.assign (px, px + rowBytes * size_t (height));
        for (size_t i = 0; i + 3 < converted.size(); i += 4)
            std::swap (converted[i], converted[i + 2]);
        px = converted.data();
    }
    // cairo does not copy these pixels, so px, and converted behind it, must outlive the surface.
    // The cast only satisfies cairo's signature: the surface serves purely as a source.
    cairo_surface_t* src = cairo_image_surface_create_for_data (const_cast<uint8_t*> (px), CAIRO_FORMAT_ARGB32, width,
                                                                height, int (rowBytes));
    cairo_save (fCr);
    setCairoMatrix (fCr, fMatrix);
    if (clipLocal)
    {
        // clipLocal is in canvas units, so it is applied before the image's own matrix is added.
        cairo_new_path (fCr);
        cairo_rectangle (fCr, clipLocal->fLeft, clipLocal->fTop, clipLocal->width(), clipLocal->height());
        cairo_set_antialias (fCr, p.isAntiAlias() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_clip (fCr);
    }
    // Image pixels go through imageToLocal first and fMatrix second.
    setCairoMatrix (fCr, fMatrix * imageToLocal);
    cairo_set_source_surface (fCr, src, 0, 0);
    // Borrowed from the context, so it is not destroyed here. The filter and extend settings apply
    // to this one source and must follow cairo_set_source_surface, which creates the pattern.
    cairo_pattern_t* pat = cairo_get_source (fCr);
    cairo_filter_t filter = sampling.useCubic      ? CAIRO_FILTER_GOOD
        : sampling.filter == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR
                                                   : CAIRO_FILTER_NEAREST;
    cairo_pattern_set_filter (pat, filter);
    cairo_pattern_set_extend (pat, CAIRO_EXTEND_NONE);
    cairo_set_operator (fCr, toOperator (p.asBlendMode()));
    cairo_new_path (fCr);
    // Limits the paint to the image's rectangle. Operators such as source or clear would otherwise
    // also change pixels beyond it, where the pattern is transparent.
    cairo_rectangle (fCr, 0, 0, width, height);
    cairo_clip (fCr);
    if (p.getAlphaf() >= 1)
        cairo_paint (fCr);
    else
        cairo_paint_with_alpha (fCr, p.getAlphaf());
    cairo_restore (fCr);
    // Finishing cuts cairo's tie to the pixel memory, even if a reference to the surface remains,
    // before converted is freed.
    cairo_surface_finish (src);
    cairo_surface_destroy (src);
}

void SkCanvas::drawImage (const SkImage* image, SkScalar x, SkScalar y, const SkSamplingOptions& sampling,
                          const SkPaint* paint)
{
    drawImageInternal (image, SkMatrix::Translate (x, y), nullptr, sampling, paint);
}

void SkCanvas::drawTextBlob (const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint)
{
    if (! blob)
        return;
    // The glyphs of a run are merged into one path, so a translucent paint, path effect or blur
    // treats the run as one shape and does not blend overlapping glyphs twice.
    for (const auto& run : blob->runs())
    {
        SkPath path;
        SkTypeface* tf = run.font.getTypefaceOrDefault();
        const SkMatrix gm = run.font.glyphMatrix();
        for (size_t i = 0; i < run.glyphs.size(); ++i)
        {
            const SkPath& g = tf->glyphPath (run.glyphs[i]);
            if (g.isEmpty())
                continue;
            // glyphMatrix acts on the outline first, so the shift is not scaled by it: x = 100
            // with a run position of 12 moves the glyph by 112.
            path.addPath (g, SkMatrix::Translate (x + run.positions[i].fX, y + run.positions[i].fY) * gm);
        }
        if (! path.isEmpty())
            drawPathInternal (path, paint, run.font.getEdging() != SkFont::Edging::kAlias);
    }
}

void SkCanvas::drawSimpleText (const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                               const SkFont& font, const SkPaint& paint)
{
    sk_sp<SkTextBlob> blob = SkTextBlob::MakeFromText (text, byteLength, font, encoding);
    // drawTextBlob accepts a null blob, so text that yields none draws nothing.
    drawTextBlob (blob.get(), x, y, paint);
}

void SkCanvas::flush()
{
    // cairo_get_target returns the surface given to the constructor, not an open group, so the
    // contents of a layer reach it only after restore.
    cairo_surface_flush (cairo_get_target (fCr));
}
