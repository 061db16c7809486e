/*
 * Reduces audio blocks to a single detector signal, integrates it and shows it as a needle and a
 * lamp over a scale. onMeterBlock fills a history, advance drains it by elapsed time into
 * needlePositions and lampValue, and drawNeedles paints those. Scale marks are kept in dB and
 * converted by recomputeScale with the same power curve that advance applies to the signal, so
 * needle and marks agree. Changes to marks, range, reference or power therefore have to be
 * followed by recomputeScale. The scale sits on its own layer and is redrawn only on request,
 * apart from the moving parts.
 */
#include "ui/sketch/meters/QMRVUMeter.h"

#include "dsp/blocks/metering/MeterData.h"
#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/vector/vQMR_simd.h"
#include "platform/skia/SkPath.h"
#include "ui/sketch/meters/QMRSketchUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float halfSweep = 0.7417649f; // 42.5 degrees
constexpr float fullSweep = 1.4835298f; // 85 degrees
constexpr float halfPi = 1.5707964f;
// ln(10) / 20, so that exp(dB x this) is the linear amplitude: -20 dB gives 0.1.
constexpr float nepersPerDb = 0.115129255f;
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// One mode's settings. Marks and topDb are in dB relative to referenceDb, while lampThreshold is
// compared with the plain sample peak, before any power curve. detector selects both the channel
// reduction and the range slot.
struct ModeRow
{
    float referenceDb;
    float power;
    int detector;
    float topDb;
    float lampThreshold;
    bool lampOnPeakOnly;
    std::vector<float> major, minor;
    std::vector<std::pair<float, std::string>> labels;
    const char* unit;
};

// The mode is used as an index without a check, so callers must pass 0 to 2; setMode tests this
// first. The table is built once and returned by reference.
const ModeRow& modeRow (int mode)
{
    // In the second row the labels are percentages of the marks' amplitudes: -40 dB is 1 %,
    // -26.0206 dB is 5 % and -20 dB is 10 %.
    static const ModeRow rows[3] = {
        { -3.0f,
          0.73f,
          0,
          3.0f,
          1.0f,
          true,
          { -20.0f, -10.0f, -5.0f },
          { -15.0f, -7.0f, -3.0f, -2.0f, -1.0f, 1.0f, 2.0f, 3.0f },
          { { -20.0f, "20" }, { -5.0f, "5" }, { 0.0f, "0" } },
          "vu" },
        { 0.0f,
          0.75f,
          0,
          -18.25f,
          0.1f,
          false,
          { -40.0f, -26.0206f, -20.0f },
          {},
          { { -40.0f, "1" }, { -26.0206f, "5" }, { -20.0f, "10" } },
          "%" },
        { 0.0f,
          0.85f,
          1,
          0.0f,
          1.0f,
          false,
          { -20.0f, -10.0f, -5.0f },
          { -15.0f, -7.0f, -3.0f, -2.0f, -1.0f },
          { { -20.0f, "20" }, { -10.0f, "10" }, { -5.0f, "5" }, { -3.0f, "3" }, { -1.0f, "1" } },
          "gr" },
    };
    return rows[mode];
}

// The smallest whole number of blocks that covers a thirtieth of a second: 48000 Hz with blocks of
// 512 gives ceil(1600 / 512) = 4 blocks, 2048 samples.
uint32_t historySamples (const TKSketchAudioParams& p)
{
    // Written as a negated comparison so that a NaN rate also gives 0. With no capacity,
    // onMeterBlock stores nothing.
    if (p.processingBlockSize <= 0 || ! (p.processingSampleRate > 0.0))
        return 0;
    const double block = p.processingBlockSize;
    return static_cast<uint32_t> (block * std::ceil (p.processingSampleRate / 30.0 / block));
}
} // namespace

QMRVUMeter::QMRVUMeter (int, const TKSketchAudioParams& params, bool)
    : QMRSketch (sidebarMeterId, { false, false }),
      audioParams (params),
      historyCapacity (historySamples (params)),
      taken (1),
      squared (1),
      history (1, historyCapacity, false),
      needlePositions (1, 0.0f),
      powerState (1, 0.0f)
{
    const float w = description->w, h = description->h;
    // Limited by the width at the ends of the sweep and by the height, less 6 pixels for the
    // labels. The pivot lies below the element: with w = 100 and h = 60 the length is 54, the
    // pivot is at y = 65.4 and its disc of radius 10.8 reaches up to 54.6.
    needleLength = std::min (w / 2.0f / std::sin (halfSweep), h) - 6.0f;
    pivotX = w / 2.0f;
    pivotY = h + 0.1f * needleLength;
    pivotRadius = 0.2f * needleLength;
    taken.setSize (historyCapacity);
    squared.setSize (historyCapacity);
    // Leaves 1 % of the old power after 0.3 s, about 0.99968 per sample at 48000 Hz. Without a
    // valid rate the coefficient stays 0 and the integrator follows its input at once.
    if (params.processingSampleRate > 0.0)
        integratorCoefficient = std::exp (-4.605171f / (0.3f * static_cast<float> (params.processingSampleRate)));

    const ModeRow& row = modeRow (outputMode);
    majorMarks = row.major;
    minorMarks = row.minor;
    labelledMarks = row.labels;
    rangeDb[0][0] = rangeDb[1][0] = minusInfinity;
    rangeDb[0][1] = rangeDb[1][1] = row.topDb;
    unitLabel = row.unit;

    defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
        if (c != nullptr)
            drawScale (c);
    });
    layers[0].meteringOnly = false; // the scale stays with metering off
    defineSkiaDrawLayer (1, [this] (SkCanvas* c) {
        if (c != nullptr)
            drawNeedles (c);
    });
    defineSkiaDrawLayerAnimates (1, [this] { return needlesMoved() || lampValue != drawnLamp; });
    // The area to repaint covers the marks of the last two draws, so the old needle is erased as
    // well as the new one shown.
    layers[1].changedArea = [this] {
        SkRect area = previousMarks;
        area.join (drawnMarks);
        return area;
    };
    // Comes last because it converts the marks and shapes the labels set above, and flags layer 0,
    // which must exist by then.
    setFonts (7, 12.0f, 9.0f);
}

void QMRVUMeter::onMeterBlock (const MeterData& data)
{
    const auto& block = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<float>&> (data);
    // Set even for an empty block; it tells reset that there may be something to clear.
    hasData = true;
    const uint32_t n = std::min ({ block.numSamples, block.buffer.numSamples, historyCapacity });
    if (n == 0 || block.buffer.numChannels == 0)
        return;
    // Makes room by discarding the oldest samples. As n is at most the capacity, the write below
    // then fits.
    if (n > historyCapacity - history.stored)
        history.advanceRead (n - (historyCapacity - history.stored));

    float* out = taken.channels[0];
    const auto& in = block.buffer.channels;
    // Kind 0 keeps the largest magnitude over the channels. The other kind keeps the smallest
    // signed value, so the channel with the deepest reduction decides.
    if (detectorKind == 0)
    {
        vQMR_simd->absFloat (in[0], out, n);
        for (uint32_t c = 1; c < block.buffer.numChannels; ++c)
            vQMR_simd->maxMagnitudeFloat (out, in[c], out, n);
    }
    else
    {
        std::copy (in[0], in[0] + n, out);
        for (uint32_t c = 1; c < block.buffer.numChannels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                out[i] = std::min (out[i], in[c][i]);
    }
    const float* sources[] = { out };
    history.write (sources, 0, n);
}

float QMRVUMeter::toDetector (float db) const noexcept
{
    // With reference -3 and power 0.73, the 0 dB mark becomes 0.708 ^ 0.73, about 0.777. Minus
    // infinity gives exp = 0, and a positive power keeps it 0.
    float v = std::exp ((referenceDb + db) * nepersPerDb);
    if (power != 1.0f)
        v = std::pow (v, power);
    return v;
}

std::pair<float, float> QMRVUMeter::detectorRange() const noexcept
{
    return { rangeValues[detectorKind][0], rangeValues[detectorKind][1] };
}

float QMRVUMeter::angleOf (float v) const noexcept
{
    const auto [bottom, top] = detectorRange();
    // Not clamped: a value beyond the range gives an angle beyond the arc. The needle stays inside
    // because advance clamps its position.
    return (v - bottom) / (top - bottom) * fullSweep + halfPi - halfSweep;
}

SkPoint QMRVUMeter::pointAt (float q, float a) const noexcept
{
    // Angles start at the left and turn clockwise over the top: 0 points left, a quarter turn
    // points up and a half turn points right.
    return { pivotX - q * std::cos (a), pivotY - q * std::sin (a) };
}

SkPoint QMRVUMeter::lampCentre() const noexcept
{
    const float w = description->w, h = description->h;
    // For w of at least 38, codes 1 and 3 land 19 pixels right and left of the middle; narrower
    // elements get their edges instead.
    const float margin = std::max (0.0f, w / 2.0f - 19.0f);
    SkPoint p { w / 2.0f, 0.0f };
    // Each code sets one coordinate, so two codes combine and the later wins on the same axis. The
    // default { 2, 1 } gives (w / 2 + 19, h - 7) on an element wide enough.
    for (const int code : lampPosition)
        switch (code)
        {
            case 0: p.fY = 7.0f; break;
            case 1: p.fX = w - margin; break;
            case 2: p.fY = h - 7.0f; break;
            case 3: p.fX = margin; break;
            case 4: p.fX = w / 2.0f; break;
            case 5: p.fY = h / 2.0f; break;
            default: break;
        }
    return p;
}

void QMRVUMeter::recomputeScale()
{
    const auto convert = [this] (const std::vector<float>& marks, std::vector<float>& out) {
        out.clear();
        for (const float m : marks)
            out.push_back (toDetector (m));
    };
    convert (majorMarks, majorValues);
    convert (minorMarks, minorValues);
    labelValues.clear();
    for (const auto& mark : labelledMarks)
        labelValues.push_back (toDetector (mark.first));
    // Both detector kinds are converted with the current reference and power, though only the slot
    // of detectorKind is read.
    for (int k = 0; k < 2; ++k)
        for (int e = 0; e < 2; ++e)
            rangeValues[k][e] = toDetector (rangeDb[k][e]);
    // Taking the maximum requests a redraw without lowering a higher state already set.
    layers[0].redrawState = std::max (layers[0].redrawState, static_cast<int> (redrawPending));
}

void QMRVUMeter::shapeTexts()
{
    unitText.shape (unitLabel, unitStyle);
    labelTexts.resize (labelledMarks.size());
    for (size_t i = 0; i < labelledMarks.size(); ++i)
        labelTexts[i].shape (labelledMarks[i].second, labelStyle);
    SkFontMetrics metrics;
    labelStyle.font.getMetrics (&metrics);
    labelCapHeight = metrics.fCapHeight;
    layers[0].redrawState = std::max (layers[0].redrawState, static_cast<int> (redrawPending));
}

void QMRVUMeter::setMode (int m)
{
    // Rejects anything outside the table and leaves the current mode untouched.
    if (m < outputMode || m > gainReductionMode)
        return;
    mode = m;
    const ModeRow& row = modeRow (m);
    referenceDb = row.referenceDb;
    power = row.power;
    detectorKind = row.detector;
    rangeDb[row.detector][0] = minusInfinity;
    rangeDb[row.detector][1] = row.topDb;
    lampThreshold = row.lampThreshold;
    lampOnPeakOnly = row.lampOnPeakOnly;
    majorMarks = row.major;
    minorMarks = row.minor;
    labelledMarks = row.labels;
    recomputeScale();
    // History and integrator hold values from the previous detector; magnitudes and signed minima
    // must not be mixed in one integration.
    reset();
    // Emptied first so that setUnitLabel does not take the unit as unchanged and return early.
    unitLabel.clear();
    setUnitLabel (row.unit);
    shapeTexts();
}

void QMRVUMeter::setUnitLabel (const std::string& text)
{
    if (text == unitLabel)
        return;
    unitLabel = text;
    unitText.shape (unitLabel, unitStyle);
    layers[0].redrawState = std::max (layers[0].redrawState, static_cast<int> (redrawPending));
}

void QMRVUMeter::setFonts (int typeface, float size, float smallSize)
{
    typefaceId = typeface;
    unitStyle = juce::TKVFontSpec (typeface, size, textColour, 1);
    labelStyle = juce::TKVFontSpec (typeface, smallSize, textColour, 1);
    recomputeScale();
    shapeTexts();
}

void QMRVUMeter::setReferenceDb (float db)
{
    if (db == referenceDb)
        return;
    // Only the scale is converted here; the needle moves to match at the next advance, which reads
    // the new range.
    referenceDb = db;
    recomputeScale();
}

void QMRVUMeter::setPower (float p)
{
    if (p == power)
        return;
    power = p;
    recomputeScale();
}

void QMRVUMeter::themeChanged()
{
    // The scale's numbers and unit read at 0.8 on the meter's dark face; the marks keep 0.4.
    textColour = toARGB ({ 1.0f, 1.0f, 1.0f, 0.8f });
    // The styles hold their own copy of the colour, so both are updated before the texts are
    // shaped again.
    unitStyle.textColour = labelStyle.textColour = textColour;
    shapeTexts();
}

void QMRVUMeter::advance (float dt)
{
    hasData = true;
    // The samples that belong to this frame: 1/60 s at 48000 Hz is 800. If fewer are stored, those
    // are used; if there are none, the power state stays and the needle holds its place.
    const auto wanted = static_cast<uint32_t> (
        std::floor (static_cast<double> (dt) * audioParams.processingSampleRate));
    const uint32_t n = std::min (wanted, history.stored);
    float* x = taken.channels[0];
    float* xx = squared.channels[0];
    float peak = 0.0f;
    if (n > 0)
    {
        // Copied out before advanceRead gives the space back to the history.
        std::copy (history.readPointer (0), history.readPointer (0) + n, x);
        history.advanceRead (n);
        vQMR_simd->squareFloat (x, xx, n);
        for (uint32_t i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (x[i]));
    }

    const auto [bottom, top] = detectorRange();
    bool pinned = false;
    for (size_t c = 0; c < powerState.size(); ++c)
    {
        float s = powerState[c];
        const float g = integratorCoefficient;
        // One-pole smoothing of the squares, so the state is a mean power. After 0.3 s of silence
        // 1 % of the power remains, which is a tenth of the RMS value or 20 dB less.
        for (uint32_t i = 0; i < n; ++i)
            s = (s - xx[i]) * g + xx[i];
        powerState[c] = s;
        float d = std::sqrt (s);
        if (power != 1.0f)
            d = std::pow (d, power);
        // The fraction of the range between bottom and top. Limiting it to 1 is also what marks
        // the needle as pinned for the lamp.
        const float position = std::clamp ((d - bottom) / (top - bottom), 0.0f, 1.0f);
        needlePositions[c] = position;
        pinned = pinned || position >= 1.0f;
    }

    if (detectorKind == 0)
    {
        // The peak covers only the samples taken in this frame. A pinned needle can light the lamp
        // as well, unless the mode allows peaks alone.
        const bool lit = peak >= lampThreshold || (! lampOnPeakOnly && pinned);
        const float target = lit ? 1.0f : 0.0f;
        // Moves a fixed share of the way per call, whatever dt is. Lit from dark it reaches 0.785,
        // 0.954 and 0.990 in three frames; going out takes about 60 to get as close.
        lampValue = (lit ? lampRise : lampFall) * (lampValue - target) + target;
        // Lands exactly on the target, so that the layer's test of lampValue against drawnLamp can
        // become equal and drawing can stop.
        if (std::abs (lampValue - target) < invisibleStep)
            lampValue = target;
    }
    else
        lampValue = 0.0f;
}

void QMRVUMeter::reset()
{
    // Skipped if neither a block nor a frame has come since the last reset. The scale is flagged
    // for redrawing either way.
    if (hasData)
    {
        lampValue = 0.0f;
        std::fill (powerState.begin(), powerState.end(), 0.0f);
        std::fill (needlePositions.begin(), needlePositions.end(), 0.0f);
        history.clear();
        hasData = false;
    }
    layers[0].redrawState = std::max (layers[0].redrawState, static_cast<int> (redrawPending));
}

void QMRVUMeter::drawScale (SkCanvas* canvas) const
{
    SkPath path;
    // Ticks grow inwards from the arc, so major and minor marks share their outer end.
    const auto tick = [&] (float value, float inner) {
        const float a = angleOf (value);
        path.moveTo (pointAt (needleLength - inner, a));
        path.lineTo (pointAt (needleLength, a));
    };
    for (const float v : minorValues)
        tick (v, 3.0f);
    for (const float v : majorValues)
        tick (v, 6.0f);
    // Skia measures degrees clockwise from the right, so -132.5 is 42.5 degrees left of vertical.
    // This has to match the sweep used by angleOf, or the arc and ticks would part.
    path.addArc (
        SkRect::MakeLTRB (pivotX - needleLength, pivotY - needleLength, pivotX + needleLength, pivotY + needleLength),
        -132.5f, 85.0f);
    SkPaint stroke;
    stroke.setAntiAlias (true);
    stroke.setStyle (SkPaint::kStroke_Style);
    stroke.setStrokeWidth (0.5f);
    stroke.setColor4f ({ 1.0f, 1.0f, 1.0f, 0.4f });
    canvas->drawPath (path, stroke);

    const float labelY = pivotY - (needleLength + 6.0f);
    // The texts and their values are rebuilt by different methods, so the loop stops at the
    // shorter list.
    for (size_t i = 0; i < labelTexts.size() && i < labelValues.size(); ++i)
    {
        // The angle from vertical, from -42.5 at the bottom of the range to +42.5 at the top.
        // Turning the canvas about the pivot lets each label be drawn as if it stood upright above
        // it.
        const float degrees = (angleOf (labelValues[i]) - halfPi) * 57.29578f;
        const float width = labelTexts[i].getBounds().width();
        canvas->save();
        canvas->rotate (degrees, pivotX, pivotY);
        // Half the capital height below labelY puts the middle of the digits on that line. The
        // minimum of 2 limits how far left a wide label may start, before the rotation.
        labelTexts[i].draw (canvas, std::max (2.0f, pivotX - width / 2.0f), labelY + labelCapHeight / 2.0f);
        canvas->restore();
    }

    SkPaint disc;
    disc.setAntiAlias (true);
    disc.setColor4f (needleColour);
    canvas->drawCircle (pivotX, pivotY, pivotRadius, disc);
}

bool QMRVUMeter::needlesMoved() const noexcept
{
    // True before the first draw, when drawnNeedles is still empty.
    if (needlePositions.size() != drawnNeedles.size())
        return true;
    // A position step moves the tip by up to 1.5 times the needle's length (85 degrees).
    const float step = invisibleStep / std::max (1.5f * needleLength, 1.0f);
    // Compared with what was last drawn, not with the previous frame, so slow drift adds up until
    // it shows. The negated test also counts a NaN as movement.
    for (size_t c = 0; c < needlePositions.size(); ++c)
        if (! (std::abs (needlePositions[c] - drawnNeedles[c]) < step))
            return true;
    return false;
}

void QMRVUMeter::drawNeedles (SkCanvas* canvas) const
{
    drawnNeedles = needlePositions;
    drawnLamp = lampValue;
    SkPaint line;
    line.setAntiAlias (true);
    line.setStyle (SkPaint::kStroke_Style);
    line.setStrokeWidth (1.0f);
    // The last marks must be saved before they are emptied, since changedArea joins both
    // rectangles.
    previousMarks = drawnMarks;
    drawnMarks = SkRect::MakeEmpty();
    // Runs backwards so that needle 0 is painted last and lies on top; any others are black.
    for (size_t c = needlePositions.size(); c-- > 0;)
    {
        line.setColor4f (c == 0 ? needleColour : SkColor4f { 0.0f, 0.0f, 0.0f, 1.0f });
        const auto [bottom, top] = detectorRange();
        // The position is turned back into a detector value, so the needle uses the same angleOf
        // as the ticks.
        const float a = angleOf (bottom + needlePositions[c] * (top - bottom));
        const SkPoint tip = pointAt (needleLength, a);
        canvas->drawLine ({ pivotX, pivotY }, tip, line);
        // One pixel of margin covers half the line's width and its antialiased edge.
        drawnMarks.join (SkRect::MakeLTRB (std::min (pivotX, tip.fX) - 1.0f, std::min (pivotY, tip.fY) - 1.0f,
                                           std::max (pivotX, tip.fX) + 1.0f, std::max (pivotY, tip.fY) + 1.0f));
    }

    const SkPoint lamp = lampCentre();
    // The box of 3 pixels encloses the radius of 2.5 plus half of the ring's 0.5 stroke.
    drawnMarks.join (SkRect::MakeLTRB (lamp.fX - 3.0f, lamp.fY - 3.0f, lamp.fX + 3.0f, lamp.fY + 3.0f));
    SkPaint fill;
    fill.setAntiAlias (true);
    // The fill's opacity follows the lamp up to one half; the ring below is drawn regardless, so
    // an unlit lamp stays visible.
    fill.setColor4f ({ needleColour.fR, needleColour.fG, needleColour.fB, 0.5f * lampValue });
    canvas->drawCircle (lamp.fX, lamp.fY, 2.5f, fill);
    SkPaint ring;
    ring.setAntiAlias (true);
    ring.setStyle (SkPaint::kStroke_Style);
    ring.setStrokeWidth (0.5f);
    ring.setColor4f ({ 1.0f, 1.0f, 1.0f, 0.35f });
    canvas->drawCircle (lamp.fX, lamp.fY, 2.5f, ring);

    const SkPoint origin = unitText.getDrawOrigin (0.0f, 0.0f, description->w, description->h - 14.0f, 2);
    unitText.draw (canvas, origin.fX, origin.fY);
}
