/*
 * Turns peaks or single values into a vertical bar. onMeterBlock() and onMeterValue() clamp what
 * arrives and set targetValue; advance() then moves currentValue towards it, maps that to
 * displayValue and requests a redraw if the bar or its lamp changed. Drawing reads displayValue
 * and lampValue, so a new target shows after the next advance(). With `inverted` set, the bar
 * hangs from the top and grows as the value falls.
 */
#include "ui/sketch/meters/QMRLevelMeter.h"

#include "dsp/blocks/metering/MeterData.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "ui/sketch/meters/QMRSketchUtilities.h"

#include <algorithm>
#include <cmath>

namespace
{
// 20 / ln 10, so a natural logarithm times this gives decibels: ln 0.5 x 8.686 is about -6.02.
constexpr double dbPerNeperDouble = 8.685889638065037;
constexpr float dbPerNeper = 8.685889f;
} // namespace

QMRLevelMeter::QMRLevelMeter (int id, ColorPreset) : QMRSketch (id, { false, false })
{
    if (description->parameterIndex.isValid())
    {
        const auto index = static_cast<uint32_t> (*description->parameterIndex);
        minValue = getParameterMinimum (index);
        maxValue = getParameterMaximum (index);
        const auto& row = parameterDescriptions.at (index);
        // Shifts the row's position to the element's own origin: a row at x 100 in an element at
        // 90, with an inner offset of 2, starts at 12.
        meterArea = SkRect::MakeXYWH (row.bounds.getX() - description->x + row.innerBounds.getX(),
                                      row.bounds.getY() - description->y + row.innerBounds.getY(),
                                      row.innerBounds.getWidth(), row.innerBounds.getHeight());
    }
    else
        meterArea = SkRect::MakeWH (description->w, description->h);
    targetValue = currentValue = minValue;
    lightLow = lightHigh = { 0.0f, 0.0f, 0.0f, 0.5f };
    lightOver = { 1.0f, 0.0f, 0.0f, 0.5f };
    darkLow = darkHigh = { 1.0f, 1.0f, 1.0f, 0.5f };
    darkOver = shiftLightness ({ 1.0f, 0.0f, 0.0f, 0.6f }, 0.25f);
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
        if (c != nullptr)
            drawBar (c);
    });
    // Joins the bar before and the bar just drawn, so a shrinking bar's old end is covered too.
    layers[0].changedArea = [this] {
        SkRect area = previousBar;
        area.join (drawnBar);
        return area;
    };
}

float QMRLevelMeter::clampToRange (float v) const noexcept
{
    // Raised first, so a NaN or minus infinity rests at the minimum.
    if (! (v >= minValue))
        v = minValue;
    return std::min (v, maxValue);
}

unsigned QMRLevelMeter::onMeterBlock (const MeterData& data)
{
    const auto& block = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<double>&> (data);
    const uint32_t n = std::min (block.numSamples, block.buffer.numSamples);
    // Stays 0 for an empty or silent block, whose logarithm of minus infinity clampToRange() lifts
    // to the minimum.
    double peak = 0.0;
    for (uint32_t c = 0; c < block.buffer.numChannels; ++c)
    {
        const double* x = block.buffer.channels[c];
        for (uint32_t i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (x[i]));
    }
    if (convertToDecibels)
        peak = std::log (peak) * dbPerNeperDouble;
    targetValue = clampToRange (static_cast<float> (peak));
    return block.numSamples;
}

unsigned QMRLevelMeter::onMeterValue (const MeterData& data)
{
    float v = dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (data).value;
    if (convertToDecibels)
        v = std::log (v) * dbPerNeper;
    targetValue = clampToRange (v);
    return 1;
}

void QMRLevelMeter::setValueMapping (std::function<float (float)> mapping)
{
    valueMapping = std::move (mapping);
}

float QMRLevelMeter::shownFill (float value) const
{
    float v = value;
    if (valueMapping)
        v = valueMapping (value);
    else if (description->parameterIndex.isValid())
        v = convertTo0to1 (static_cast<uint32_t> (*description->parameterIndex), value);
    if (clampDisplay)
        v = v > 0.0f ? std::min (v, 1.0f) : 0.0f;
    return v;
}

void QMRLevelMeter::advance (float dt)
{
    const float shown = displayValue, lampShown = lampValue;
    if (ballisticsEnabled)
    {
        // Inverted, a falling value lengthens the bar, so that direction uses the attack time.
        const bool attacking = inverted ? targetValue < currentValue : targetValue > currentValue;
        const float ms = attacking ? attackMs : releaseMs;
        // With 100 ms and a dt of 0.1 s the factor is exp(-1) = 0.37, so a step from 0 to 1
        // reaches 0.63; splitting dt over more frames gives the same result.
        currentValue = std::exp (-1000.0f / ms * dt) * (currentValue - targetValue) + targetValue;
        if (overLampEnabled)
        {
            const float lampTarget = targetValue >= 0.0f ? 1.0f : 0.0f;
            lampValue = targetValue >= 0.0f ? std::exp (-100.0f * dt) * (lampValue - 1.0f) + 1.0f
                                            : std::exp (-dt) * lampValue;
            // An exponential just creeps up on its target; the snap lets the lamp settle, so it
            // stops causing redraws.
            if (std::abs (lampValue - lampTarget) < invisibleLampStep)
                lampValue = lampTarget;
        }
    }
    else
        currentValue = targetValue;

    float v = shownFill (currentValue);
    // The last stretch of a decay that no longer moves the bar ends at once.
    if (currentValue != targetValue)
    {
        const float end = shownFill (targetValue);
        // Measures the rest of the way in bar height, not in value: two values that both clamp to
        // a full bar differ by 0 and settle at once.
        if (std::abs (v - end) * meterArea.height() < invisibleBarStep)
        {
            currentValue = targetValue;
            v = end;
        }
    }
    displayValue = v;
    // The bar shows these two: it is redrawn when either moved.
    if (! (displayValue == shown && lampValue == lampShown))
        layers[0].redrawState = std::max (layers[0].redrawState, static_cast<int> (redrawPending));
}

void QMRLevelMeter::reset()
{
    // displayValue is not touched, so the bar keeps its old length until the next advance().
    targetValue = currentValue = inverted ? maxValue : minValue;
}

SkColor4f QMRLevelMeter::barColour() const noexcept
{
    const float t = inverted ? 1.0f - displayValue : displayValue;
    const SkColor4f mix = darkMode ? interpolateHsl (darkLow, darkHigh, t) : interpolateHsl (lightLow, lightHigh, t);
    return interpolateHsl (mix, darkMode ? darkOver : lightOver, lampValue);
}

SkRect QMRLevelMeter::barRect() const noexcept
{
    const float t = inverted ? 1.0f - displayValue : displayValue;
    const float n = meterArea.height() * t;
    if (! (n > 0.0f))
        return SkRect::MakeEmpty();
    const float left = meterArea.left() + (meterArea.width() - barWidth) / 2.0f;
    // An inverted displayValue of 0.4 on a height of 100 gives a bar of 60, measured down from the
    // top.
    const float top = inverted ? meterArea.top() : meterArea.bottom() - n;
    return SkRect::MakeXYWH (left, top, barWidth, n);
}

void QMRLevelMeter::drawBar (SkCanvas* canvas) const
{
    const SkRect bar = barRect();
    // Recorded before the empty check, so changedArea still covers a bar that has just vanished.
    previousBar = drawnBar;
    drawnBar = bar;
    if (bar.isEmpty())
        return;
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setColor4f (barColour());
    canvas->drawRect (bar, paint);
}
