/*
 * Keeps a button's state, contents and look on the message thread and draws them on the render
 * thread. Setters change mData and publish it to the painter, while the current state's content
 * travels through a slot of its own. Mouse and Return key presses meet in click, which picks the
 * next state, starts the click animation and emits clicked. Changes also set a flag that
 * updateFrame turns into a redraw; updateFrame computes the slow pulse's brightness as well,
 * whereas paint works out the click pulse and the toggle blend itself.
 */
#include "ui/toolkit/widgets/TKVTextButton.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkImageFilters.h"
#include "platform/skia/SkRRect.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace juce
{
namespace
{
constexpr float clickMs = 125.0f;
constexpr float pulseMs = 500.0f;
constexpr uint32_t shadowColour = 0x2B000000; // black, alpha 43

// The two constants below fill this by position, so the order of the fields matters.
struct LocalColours
{
    uint32_t fillOff, outlineOff, fillOn, outlineOn, fillOverlay, outlineOverlay;
};

// A one-state button never looks toggled.
constexpr LocalColours oneState { 0, 0, 0, 0, 0x1A000000, 0 };
// The off colours are fully transparent; state 1 and up get a black fill of alpha 102 (0x66) and a
// black outline of alpha 64 (0x40).
constexpr LocalColours severalStates { 0, 0, 0x66000000, 0x40000000, 0x1A000000, 0 };

Colour colourOf (uint32_t argb)
{
    return Colour (argb);
}

// Both libraries pack a colour as unpremultiplied ARGB with alpha in the top byte, so the bits
// pass unchanged.
SkColor toSk (Colour c)
{
    return c.getARGB();
}
} // namespace

//==============================================================================
std::shared_ptr<const TKVTextButton::ButtonData> TKVTextButton::ButtonData::makeText (const std::string& utf8,
                                                                                      const TKVFontSpec& spec)
{
    auto data = std::make_shared<ButtonData>();
    data->text = std::make_unique<TKVShapedText>();
    // Shaping happens once here, which leaves paint with drawing alone.
    data->text->shape (utf8, spec);
    return data;
}

std::shared_ptr<const TKVTextButton::ButtonData> TKVTextButton::ButtonData::makeDrawing (const TKDrawing& drawing)
{
    auto data = std::make_shared<ButtonData>();
    // The content owns its own copy, so the caller's drawing may change or go away; the bounds are
    // measured once for centring.
    data->drawing = std::make_unique<TKDrawing> (drawing);
    data->drawingBounds = TKVHelpers::getDrawingBounds (drawing);
    return data;
}

std::shared_ptr<const TKVTextButton::ButtonData> TKVTextButton::ButtonData::makeParagraph (
    std::shared_ptr<TKVParagraph> paragraph)
{
    auto data = std::make_shared<ButtonData>();
    // Not laid out here, because the button's width is known only when painting.
    data->paragraph = std::move (paragraph);
    return data;
}

//==============================================================================
TKVTextButton::Painter::Painter() : PainterBase (2)
{
    animations[0].setDurationMs (clickMs);
    animations[1].setDurationMs (pulseMs);
    animations[1].skip.store (false);
    triggerAnimation (animations, 0);
}

void TKVTextButton::Painter::paint (SkCanvas* canvas)
{
    const Data& d = data.read();
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    const float w = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float h = sc ? float (sc->geometry.bounds.getHeight()) : 0.0f;
    const bool focused = sc && sc->geometry.focusState == 1;
    TKVAnimation& click = animations[0];
    // Reuses the scaffold locked above and yields transparent black once it is gone.
    const auto findColour = [&sc] (int id) { return sc ? sc->findColour (id) : 0u; };

    const bool clickRuns = click.running.load();
    const float t = click.progress.load();
    // The inner sine runs from 0 to 1 and the outer one turns that into a bump: 0 at t = 0, the
    // peak of 1 at t = 1/3 (inner sine 0.5), and back to 0 at t = 1. The content therefore swells
    // fast and settles slowly.
    const float pulse = clickRuns ? std::sin (std::sin (t * MathConstants<float>::halfPi) * MathConstants<float>::pi)
                                  : 0.0f;

    const float target = d.toggled ? 1.0f : 0.0f;
    // Each paint of a running click multiplies the remaining distance to the target by the ease
    // factor. From 0 towards 1 with a factor of 0.75 the blend goes to 0.25, then 0.4375. As
    // mToggle lasts between paints, a state change halfway continues from the blend on screen;
    // without a running click it jumps to the target.
    mToggle = clickRuns && t != 1.0f ? (mToggle - target) * click.easeFactor.load() + target : target;
    const float m = std::clamp (mToggle, 0.0f, 1.0f);

    Colour fill = colourOf (findColour (fillOff)).interpolatedWith (colourOf (findColour (fillOn)), m);
    Colour outline = colourOf (findColour (outlineOff)).interpolatedWith (colourOf (findColour (outlineOn)), m);
    // Laid on after the blend, so hover and focus tint the off look, the on look and anything
    // between.
    if (d.hover || focused)
    {
        fill = fill.overlaidWith (colourOf (findColour (fillOverlay)));
        outline = outline.overlaidWith (colourOf (findColour (outlineOverlay)));
    }

    SkPaint fillPaint;
    fillPaint.setAntiAlias (true);
    fillPaint.setColor (toSk (fill));
    SkPaint stroke;
    stroke.setAntiAlias (true);
    stroke.setStyle (SkPaint::kStroke_Style);
    stroke.setStrokeWidth (1.0f);
    stroke.setColor (toSk (outline));

    switch (d.shape)
    {
        case circle:
            // The width alone sets the radius; the height only places the centre.
            canvas->drawCircle (w / 2, h / 2, w / 2, fillPaint);
            if (d.outlined)
            {
                // For a width of 20 the radius is 9.75 and the centre stays at 10.
                const float r = std::max (w - 0.5f, 0.0f) / 2;
                canvas->drawCircle (r + 0.25f, std::max (h - 0.5f, 0.0f) / 2 + 0.25f, r, stroke);
            }
            break;
        // Has no outline, whatever the outlined flag says.
        case rectangle: canvas->drawRect (SkRect::MakeWH (w, h), fillPaint); break;
        case roundedRectangle:
            canvas->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (w, h), 2, 2), fillPaint);
            // The half-pixel inset keeps the one-pixel stroke, which straddles its path, within
            // the bounds.
            if (d.outlined)
                canvas->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (w, h).makeInset (0.5f, 0.5f), 2, 2), stroke);
            break;
        // The check box leaves the blended fill and outline unused: it takes its colours from the
        // text editor and toggle button ids, and its tick appears at once instead of fading in.
        default:
        {
            const CheckBoxGeometry box = checkBoxGeometry (h);
            const float s = box.side, v = box.top;
            if (d.outlined)
            {
                stroke.setStrokeWidth (focused ? 2.0f : 1.0f);
                stroke.setColor (
                    findColour (focused ? TextEditor::focusedOutlineColourId : TextEditor::outlineColourId));
                canvas->drawRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (0.5f, v, s + 0.5f, v + s), 2, 2), stroke);
            }
            if (d.toggled)
            {
                Path tick = TKVHelpers::makeTickOutline();
                // False means the proportions are not kept: the tick is stretched to fill its
                // rectangle.
                tick.applyTransform (tick.getTransformToScaleToFit (box.tick, false));
                SkPaint tickPaint;
                tickPaint.setAntiAlias (true);
                tickPaint.setColor (findColour (ToggleButton::tickColourId));
                canvas->drawPath (TKVHelpers::toSkPath (tick), tickPaint);
            }
            break;
        }
    }

    if (const std::shared_ptr<const ButtonData> content = mContent.load())
    {
        canvas->save();
        // The state's fade and the slow pulse multiply, so a fade of 1 at the pulse's lowest point
        // gives 0.35.
        const float alpha = d.fade * d.brightness;
        if (alpha != 1.0f || d.dropShadow)
        {
            SkPaint layer;
            if (d.dropShadow)
            {
                const float sigma = SkBlurMask::ConvertRadiusToSigma (1.0f);
                // With no offset the shadow spreads evenly around the content.
                layer.setImageFilter (SkImageFilters::DropShadow (0, 0, sigma, sigma, shadowColour, nullptr));
            }
            if (alpha != 1.0f)
                layer.setAlphaf (alpha);
            canvas->saveLayer (nullptr, &layer);
        }
        canvas->translate (d.contentOffsetX, d.contentOffsetY);
        // An amount of 0.1 enlarges the content to 1.1 times its size at the peak; without a click
        // pulse the factor is 1.
        const float u = 1.0f + d.pulseAmount * pulse;
        if (content->text != nullptr)
        {
            // Moving the centre to the origin, scaling and moving back makes the text grow about
            // the middle of the button.
            canvas->translate (w / 2, h / 2);
            canvas->scale (u, u);
            canvas->translate (-w / 2, -h / 2);
            content->text->draw (canvas, 0, 0, 0, 0, w, h);
        }
        else if (content->drawing != nullptr)
        {
            canvas->translate (w / 2, h / 2);
            canvas->scale (u, u);
            // Brings the centre of the drawing's own bounds to the button's centre. Apart from the
            // pulse the drawing keeps its size and is not fitted to the button.
            canvas->translate (-content->drawingBounds.getCentreX(), -content->drawingBounds.getCentreY());
            content->drawing->draw (canvas);
        }
        else if (content->paragraph != nullptr)
        {
            if (u != 1.0f)
            {
                canvas->translate (w / 2, h / 2);
                canvas->scale (u, u);
                canvas->translate (-w / 2, -h / 2);
            }
            // The content is const, but the paragraph it points to is not: layout changes it here
            // on the render thread, so no other thread may use it meanwhile. A paragraph laid out
            // beforehand keeps its width.
            if (! content->paragraph->isLaidOut())
                content->paragraph->layout (w);
            content->paragraph->drawCentred (canvas, 0, 0, w, h);
        }
        canvas->restore();
    }

    // Ticked after drawing, so that what a tick changes shows from the next paint on.
    for (TKVAnimation& a : animations)
        a.tick();
}

//==============================================================================
TKVTextButton::TKVTextButton (unsigned id, unsigned numberOfStates)
    : mId (id),
      mContents (std::max (numberOfStates, 1u)),
      mFades (mContents.size(), 1.0f),
      mPainter (std::make_shared<Painter>())
{
    // A click leaves the keyboard focus where it is instead of moving it to the button.
    setMouseClickGrabsKeyboardFocus (false);
    const LocalColours& colours = mContents.size() > 1 ? severalStates : oneState;
    const std::pair<ColourSlot, uint32_t> slots[] = {
        { fillOff, colours.fillOff },         { outlineOff, colours.outlineOff },
        { fillOn, colours.fillOn },           { outlineOn, colours.outlineOn },
        { fillOverlay, colours.fillOverlay }, { outlineOverlay, colours.outlineOverlay }
    };
    for (const auto& [slot, argb] : slots)
        getScaffold()->setColour (slot, argb);

    mPainter->animations[1].finished.connect (this, &TKVTextButton::emitPulseFinished);
    // Painter::Data starts with fade and brightness at 0, which would make the content invisible,
    // so real values are published before the painter is attached.
    mData.fade = mFades[0];
    mData.brightness = 1.0f;
    publish();
    setPainter (mPainter);
}

TKVTextButton::~TKVTextButton() = default;

// Adds the button's id to the animation's own finished signal, so one handler can serve several
// buttons.
void TKVTextButton::emitPulseFinished()
{
    pulseFinished.emit (mId);
}

// Publishing alone asks for no redraw; the flag makes the next updateFrame do so.
void TKVTextButton::publish()
{
    mPainter->data.publish (mData);
    mChanged = true;
}

void TKVTextButton::setContentForAll (std::shared_ptr<const ButtonData> content)
{
    // All states share one content object; the painter gets the same one.
    std::fill (mContents.begin(), mContents.end(), content);
    mPainter->setContent (std::move (content));
    mChanged = true;
}

void TKVTextButton::setContentForState (unsigned state, std::shared_ptr<const ButtonData> content)
{
    if (state >= mContents.size())
        return;
    mContents[state] = content;
    // Content for another state waits in mContents until setState selects it.
    if (state == mState)
        mPainter->setContent (std::move (content));
    mChanged = true;
}

void TKVTextButton::setText (const std::string& utf8, const TKVFontSpec& spec)
{
    setContentForAll (ButtonData::makeText (utf8, spec));
}

void TKVTextButton::setStateText (unsigned state, const std::string& utf8, const TKVFontSpec& spec)
{
    // Tested here too, so that no text is shaped for a state that does not exist.
    if (state < mContents.size())
        setContentForState (state, ButtonData::makeText (utf8, spec));
}

void TKVTextButton::setStateDrawing (unsigned state, const TKDrawing& drawing)
{
    if (state < mContents.size())
        setContentForState (state, ButtonData::makeDrawing (drawing));
}

void TKVTextButton::setParagraph (std::shared_ptr<TKVParagraph> paragraph, bool animate)
{
    setContentForAll (ButtonData::makeParagraph (std::move (paragraph)));
    if (animate)
        triggerAnimation (mPainter->animations, 0);
}

void TKVTextButton::setState (unsigned state, bool animate)
{
    if (state >= mContents.size())
        return;
    // Stands before the same-state return because click passes the current state when cycling is
    // off, or when there is a single state, and the press must still animate.
    if (animate)
        triggerAnimation (mPainter->animations, 0);
    mChanged = true;
    if (state == mState)
        return;
    // Set before applyClickability, which looks the current state up.
    mState = state;
    mPainter->setContent (mContents[state]);
    // States 1 and up look alike in fill and outline, so going from 1 to 2 changes the content but
    // blends no colours.
    mData.toggled = state != 0;
    mData.fade = mFades[state];
    publish();
    applyClickability();
}

void TKVTextButton::applyClickability()
{
    const bool clickable = std::find (mNonClickableStates.begin(), mNonClickableStates.end(), mState)
        == mNonClickableStates.end();
    // The second argument refuses clicks for child components as well.
    setInterceptsMouseClicks (clickable, clickable);
}

void TKVTextButton::setFirstStateNotClickable()
{
    // Repeated calls add state 0 once.
    if (std::find (mNonClickableStates.begin(), mNonClickableStates.end(), 0u) == mNonClickableStates.end())
        mNonClickableStates.push_back (0);
    // The button may be in state 0 already, so the rule takes effect at once.
    applyClickability();
    mChanged = true;
}

void TKVTextButton::setOutlined (bool outlined)
{
    mData.outlined = outlined;
    publish();
}

void TKVTextButton::setDropShadow (bool dropShadow)
{
    mData.dropShadow = dropShadow;
    publish();
}

void TKVTextButton::setShape (int shape)
{
    mData.shape = shape;
    publish();
}

void TKVTextButton::setHoverColour (int which, uint32_t argb)
{
    // Colours live in the scaffold and not in mData, so there is nothing to publish, just a redraw
    // to ask for.
    getScaffold()->setColour (fillOverlay + which, argb);
    mChanged = true;
}

void TKVTextButton::setContentOffset (float x, float y)
{
    mData.contentOffsetX = x;
    mData.contentOffsetY = y;
    publish();
}

void TKVTextButton::setCyclesOnClick (bool cycles)
{
    mCycles = cycles;
    mChanged = true;
}

void TKVTextButton::setUsesHandCursor (bool hand)
{
    mHandCursor = hand;
    mChanged = true;
}

void TKVTextButton::setTooltipOnHover (bool enabled)
{
    mTooltipOnHover = enabled;
    mChanged = true;
}

void TKVTextButton::setTooltipsEnabled (const std::vector<std::shared_ptr<TKVTextButton>>& buttons, bool enabled)
{
    for (const auto& b : buttons)
        if (b != nullptr)
            b->setTooltipOnHover (enabled);
}

void TKVTextButton::setTooltipsEnabled (const std::vector<TKVTextButton*>& buttons, bool enabled)
{
    for (TKVTextButton* b : buttons)
        if (b != nullptr)
            b->setTooltipOnHover (enabled);
}

void TKVTextButton::finishAnimations()
{
    for (TKVAnimation& a : mPainter->animations)
    {
        a.finishRequest.store (false);
        a.pending.store (false);
        // Progress 1 or a stopped animation is each enough for paint to show the settled toggle
        // without a click pulse.
        a.progress.store (1.0f);
        a.running.store (false);
    }
    mHover = false;
    mData.hover = false;
    publish();
}

void TKVTextButton::triggerPulse()
{
    triggerAnimation (mPainter->animations, 1);
    mChanged = true;
}

float TKVTextButton::pulseAmplitude (int width, int height) noexcept
{
    const int area = width * height;
    // Makes the growth of a square the same in pixels at any size: a side of 20 gives 0.25 and a
    // side of 100 gives 0.05, both 5 pixels at the peak.
    return area > 0 ? 5.0f / std::sqrt (float (area)) : 0.0f;
}

TKVTextButton::CheckBoxGeometry TKVTextButton::checkBoxGeometry (float height) noexcept
{
    CheckBoxGeometry g;
    // A height of 20 gives a side of 15 * 1.1 = 16.5, a top of 1.75 and a tick of 8.5 by 6.5 at
    // (4.5, 6.75). At a height of 10 the side is 8.25 and the tick's height would be negative,
    // hence the limits at 0.
    g.side = std::min (15.0f, 0.75f * height) * 1.1f;
    g.top = (height - g.side) / 2;
    g.tick = { 4.5f, g.top + 5.0f, std::max (g.side - 8.0f, 0.0f), std::max (g.side - 10.0f, 0.0f) };
    return g;
}

//==============================================================================
void TKVTextButton::mouseEnter (const MouseEvent&)
{
    mHover = true;
    mData.hover = true;
    publish();
    if (mHandCursor)
        setMouseCursor (MouseCursor::PointingHandCursor);
    armed.store (true);
    if (mTooltipOnHover)
        showTooltip();
}

void TKVTextButton::mouseExit (const MouseEvent&)
{
    resetHover();
}

// Undoes what mouseEnter showed. The cursor is reset even if the hand option was switched off
// while the pointer was inside.
void TKVTextButton::resetHover()
{
    hideTooltip();
    mHover = false;
    mData.hover = false;
    publish();
    setMouseCursor (MouseCursor::NormalCursor);
}

void TKVTextButton::mouseDown (const MouseEvent& event)
{
    if (! getWantsKeyboardFocus() || ! isEnabled())
        TKVHelpers::focusParentEditor (this);
    hideTooltip();

    if (event.mods.isRightButtonDown())
    {
        TKVComponent::mouseDown (event);
        return;
    }
    // The event also carries the pressed mouse button, which would spoil the comparisons below.
    // They ask for exactly one modifier, so alt with shift matches neither and counts as a plain
    // click.
    const ModifierKeys keys = event.mods.withoutMouseButtons();
    if (keys == ModifierKeys (ModifierKeys::altModifier))
    {
        altClicked.emit (mId);
        return;
    }
    if (keys == ModifierKeys (ModifierKeys::ctrlModifier))
    {
        ctrlClicked.emit (mId);
        return;
    }
    click();
}

void TKVTextButton::click()
{
    const unsigned count = unsigned (mContents.size());
    // The last of three states wraps, (2 + 1) % 3 = 0, and a single state stays at 0. The
    // constructor's minimum of one state keeps the divisor from being 0.
    setState (mCycles ? (mState + 1) % count : mState, true);
    // Comes after setState, so listeners receive the new state.
    clicked.emit (mState, mId);
}

bool TKVTextButton::keyPressed (const KeyPress& key)
{
    if (key == KeyPress::returnKey)
    {
        // False leaves the key unused, so it can travel on to other components.
        if (! isEnabled())
            return false;
        click();
        return true;
    }
    // Compares the key code alone, since a plain comparison would reject Tab with shift held,
    // which moves backwards.
    if (key.getKeyCode() == KeyPress::tabKey)
    {
        moveKeyboardFocusToSibling (! key.getModifiers().isShiftDown());
        return true;
    }
    if (key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling (false);
        return true;
    }
    return false;
}

void TKVTextButton::focusGained (FocusChangeType)
{
    // Paint reads the focus from the scaffold, so a redraw is enough and mData stays as it is.
    mChanged = true;
}

void TKVTextButton::focusLost (FocusChangeType)
{
    mChanged = true;
}

void TKVTextButton::resized()
{
    // The amplitude depends on the area, so it must follow each change of size.
    mData.pulseAmount = pulseAmplitude (getWidth(), getHeight());
    publish();
}

bool TKVTextButton::updateFrame (bool force)
{
    std::vector<TKVAnimation>& animations = mPainter->animations;
    // The exchange stands on the left so that it runs, and clears the flag, even when force is
    // set.
    bool result = std::exchange (mChanged, false) || force;
    for (const TKVAnimation& a : animations)
        result = result || a.running.load();

    // The brightness follows the pulse to its end, where it is back at 1.
    TKVAnimation& pulse = animations[1];
    if (pulse.running.load() || pulse.finishedFlag.load())
    {
        // The squared cosine dips once: progress 0 gives 1, 0.25 gives 0.675, 0.5 gives the low of
        // 0.35, and 1 gives 1 again.
        const float c = std::cos (MathConstants<float>::pi * pulse.progress.load());
        mData.brightness = 0.35f + 0.65f * c * c;
        // Publishes directly, because publish would set mChanged and cause one more redraw after
        // the pulse.
        mPainter->data.publish (mData);
        result = true;
    }

    updateAnimationsFrame (animations);
    if (result)
        markDirty();
    return result;
}
} // namespace juce
