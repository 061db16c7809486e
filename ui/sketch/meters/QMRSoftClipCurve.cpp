/*
 * Turns pairs of input and output levels into plot coordinates and draws them as a fading trace
 * with an L-shaped peak marker. onMeterBlock queues mapped points in a ring buffer and drawTrace
 * consumes up to a frame's worth, while onMeterPeaks and advance move the marker independently.
 * Each new segment is rendered in white on a separate surface, then composited twice through
 * colour filters: faintly into the picture that is carried over, and strongly for the current
 * frame only. The trace and marker layers each have their own test for whether another frame is
 * needed.
 */
#include "ui/sketch/meters/QMRSoftClipCurve.h"

#include "dsp/blocks/metering/MeterData.h"
#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkColorFilter.h"
#include "platform/skia/SkCornerPathEffect.h"
#include "platform/skia/SkGradientShader.h"
#include "platform/skia/SkMaskFilter.h"
#include "ui/sketch/meters/QMRSketchUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float floorDb = -60.0f;
constexpr float ceilingDb = 10.0f;
// Mapped coordinates stay finite: a level of 0 would give minus infinity,
// and a path with a non-finite point is not drawn at all.
constexpr float coordinateLimit = 1.0e4f;
// How far the stroked and blurred trace reaches beyond its points: half the
// stroke, three blur sigmas and a pixel.
constexpr float strokeReach = 0.83f + 3.0f * 0.933f + 1.0f;

// Samples per plot point: a tenth of a millisecond, rounded up, so 48000 Hz gives ceil(4.8) = 5.
// The minimum of 1 keeps the later divisions valid for a rate of 0.
uint32_t decimationFor (double rate)
{
    return std::max (1u, static_cast<uint32_t> (std::ceil (rate / 1000.0 * 0.1)));
}

// Points that fall in a sixtieth of a second, rounded up so that reading keeps pace with writing:
// 48000 / (5 x 60) = 160.
uint32_t pointsPerFrameFor (double rate, uint32_t decimation)
{
    return std::max (1u, static_cast<uint32_t> (std::ceil (rate / (decimation * 60.0))));
}

// Room for one waiting frame plus the larger of another frame and one block. With 160 points a
// frame and a decimation of 5, a block of 512 needs 103 and gives 320; a block of 2048 needs 410
// and gives 570. A negative block size counts as 0.
uint32_t historyFor (uint32_t perFrame, int32_t block, uint32_t decimation)
{
    const auto perBlock = static_cast<uint32_t> (std::ceil (std::max (0, block) / double (decimation)));
    return perFrame + std::max (perFrame, perBlock);
}

// Each colour key holds six floats, the light theme's RGB followed by the dark theme's. A missing
// or shorter entry gives opaque white instead of reading past its end.
SkColor4f rowColour (const QMRSketchElementDescription& d, const char* key, bool dark)
{
    const auto found = d.row->colourKeys.find (key);
    if (found == d.row->colourKeys.end() || found->second.size() < 6)
        return { 1.0f, 1.0f, 1.0f, 1.0f };
    const float* c = found->second.data() + (dark ? 3 : 0);
    return { c[0], c[1], c[2], 1.0f };
}

// Replaces red, green and blue by the colour and scales alpha.
sk_sp<SkColorFilter> tint (const SkColor4f& c, float alpha)
{
    // The threshold runs first, as the inner filter: it cuts values below 85 to 0 and saturates
    // from 135, which sharpens the blurred stroke's edge. The matrix then ignores the incoming RGB
    // and keeps only the alpha, scaled.
    const float m[20] = { 0, 0, 0, 0, c.fR, 0, 0, 0, 0, c.fG, 0, 0, 0, 0, c.fB, 0, 0, 0, alpha, 0 };
    return composeColorFilters (SkColorFilters::Matrix (m), makeThresholdColorFilter (110, 25));
}
} // namespace

// Members are initialised in the order the class declares them, and each size here is computed
// from the one before, so decimation, pointsPerFrame, historyLength and points must stay declared
// in that order.
QMRSoftClipCurve::QMRSoftClipCurve (int, const TKSketchAudioParams& params, float insetAmount)
    : QMRSketch (softClipMeterId, { false, false }),
      inset (insetAmount),
      decimation (decimationFor (params.processingSampleRate)),
      pointsPerFrame (pointsPerFrameFor (params.processingSampleRate, decimation)),
      historyLength (historyFor (pointsPerFrame, params.processingBlockSize, decimation)),
      points (2, historyLength, false),
      work (2)
{
    work.setSize (historyLength);
    trace.surfaceKind = 2;
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
        if (c != nullptr)
            c->clipRect (SkRect::MakeLTRB (0, inset, description->w - inset, description->h));
    });
    layers[0].hidden = true; // it draws nothing, so nothing to composite
    defineSkiaDrawLayer (1, [this] (SkCanvas* c) { drawTrace (c); });
    layers[1].surfaceKind = 2;
    // A new trace waits for a full frame of points, but while an old one is still fading the layer
    // runs anyway and drawTrace takes whatever is queued.
    defineSkiaDrawLayerAnimates (1, [this] { return points.stored >= pointsPerFrame || historyAlive; });
    defineSkiaDrawLayer (2, [this] (SkCanvas* c) {
        if (c != nullptr)
            drawMarker (c);
    });
    // drawnMarker starts at (-1, -1), which the clamped markerPoint cannot return for an element
    // of positive size, so the marker layer gets its first draw.
    defineSkiaDrawLayerAnimates (2, [this] {
        const SkPoint p = markerPoint();
        return p.fX != drawnMarker.fX || p.fY != drawnMarker.fY;
    });
    makePaints();
}

void QMRSoftClipCurve::makePaints()
{
    strokePaint = SkPaint();
    strokePaint.setAntiAlias (true);
    strokePaint.setStyle (SkPaint::kStroke_Style);
    strokePaint.setStrokeWidth (1.66f);
    strokePaint.setStrokeJoin (SkPaint::kRound_Join);
    // White serves as a mask only: tint replaces the colour when the segment is composited, so one
    // rendering serves both the glow and the head.
    strokePaint.setColor4f ({ 1.0f, 1.0f, 1.0f, 1.0f });
    strokePaint.setPathEffect (SkCornerPathEffect::Make (20.0f));
    strokePaint.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (0.75f)));

    glowPaint = SkPaint();
    glowPaint.setColorFilter (tint (rowColour (*description, "fill", darkMode), 0.1f));
    headPaint = SkPaint();
    headPaint.setColorFilter (tint (rowColour (*description, "alt", darkMode), 1.0f));

    const float w = description->w, h = description->h;
    const SkColor4f meter = rowColour (*description, "meter", darkMode);
    const SkColor4f over = rowColour (*description, "meterOver", darkMode);
    const SkColor colours[3] = { toARGB ({ meter.fR, meter.fG, meter.fB, 64.0f / 255.0f }),
                                 toARGB ({ meter.fR, meter.fG, meter.fB, 64.0f / 255.0f }),
                                 toARGB ({ over.fR, over.fG, over.fB, 191.0f / 255.0f }) };
    // Two stops share position g, which makes a hard colour edge instead of a blend. With w = 100
    // and inset = 10, g = 88 / 98, so the marker changes to the over colour 88 pixels from the
    // gradient's centre.
    const float g = (w - 2.0f - inset) / (w - 2.0f);
    const SkScalar positions[3] = { 0.0f, g, g };
    markerPaint = SkPaint();
    markerPaint.setAntiAlias (true);
    markerPaint.setStyle (SkPaint::kStroke_Style);
    markerPaint.setStrokeWidth (8.0f);
    markerPaint.setShader (
        SkGradientShader::MakeRadial ({ 2.0f, h - 2.0f }, w - 2.0f, colours, positions, 3, SkTileMode::kClamp));
}

void QMRSoftClipCurve::onMeterBlock (const MeterData& data)
{
    const auto& block = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<float>&> (data);
    const uint32_t n = std::min ({ block.numSamples, block.buffer.numSamples, historyLength });
    if (n == 0 || block.buffer.numChannels < 2)
        return;
    // Drops just enough of the oldest points to fit the new ones: with 300 of 320 stored and 103
    // arriving, 83 go.
    if (n > historyLength - points.stored)
        points.advanceRead (n - (historyLength - points.stored));
    const float w = description->w, h = description->h;
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = work.channels[c];
        vQMR_vAmpToDbFloat (block.buffer.channels[c], out, n);
        // The second channel's target range runs from h down to 0 because y grows downwards, so
        // louder output plots higher. A level of -25 dB lands halfway along either axis.
        vQMR_vMapRangeFloat (out, { floorDb, ceilingDb }, out,
                             c == 0 ? vQMR_RangeFloat { 0.0f, w } : vQMR_RangeFloat { h, 0.0f }, n);
        // std::fmax returns its other operand for a NaN, so a NaN also ends up at -coordinateLimit
        // rather than in the path.
        for (uint32_t i = 0; i < n; ++i)
            out[i] = std::fmin (std::fmax (out[i], -coordinateLimit), coordinateLimit);
    }
    const float* sources[] = { work.channels[0], work.channels[1] };
    points.write (sources, 0, n);
}

void QMRSoftClipCurve::onMeterPeaks (const MeterData& data)
{
    const auto& peaks = dynamic_cast<const SharedMeterTypes::DataArray<float>&> (data);
    if (peaks.count < 2)
        return;
    peakIn = peaks.data[0];
    peakOut = peaks.data[1];
    peakInValid = peakOutValid = true;
}

void QMRSoftClipCurve::advance (float)
{
    // The factor is about 0.926 per call, whatever the time step, so 60 calls leave 1 % of the
    // distance to the peak. A higher peak is taken at once; only the way down is smoothed.
    const float f = std::exp (-0.07675286f);
    const auto follow = [f] (float& marker, float peak) { marker = peak > marker ? peak : (marker - peak) * f + peak; };
    if (peakInValid)
        follow (markerIn, peakIn);
    if (peakOutValid)
        follow (markerOut, peakOut);
}

void QMRSoftClipCurve::reset()
{
    // Queued points and the marker are dropped, but historyAlive is left alone, so a visible trace
    // fades out instead of vanishing.
    peakInValid = peakOutValid = false;
    markerIn = markerOut = 0.0f;
    points.clear();
}

void QMRSoftClipCurve::releaseGPUResources()
{
    trace.releaseSurface();
    // An empty history no longer matches the layer's byte count, which makes the next drawTrace
    // allocate it again.
    history = QMRArray<uint8_t>();
    historyAlive = false;
    QMRSketch::releaseGPUResources();
}

void QMRSoftClipCurve::themeChanged()
{
    makePaints();
}

bool QMRSoftClipCurve::fadeInto (uint8_t* dst, const uint8_t* src, uint32_t bytes) noexcept
{
    uint32_t any = 0;
    for (uint32_t i = 0; i < bytes; ++i)
    {
        // The factor is below 1 and the shift rounds down, so each non-zero byte loses at least 1:
        // 255 becomes 246 and 1 becomes 0. Rounding to nearest would leave small values stuck.
        const uint32_t v = (src[i] * fadeFactor) >> 16;
        dst[i] = static_cast<uint8_t> (v);
        any |= v;
    }
    return any != 0;
}

void QMRSoftClipCurve::drawTrace (SkCanvas* canvas)
{
    SkiaDrawLayer& layer = layers[1];
    if (canvas == nullptr || layer.surface == nullptr || layer.pixels.empty())
        return;
    const uint32_t bytes = layer.pixelBytes;
    uint8_t* pixels = layer.pixels.data();

    // The older trace, faded.
    if (history.size() != bytes)
    {
        // The new buffer holds no picture yet; clearing historyAlive keeps it from being read
        // before the copy below fills it.
        history = QMRArray<uint8_t> (bytes);
        historyAlive = false;
    }
    if (historyAlive)
    {
        // The fade writes to the pixels directly, not through the canvas, so Skia has to be told
        // beforehand; otherwise an image snapshot sharing these pixels could change with them.
        layer.surface->notifyContentWillChange (SkSurface::kRetain_ContentChangeMode);
        historyAlive = fadeInto (pixels, history.data(), bytes);
    }

    const uint32_t n = std::min (points.stored, pointsPerFrame);
    // A line needs two points. A single one is not consumed and waits for the next frame.
    const bool segment = n > 1;
    if (segment)
    {
        tracePath.reset();
        const float* x = points.readPointer (0);
        const float* y = points.readPointer (1);
        tracePath.moveTo (x[0], y[0]);
        for (uint32_t i = 1; i < n; ++i)
            tracePath.lineTo (x[i], y[i]);
        points.advanceRead (n);

        trace.ensureSurface (canvas);
        SkCanvas* t = trace.getCanvas();
        // kSrc overwrites the surface with transparency; blending a transparent colour normally
        // would leave the previous segment in place.
        t->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        t->drawPath (tracePath, strokePaint);
        // The segment's reach: corners only cut inside, the stroke and blur
        // add a few pixels.
        SkRect reach = tracePath.getBounds();
        reach.outset (strokeReach, strokeReach);
        // Mapped with the canvas's present matrix, because drawSegment resets that matrix before
        // it clips.
        segmentArea = canvas->getTotalMatrix().mapRect (reach);
        drawSegment (canvas, glowPaint);
    }

    // The history is the faded trace plus the new segment at a tenth.
    std::memcpy (history.data(), layer.surface->pixels(), bytes);
    if (segment)
    {
        // Set again even if the fade just reached zero, since the glow now lies in the history.
        // The head is drawn after the copy, so it never enters the history and shows at full
        // strength for one frame.
        historyAlive = true;
        drawSegment (canvas, headPaint);
    }
}

void QMRSoftClipCurve::drawSegment (SkCanvas* canvas, const SkPaint& paint) const
{
    canvas->save();
    // The trace surface is drawn pixel for pixel at the device origin, so the element's transform
    // must not apply a second time. The clip follows the reset because segmentArea is in device
    // pixels.
    canvas->resetMatrix();
    canvas->clipRect (segmentArea);
    trace.surface->draw (canvas, 0, 0, SkSamplingOptions (SkCubicResampler::Mitchell()), &paint);
    canvas->restore();
}

SkPoint QMRSoftClipCurve::markerPoint() const noexcept
{
    const float w = description->w, h = description->h;
    const auto along = [] (float level, float size) {
        // The same -60 to +10 dB scale as the trace: level 1 gives 60 / 70 of the size and 0.1
        // gives 40 / 70. Level 0 gives minus infinity, which fails the test below and becomes 0,
        // as a NaN would.
        const float v = size * (20.0f * std::log10 (level) + 60.0f) / 70.0f;
        return v > 0.0f ? std::min (v, size) : 0.0f;
    };
    return { along (markerIn, w), h - along (markerOut, h) };
}

void QMRSoftClipCurve::drawMarker (SkCanvas* canvas) const
{
    const float h = description->h;
    const SkPoint p = markerPoint();
    // Recorded before the early return, so that a marker at rest counts as drawn and stops asking
    // for frames.
    drawnMarker = p;
    if (p.fY == h && p.fX == 0.0f)
        return;
    SkPath path;
    // One path runs down the left edge to the corner and on along the bottom, leaving out a side
    // of zero length. The exact comparisons hold because markerPoint clamps to exactly 0.
    if (p.fY != h)
        path.moveTo (0.0f, p.fY).lineTo (0.0f, h);
    else
        path.moveTo (0.0f, h);
    if (p.fX != 0.0f)
        path.lineTo (p.fX, h);
    canvas->drawPath (path, markerPaint);
}
