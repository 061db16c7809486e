#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "dsp/vector/QMRArray.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkPath.h"
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"

#include <cstdint>

struct MeterData;

// The advanced pane's plot of the output soft clipper: each decimated point
// of the signal at (input level, output level) on a -60..+10 dB scale, drawn
// as a glowing trace that fades over about two seconds, and a marker of the
// newest peaks along both axes that decays smoothly.
//
// Render thread only. The trace keeps its faded history in memory of its own
// (no image per frame) and fades it with floor rounding, so it really goes.
class QMRSoftClipCurve : public QMRSketch
{
public:
    QMRSoftClipCurve (int elementId, const TKSketchAudioParams& params, float inset);

    // QMRAudioBufferMeter<float> of key (6, 0): levels to plot points.
    void onMeterBlock (const MeterData& data);
    // DataArray<float> of key (6, 1): the block's peak input and output.
    void onMeterPeaks (const MeterData& data);

    void advance (float dt) override;
    void reset() override;
    void releaseGPUResources() override;
    void themeChanged() override;

    // Where the marker's corner path ends: x along the bottom (input peak),
    // y up the left edge (output peak), both clamped to the element.
    SkPoint markerPoint() const noexcept;
    // Whether any of the kept trace is still visible.
    bool traceVisible() const noexcept { return historyAlive; }

    // Per-frame history fade, 0.02^(1/120), as a 16-bit fraction.
    static constexpr uint32_t fadeFactor = 63433; // floor(0.9679255 x 65536)
    // Fades src into dst (premultiplied bytes) with floor rounding; returns
    // whether any byte stays above zero.
    static bool fadeInto (uint8_t* dst, const uint8_t* src, uint32_t bytes) noexcept;

    const float inset;
    const uint32_t decimation;
    const uint32_t pointsPerFrame;
    const uint32_t historyLength;
    QMRCircularBuffer<float> points;
    QMRAudioBuffer<float> work;
    float peakIn = 0.0f, peakOut = 0.0f;
    bool peakInValid = false, peakOutValid = false;
    float markerIn = 0.0f, markerOut = 0.0f;
    SkiaDrawLayer trace;

private:
    void makePaints();
    void drawTrace (SkCanvas* canvas);
    void drawMarker (SkCanvas* canvas) const;
    // Draws the trace surface through the paint's filter onto the layer,
    // within the frame's segment.
    void drawSegment (SkCanvas* canvas, const SkPaint& paint) const;

    QMRArray<uint8_t> history;
    bool historyAlive = false;
    SkPath tracePath;
    SkRect segmentArea; // device pixels
    SkPaint strokePaint, glowPaint, headPaint, markerPaint;
    // Where the marker's layer last drew it: it is redrawn only when the marker moves.
    mutable SkPoint drawnMarker { -1.0f, -1.0f };
};
