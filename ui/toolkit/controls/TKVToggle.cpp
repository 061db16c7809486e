/*
 * Maps a parameter with a few values onto a row of rectangles and draws which one is chosen.
 * Pointer and key handlers write the parameter, using a box's position in the list as its real
 * value. updateValueDisplay goes the other way: it turns the displayed value into a rectangle,
 * eases it and hands it to the painter, which draws from its own locked copy. The box list is
 * built once in construct and then shared read-only by the control and its painter.
 */
#include "ui/toolkit/controls/TKVToggle.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkRRect.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
SkRect toSk (Rectangle<float> r) noexcept
{
    return SkRect::MakeXYWH (r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

// Left and top edges count as inside, right and bottom do not, so a point on the edge shared by
// two touching boxes belongs to just one: with boxes 0 to 20 and 20 to 40, x = 20 falls in the
// second.
bool holds (Rectangle<float> box, Point<float> p) noexcept
{
    return p.x >= box.getX() && p.x < box.getRight() && p.y >= box.getY() && p.y < box.getBottom();
}

// The corner moves by the full amount even when the size is cut off at zero: a width of 4 with an
// amount of 2.25 gives 0, not -0.5.
Rectangle<float> insetNotBelowZero (Rectangle<float> r, float amount) noexcept
{
    return { r.getX() + amount, r.getY() + amount, std::max (r.getWidth() - 2.0f * amount, 0.0f),
             std::max (r.getHeight() - 2.0f * amount, 0.0f) };
}

bool isArrow (const KeyPress& key) noexcept
{
    const int code = key.getKeyCode();
    return code == KeyPress::leftKey || code == KeyPress::rightKey || code == KeyPress::upKey
        || code == KeyPress::downKey;
}
} // namespace

//==============================================================================
TKVControl::Options TKVToggle::makeOptions (const TKVControlDescription& row)
{
    Options o;
    o.typedEntryKind = 2;
    o.gesturePerPress = true;
    o.ignoreKeyRepeat = true;
    o.setTaps (row);
    return o;
}

TKVToggle::TKVToggle (TKVAudioParameter& p, uint32_t i, const std::vector<Rectangle<float>>& boxes)
    : TKVToggle (p, TKVControlDescription::forIndex (i), boxes)
{
}

TKVToggle::TKVToggle (TKVAudioParameter& p, const TKVControlDescription& row,
                      const std::vector<Rectangle<float>>& boxes)
    : TKVControl (p, row, makeOptions (row))
{
    construct (boxes);
}

// The order matters: the painter's constructor reads the record's row, and updateValueDisplay
// dereferences both mBoxes and mPainter, so both are set before finishConstruction.
void TKVToggle::construct (const std::vector<Rectangle<float>>& boxes)
{
    auto record = std::make_shared<Boxes>();
    record->row = description;
    record->icons = description.controlKind == TKVControlKind::iconToggle
        && description.styleCode != TKVStyleCode::onOffSwitch;
    // Boxes arrive in editor coordinates, while mouse positions and painting are relative to the
    // control. With the control at x = 100, a box at x = 110 is stored at 10.
    const auto origin = description.bounds.getPosition();
    for (const auto& b : boxes)
        record->boxes.push_back (b - origin);
    mBoxes = record;

    if (! mBoxes->icons)
        changeRing ([] (TKVFocusRing::Data& ring) {
            ring.dashOn = 3.0f;
            ring.dashOff = 2.0f;
            ring.outset = 2.0f;
        });

    mPainter = std::make_shared<ControlPainter> (*this, mBoxes, value.load());
    installPainter (mPainter);
    finishConstruction();
}

TKVToggle::~TKVToggle() = default;

// Counts whole values at both ends, so a range of 0 to 1 gives 2. Rounding keeps a float
// difference just under a whole number from losing a value.
int TKVToggle::valueCount() const
{
    return static_cast<int> (std::lround (getParameterMaximum (index) - getParameterMinimum (index))) + 1;
}

// Reads the parameter itself, not the displayed value that updateValueDisplay uses. The result is
// not limited to the box list, so callers check it before indexing.
int TKVToggle::currentIndex() const
{
    return static_cast<int> (std::lround (convertFrom0to1AndSnap (index, parameter->getValue())));
}

bool TKVToggle::anyBoxHolds (Point<float> point) const
{
    return std::any_of (mBoxes->boxes.begin(), mBoxes->boxes.end(),
                        [point] (const Rectangle<float>& b) { return holds (b, point); });
}

bool TKVToggle::selectBoxAt (Point<float> point)
{
    const auto& boxes = mBoxes->boxes;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        if (holds (boxes[i], point))
        {
            const float normalised = convertTo0to1 (index, static_cast<float> (i));
            // JUCE's setValue does not notify listeners, so the message is sent separately.
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
            return true;
        }
    }
    return false;
}

void TKVToggle::advance()
{
    const float v = convertFrom0to1AndSnap (index, parameter->getValue());
    // On a range of 0 to 2 with a step of 1, 2 becomes 3, which is past the maximum and wraps to
    // 0. With two values this is a plain flip.
    float next = v + static_cast<float> (getParameterStep (index, v, StepGranularity::Small).ratio());
    if (next > getParameterMaximum (index))
        next = getParameterMinimum (index);
    setRealValue (next, false);
}

// handleKeyUp closes one gesture per release, so a held key must not open another with each
// repeat. Callers still change the value on a repeat that reaches them.
void TKVToggle::openKeyGesture (const KeyRecord& key)
{
    if (! key.repeat)
        beginKeyGesture();
}

Rectangle<float> TKVToggle::easeRectangle (const TKVAnimation& animation, Rectangle<float> target,
                                           Rectangle<float> shown)
{
    // All four components use the same animation, so the rectangle slides and resizes in step.
    return { animation.approach (shown.getX(), target.getX()), animation.approach (shown.getY(), target.getY()),
             animation.approach (shown.getWidth(), target.getWidth()),
             animation.approach (shown.getHeight(), target.getHeight()) };
}

//==============================================================================
void TKVToggle::mouseMove (const MouseEvent& event)
{
    const auto& tips = description.valueTooltips;
    if (! tips.empty())
    {
        const auto& boxes = mBoxes->boxes;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            if (holds (boxes[i], event.position))
            {
                // There may be fewer tooltips than boxes; a box without one leaves the current
                // text as it is.
                if (i < tips.size())
                    setTooltipText (String::fromUTF8 (tips[i].c_str()));
                break;
            }
        }
    }
    TKVControl::mouseMove (event);
}

void TKVToggle::mouseDown (const MouseEvent& event)
{
    // Both are stored before any early return or value change, because mouseUp compares against
    // them to decide whether the press still has to flip the value.
    dragStartValue = parameter->getValue();
    mPress = event.position;
    if (handlePress (event) || handleModifierClick (event))
        return;
    // A press on the chosen box changes nothing yet; for a two-valued parameter mouseUp does the
    // flip. From value 0, a press on box 1 sets 1 here, and mouseUp then sees a changed value and
    // leaves it alone.
    const int current = currentIndex();
    const auto& boxes = mBoxes->boxes;
    if (current >= 0 && static_cast<size_t> (current) < boxes.size() && holds (boxes[(size_t) current], mPress))
        return;
    if (description.styleCode == TKVStyleCode::onOffSwitch)
        advance();
    else
        selectBoxAt (mPress);
}

void TKVToggle::mouseDrag (const MouseEvent& event)
{
    if (restartDragIfModifiersChanged (event, event.position))
        return;
    // The choice follows the pointer from box to box; between or outside the boxes the last value
    // stays.
    selectBoxAt (event.position);
}

void TKVToggle::mouseUp (const MouseEvent& event)
{
    // Flips a two-valued parameter on release only if the press was in a box, nothing moved and
    // the value is what it was at the press. A press no later than 50 ms after clickFocusTime does
    // not flip it.
    const int64 pressTime = event.mouseDownTime.toMilliseconds();
    if (dragging && valueCount() == 2 && ! dragMoved && parameter->getValue() == dragStartValue
        && pressTime > clickFocusTime + 50 && anyBoxHolds (mPress))
        advance();
    TKVControl::mouseUp (event);
}

void TKVToggle::resized()
{
    updateFrame (true);
}

void TKVToggle::stepByKey (const KeyRecord& key)
{
    if (description.controlKind == TKVControlKind::boxToggle)
    {
        TKVControl::stepByKey (key);
        return;
    }
    // With two values either direction means the other value, so the key's direction is not looked
    // at.
    if (valueCount() == 2)
    {
        openKeyGesture (key);
        advance();
        return;
    }

    const auto& boxes = mBoxes->boxes;
    const int i = currentIndex();
    if (boxes.empty() || i < 0 || static_cast<size_t> (i) >= boxes.size())
        return;
    const int minimum = static_cast<int> (getParameterMinimum (index));
    // Limited to the last box as well as the range, so that the lookup of the next box stays
    // inside the list.
    const int maximum = std::min (static_cast<int> (getParameterMaximum (index)), static_cast<int> (boxes.size()) - 1);
    const auto here = boxes[(size_t) i].getCentre();
    // At either end the box stands in for its missing neighbour; the distance is then 0 and that
    // side casts no vote.
    const auto previous = boxes[(size_t) (i == minimum ? i : i - 1)].getCentre();
    const auto next = boxes[(size_t) (i >= maximum ? i : i + 1)].getCentre();

    const int code = key.key.getKeyCode();
    const bool vertical = code == KeyPress::upKey || code == KeyPress::downKey;
    // Screen y grows downwards, so down and right are the positive directions.
    const float sign = (code == KeyPress::downKey || code == KeyPress::rightKey) ? 1.0f : -1.0f;
    // +1 when the neighbour lies more than 1 px in the key's direction, -1 the other way.
    const auto vote = [&] (Point<float> neighbour) {
        const float d = ((vertical ? neighbour.y - here.y : neighbour.x - here.x)) * sign;
        return d > 1.0f ? 1 : (d < -1.0f ? -1 : 0);
    };
    const int v = vote (previous);
    const int w = vote (next);
    // Equal votes mean the layout does not tell the neighbours apart, as with the up key in a
    // horizontal row, where both are 0; the base class then does the step.
    if (v == w)
    {
        TKVControl::stepByKey (key);
        return;
    }
    // With centres at x = 10, 30 and 50 and the middle box chosen, the right key gives votes of -1
    // and 1 and moves to the next box. On the last box the votes are -1 and 0: the gesture opens
    // but the value stays.
    openKeyGesture (key);
    if (v == 1)
        setRealValue (static_cast<float> (i - 1), true);
    else if (w == 1)
        setRealValue (static_cast<float> (i + 1), true);
}

bool TKVToggle::handleKeyDown (const KeyRecord& key)
{
    if (key.key.getKeyCode() == KeyPress::returnKey)
    {
        openKeyGesture (key);
        advance();
        return true;
    }
    return TKVControl::handleKeyDown (key);
}

bool TKVToggle::handleKeyUp (const KeyRecord& key)
{
    if (key.key.getKeyCode() == KeyPress::returnKey)
    {
        endKeyGesture();
        return true;
    }
    if (isArrow (key.key))
    {
        // An arrow press may have been passed to the base class or ignored by stepByKey, so the
        // gesture is closed here only if one is counted as held.
        if (getHeldKeyGestures() > 0)
        {
            endKeyGesture();
            return true;
        }
        return TKVControl::handleKeyUp (key);
    }
    return false;
}

//==============================================================================
void TKVToggle::updateValueDisplay()
{
    const auto& boxes = mBoxes->boxes;
    // std::clamp is undefined when its upper bound is below its lower one, which an empty list
    // would cause with -1 and 0.
    if (boxes.empty())
        return;
    // A value beyond the list picks the nearest end: with two boxes, 3 selects box 1.
    const int i = std::clamp (static_cast<int> (std::lround (convertFrom0to1AndSnap (index, value.load()))), 0,
                              static_cast<int> (boxes.size()) - 1);
    auto target = boxes[(size_t) i];
    if (description.styleCode == TKVStyleCode::onOffSwitch)
        target = insetNotBelowZero (target, 2.25f);
    // The rectangle last shown is the starting point and the result replaces it, so each call
    // carries on from where the previous one stopped.
    mSelection = easeRectangle (mPainter->animations[valueAnimation], target, mSelection);
    mPainter->setSelection (mSelection);

    // Grown by the same 1 px that paintControl adds to the frame of a boxToggle, so the ring
    // follows the drawn frame.
    const auto ring = description.controlKind == TKVControlKind::boxToggle ? mSelection.expanded (1.0f) : mSelection;
    setRing (ring, description.cornerRadius, description.getControlColour (mPainter->stagingData().theme));
}

//==============================================================================
TKVToggle::ControlPainter::ControlPainter (TKVToggle& toggle, std::shared_ptr<const Boxes> boxes, float initialValue)
    : Painter (toggle, animationCount, boxes->row, initialValue),
      mBoxes (std::move (boxes))
{
    animations[valueAnimation].setDurationMs (75.0f);
}

TKVToggle::ControlPainter::~ControlPainter() = default;

void TKVToggle::ControlPainter::setSelection (Rectangle<float> selection) noexcept
{
    mSelection.set (selection);
}

Rectangle<float> TKVToggle::ControlPainter::getSelection() noexcept
{
    return mSelection.get();
}

void TKVToggle::ControlPainter::rebuildIcons (const Data& data)
{
    // The icons depend only on language and theme, so they are kept until one changes. Both
    // remembered values start at -1, which makes the first paint build them.
    if (data.language == mIconLanguage && data.theme == mIconTheme)
        return;
    mIconLanguage = data.language;
    mIconTheme = data.theme;
    ++mIconBuilds;
    mIcons.clear();
    const int count = static_cast<int> (mBoxes->boxes.size());
    // The accent colour's alpha byte becomes the icon opacity: 0x80 gives 128 / 255, about 0.5.
    const float opacity = static_cast<float> (mRow.getAccentColour (data.theme) >> 24) / 255.0f;
    for (int i = 0; i < count; ++i)
    {
        auto icon = TKVHelpers::getParameterStringTranslation (
            *mDrawingDescription, mRow.index, i, static_cast<TKVLanguage::Language> (data.language), data.theme);
        icon.opacity = opacity;
        mIcons.push_back (std::move (icon));
    }
}

void TKVToggle::ControlPainter::paintSwitch (SkCanvas* canvas, const Data& data, Rectangle<float> selection, uint32_t q)
{
    const auto& boxes = mBoxes->boxes;
    if (boxes.size() < 2)
        return;
    // Box 0 is the off side and box 1 the on side. For a box 24 wide the ring radius is (24 - 8.5)
    // / 2 = 7.75 and its centre lies at 4.25 + 7.75 = 12, the middle of the box.
    const auto off = boxes[0];
    const auto on = boxes[1];
    const float r = std::max (off.getWidth() - 8.5f, 0.0f) * 0.5f;
    const float cx = off.getX() + 4.25f + r;
    const float cy = off.getY() + 4.25f + std::max (off.getHeight() - 8.5f, 0.0f) * 0.5f;
    // A bar 1 px wide, centred in the on box: at 24 by 24 it runs from 11.5 to 12.5 across and
    // from 4.5 to 19.5 down.
    const SkRect bar = SkRect::MakeXYWH (on.getX() + 4.25f + (std::max (on.getWidth() - 8.5f, 0.0f) - 1.0f) * 0.5f,
                                         on.getY() + 4.5f, 1.0f, std::max (on.getHeight() - 8.5f, 0.0f) - 0.5f);

    SkPaint fill;
    fill.setAntiAlias (true);
    SkPaint ring;
    ring.setAntiAlias (true);
    ring.setStyle (SkPaint::kStroke_Style);
    ring.setStrokeWidth (0.75f);
    const float knob = selection.getWidth() * 0.5f;

    // The colours change as soon as the value rounds to 1, while the knob is drawn at the eased
    // selection and may still be on its way.
    if (std::lround (convertFrom0to1AndSnap (static_cast<uint32_t> (mRow.index), data.value)) != 1)
    {
        const Colour c (q);
        // Off keeps the control's hue but only a fifth of its saturation, with a brightness that
        // suits the theme.
        const Colour k = Colour::fromHSV (c.getHue(), std::min (0.2f * c.getSaturation(), 1.0f),
                                          data.theme == 1 ? 0.25f : 0.8f, 1.0f);
        fill.setColor (k.getARGB());
        canvas->drawCircle (selection.getCentreX(), selection.getCentreY(), knob, fill);
        canvas->drawRect (bar, fill);
        // Clear mode erases the pixels under the stroke whatever the paint's colour, so the ring
        // must come after the knob: it is cut out of the disc lying beneath it.
        ring.setBlendMode (SkBlendMode::kClear);
        canvas->drawCircle (cx, cy, r, ring);
    }
    else
    {
        fill.setColor (q);
        canvas->drawCircle (selection.getCentreX(), selection.getCentreY(), knob, fill);
        ring.setColor ((128u << 24) | (q & 0x00FFFFFFu));
        canvas->drawCircle (cx, cy, r, ring);
        // White at alpha 217, about 85 %, drawn after the knob because the knob comes to rest over
        // the bar.
        fill.setColor ((217u << 24) | 0x00FFFFFFu);
        canvas->drawRect (bar, fill);
    }
}

void TKVToggle::ControlPainter::paintControl (SkCanvas* canvas, const Data& data)
{
    if (paintsCover())
        return;
    // Read once, so that the whole pass uses one rectangle even if the message thread publishes
    // another meanwhile.
    const auto selection = getSelection();
    if (mBoxes->icons)
        rebuildIcons (data);
    const uint32_t q = mRow.getControlColour (data.theme);

    if (mRow.styleCode == TKVStyleCode::onOffSwitch)
    {
        if (paintsBody())
            paintSwitch (canvas, data, selection, q);
        return;
    }

    const auto& boxes = mBoxes->boxes;
    for (size_t i = 0; paintsText() && i < mIcons.size() && i < boxes.size(); ++i)
    {
        const auto box = boxes[i].toNearestInt().toFloat();
        const auto bounds = TKVHelpers::getDrawingBounds (mIcons[i]);
        canvas->save();
        // Centres the icon's bounds, taking off their own origin. A box at x = 10, 30 wide, and
        // bounds at x = 2, 10 wide, give 10 + 10 - 2 = 18, so the icon covers 20 to 30.
        canvas->translate (box.getX() + (box.getWidth() - bounds.getWidth()) * 0.5f - bounds.getX(),
                           box.getY() + (box.getHeight() - bounds.getHeight()) * 0.5f - bounds.getY());
        mIcons[i].draw (canvas);
        canvas->restore();
    }

    if (! paintsBody())
        return;
    SkPaint frame;
    frame.setAntiAlias (true);
    frame.setStyle (SkPaint::kStroke_Style);
    frame.setStrokeWidth (2.0f);
    frame.setColor ((191u << 24) | (q & 0x00FFFFFFu));
    // The 2 px stroke straddles its outline. Growing the outline by 1 px puts the stroke's inner
    // edge on the selection's edge, so the frame does not cover the box's content.
    auto r = selection;
    if (mRow.controlKind == TKVControlKind::boxToggle)
        r = { r.getX() - 1.0f, r.getY() - 1.0f, std::max (r.getWidth() + 2.0f, 0.0f),
              std::max (r.getHeight() + 2.0f, 0.0f) };
    canvas->drawRRect (SkRRect::MakeRectXY (toSk (r), mRow.cornerRadius, mRow.cornerRadius), frame);
}

} // namespace juce
