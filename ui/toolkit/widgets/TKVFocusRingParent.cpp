/*
 * Draws a crawling dashed outline round the component that has the keyboard focus. The message
 * thread takes that component's ring record, moves the overlay over it and keeps the overlay dirty
 * while a ring exists. The render thread gets its own copy of the record through updateRingData
 * and paints from that. While the ring is shown, a paint builds the outline, fits the dash to its
 * length and strokes it at a slightly moved phase.
 */
#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkPathMeasure.h"
#include "platform/skia/SkRRect.h"

#include <cmath>

namespace juce
{

namespace
{
// One period every 90 frames: 1.5 s at 60 frames per second.
constexpr float phaseStep = 0.011111112f;
constexpr float ringAlpha = 0.65f;
// A conic of weight 0.7071 would be a true quarter circle; at 0.5 the corner runs a little
// flatter.
constexpr float cornerWeight = 0.5f;
} // namespace

void TKVFocusRingParent::Painter::paint (SkCanvas* canvas)
{
    if (! ring.shown)
        return;
    // fmod keeps the sign of its first argument, so the phase falls from 0 towards -1 and wraps by
    // one whole period, which shows no jump.
    phase = std::fmod (phase - phaseStep, 1.0f);
    canvas->save();
    canvas->translate (float (margin), float (margin));
    drawRing (canvas, ring, phase);
    canvas->restore();
}

TKVFocusRingParent::TKVFocusRingParent() : mPainter (std::make_shared<Painter>())
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPainter (mPainter);
}

TKVFocusRingParent::~TKVFocusRingParent() = default;

const TKVFocusRing::Data& TKVFocusRingParent::noRing() noexcept
{
    static const TKVFocusRing::Data none;
    return none;
}

void TKVFocusRingParent::setFocusedComponent (Component* focused)
{
    auto* ringComponent = dynamic_cast<TKVFocusRing*> (focused);
    auto ring = ringComponent != nullptr ? ringComponent->getRingData() : nullptr;
    if (ring == mRing.exchange (ring))
        return;

    // Also set when the ring is lost, so that updateFrame marks one more frame dirty and the old
    // ring disappears.
    mFocusChanged = true;
    if (ring == nullptr)
        return;
    // getLocalArea answers in the overlay's own coordinates; adding its position gives the
    // parent's, which setBounds expects. A 100 x 20 component at (50, 30) in the parent gives
    // bounds (42, 22, 116, 36).
    const auto area = getLocalArea (focused, focused->getLocalBounds()) + getPosition();
    setBounds (area.getX() - margin, area.getY() - margin, jmax (0, area.getWidth() + 2 * margin),
               jmax (0, area.getHeight() + 2 * margin));
}

bool TKVFocusRingParent::updateFrame (bool force)
{
    if (mRing.load() == nullptr && ! mFocusChanged && ! force)
        return false;
    markDirty();
    mFocusChanged = false;
    return true;
}

void TKVFocusRingParent::updateRingData (const TKVFocusRing::Data& ring)
{
    if (ring == mPaintedRing)
        return;
    mPainter->ring = ring;
    mPaintedRing = ring;
    markDirty();
}

SkPath TKVFocusRingParent::makeRingPath (const TKVFocusRing::Data& ring)
{
    const float x = ring.x, y = ring.y, w = ring.width, h = ring.height;
    const float r = ring.cornerRadius, o = ring.outset, right = x + w;
    SkPath path;
    switch (ring.shape)
    {
        case 0:
        {
            auto rounded = SkRRect::MakeRectXY (SkRect::MakeLTRB (x, y, right, y + h), r, r);
            rounded.outset (o, o);
            path.addRRect (rounded);
            break;
        }
        case 2:
        {
            const float top = y - o, side = right + o, bottom = top + h + 2.0f * o;
            path.moveTo (x, top);
            path.lineTo (side - r, top);
            path.conicTo (side, top, side, top + r, cornerWeight);
            path.lineTo (side, bottom - r);
            path.conicTo (side, bottom, side - r, bottom, cornerWeight);
            path.lineTo (x, bottom);
            break;
        }
        // Two separate lines in opposite directions, both w + o long, so one dash fit suits both
        // and the crawl runs clockwise on each.
        case 3:
            path.moveTo (x, y - o);
            path.lineTo (right + o, y - o);
            path.moveTo (right + o, y + h + o + 2.0f);
            path.lineTo (x, y + h + o + 2.0f);
            break;
        default:
            path.moveTo (x, y);
            path.lineTo (right, y + h);
            break;
    }
    return path;
}

TKVFocusRingParent::DashFit TKVFocusRingParent::fitDash (float length, float on, float off) noexcept
{
    const double period = double (on) + double (off);
    // Length 100 with a dash of 4 and a gap of 3 is 14.3 periods, rounded to 14; the scale 100 /
    // 98 then gives about 4.08 and 3.06.
    const double periods = std::round (double (length) / period);
    DashFit fit;
    // Written as a negation so that NaN, from a zero length over a zero period, is drawn solid
    // too.
    if (! (periods >= 1.0) || ! std::isfinite (periods))
        return fit;
    const double k = double (length) / (periods * period);
    fit.on = float (on * k);
    fit.off = float (off * k);
    fit.periods = periods < 2147483647.0 ? int (periods) : 2147483647;
    fit.dashed = std::isfinite (fit.on) && std::isfinite (fit.off) && fit.on + fit.off > 0.0f;
    return fit;
}

void TKVFocusRingParent::drawRing (SkCanvas* canvas, const TKVFocusRing::Data& ring, float phase)
{
    SkPaint paint;
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (ring.strokeWidth);
    paint.setColor4f ({ ring.colour[0], ring.colour[1], ring.colour[2], ring.colour[3] * ringAlpha });

    const SkPath path = makeRingPath (ring);
    // Measures the first contour only, and before the ring's transform is applied.
    const float length = SkPathMeasure (path, false).getLength();
    if (const auto fit = fitDash (length, ring.dashOn, ring.dashOff); fit.dashed)
    {
        const SkScalar intervals[] = { fit.on, fit.off };
        paint.setPathEffect (SkDashPathEffect::Make (intervals, 2, (fit.on + fit.off) * phase));
    }

    const auto& t = ring.transform;
    canvas->save();
    canvas->concat (SkMatrix::MakeAll (t[0], t[1], t[2], t[3], t[4], t[5], 0, 0, 1));
    canvas->drawPath (path, paint);
    canvas->restore();
}

} // namespace juce
