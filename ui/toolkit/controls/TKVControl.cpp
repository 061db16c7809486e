/*
 * Turns mouse, wheel, key and tap input into legal normalised values of one parameter and stages
 * what the painter shows. A change ends in parameter->setValue followed by a listener
 * notification, and the input paths wrap it in a gesture for the mouse or the key source. Changes
 * of look are written to the painter's staged data, and needsUpdate makes the next updateFrame
 * refresh the display. Construction has two parts: construct makes the painter and the initial
 * state, then the concrete class calls finishConstruction. Open press and key gestures are
 * recorded, so that release, focus loss or destruction can end them.
 */
#include "ui/toolkit/controls/TKVControl.h"

#include "core/TKVParameterText.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/base/TKVShowing.h"
#include "ui/toolkit/controls/TKVControlGestureRollback.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/system/TKVWheel.h"
#include "ui/toolkit/text/TKVTypefaces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace juce
{

using TKVControlInternal::GestureRollback;

namespace
{
// Runs inside the base class initialiser, so a bad index throws before a member is initialised
// from it or a parameter table is read with it.
const TKVControlDescription& checkedRow (const TKVControlDescription& row)
{
    if (row.index < 0 || row.index >= static_cast<int32_t> (numProductParameters))
        throw std::out_of_range ("invalid vector subscript");
    return row;
}

// Out-of-range numbers are clamped, so the cast yields one of the values 0 to 2: -1 becomes 0 and
// 5 becomes 2.
StepGranularity toGranularity (int granularity) noexcept
{
    return static_cast<StepGranularity> (std::clamp (granularity, 0, 2));
}

// The stop nearest to the value, the lower on a tie; the ends beyond the list.
float nearestStop (const std::vector<float>& stops, float v) noexcept
{
    // The list must be sorted and not empty. With stops 0, 10 and 20 and a value of 15, the search
    // finds 20 as upper and 10 as lower; both are 5 away, the strict comparison fails and 10 is
    // returned.
    const auto above = std::lower_bound (stops.begin(), stops.end(), v);
    if (above == stops.begin())
        return stops.front();
    if (above == stops.end())
        return stops.back();
    const float upper = *above;
    const float lower = *(above - 1);
    return (upper - v) < (v - lower) ? upper : lower;
}

// From grid point q, fine steps up (or down) until the rounding at g passes q
// or reaches the grid point of the bound; q itself when q already is that point.
float walkToNextGridPoint (uint32_t index, float q, StepGranularity g, bool up) noexcept
{
    // The bound is rounded with the same granularity as the walk, so that r can be compared with
    // it exactly and the loop ends on the last grid point.
    const float end = roundToParameterStep (index, up ? getParameterMaximum (index) : getParameterMinimum (index), g);
    float y = q;
    float r = q;
    while (! (up ? r > q : r < q) && r != end)
    {
        // The step is read again at each y because it may differ along the range. With a grid of
        // 10, fine steps of 1 and q at 20, y climbs through 21, 22 and so on until its rounding
        // becomes 30; the result is that grid point and not y.
        const auto fine = static_cast<float> (getParameterStep (index, y).ratio());
        const float next = snapToLegalValue (index, up ? y + fine : y - fine);
        if (next == y)
            break; // pinned at the bound
        y = next;
        r = roundToParameterStep (index, y, g);
    }
    return r;
}

// Keyboard modifiers only: mouse buttons never take part in a comparison.
int keyModifiers (const ModifierKeys& mods) noexcept
{
    return mods.getRawFlags() & ~ModifierKeys::allMouseButtonModifiers;
}

// Shared by key down and key up, so a key that opens a gesture in stepByKey is also recognised
// when its release has to close it.
bool isArrowKey (int code) noexcept
{
    return code == KeyPress::leftKey || code == KeyPress::upKey || code == KeyPress::rightKey
        || code == KeyPress::downKey;
}
} // namespace

//==============================================================================
TKVControl::TKVControl (TKVAudioParameter& p, uint32_t i, Options o)
    : TKVControl (p, TKVControlDescription::forIndex (i), std::move (o))
{
}

// Both constructors end here. The cast of the index to unsigned relies on checkedRow having
// refused negative values in the line before.
TKVControl::TKVControl (TKVAudioParameter& p, const TKVControlDescription& row, Options o)
    : TKVFocusRing (checkedRow (row).index),
      drawing (TKDrawingJSON::get()),
      parameter (&p),
      index (static_cast<uint32_t> (row.index)),
      options (o),
      description (row)
{
    construct();
}

// The order matters: the value is loaded before the painter is built from it, and the painter must
// exist before its animations are touched.
void TKVControl::construct()
{
    using Unit = TKVUnitCode;
    const Unit unit = description.unitCode;
    twoLineValue = description.controlKind == TKVControlKind::sketch;
    // True only for a continuous range with zero strictly inside, such as -12 to 12. A range of 0
    // to 1 does not count, and handleModifierClick then never negates.
    bipolar = ! description.discrete && getParameterMinimum (index) < 0.0f && getParameterMaximum (index) > 0.0f;
    tempoEntry = (unit == Unit::hertz && description.displayKind == TKVDisplayKind::plain) || unit == Unit::milliseconds
        || unit == Unit::seconds;
    value.store (parameter->getValue());
    typedText.onChange = [this] (const String& text) { typedTextChanged (text); };

    // The links are stored in the other rows, so they are searched backwards here;
    // updateInactiveState later asks whether one of these parameters is still active.
    if (description.inactiveThroughLinks == 1)
        for (const uint32_t i : findLinkingIndices (index, &TKVControlDescription::forIndex))
            linkedParameters[i].store (true);

    // The longest useful interval is the one that lands on the slow end of the range, plus 20
    // percent, and at most 5 seconds. With a base of 1 and a minimum of 0.5 Hz that is 2 s, so 2.4
    // s is kept; a longer pause starts a new tap sequence.
    if (options.tapEnabled)
    {
        tapRecord = std::make_unique<TapRecord>();
        double maximum = 5.0;
        if (unit == Unit::hertz || unit == Unit::rate)
            maximum = static_cast<double> (description.tapBase) / static_cast<double> (getParameterMinimum (index));
        else if (unit == Unit::milliseconds)
            maximum = static_cast<double> (getParameterMaximum (index)) / static_cast<double> (description.tapBase);
        tapRecord->maximumInterval = std::min (maximum * 1.2, 5.0);
    }

    addKeyListener (this);
    swallowRepeats = options.ignoreKeyRepeat;
    setTooltipText (String::fromUTF8 (description.name.c_str()));

    installPainter (std::make_shared<Painter> (*this, animationCount, description, value.load()));
    painter->animations[tapAnimation].setDurationMs (90.0f);

    // Cleared before finishConstruction, whose refreshEnabled compares the control's own flag with
    // the parameter's state to detect a change.
    for (auto& flag : deactivatedBy)
        flag.store (false);
    setWantsKeyboardFocus (true);
    markDirty();
    textDirty.store (true);
}

TKVControl::~TKVControl()
{
    // A control closed in the middle of a gesture still ends it for the host.
    endPressGesture();
    endAllKeyGestures();
    removeKeyListener (this);
}

// The control keeps the pointer with its concrete type to stage data and reach the animations,
// while the scaffold shares the same object for drawing.
void TKVControl::installPainter (std::shared_ptr<Painter> newPainter)
{
    painter = std::move (newPainter);
    setPainter (painter);
}

// Called by the concrete class's constructors and not by construct, since a virtual call made in a
// base constructor does not reach an override. The frame is forced because the control need not be
// showing yet.
void TKVControl::finishConstruction()
{
    if (description.noValueAnimation)
        painter->animations[valueAnimation].animate.store (false);
    updateMouseCursor();
    refreshEnabled();
    fitValueText();
    valueChanged();
    updateFrame (true);
}

// Looks for rows that name this index, not for the indices this row names: if row 7 lists 3 among
// its links, asking for 3 returns 7. The search begins at 1, so index 0 is never reported.
std::vector<uint32_t> TKVControl::findLinkingIndices (uint32_t own,
                                                      const std::function<TKVControlDescription (uint32_t)>& rowOf)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 1; i < numProductParameters; ++i)
    {
        const auto row = rowOf (i);
        if (std::find (row.linkedIndices.begin(), row.linkedIndices.end(), own) != row.linkedIndices.end())
            out.push_back (i);
    }
    return out;
}

//==============================================================================
void TKVControl::updateMouseCursor()
{
}

// The language, theme and marker setting are staged before fitValueText runs, because the text
// widths it measures depend on the staged language.
void TKVControl::setDisplaySettings (const DisplaySettings& settings)
{
    const auto code = TKVLanguage::getCode (static_cast<TKVLanguage::Language> (settings.language));
    const auto offset = description.labelOffsets.find (code);
    // A language without an offset goes back to none.
    setTransform (offset != description.labelOffsets.end()
                      ? AffineTransform::translation (offset->second.horizontal, offset->second.vertical)
                      : AffineTransform());

    {
        auto data = painter->writeData();
        data->language = settings.language;
        data->theme = settings.theme;
        data->hoverMarkers = settings.hoverMarkers ? 1 : 0;
        // Cleared here because setHover returns early while the markers are off, so a later mouse
        // exit could no longer remove the hover.
        if (! settings.hoverMarkers)
            data->hovered = false;
    }
    fitValueText();
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

void TKVControl::stepUp (const int& modifiers)
{
    step (modifiers, true);
}

void TKVControl::stepDown (const int& modifiers)
{
    step (modifiers, false);
}

// Searches from the current value for the next acceptable target. A continuous parameter takes the
// first one; a discrete one skips values that are not allowed, so from 2 with 3 disallowed the
// first pass moves on to 3 and the second sets 4. If nothing fits, the parameter stays untouched.
void TKVControl::step (int modifiers, bool up)
{
    cancelTypedEntry();
    const int granularity = getGranularity (modifiers);
    const float minimum = getParameterMinimum (index);
    const float maximum = getParameterMaximum (index);
    const float start = convertFrom0to1AndSnap (index, value.load());
    float from = start;
    // Each pass moves at least one grid point, so a full round is bounded; the
    // limit only stops a wrap round where no target is allowed.
    for (int pass = 0; pass < 1 << 16; ++pass)
    {
        const float target = up ? nextStepAbove (from, granularity) : nextStepBelow (from, granularity);
        if (! description.discrete
            || (parameter->isValueAllowed (target) && isStepAllowed (start, target, granularity)))
        {
            const float normalised = convertTo0to1 (index, snapToLegalValue (index, target, StepGranularity::Grid));
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
            return;
        }
        // Without wrap-around a refused target at the end of the range ends the search, as nothing
        // lies beyond it.
        if (! options.wrapAround && (up ? target >= maximum : target <= minimum))
            return;
        if (target == from || target == start)
            return; // no progress, or round to where it began
        from = target;
    }
}

// The default places no limit on a step beyond parameter->isValueAllowed; step asks it for
// discrete parameters only.
bool TKVControl::isStepAllowed (float, float, int)
{
    return true;
}

void TKVControl::updateValueDisplay()
{
}

void TKVControl::valueChanged()
{
}

// Auto-repeat steps again inside the gesture of the first press, so holding a key gives the host
// one gesture. The rollback is armed only when this call opens a gesture and is disarmed after the
// step, leaving that gesture for handleKeyUp to close.
void TKVControl::stepByKey (const KeyRecord& key)
{
    GestureRollback rollback { *this, ! key.repeat };
    if (! key.repeat)
        beginKeyGesture(); // one per press, closed by the key's release
    const int code = key.key.getKeyCode();
    const int modifiers = key.key.getModifiers().getRawFlags();
    if (code == KeyPress::leftKey || code == KeyPress::downKey)
        stepDown (modifiers);
    else
        stepUp (modifiers);
    rollback.armed = false;
}

void TKVControl::typedTextChanged (const String&)
{
}

// The left and top edges belong to the area, the right and bottom edges do not: with x at 10 and a
// width of 20, 10 is inside and 30 is outside.
bool TKVControl::isInActiveArea (Point<float> point)
{
    const auto& a = description.activeRect;
    return point.x >= a.getX() && point.x < a.getX() + a.getWidth() && point.y >= a.getY()
        && point.y < a.getY() + a.getHeight();
}

// A drag across the whole active area covers the whole range, upwards or to the right for more.
// From 0.5, moving up 25 pixels in a height of 100 gives 0.75. An inverted control is mirrored
// before and after the sum. The call also sets the parameter and notifies listeners; it does not
// merely compute.
float TKVControl::getValueForDrag (float start, Point<float> delta, int granularity)
{
    float v = description.inverted ? 1.0f - start : start;
    if (description.horizontal)
        v += delta.x / description.activeRect.getWidth();
    else
        v -= delta.y / description.activeRect.getHeight();

    if (! (v > 0.0f && v < 1.0f))
        v = v >= 1.0f ? 1.0f : 0.0f; // not-a-number too

    if (description.inverted)
        v = 1.0f - v;
    return setNormalisedWithGranularity (v, granularity);
}

//==============================================================================
void TKVControl::setVisible (bool shouldBeVisible)
{
    // The caller's wish is stored apart from the effective state, because a hidden parameter keeps
    // the control invisible whatever was asked for.
    visibleSetting = shouldBeVisible;
    TKVComponent::setVisible (shouldBeVisible && ! parameter->mHidden.load());
}

bool TKVControl::hitTest (int x, int y)
{
    const auto px = static_cast<float> (x);
    const auto py = static_cast<float> (y);
    // Points in an excluded rectangle, edges included, fall through to whatever lies below. A
    // rectangle without width or height is skipped, as it would otherwise still block its edge
    // points.
    for (const auto& r : description.excludedRects)
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f && px >= r.getX() && px <= r.getX() + r.getWidth()
            && py >= r.getY() && py <= r.getY() + r.getHeight())
            return false;
    return TKVComponent::hitTest (x, y);
}

bool TKVControl::isKeyTarget (Component* origin)
{
    return ! menuOpen && TKVKeyHandler::isKeyTarget (origin);
}

void TKVControl::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        clickFocusTime = Time::currentTimeMillis();
    reset();
    needsUpdate.store (true);
}

void TKVControl::focusLost (FocusChangeType)
{
    // Starts the tap sequence afresh but carries over the interval limit, which is worked out only
    // in construct.
    if (tapRecord != nullptr)
        *tapRecord = TapRecord { tapRecord->maximumInterval };
    cancelTypedEntry();
    reset();
    // The held keys are forgotten, so their releases will not end their gestures.
    endAllKeyGestures();
    // The momentary gesture was among those just ended, so a late key release must not find this
    // flag and try to close it again.
    mMomentaryGesture = false;
    needsUpdate.store (true);
}

// Without hover markers there is nothing to show, so neither the staged data nor the animation is
// touched.
void TKVControl::setHover (bool hovered)
{
    if (painter->stagingData().hoverMarkers == 0)
        return;
    painter->writeData()->hovered = hovered;
    triggerAnimation (painter->animations, hoverAnimation);
    needsUpdate.store (true);
}

void TKVControl::mouseEnter (const MouseEvent&)
{
    // A new hover: armed lets showTooltip act, and shown must be false or it would take the text
    // as already handed over.
    armed.store (true);
    shown.store (false);
    setHover (true);
}

// Leaving the active area withdraws the text but leaves the control armed, so moving back in shows
// it again. Only hideTooltip, on exit or press, disarms it.
void TKVControl::mouseMove (const MouseEvent& event)
{
    if (tooltipsEnabled.load() && isInActiveArea (event.position))
        showTooltip();
    else
        withdrawTooltip();
}

void TKVControl::mouseExit (const MouseEvent&)
{
    setHover (false);
    hideTooltip();
}

// The exchange makes repeated moves outside the area cheap: JUCE's string is cleared only on the
// first one after the text was shown.
void TKVControl::withdrawTooltip()
{
    if (! shown.exchange (false))
        return;
    setTooltip ({});
}

void TKVControl::mouseDown (const MouseEvent& event)
{
    handlePress (event);
}

// Returns true when the press is used up here and false when it has started a drag. The cases are
// tested in order: popup menu, double click, learn mode, then the ordinary press.
bool TKVControl::handlePress (const MouseEvent& event)
{
    lastMouseDownTime = event.eventTime.toMilliseconds();
    hideTooltip();
    // hideTooltip clears JUCE's string only when the text was marked shown; this clears it in the
    // other case as well.
    setTooltip ({});
    if (event.mods.isPopupMenu())
    {
        if (event.originalComponent == this)
            TKVHelpers::forwardMouseDown (*this, event);
        return true;
    }

    // In focus mode 1 a double click takes the keyboard focus. Otherwise a continuous control
    // without click tapping returns to its default, except in learn mode, where the click is
    // consumed without a change. Discrete and click-tap controls fall through and treat it as an
    // ordinary press.
    if (event.getNumberOfClicks() == 2)
    {
        if (keyboardFocusMode == 1)
        {
            grabKeyboardFocus(); // typed entry begins with the next key
            return true;
        }
        if (! description.discrete && ! options.clickTap)
        {
            if (! learnMode)
            {
                parameter->beginGesture (mouseSource);
                TKVAudioParameter::ScopedGesture gesture (*parameter, mouseSource);
                const float normalised = convertTo0to1 (index, getParameterDefault (index));
                parameter->setValue (normalised);
                parameter->sendValueChangedMessageToListeners (normalised);
            }
            return true;
        }
    }

    if (learnMode)
        return true;

    if (keyboardFocusMode == 1 && ! hasKeyboardFocus (true))
        TKVHelpers::focusParentEditor (this);
    // The flag keeps a second press before the release from opening another gesture, since
    // endPressGesture closes just one.
    if (options.gesturePerPress && ! mPressGesture)
    {
        parameter->beginGesture (mouseSource);
        mPressGesture = true;
    }
    dragging = true;
    dragMoved = false;
    // Kept as the reference against which restartDragIfModifiersChanged detects a modifier pressed
    // or released during the drag.
    dragModifiers = keyModifiers (event.mods);
    modifiersValid = true;
    return false;
}

// Harmless to call twice, which mouseUp and the destructor rely on. The flag is dropped before the
// parameter is told, so a nested call finds nothing to end.
void TKVControl::endPressGesture()
{
    if (! mPressGesture)
        return;
    mPressGesture = false;
    parameter->endGesture (mouseSource);
}

void TKVControl::mouseUp (const MouseEvent& event)
{
    if (dragging)
    {
        // Only a click without movement and without Alt counts as a tap. It is timed by the press
        // and not the release, so how long the button is held does not disturb the rhythm.
        if (options.clickTap && options.tapEnabled && ! dragMoved
            && (keyModifiers (event.mods) & ModifierKeys::altModifier) == 0)
            tap (clickTapSource, static_cast<double> (lastMouseDownTime));
        dragging = false;
        dragMoved = false;
        originSet = false;
        startValid = false;
        modifiersValid = false;
        dragOrigin = {};
        dragStartValue = 0.0f;
        dragModifiers = 0;
    }
    endPressGesture();
}

void TKVControl::mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& rawWheel)
{
    if (! wheelEnabled.load() || learnMode)
        return;
    if (! hasKeyboardFocus (false) && getMouseClickGrabsKeyboardFocus())
        grabKeyboardFocus();

    const int64 time = event.eventTime.toMilliseconds();
    // An event with the same time stamp as the last accepted one is dropped, so one movement
    // delivered twice changes the value once. The wheel is also ignored during a drag.
    if (time == lastWheelTime || dragging)
        return;
    lastWheelTime = time;

    // JUCE's notch differs per platform; the factor below is set for the calibrated one.
    const auto wheel = TKVWheel::normalise (rawWheel);
    float dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (options.invertWheel)
        dy = -dy;
    float dx = wheel.deltaX;
    // Movement that continues after the fingers have left counts half, so the value does not run
    // on too far.
    if (wheel.isInertial)
    {
        dx *= 0.5f;
        dy *= 0.5f;
    }

    const int modifiers = keyModifiers (event.mods);
    const int granularity = getGranularity (modifiers);
    // The wheel is turned into drag pixels, with granularity 0 a quarter as fast. A vertical delta
    // of 0.5 gives about 2.13 pixels normally and 0.53 with Ctrl. The larger axis wins, the
    // vertical one on a tie.
    const float factor = (granularity == 0 ? 0.25f : 1.0f) * 4.266667f;
    const float px = dx * factor;
    const float py = dy * factor;
    const float pixels = std::abs (px) > std::abs (py) ? -px : py;
    // Tested before the gesture begins, so an event without movement leaves no empty gesture with
    // the host. The negated form rejects not-a-number too.
    if (! (std::abs (pixels) > 0.0f))
        return;

    parameter->beginGesture (mouseSource);
    TKVAudioParameter::ScopedGesture gesture (*parameter, mouseSource);
    const float start = parameter->getValue();
    // A list never takes the drag path; it moves by whole entries, at most one in more than 150
    // ms, so a fast wheel does not race through it. For other kinds getValueForDrag has already
    // set the value, and a step follows only if that changed nothing. The pixels are passed on
    // both axes so that horizontal and vertical controls both respond.
    const bool list = description.controlKind == TKVControlKind::list;
    const float next = list ? start : getValueForDrag (start, { pixels, -pixels }, granularity);
    if (next == start && (! list || time - lastWheelStepTime > 150))
    {
        // Less than a step of movement: a whole step.
        if (pixels > 0.0f)
            stepUp (modifiers);
        else
            stepDown (modifiers);
        lastWheelStepTime = time;
    }
}

//==============================================================================
bool TKVControl::updateFrame (bool force)
{
    // Returns before needsUpdate is read, so a change made while the control is not showing is
    // kept until it shows again.
    if (! force && ! TKVShowing::isShowing (*this))
        return false;

    // The flag is taken before the work, so a request that arrives during this frame survives for
    // the next one. The exchange comes first in the expression so that a forced frame clears it
    // too.
    const bool changed = needsUpdate.exchange (false) || force;
    auto& animations = painter->animations;
    const auto& inactiveFade = animations[inactiveAnimation];

    if (inactiveFade.running.load() || changed)
    {
        const float target = inactive.load() ? 1.0f : 0.0f;
        int theme = 0;
        {
            auto data = painter->writeData();
            data->inactiveAmount = inactiveFade.approach (data->inactiveAmount, target);
            theme = data->theme;
        }
        // The colour is packed as alpha, red, green, blue from the top byte, while the ring wants
        // red, green, blue, alpha from 0 to 1. 0xFF804020 becomes about 0.50, 0.25, 0.13 and 1.
        const uint32_t colour = description.getControlColour (theme);
        changeRing ([colour] (Data& ring) {
            ring.colour[0] = static_cast<float> ((colour >> 16) & 0xFFu) / 255.0f;
            ring.colour[1] = static_cast<float> ((colour >> 8) & 0xFFu) / 255.0f;
            ring.colour[2] = static_cast<float> (colour & 0xFFu) / 255.0f;
            ring.colour[3] = static_cast<float> (colour >> 24) / 255.0f;
        });
    }

    if (animations[highlightAnimation].running.load())
    {
        markDirty();
        textDirty.store (true);
    }

    bool result = false;
    // With entry kind 2 a pending digit is committed by itself once more than 250 ms have passed
    // since digitTime. For the other kinds typed text keeps the control refreshing each frame,
    // even when no animation runs.
    if (options.typedEntryKind == 2)
    {
        if (digitPending && std::chrono::steady_clock::now() - digitTime > std::chrono::milliseconds (250))
        {
            digitPending = false;
            commitTypedEntry();
        }
    }
    else
    {
        result = ! typedText.isEmpty();
    }

    const bool running = std::any_of (animations.begin(), animations.end(),
                                      [] (const TKVAnimation& a) { return a.running.load(); });
    // An idle control stops here without marking anything dirty, so it costs no repaint.
    if (! changed && ! result && ! running)
        return result;

    updateValueDisplay();
    markDirty();
    updateAnimationsFrame (animations);
    return true;
}

//==============================================================================
float TKVControl::setRealValue (float realValue, bool dirty)
{
    // The value is snapped to the grid before it is normalised, so the parameter and its listeners
    // receive a legal value. The normalised result goes back to the caller.
    const float normalised = convertTo0to1 (index, snapToLegalValue (index, realValue, StepGranularity::Grid));
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
    if (dirty)
    {
        markDirty();
        textDirty.store (true);
        needsUpdate.store (true);
    }
    return normalised;
}

// Snapping happens on the real value and the result is converted back. At granularity 2 a list of
// coarse stops overrides the regular grid: with stops 0, 6 and 12 a real value of 8 becomes 6. The
// parameter is set and listeners are told even if the value is unchanged.
float TKVControl::setNormalisedWithGranularity (float normalised, int granularity)
{
    float real = snapToLegalValue (index, convertFrom0to1AndSnap (index, normalised), toGranularity (granularity));
    if (granularity == 2 && ! description.coarseStops.empty())
        real = nearestStop (description.coarseStops, real);
    if (real == 0.0f)
        real = 0.0f; // no negative zero
    const float result = convertTo0to1 (index, real);
    parameter->setValue (result);
    parameter->sendValueChangedMessageToListeners (result);
    return result;
}

float TKVControl::offsetBySteps (float realValue, int count) const
{
    if (count == 0)
        return realValue;
    // The step is a fraction, multiplied in 64 bits and divided once, so rounding errors do not
    // add up: 3 steps of 1/10 give 3/10 directly. The step at the starting value serves for the
    // whole distance, and the result is not limited to the range.
    const auto step = getParameterStep (index, realValue, StepGranularity::Grid);
    const auto product = static_cast<int64> (count) * step.numerator;
    return realValue + static_cast<float> (static_cast<double> (product) / step.denominator);
}

//==============================================================================
void TKVControl::updateInactiveState()
{
    bool result = false;
    // In link mode the control is inactive when flag 0 or its own flag is set, or when no linked
    // parameter is active. With links to 4 and 9, losing 4 changes nothing while 9 is active;
    // losing both makes it inactive. Without link mode a single set flag is enough.
    if (description.inactiveThroughLinks == 1)
    {
        result = deactivatedBy[0].load() || deactivatedBy[index].load();
        if (! result)
        {
            bool anyActive = false;
            for (const auto& [linked, flag] : linkedParameters)
                anyActive = anyActive || (flag.load() && ! deactivatedBy[linked].load());
            result = ! anyActive;
        }
    }
    else
    {
        result = std::any_of (deactivatedBy.begin(), deactivatedBy.end(), [] (const auto& f) { return f.load(); });
    }

    // Only a real change starts the fade, so repeated calls do not restart it.
    if (result != inactive.load())
    {
        inactive.store (result);
        triggerAnimation (painter->animations, inactiveAnimation);
    }
}

void TKVControl::refreshEnabled()
{
    const bool parameterEnabled = parameter->mEnabled.load();
    enabled.store (parameterEnabled);
    setEnabled (parameterEnabled);
    // The control's own slot in deactivatedBy mirrors a disabled parameter, which lets
    // updateInactiveState treat it like the other reasons. The exchange returns the old state, so
    // the work is done only on a change.
    if (deactivatedBy[index].exchange (! parameterEnabled) != ! parameterEnabled)
        updateInactiveState();

    const bool showsLock = index != 0 && description.momentary != 1;
    if (painter->stagingData().showsLock != showsLock)
    {
        painter->writeData()->showsLock = showsLock;
        needsUpdate.store (true);
    }
}

void TKVControl::setMidiLearnHighlight (bool highlighted)
{
    // Setting the same state again must not restart the highlight animation.
    if (painter->stagingData().midiLearnHighlight == highlighted)
        return;
    painter->writeData()->midiLearnHighlight = highlighted;
    triggerAnimation (painter->animations, highlightAnimation);
}

void TKVControl::setLocked (bool locked)
{
    if (painter->stagingData().locked == locked)
        return;
    painter->writeData()->locked = locked;
    markDirty();
}

//==============================================================================
void TKVControl::tap (int source, double timeMs)
{
    // The record exists only when tapping is enabled in the options. The first tap merely marks a
    // time; a value is set from the second one on.
    if (tapRecord == nullptr)
        return;
    auto& r = *tapRecord;
    const double t = timeMs * 0.001;

    const auto restart = [&r, t] {
        r.havePrevious = true;
        r.sequenceStart = t;
        r.lastTap = t;
        r.haveSmoothed = false;
    };

    // Taps from different sources are never mixed, since the time between a click and a tap from
    // elsewhere says nothing about a tempo.
    if (source != r.source)
    {
        r.source = source;
        restart();
        return;
    }
    if (! r.havePrevious)
    {
        restart();
        return;
    }
    const double interval = t - r.lastTap;
    r.lastTap = t;
    // A pause beyond the limit, or a clock that stood still or went back, makes this tap the first
    // of a new sequence and sets no value.
    if (interval > r.maximumInterval || interval <= 0.0)
    {
        restart();
        return;
    }

    // Old and new intervals are blended, and the old one weighs more as the sequence grows, up to
    // 4 seconds. With taps at 0, 0.5 and 1.1 s, smoothed is 0.5, the interval 0.6 and elapsed 1.1;
    // w is about 0.58, so the result is about 0.54.
    if (r.haveSmoothed)
    {
        const double elapsed = t - r.sequenceStart;
        const double w = std::exp (-1.2039728043259357 * r.smoothed / std::min (elapsed, 4.0));
        r.smoothed = (r.smoothed - interval) * w + interval;
    }
    else
    {
        r.smoothed = interval;
    }
    r.haveSmoothed = true;

    double realValue = 0.0;
    using Unit = TKVUnitCode;
    // Frequencies are the inverse of the interval and times are proportional to it: with a base of
    // 1, 0.5 s gives 2 Hz; with a base of 1000 it gives 500 ms. Other units leave before a gesture
    // is opened.
    const Unit unit = description.unitCode;
    if (unit == Unit::hertz || unit == Unit::rate)
        realValue = static_cast<double> (description.tapBase) / r.smoothed;
    else if (unit == Unit::milliseconds)
        realValue = r.smoothed * static_cast<double> (description.tapBase);
    else
        return;

    triggerAnimation (painter->animations, tapAnimation);
    parameter->beginGesture (keySource);
    TKVAudioParameter::ScopedGesture gesture (*parameter, keySource);
    const float normalised = convertTo0to1 (
        index, snapToLegalValue (index, static_cast<float> (realValue), StepGranularity::Grid));
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
}

//==============================================================================
int TKVControl::getGranularity (int modifiers) const
{
    // 0 is the finest granularity and 2 the coarsest. Shift alone gives 2 and no key gives 1,
    // which a coarseGranularity of 1 swaps; Ctrl alone gives 0. Alt is in the mask so that Shift
    // with Alt matches neither case and counts as no key.
    const int keys = modifiers & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    if (keys == ModifierKeys::shiftModifier)
        return coarseGranularity == 1 ? 1 : 2;
    if (keys == ModifierKeys::ctrlModifier)
        return 0;
    return coarseGranularity == 1 ? 2 : 1;
}

// Alt alone restores the default, and on a control that is not bipolar so does Alt with other
// keys. On a bipolar one Alt with Shift flips the sign, so 6 becomes -6, while Alt with Ctrl only
// is refused. False means the click was not used.
bool TKVControl::handleModifierClick (const MouseEvent& event)
{
    const int modifiers = keyModifiers (event.mods);
    if ((modifiers & ModifierKeys::altModifier) == 0)
        return false;
    const bool reset = modifiers == ModifierKeys::altModifier || ! bipolar;
    const bool negate = ! reset && (modifiers & ModifierKeys::shiftModifier) != 0;
    if (! reset && ! negate)
        return false;

    // A gesture is opened only if the press has not already opened one, so the host sees a single
    // gesture either way. The optional keeps it alive until the value has been set.
    std::optional<TKVAudioParameter::ScopedGesture> gesture;
    if (! mPressGesture)
    {
        parameter->beginGesture (mouseSource);
        gesture.emplace (*parameter, mouseSource);
    }
    // The mirrored value is snapped again because a range need not be symmetric: in -24 to 12, the
    // opposite of -20 lies outside.
    const float real = reset ? getParameterDefault (index)
                             : snapToLegalValue (index, -convertFrom0to1AndSnap (index, value.load()));
    const float normalised = convertTo0to1 (index, real);
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
    return true;
}

// Returns false only when a moved drag goes on with the same modifiers. Alt alone, a pointer still
// at the press position, no drag, or a drag just re-based all return true.
bool TKVControl::restartDragIfModifiersChanged (const MouseEvent& event, Point<float> position)
{
    const int modifiers = keyModifiers (event.mods);
    if (! dragging || modifiers == ModifierKeys::altModifier || position == event.mouseDownPosition)
        return true;
    dragMoved = true;
    if (modifiers == dragModifiers)
        return false;

    // Re-based at the current value, so the drag goes on without a jump.
    dragModifiers = modifiers;
    modifiersValid = true;
    // Only the coordinate along the drag axis is kept; the other one plays no part in
    // getValueForDrag.
    dragOrigin = description.horizontal ? Point<int> (roundToInt (position.x), 0)
                                        : Point<int> (0, roundToInt (position.y));
    dragStartValue = value.load();
    originSet = true;
    startValid = true;
    return true;
}

float TKVControl::nextStepAbove (float x, int granularity) const
{
    const float maximum = getParameterMaximum (index);
    // Wrapping needs the exact maximum, so a value just below it reaches the end first and wraps
    // on the next step.
    if (options.wrapAround && x == maximum)
        return getParameterMinimum (index);

    const auto& stops = description.coarseStops;
    if (granularity == 2 && ! stops.empty())
    {
        // The search finds the first stop not below x. With stops 0, 6 and 12, 4 gives 6 because
        // that stop is already higher, while 6 finds itself and must go on to 12. On the last stop
        // the value stays there.
        const auto first = std::lower_bound (stops.begin(), stops.end(), x);
        if (first == stops.end())
            return stops.back();
        if (*first > x)
            return *first;
        return first + 1 != stops.end() ? *(first + 1) : stops.back();
    }

    const auto g = toGranularity (granularity);
    // If x was rounded up, that grid point is already the next one: on a grid of 1, an x of 2.7
    // that rounds to 3 gives 3. If it was rounded down or lies on the grid, the walk goes on from
    // q.
    const float q = roundToParameterStep (index, x, g);
    return x < q ? q : walkToNextGridPoint (index, q, g, true);
}

float TKVControl::nextStepBelow (float x, int granularity) const
{
    const float minimum = getParameterMinimum (index);
    if (options.wrapAround && x == minimum)
        return getParameterMaximum (index);

    const auto& stops = description.coarseStops;
    if (granularity == 2 && ! stops.empty())
    {
        // Above every stop this gives the first stop too.
        const auto first = std::lower_bound (stops.begin(), stops.end(), x);
        // With stops 0, 6 and 12, 8 finds 12 and steps back to 6, 6 finds itself and gives 0, and
        // 0 stays at 0.
        if (first == stops.begin() || first == stops.end())
            return stops.front();
        return *(first - 1);
    }

    const auto g = toGranularity (granularity);
    const float q = roundToParameterStep (index, x, g);
    return x > q ? q : walkToNextGridPoint (index, q, g, false);
}

// True tells the caller that the key was used. Without the focus nothing is taken, and keys not
// named here go to parseTypedText as characters.
bool TKVControl::handleKeyDown (const KeyRecord& key)
{
    if (! hasKeyboardFocus (true))
        return false;

    const int code = key.key.getKeyCode();
    if (code == KeyPress::escapeKey)
    {
        cancelTypedEntry();
        TKVHelpers::focusParentEditor (this);
        return true;
    }
    if (isArrowKey (code))
    {
        cancelTypedEntry();
        stepByKey (key);
        return true;
    }
    if (code == KeyPress::returnKey)
    {
        // Committed before the focus moves, because focusLost discards typed text. Outside focus
        // mode 1 the key counts as used only if there was something to commit.
        const bool committed = commitTypedEntry();
        if (keyboardFocusMode != 1)
            return committed;
        TKVHelpers::focusParentEditor (this);
        return true;
    }
    if (code == KeyPress::tabKey)
    {
        // The commit must come before the focus moves, or focusLost would cancel the entry. Shift
        // reverses the direction.
        commitTypedEntry();
        reset();
        moveKeyboardFocusToSibling (! key.key.getModifiers().isShiftDown());
        return true;
    }
    if (code == KeyPress::backspaceKey)
    {
        const int kind = options.typedEntryKind;
        // With nothing typed, or an entry kind that does not edit text this way, the key is left
        // for others.
        if ((kind != 1 && kind != 3 && kind != 4) || typedText.isEmpty())
            return false;
        typedText.set (typedText.get().dropLastCharacters (1));
        cursorPhase.store (0.0f);
        markDirty();
        textDirty.store (true);
        needsUpdate.store (true);
        return true;
    }
    return parseTypedText (key.key.getTextCharacter());
}

bool TKVControl::handleKeyUp (const KeyRecord& key)
{
    if (isArrowKey (key.key.getKeyCode()))
    {
        // Without an open gesture the press was not handled here or the focus was lost since, so
        // the release is passed on.
        if (mKeyGestures == 0)
            return false;
        endKeyGesture();
        return true;
    }
    if (! mMomentaryGesture)
        return false;
    mMomentaryGesture = false;
    endKeyGesture();
    return true;
}

//==============================================================================
void TKVControl::beginKeyGesture()
{
    parameter->beginGesture (keySource);
    ++mKeyGestures;
}

// The counter is the control's own record, while the parameter's count shows what is really open.
// Both are checked, so a key gesture already ended elsewhere is not ended twice.
void TKVControl::endKeyGesture()
{
    if (mKeyGestures == 0)
        return;
    --mKeyGestures;
    const auto count = parameter->mGestureCounts.find (keySource);
    if (count != parameter->mGestureCounts.end() && count->second > 0)
        parameter->endGesture (keySource);
}

void TKVControl::endAllKeyGestures()
{
    while (mKeyGestures > 0)
        endKeyGesture();
}

//==============================================================================
void TKVControl::rebuildValueText()
{
    // The text is built in a fresh object and handed over complete, so the painter is never given
    // a half-filled one. Typed text takes the first line, and the second then stays empty.
    auto text = std::make_unique<Painter::TextData>();
    const String typed = typedText.get();
    if (typed.isNotEmpty())
    {
        buildValueLine (text->first, 0, true, typed, 0.0f);
    }
    else
    {
        const float x = convertFrom0to1AndSnap (index, value.load());
        if (twoLineValue)
        {
            buildValueLine (text->first, 1, false, {}, x);
            buildValueLine (text->second, 2, false, {}, x);
        }
        else
        {
            buildValueLine (text->first, 0, false, {}, x);
        }
    }
    painter->setTextData (std::move (text));
}

// Measured at full size: the texts of both extreme values, and the same typed with the cursor.
// One factor for every value, so the text keeps its size while the value changes.
void TKVControl::fitValueText()
{
    // Reset first, because buildValueLine multiplies the font size by this factor and the
    // measurement needs the full size. It stays at 1 when there is no room to fit into.
    mValueTextScale = 1.0f;
    const float room = getValueTextRoom();
    if (room <= 0.0f)
        return;
    // Building a typed line advances the cursor phase, so it is saved here and restored after
    // measuring; otherwise each fit would make the blinking jump.
    const float phase = cursorPhase.load();
    const auto language = static_cast<TKVLanguage::Language> (painter->stagingData().language);
    float widest = 0.0f;
    const auto measure = [&] (int form, bool typed, const String& text, float realValue) {
        TKVShapedLine line;
        buildValueLine (line, form, typed, text, realValue);
        widest = std::max (widest, line.getBounds().width());
    };
    for (const float extreme : { 0.0f, 1.0f })
    {
        const float x = convertFrom0to1AndSnap (index, extreme);
        if (twoLineValue)
        {
            measure (1, false, {}, x);
            measure (2, false, {}, x);
        }
        else
        {
            measure (0, false, {}, x);
        }
        // Typed entry takes no leading "+".
        const auto shown = getParameterText (description.row, parameterRanges[index], x, false, language, false);
        measure (0, true, shown.text.trimCharactersAtStart ("+"), 0.0f);
    }
    cursorPhase.store (phase);
    // Text 50 wide in a room of 40 gives a factor of 0.8. Text that fits is never enlarged.
    if (widest > room)
        mValueTextScale = room / widest;
}

// Form 0 shows the value with its unit, form 1 the value alone and form 2 the unit alone. Typed
// text ignores the form, gets no unit and ends with the cursor.
void TKVControl::buildValueLine (TKVShapedLine& line, int form, bool typed, const String& text, float realValue)
{
    const auto& staging = painter->stagingData();
    const TKVControlDescription::FontSpec fallback;
    const auto* spec = description.fontSpecs.empty() ? &fallback : &description.fontSpecs.front();

    String shown;
    String unit;
    bool allowed = true;
    if (typed)
    {
        shown = text;
        // Only a sign in second place is an accidental, as in F#3 or Ab2. It is replaced before
        // the upper-casing, which would turn the flat's b into a B.
        const int sharp = shown.lastIndexOfChar ('#');
        const int flat = shown.lastIndexOfChar ('b');
        if (sharp == 1)
            shown = shown.substring (0, 1) + TKVHelpers::unitGlyph ("#", 0) + shown.substring (2);
        else if (flat == 1)
            shown = shown.substring (0, 1) + TKVHelpers::unitGlyph ("b", 0) + shown.substring (2);
        shown = shown.toUpperCase();
    }
    else
    {
        allowed = parameter->isValueAllowed (realValue);
        const auto language = static_cast<TKVLanguage::Language> (staging.language);
        if (form != 2)
        {
            const auto valueText = getParameterText (description.row, parameterRanges[index], realValue, false,
                                                     language, false);
            shown = valueText.text;
            if (valueText.isValueLabel && description.fontSpecs.size() > 1)
                spec = &description.fontSpecs[1];
        }
        if (form != 1)
        {
            const int style = spec->fontId == kTextVariable
                ? (description.controlKind == TKVControlKind::slider ? 2 : 1)
                : 0;
            unit = TKVHelpers::unitGlyph (
                getParameterUnitText (description.row, parameterRanges[index], realValue, false), style);
        }
    }

    uint32_t colour = getValueTextColour (staging.theme);
    // A value that is not allowed is drawn at half opacity: an alpha of 255 becomes 127, and the
    // colour itself is kept.
    if (! allowed)
        colour = (((colour >> 24) / 2) << 24) | (colour & 0x00FFFFFFu);

    line.justification = description.textJustification;
    const float size = spec->size * mValueTextScale;
    const TKVFontSpec textSpec (spec->fontId, size, colour);
    line.addRun (shown.toStdString(), textSpec);

    if (unit.isNotEmpty())
    {
        float unitSize = size;
        // Subtracting the scale makes the unit one point smaller at full size and shrinks that
        // point too: 12 at a factor of 0.8 gives 9.6 and a unit of 8.8, which is 11 times 0.8.
        if (spec->fontId == kTextVariable)
            unitSize = size - mValueTextScale;
        else
            line.addRun (" ", TKVFontSpec (spec->fontId, size * 0.25f, colour));
        // The unit has 60 percent of the value's opacity, so 255 becomes 153, and it fades along
        // with a value that is not allowed.
        const auto unitAlpha = static_cast<uint32_t> (std::lround ((colour >> 24) * 0.6));
        line.addRun (unit.toStdString(), TKVFontSpec (kNumbers, unitSize, (unitAlpha << 24) | (colour & 0x00FFFFFFu)));
    }

    if (typed)
    {
        // Each build moves the phase by about 1/66, so the cursor blinks only as the line is
        // rebuilt. In the second half it is drawn fully transparent rather than left out, which
        // keeps the line's width constant.
        const float phase = std::fmod (cursorPhase.load() + 0.015151517f, 1.0f);
        cursorPhase.store (phase);
        const uint32_t cursorColour = phase >= 0.5f ? (colour & 0x00FFFFFFu) : colour;
        line.addRun ("|", TKVFontSpec (spec->fontId, size, cursorColour));
    }
    line.setReady (true);
}

} // namespace juce
