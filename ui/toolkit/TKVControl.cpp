#include "ui/toolkit/TKVControl.h"

#include "core/TKVParameterText.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/TKDrawingJSON.h"
#include "ui/toolkit/TKVHelpers.h"
#include "ui/toolkit/TKVTypefaces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace juce
{

namespace
{
const TKVControlDescription& checkedRow (const TKVControlDescription& row)
{
    if (row.index < 0 || row.index >= static_cast<int32_t> (numProductParameters))
        throw std::out_of_range ("invalid vector subscript");
    return row;
}

StepGranularity toGranularity (int granularity) noexcept
{
    return static_cast<StepGranularity> (std::clamp (granularity, 0, 2));
}

// The stop nearest to the value, the lower on a tie; the ends beyond the list.
float nearestStop (const std::vector<float>& stops, float v) noexcept
{
    const auto above = std::lower_bound (stops.begin(), stops.end(), v);
    if (above == stops.begin())
        return stops.front();
    if (above == stops.end())
        return stops.back();
    const float upper = *above;
    const float lower = *(above - 1);
    return (upper - v) < (v - lower) ? upper : lower;
}
} // namespace

//==============================================================================
TKVControl::TypedText::TypedText() : mText (std::make_shared<const String>())
{
}

void TKVControl::TypedText::set (const String& text)
{
    if (*mText.load() == text)
        return;
    mText.store (std::make_shared<const String> (text));
    if (onChange)
        onChange (text);
}

String TKVControl::TypedText::get() const
{
    return *mText.load();
}

bool TKVControl::TypedText::isEmpty() const
{
    return mText.load()->isEmpty();
}

//==============================================================================
TKVControl::TKVControl (TKVAudioParameter& p, uint32_t i, Options o)
    : TKVControl (p, TKVControlDescription::forIndex (i), std::move (o))
{
}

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

void TKVControl::construct()
{
    twoLineValue = description.controlKind == 12;
    bipolar = ! description.discrete && getParameterMinimum (index) < 0.0f && getParameterMaximum (index) > 0.0f;
    tempoEntry = (description.unitCode == 5 && description.displayKind == 0) || description.unitCode == 8
        || description.unitCode == 13;
    value.store (parameter->getValue());
    typedText.onChange = [this] (const String& text) { typedTextChanged (text); };

    if (description.inactiveThroughLinks == 1)
        for (const uint32_t i : findLinkingIndices (index, &TKVControlDescription::forIndex))
            linkedParameters[i].store (true);

    if (options.tapEnabled)
    {
        tapRecord = std::make_unique<TapRecord>();
        double maximum = 5.0;
        if (description.unitCode == 5 || description.unitCode == 6)
            maximum = static_cast<double> (description.tapBase) / static_cast<double> (getParameterMinimum (index));
        else if (description.unitCode == 8)
            maximum = static_cast<double> (getParameterMaximum (index)) / static_cast<double> (description.tapBase);
        tapRecord->maximumInterval = std::min (maximum * 1.2, 5.0);
    }

    addKeyListener (this);
    swallowRepeats = options.ignoreKeyRepeat;
    setTooltipText (String::fromUTF8 (description.name.c_str()));

    installPainter (std::make_shared<Painter> (*this, animationCount, description, value.load()));
    painter->animations[tapAnimation].setDurationMs (90.0f);

    for (auto& flag : deactivatedBy)
        flag.store (false);
    setWantsKeyboardFocus (true);
    markDirty();
    textDirty.store (true);
}

TKVControl::~TKVControl()
{
    removeKeyListener (this);
}

void TKVControl::installPainter (std::shared_ptr<Painter> newPainter)
{
    painter = std::move (newPainter);
    setPainter (painter);
}

void TKVControl::finishConstruction()
{
    if (description.noValueAnimation)
        painter->animations[valueAnimation].animate.store (false);
    updateMouseCursor();
    refreshEnabled();
    valueChanged();
    updateFrame (true);
}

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
        if (! settings.hoverMarkers)
            data->hovered = false;
    }
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

void TKVControl::stepUp (const int&)
{
}

void TKVControl::stepDown (const int&)
{
}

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

void TKVControl::stepByKey (const KeyRecord&)
{
}

void TKVControl::typedTextChanged (const String&)
{
}

bool TKVControl::isInActiveArea (Point<float> point)
{
    const auto& a = description.activeRect;
    return point.x >= a.getX() && point.x < a.getX() + a.getWidth() && point.y >= a.getY()
        && point.y < a.getY() + a.getHeight();
}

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
    visibleSetting = shouldBeVisible;
    TKVComponent::setVisible (shouldBeVisible && ! parameter->mHidden.load());
}

bool TKVControl::hitTest (int x, int y)
{
    const auto px = static_cast<float> (x);
    const auto py = static_cast<float> (y);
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
    if (tapRecord != nullptr)
        *tapRecord = TapRecord { tapRecord->maximumInterval };
    cancelTypedEntry();
    reset();
    // The held keys are forgotten, so their releases will not end their gestures.
    endAllKeyGestures();
    needsUpdate.store (true);
}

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
    armed.store (true);
    shown.store (false);
    setHover (true);
}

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
    withdrawTooltip();
    armed.store (false);
}

void TKVControl::showTooltip()
{
    if (! armed.load() || shown.load())
        return;
    setTooltip (getKeptText());
    shown.store (true);
}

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

bool TKVControl::handlePress (const MouseEvent& event)
{
    lastMouseDownTime = event.eventTime.toMilliseconds();
    shown.store (false);
    armed.store (false);
    setTooltip ({});
    if (event.mods.isPopupMenu())
    {
        if (event.originalComponent == this)
            TKVHelpers::forwardMouseDown (*this, event);
        return true;
    }
    return false;
}

void TKVControl::mouseUp (const MouseEvent&)
{
    dragging = false;
    dragMoved = false;
    originSet = false;
    startValid = false;
    modifiersValid = false;
}

void TKVControl::mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel)
{
    TKVComponent::mouseWheelMove (event, wheel);
}

//==============================================================================
bool TKVControl::updateFrame (bool force)
{
    if (! force && ! isShowing())
        return false;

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
    const auto step = getParameterStep (index, realValue, StepGranularity::Grid);
    const auto product = static_cast<int64> (count) * step.numerator;
    return realValue + static_cast<float> (static_cast<double> (product) / step.denominator);
}

//==============================================================================
void TKVControl::updateInactiveState()
{
    bool result = false;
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
    if (interval > r.maximumInterval || interval <= 0.0)
    {
        restart();
        return;
    }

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
    if (description.unitCode == 5 || description.unitCode == 6)
        realValue = static_cast<double> (description.tapBase) / r.smoothed;
    else if (description.unitCode == 8)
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
    const int keys = modifiers & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    if (keys == ModifierKeys::shiftModifier)
        return coarseGranularity == 1 ? 1 : 2;
    if (keys == ModifierKeys::ctrlModifier)
        return 0;
    return coarseGranularity == 1 ? 2 : 1;
}

bool TKVControl::handleModifierClick (const MouseEvent&)
{
    return false;
}

bool TKVControl::restartDragIfModifiersChanged (const MouseEvent&, Point<float>)
{
    return ! dragging;
}

float TKVControl::nextStepAbove (float realValue, int) const
{
    return realValue;
}

float TKVControl::nextStepBelow (float realValue, int) const
{
    return realValue;
}

bool TKVControl::handleKeyDown (const KeyRecord&)
{
    return false;
}

bool TKVControl::handleKeyUp (const KeyRecord&)
{
    return false;
}

//==============================================================================
void TKVControl::beginKeyGesture()
{
    parameter->beginGesture (keySource);
    ++mKeyGestures;
}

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
void TKVControl::appendTypedText (const String& text)
{
    typedText.set (typedText.get() + text);
    cursorPhase.store (0.0f);
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

void TKVControl::cancelTypedEntry()
{
    if (options.typedEntryKind == 0)
        return;
    typedText.set ({});
    if (options.typedEntryKind == 2)
        return;
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

bool TKVControl::commitTypedEntry()
{
    return false;
}

bool TKVControl::parseTypedText (juce_wchar)
{
    return false;
}

//==============================================================================
void TKVControl::rebuildValueText()
{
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
            const auto valueText = getParameterText (index, realValue, false, language, false);
            shown = valueText.text;
            if (valueText.isValueLabel && description.fontSpecs.size() > 1)
                spec = &description.fontSpecs[1];
        }
        if (form != 1)
        {
            const int style = spec->fontId == kTextVariable ? (description.controlKind == 0 ? 2 : 1) : 0;
            unit = TKVHelpers::unitGlyph (getParameterUnitText (index, realValue, false), style);
        }
    }

    uint32_t colour = description.getTextColour (staging.theme);
    if (! allowed)
        colour = (((colour >> 24) / 2) << 24) | (colour & 0x00FFFFFFu);

    line.justification = description.textJustification;
    const TKVFontSpec textSpec (spec->fontId, spec->size, colour);
    line.addRun (shown.toStdString(), textSpec);

    if (unit.isNotEmpty())
    {
        float unitSize = spec->size;
        if (spec->fontId == kTextVariable)
            unitSize = spec->size - 1.0f;
        else
            line.addRun (" ", TKVFontSpec (spec->fontId, spec->size * 0.25f, colour));
        const auto unitAlpha = static_cast<uint32_t> (std::lround ((colour >> 24) * 0.6));
        line.addRun (unit.toStdString(), TKVFontSpec (kNumbers, unitSize, (unitAlpha << 24) | (colour & 0x00FFFFFFu)));
    }

    if (typed)
    {
        const float phase = std::fmod (cursorPhase.load() + 0.015151517f, 1.0f);
        cursorPhase.store (phase);
        const uint32_t cursorColour = phase >= 0.5f ? (colour & 0x00FFFFFFu) : colour;
        line.addRun ("|", TKVFontSpec (spec->fontId, spec->size, cursorColour));
    }
    line.setReady (true);
}

} // namespace juce
