#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVShapedText.h"

#include <string>
#include <utility>
#include <vector>

struct MeterData;

// The sidebar's needle meter. Blocks of meter 5 are reduced to one channel
// and kept in a history; each frame takes a frame's worth of samples from it
// through a 300 ms RMS integrator and moves the needle over a scale whose
// marks, labels, lamp and unit follow the mode (0 output, 1 drive, 2 gain
// reduction).
//
// Render thread only. Texts are shaped when the mode, unit, fonts or theme
// change, never in a frame.
class QMRVUMeter : public QMRSketch
{
public:
    enum Mode : int
    {
        outputMode = 0,
        driveMode = 1,
        gainReductionMode = 2
    };

    // The element is always the sidebar, whatever id is given.
    QMRVUMeter (int elementId, const TKSketchAudioParams& params, bool flag = false);

    // QMRAudioBufferMeter<float>: reduced per sample to one channel (largest
    // magnitude, or smallest value for gain reduction) into the history; the
    // oldest samples make room when it is full.
    void onMeterBlock (const MeterData& data);

    void setMode (int mode);
    void setUnitLabel (const std::string& text);
    void setFonts (int typeface, float size, float smallSize);
    void setReferenceDb (float db);
    void setPower (float p);

    void advance (float dt) override;
    void reset() override;
    void themeChanged() override;

    // A mark or range value in dB as the detector's value (0 for minus
    // infinity).
    float toDetector (float db) const noexcept;
    // The angle in radians of a detector value: 42.5 degrees left of vertical
    // at the bottom of the range, 42.5 degrees right at its top.
    float angleOf (float detectorValue) const noexcept;
    // The point at radius q from the pivot along angle a.
    SkPoint pointAt (float q, float a) const noexcept;
    // The lamp's centre in element pixels.
    SkPoint lampCentre() const noexcept;
    // The range {bottom, top} of the current detector, as detector values.
    std::pair<float, float> detectorRange() const noexcept;

    TKSketchAudioParams audioParams;
    float pivotX = 0.0f, pivotY = 0.0f, needleLength = 0.0f, pivotRadius = 0.0f;
    bool hasData = false;
    std::string unitLabel;
    SkColor4f needleColour { 1.0f, 1.0f, 1.0f, 1.0f };
    uint32_t historyCapacity = 0;
    QMRAudioBuffer<float> taken, squared;
    QMRCircularBuffer<float> history;
    int detectorKind = 0; // 0 peak magnitude, 1 minimum
    float lampThreshold = 1.0f;
    bool lampOnPeakOnly = false;
    std::vector<float> needlePositions;
    std::vector<float> powerState;
    std::vector<float> majorMarks, minorMarks;
    std::vector<std::pair<float, std::string>> labelledMarks;
    std::vector<float> majorValues, minorValues, labelValues; // as detector values
    float rangeDb[2][2] {}; // per detector kind {bottom, top}, before the reference
    float rangeValues[2][2] {};
    float referenceDb = -18.0f;
    float power = 1.0f;
    juce::TKVFontSpec unitStyle, labelStyle;
    int lampPosition[2] { 2, 1 };
    static constexpr float lampRise = 0.21544f; // 0.00999999^(1/3)
    static constexpr float lampFall = 0.92612f; // 0.00999999^(1/60)
    float lampValue = 0.0f;
    // Below this the lamp's mix or a needle tip's travel (element pixels) changes no pixel: a
    // decay that near its end stops, and the needles are not redrawn for it.
    static constexpr float invisibleStep = 1.0f / 1024.0f;
    // Whether a needle moved visibly since the layer drew it.
    bool needlesMoved() const noexcept;

private:
    void recomputeScale();
    void shapeTexts();
    void drawScale (SkCanvas* canvas) const;
    void drawNeedles (SkCanvas* canvas) const;

    int mode = outputMode;
    int typefaceId = 7;
    SkColor textColour = 0xff111111;
    float integratorCoefficient = 0.0f;
    juce::TKVShapedText unitText;
    std::vector<juce::TKVShapedText> labelTexts;
    float labelCapHeight = 0.0f;
    // What the needles' layer last drew: it is redrawn only when these move.
    mutable std::vector<float> drawnNeedles;
    mutable float drawnLamp = -1.0f;
    // What the needles' layer changes: the needles and the lamp as drawn last and the time
    // before (the unit text draws the same each time).
    mutable SkRect drawnMarks = SkRect::MakeEmpty(), previousMarks = SkRect::MakeEmpty();
};
