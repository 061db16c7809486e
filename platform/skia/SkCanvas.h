/*
 * Draws shapes, images and text through one cairo_t, under a current matrix, a clip and a stack of
 * saved states. The usual cycle is to save, change the matrix or clip, draw, then restore. The
 * matrix getters and the save count are answered from fMatrix and fStack here, without asking
 * Cairo, so code that changes either must keep them in step with the Cairo context. Convenience
 * overloads forward to a fuller form, which is the place to change behaviour. The constructor is
 * private, so a canvas comes from SkSurface.
 */
#pragma once
// Drawing calls onto a raster surface, rendered with Cairo. A canvas and its surface belong to
// one thread at a time (the render thread); hand the whole surface over to move it.
#include "platform/skia/SkImage.h"
#include "platform/skia/SkImageInfo.h"
#include "platform/skia/SkM44.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkSamplingOptions.h"
#include "platform/skia/SkTextBlob.h"
#include <vector>

// Forward declarations keep cairo.h out of every includer. They must match Cairo's own typedefs
// exactly, because C++ accepts a repeated typedef only when it names the same type.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class GrRecordingContext;

class SkCanvas
{
public:
    // A copy would share the raw fCr pointer but carry its own fMatrix and fStack, so the two
    // canvases would drift apart from the one Cairo context.
    SkCanvas (const SkCanvas&) = delete;
    SkCanvas& operator= (const SkCanvas&) = delete;
    ~SkCanvas();

    // Returns the save count before the call; the count starts at 1.
    int save();
    int saveLayer (const SkRect* bounds, const SkPaint* paint);
    int saveLayerAlpha (const SkRect* bounds, U8CPU alpha);
    int saveLayerAlphaf (const SkRect* bounds, float alpha);
    void restore();
    // The base state has no record in fStack, hence the extra 1: an empty stack gives 1, and two
    // outstanding saves give 3. A save() at that point returns 3 and leaves 4, so the returned
    // value is the one to hand to restoreToCount().
    int getSaveCount() const { return int (fStack.size()) + 1; }
    void restoreToCount (int saveCount);

    void translate (SkScalar dx, SkScalar dy);
    void scale (SkScalar sx, SkScalar sy);
    void rotate (SkScalar degrees);
    void rotate (SkScalar degrees, SkScalar px, SkScalar py);
    void concat (const SkMatrix& m);
    void setMatrix (const SkMatrix& m);
    void resetMatrix();
    SkMatrix getTotalMatrix() const { return fMatrix; }
    // Widens the same fMatrix that getTotalMatrix() returns; there is no separate 4x4 state to
    // maintain.
    SkM44 getLocalToDevice() const { return SkM44 (fMatrix); }

    void clipRect (const SkRect& rect, SkClipOp op, bool doAntiAlias);
    // Intersecting can shrink the clip but not grow it, so a caller who needs the wider clip again
    // has to save first and restore afterwards.
    void clipRect (const SkRect& rect, bool doAntiAlias = false) { clipRect (rect, SkClipOp::kIntersect, doAntiAlias); }
    void clipRRect (const SkRRect& rrect, SkClipOp op, bool doAntiAlias);
    void clipRRect (const SkRRect& rrect, bool doAntiAlias = false)
    {
        clipRRect (rrect, SkClipOp::kIntersect, doAntiAlias);
    }
    void clipPath (const SkPath& path, SkClipOp op, bool doAntiAlias);
    SkIRect getDeviceClipBounds() const;
    // Judged on the integer device bounds of the clip, so it costs as much as
    // getDeviceClipBounds().
    bool isClipEmpty() const { return getDeviceClipBounds().isEmpty(); }

    // Fill the clip, ignoring the matrix.
    void clear (SkColor color) { drawColor (color, SkBlendMode::kSrc); }
    void drawColor (SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawColor (const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawPaint (const SkPaint& paint);

    void drawRect (const SkRect& rect, const SkPaint& paint);
    void drawRRect (const SkRRect& rrect, const SkPaint& paint);
    void drawRoundRect (const SkRect& rect, SkScalar rx, SkScalar ry, const SkPaint& paint);
    void drawCircle (SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint);
    void drawLine (SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint);
    void drawLine (SkPoint p0, SkPoint p1, const SkPaint& paint) { drawLine (p0.fX, p0.fY, p1.fX, p1.fY, paint); }
    // Paths with non-finite points are not drawn.
    void drawPath (const SkPath& path, const SkPaint& paint);

    void drawImage (const SkImage* image, SkScalar x, SkScalar y,
                    const SkSamplingOptions& sampling = SkSamplingOptions(), const SkPaint* paint = nullptr);
    void drawImage (const sk_sp<SkImage>& image, SkScalar x, SkScalar y,
                    const SkSamplingOptions& sampling = SkSamplingOptions(), const SkPaint* paint = nullptr)
    {
        // Passes the bare pointer without taking a reference; the caller's sk_sp keeps the image
        // alive during the call. An empty sk_sp arrives as a null pointer.
        drawImage (image.get(), x, y, sampling, paint);
    }

    // Glyph outlines of every run at (x, y) plus the glyph positions; the font's edging decides
    // anti-aliasing, the paint's style fills or strokes.
    void drawTextBlob (const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
    void drawTextBlob (const sk_sp<SkTextBlob>& blob, SkScalar x, SkScalar y, const SkPaint& paint)
    {
        drawTextBlob (blob.get(), x, y, paint);
    }
    void drawSimpleText (const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                         const SkFont& font, const SkPaint& paint);

    void flush();
    // Raster only: there is never a GPU context.
    GrRecordingContext* recordingContext() const { return nullptr; }
    SkISize getBaseLayerSize() const { return { fWidth, fHeight }; }
    SkImageInfo imageInfo() const;

private:
    friend class SkSurface;
    SkCanvas (cairo_surface_t* target, int width, int height, bool swapRB);

    // State kept for one outstanding save. The defaults describe a record without a layer: full
    // opacity, source-over blending and no filters, so code that pushes a plain save can leave
    // those fields alone.
    struct SaveRec
    {
        bool layer = false;
        SkMatrix matrix;
        float alpha = 1;
        SkBlendMode blend = SkBlendMode::kSrcOver;
        sk_sp<SkImageFilter> imageFilter;
        sk_sp<SkColorFilter> colorFilter;
    };

    bool needsFilterLayer (const SkPaint& paint, bool hasImage) const;
    void setSource (const SkPaint& paint);
    void drawPathInternal (const SkPath& path, const SkPaint& paint, bool antiAlias);
    void drawMasked (const SkPath& path, const SkPaint& paint, bool antiAlias, bool fill);
    void strokeOrFill (cairo_t* cr, const SkPaint& paint, bool fill);
    void drawImageInternal (const SkImage* image, const SkMatrix& imageToLocal, const SkRect* clipLocal,
                            const SkSamplingOptions& sampling, const SkPaint* paint);
    // The same from pixels that stay unchanged while the call runs.
    void drawPixelsInternal (const SkImageInfo& info, const uint8_t* pixels, size_t rowBytes,
                             const SkMatrix& imageToLocal, const SkRect* clipLocal, const SkSamplingOptions& sampling,
                             const SkPaint* paint);

    cairo_t* fCr;
    int fWidth, fHeight;
    bool fSwapRB;
    // Current local-to-device matrix, returned by value from the getters, so a caller's copy does
    // not follow later changes.
    SkMatrix fMatrix;
    // The newest save is last. The size feeds getSaveCount(), so exactly one record must be pushed
    // for each counted save and popped for each restore.
    std::vector<SaveRec> fStack;
};
