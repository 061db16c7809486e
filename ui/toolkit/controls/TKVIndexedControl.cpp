/*
 * Implements a control that picks one entry from a numbered list by stepping, by popup menu, by
 * typed digits or by holding a momentary button. Mouse and key input ends in the base class steps
 * or in setRealValue, with gestures held open from press to release. Popup menus answer
 * asynchronously, so a generation number and a count of open menus decide which answer matters and
 * when the list counts as closed. ControlPainter draws the arrows, box and value for the current
 * entry, and the list animation triggered by the input code makes them pulse.
 */
#include "ui/toolkit/controls/TKVIndexedControl.h"

#include "core/TKVParameterText.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkRRect.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVDrawableCustomComponent.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVTypefaces.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
using Kind = TKVControlKind;
using Style = TKVStyleCode;

// These kinds have step zones at the sides and open the popup in between; other kinds step
// wherever they are pressed.
bool hasArrows (Kind kind) noexcept
{
    return kind == Kind::arrowList || kind == Kind::list;
}

// Right and bottom edges are excluded, so rectangles that touch never both hold a point.
bool holds (Rectangle<float> r, Point<float> p) noexcept
{
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

bool insideRounded (Rectangle<float> r, float radius, Point<float> p)
{
    // Points cut off by the rounding do not count: in a 20 by 20 box with radius 10, (1, 1) is
    // outside.
    Path outline;
    outline.addRoundedRectangle (r, radius);
    return outline.contains (p);
}

// Replaces the alpha already in the colour instead of scaling it: 0.5 gives 128, whatever was
// there.
uint32_t withAlpha (uint32_t argb, float alpha) noexcept
{
    const auto a = static_cast<uint32_t> (std::clamp (std::lround (alpha * 255.0f), 0L, 255L));
    return (a << 24) | (argb & 0x00FFFFFFu);
}

// Runs the function when the scope ends, also by an exception.
template <typename Function>
struct ScopeExit
{
    // Called from a destructor, which must not throw; an exception leaving the function would end
    // the program.
    Function function;
    ~ScopeExit() { function(); }
};
template <typename Function>
ScopeExit (Function) -> ScopeExit<Function>;
} // namespace

//==============================================================================
TKVControl::Options TKVIndexedControl::makeOptions (const TKVControlDescription& row)
{
    // Static, as the result is needed for the base class before this object exists. Momentary
    // controls take no typed entry, the others take list numbers.
    Options o;
    o.typedEntryKind = row.momentary == 1 ? 0 : 2;
    o.wrapAround = true;
    o.invertWheel = true;
    o.ignoreKeyRepeat = true;
    o.setTaps (row);
    return o;
}

TKVIndexedControl::TKVIndexedControl (TKVAudioParameter& p, uint32_t i)
    : TKVIndexedControl (p, TKVControlDescription::forIndex (i))
{
}

TKVIndexedControl::TKVIndexedControl (TKVAudioParameter& p, const TKVControlDescription& row)
    : TKVControl (p, row, makeOptions (row))
{
    construct();
}

// The order matters: the painter is given mBox, so the box is set first, and finishConstruction
// comes last, once the painter is installed.
void TKVIndexedControl::construct()
{
    mBox = description.activeRect;
    const float a = description.controlKind == Kind::list ? 22.0f : 12.0f;
    const float height = description.bounds.getHeight();
    // Each zone covers the margin beside the box plus a strip inside it. With the box from 20 to
    // 80 and a = 12, the left zone runs from 0 to 32 and the right one from 68 to 100. The right
    // width reuses the left margin.
    mLeftZone = { 0.0f, 0.0f, mBox.getX() + a, height };
    mRightZone = { mBox.getRight() - a, 0.0f, mBox.getX() + a, height };

    // A negative inset means that no case applied and the ring keeps its outset. The cases are
    // tried in order, so the style comes before the tight fit: a box of 20 in a height of 28
    // leaves 8 and gets 2.
    float inset = -1.0f;
    if (description.styleCode == Style::ringOnBox)
        inset = 0.0f;
    else if (description.styleCode == Style::plain && description.unitCode == TKVUnitCode::onOff)
        inset = 1.0f;
    else if (height - mBox.getHeight() < 10.0f)
        inset = 2.0f;
    if (inset >= 0.0f)
        changeRing ([inset] (TKVFocusRing::Data& ring) { ring.outset = inset; });
    setRing (mBox, description.cornerRadius, description.getControlColour (0));

    // The target only gives showPopup a screen area, 6 above and below the box. It lets clicks
    // through to the control beneath.
    mPopupTarget.setInterceptsMouseClicks (false, false);
    mPopupTarget.setBounds (
        Rectangle<float> (mBox.getX(), mBox.getY() - 6.0f, std::max (mBox.getWidth(), 0.0f), mBox.getHeight() + 12.0f)
            .toNearestInt());
    addAndMakeVisible (mPopupTarget);

    // Kept here under its own type as well, since the input code needs arrowHover and the
    // animations.
    mPainter = std::make_shared<ControlPainter> (*this, animationCount, description, value.load(), mBox);
    installPainter (mPainter);
    finishConstruction();
}

TKVIndexedControl::~TKVIndexedControl()
{
    // A pending list result finds the control gone through its safe pointer.
    if (mMouseGesture)
        parameter->endGesture (mouseSource);
}

int TKVIndexedControl::getArrowHover() const noexcept
{
    return mPainter->arrowHover.load();
}

int TKVIndexedControl::valueCount() const
{
    // Both ends count, so a range of 0 to 3 has 4 values. Rounding absorbs small float errors.
    return static_cast<int> (std::lround (getParameterMaximum (index) - getParameterMinimum (index))) + 1;
}

void TKVIndexedControl::resetToDefault()
{
    // Opens no gesture itself and relies on the one its caller holds.
    setRealValue (getParameterDefault (index), true);
}

//==============================================================================
void TKVIndexedControl::openMouseGesture()
{
    // Together with closeMouseGesture this keeps begin and end paired, however often either is
    // called.
    if (mMouseGesture)
        return;
    parameter->beginGesture (mouseSource);
    mMouseGesture = true;
}

void TKVIndexedControl::closeMouseGesture()
{
    if (! mMouseGesture)
        return;
    // Cleared before the call, so that code reached through endGesture cannot end the gesture a
    // second time.
    mMouseGesture = false;
    parameter->endGesture (mouseSource);
}

void TKVIndexedControl::setArrowHover (int side)
{
    // Sides are 0 for none, 1 for left and 2 for right. The exchange returns the previous side, so
    // moving within one zone does not restart the animation.
    if (mPainter->arrowHover.exchange (side) != side)
        triggerAnimation (mPainter->animations, arrowHoverAnimation);
}

void TKVIndexedControl::mouseDown (const MouseEvent& event)
{
    // Needed later to tell a short press from a long one, in mouseUp and in handlePopupResult.
    mPressTime = event.eventTime.toMilliseconds();
    // Group presses go on to the parent however the handling below ends.
    ScopeExit forward { [this, &event] {
        const bool grouped = description.elementFlags[0] != 0 || description.elementFlags[1] != 0;
        const auto keys = ModifierKeys::getCurrentModifiers();
        if (grouped && ! isMomentary() && (keys.isShiftDown() || keys.isCtrlDown()))
            TKVHelpers::forwardMouseDown (*this, event);
    } };
    // The first handler that accepts the press ends the handling; pressByKind sees only what is
    // left.
    if (handlePress (event) || handleModifierClick (event))
        return;
    pressByKind (event);
}

void TKVIndexedControl::pressByKind (const MouseEvent& event)
{
    const auto p = event.position;
    const Kind kind = description.controlKind;
    const int modifiers = event.mods.getRawFlags();
    if (kind == Kind::stepList
        && (description.styleCode == Style::plain || insideRounded (mBox, description.cornerRadius, p)))
    {
        openMouseGesture();
        stepUp (modifiers);
        return;
    }
    if (hasArrows (kind))
    {
        // The right zone is asked first, so it wins where the two overlap in a narrow box.
        if (holds (mRightZone, p) || holds (mLeftZone, p))
        {
            openMouseGesture();
            if (holds (mRightZone, p))
                stepUp (modifiers);
            else
                stepDown (modifiers);
            return;
        }
        // No gesture is opened for the popup, as the choice may come much later; handlePopupResult
        // deals with that.
        setArrowHover (0);
        showPopup();
        return;
    }
    openMouseGesture();
    // A press exactly on the centre line steps down.
    if (p.x > mBox.getCentreX())
        stepUp (modifiers);
    else
        stepDown (modifiers);
}

void TKVIndexedControl::mouseUp (const MouseEvent& event)
{
    if (mMouseGesture || dragging)
    {
        // A momentary control falls back to its default before the gesture closes, so press and
        // release form one gesture. Holding shift on release leaves the value on.
        if (isMomentary() && ! event.mods.isShiftDown())
        {
            resetToDefault();
            // Only a longer hold starts the animation again: a release 200 ms after the press does
            // not, one after 300 ms does.
            if (event.eventTime.toMilliseconds() - mPressTime > 250)
                triggerAnimation (mPainter->animations, listAnimation);
        }
        closeMouseGesture();
    }
    TKVControl::mouseUp (event);
}

void TKVIndexedControl::mouseMove (const MouseEvent& event)
{
    // Uses the same order of zones as pressByKind, so the lit arrow is the one a press would use.
    if (hasArrows (description.controlKind))
        setArrowHover (holds (mRightZone, event.position) ? 2 : (holds (mLeftZone, event.position) ? 1 : 0));
    const bool inBox = holds (mBox, event.position);
    // The tooltip depends only on whether the pointer is inside the box, so it is refreshed on
    // crossing the edge and not on each move.
    if (inBox != mBoxHovered)
    {
        mBoxHovered = inBox;
        refreshTooltip();
    }
    TKVControl::mouseMove (event);
}

void TKVIndexedControl::mouseExit (const MouseEvent& event)
{
    mBoxHovered = false;
    refreshTooltip();
    setArrowHover (0);
    TKVControl::mouseExit (event);
}

void TKVIndexedControl::refreshTooltip()
{
    const auto name = String::fromUTF8 (description.name.c_str());
    const auto& strings = description.valueStrings;
    // Without value strings the tooltip stays as it is.
    if (strings.empty())
        return;
    if (! mBoxHovered)
    {
        setTooltipText (name);
        return;
    }
    // Negative results are raised to 0 before the cast, which would otherwise wrap to a huge
    // index. An entry beyond the strings shows the name instead.
    const auto i = static_cast<size_t> (std::max (0L, std::lround (convertFrom0to1AndSnap (index, value.load()))));
    setTooltipText (i < strings.size() ? String::fromUTF8 (strings[i].c_str()) : name);
}

void TKVIndexedControl::valueChanged()
{
    refreshTooltip();
    // An open list is replaced by a new one so that its tick follows the value; showPopup makes
    // the old one's answer void.
    if (popupOpen)
        showPopup();
}

//==============================================================================
void TKVIndexedControl::stepUp (const int& modifiers)
{
    TKVControl::stepUp (modifiers);
    triggerAnimation (mPainter->animations, listAnimation);
}

void TKVIndexedControl::stepDown (const int& modifiers)
{
    TKVControl::stepDown (modifiers);
    triggerAnimation (mPainter->animations, listAnimation);
}

void TKVIndexedControl::stepByKey (const KeyRecord& key)
{
    // Repeats arrive while the key is down, so only the first press begins a gesture. The matching
    // end is in handleKeyUp.
    if (! key.repeat)
        beginKeyGesture();
    mKeyPressTime = key.pressTime;
    const int code = key.key.getKeyCode();
    const int modifiers = key.key.getModifiers().getRawFlags();
    // Left and up step down; any other key passed here steps up.
    if (code == KeyPress::leftKey || code == KeyPress::upKey)
        stepDown (modifiers);
    else
        stepUp (modifiers);
}

bool TKVIndexedControl::handleKeyDown (const KeyRecord& key)
{
    // Return belongs to the list only while no number is being typed; with text present the base
    // class gets the key.
    const bool listKinds = options.typedEntryKind == 0 || options.typedEntryKind == 2;
    if (key.key.getKeyCode() == KeyPress::returnKey && typedText.isEmpty() && listKinds)
    {
        mKeyPressTime = key.pressTime;
        // With just two values and no arrows, a popup would be needless, so Return steps to the
        // other value at once.
        if (! hasArrows (description.controlKind) && valueCount() == 2)
        {
            if (! key.repeat)
                beginKeyGesture();
            stepUp (key.key.getModifiers().getRawFlags());
        }
        else if (! popupOpen)
        {
            showPopup();
        }
        // Return is used up even if the list is already open.
        return true;
    }
    return TKVControl::handleKeyDown (key);
}

bool TKVIndexedControl::handleKeyUp (const KeyRecord& key)
{
    if (getHeldKeyGestures() > 0)
    {
        // As in mouseUp, the default is restored while the gesture is still open, unless shift is
        // held.
        if (isMomentary() && ! key.key.getModifiers().isShiftDown())
            resetToDefault();
        endKeyGesture();
        if (key.eventTime - key.pressTime > 250)
            triggerAnimation (mPainter->animations, listAnimation);
        return true;
    }
    return TKVControl::handleKeyUp (key);
}

//==============================================================================
PopupMenu TKVIndexedControl::buildPopupMenu()
{
    PopupMenu menu;
    // Item ids are the entry plus 1, because the menu reports 0 when nothing was chosen.
    const int current = static_cast<int> (std::lround (convertFrom0to1AndSnap (index, value.load()))) + 1;
    const int maximum = static_cast<int> (getParameterMaximum (index));
    const auto& staging = mPainter->stagingData();
    const auto language = static_cast<TKVLanguage::Language> (staging.language);
    for (int i = 0; i <= maximum; ++i)
    {
        const auto bit = static_cast<size_t> (i);
        // Hidden entries are skipped without renumbering: if entry 2 is hidden, entry 3 still has
        // id 4, so results map straight back.
        if (bit < description.hiddenEntries.size() && description.hiddenEntries[bit])
            continue;
        // Entries that are not allowed stay visible but cannot be chosen.
        const bool enabled = parameter->isValueAllowed (static_cast<float> (i));
        const bool ticked = i + 1 == current;
        auto drawing = TKVHelpers::getParameterStringTranslation (*this->drawing, static_cast<int> (index), i, language,
                                                                  staging.theme);
        if (! drawing.items.empty() && description.popupDrawings)
        {
            const uint32_t text = findColour (TKVColorPalette::textColourId);
            for (auto& item : drawing.items)
            {
                // A colour of 0 means no fill and stays so; all else takes the menu's text colour
                // to stay readable on its background.
                if (item.fillColour != 0)
                    item.fillColour = text;
                item.stroke.colour = text;
                item.shadow.colour = text;
            }
            PopupMenu::Item item;
            item.itemID = i + 1;
            item.isEnabled = enabled;
            item.isTicked = ticked;
            item.customComponent = new TKVDrawableCustomComponent (item, drawing, drawing);
            menu.addItem (std::move (item));
        }
        else
        {
            const auto text = getParameterText (index, static_cast<float> (i), false, language, false).text;
            menu.addItem (i + 1, text, enabled, ticked);
        }
    }
    return menu;
}

void TKVIndexedControl::showPopup()
{
    const int current = static_cast<int> (std::lround (convertFrom0to1AndSnap (index, value.load()))) + 1;
    auto options = PopupMenu::Options()
                       .withTargetScreenArea (mPopupTarget.getScreenBounds())
                       .withItemThatMustBeVisible (0)
                       .withMinimumWidth (static_cast<int> (mBox.getWidth()))
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (22)
                       .withInitiallySelectedItem (current);
    // The signal goes out once, even when an open list is replaced by another.
    if (! popupOpen)
    {
        popupOpen = true;
        popupSignal.emit (true);
    }
    // Each list remembers its own generation. If the value changes while list 1 is open, list 2
    // follows and openPopups is 2; the answer of list 1 then arrives as -1 and only lowers the
    // count, and list 2 brings it to 0.
    const int generation = ++mPopupGeneration;
    SafePointer<TKVIndexedControl> self (this);
    ++openPopups;
    buildPopupMenu().showMenuAsync (options, [self, generation] (int result) {
        if (self != nullptr)
        {
            // A list replaced by a newer one only closes.
            self->handlePopupResult (generation == self->mPopupGeneration ? result : -1);
        }
    });
    needsUpdate.store (true);
}

void TKVIndexedControl::handlePopupResult (int result)
{
    // A list dismissed within half a second of the press resets the value, so a quick second click
    // acts like a double click. The -1 of a replaced list matches neither branch.
    if (result == 0 && keyboardFocusMode == 0 && Time::currentTimeMillis() - mPressTime <= 500)
    {
        parameter->beginGesture (mouseSource);
        TKVAudioParameter::ScopedGesture gesture (*parameter, mouseSource);
        resetToDefault();
    }
    else if (result > 0)
    {
        parameter->beginGesture (mouseSource);
        TKVAudioParameter::ScopedGesture gesture (*parameter, mouseSource);
        // Undoes the offset of the item ids: result 3 selects entry 2.
        setRealValue (static_cast<float> (result - 1), true);
    }
    // The list counts as closed only when the last menu has answered, so a replaced one does not
    // send the signal early.
    if (openPopups > 0 && --openPopups == 0)
    {
        popupOpen = false;
        popupSignal.emit (false);
    }
    needsUpdate.store (true);
}

//==============================================================================
TKVIndexedControl::ControlPainter::ControlPainter (TKVIndexedControl& control, size_t count,
                                                   const TKVControlDescription& row, float initialValue,
                                                   Rectangle<float> box)
    : Painter (control, count, row, initialValue),
      mBox (box)
{
    if (count < 5)
        throw std::out_of_range ("invalid vector subscript");
    animations[valueAnimation].setDurationMs (250.0f);
    animations[listAnimation].setDurationMs (125.0f);
    animations[arrowHoverAnimation].setDurationMs (250.0f);
    // Indexed by side, 1 or 2, to match arrowHover; glyphs and columns use side - 1.
    mArrowAmounts[1] = 0.0f;
    mArrowAmounts[2] = 0.0f;
}

TKVIndexedControl::ControlPainter::~ControlPainter() = default;

// Left edges of two cells, each 4 wide. For a box from 10 to 90, a list gets 14 and 82, 4 inside
// each edge; other kinds get 0 and 96, 6 outside.
std::array<float, 2> TKVIndexedControl::ControlPainter::arrowColumns (Kind controlKind, Rectangle<float> box) noexcept
{
    if (controlKind == Kind::list)
        return { box.getX() + 4.0f, box.getRight() - 8.0f };
    return { box.getX() - 10.0f, box.getRight() + 6.0f };
}

// How far the box is lit, from 0 to 1. Plain controls switch at once. Momentary ones follow the
// animation: at progress 0.25 switching on gives 0.5 and switching off about 0.87. At progress 1
// the result is exactly 1 or 0.
float TKVIndexedControl::ControlPainter::onAmount (bool momentary, int entry, float progress) noexcept
{
    if (! momentary)
        return entry != 0 ? 1.0f : 0.0f;
    return entry != 0 ? std::sqrt (progress) : std::sqrt (1.0f - progress);
}

void TKVIndexedControl::ControlPainter::paintArrows (SkCanvas* canvas, const Data& data, uint32_t d)
{
    // The colour is part of the shaped glyph, so a new theme needs new glyphs; hovering changes
    // only their alpha.
    if (mArrowTheme != data.theme)
    {
        mArrowTheme = data.theme;
        mArrows[0] = TKVShapedLine::make ("\xee\xa0\x8c", TKVFontSpec (kSymbols, 18.0f, d)); // U+E80C
        mArrows[1] = TKVShapedLine::make ("\xee\xa0\x8d", TKVFontSpec (kSymbols, 18.0f, d)); // U+E80D
    }
    const auto lefts = arrowColumns (mRow.controlKind, mBox);
    const auto& hover = animations[arrowHoverAnimation];
    for (int side = 1; side <= 2; ++side)
    {
        float& v = mArrowAmounts[side];
        // Each arrow eases on its own, so one can fade out while the other lights up. At rest the
        // alpha is 0.25.
        v = hover.approach (v, arrowHover.load() == side ? 1.0f : 0.0f);
        auto& glyph = *mArrows[side - 1];
        glyph.alpha = 0.25f + 0.75f * v;
        glyph.draw (canvas, lefts[side - 1], mBox.getY(), 4.0f, mBox.getHeight(), 1.0f);
    }
}

// Here d is the control colour, s the pulse and g the amount from onAmount. At the peak of the
// pulse the box is 3 larger on each side, with the same corner radius.
void TKVIndexedControl::ControlPainter::paintBox (SkCanvas* canvas, const Data&, uint32_t d, float s, float g, int)
{
    const bool momentary = mRow.momentary == 1;
    const bool onOff = mRow.controlKind == Kind::onOffList;
    const auto grown = mBox.expanded (3.0f * s);
    const SkRRect box = SkRRect::MakeRectXY (SkRect::MakeXYWH (grown.getX(), grown.getY(),
                                                               std::max (grown.getWidth(), 0.0f),
                                                               std::max (grown.getHeight(), 0.0f)),
                                             mRow.cornerRadius, mRow.cornerRadius);

    SkPaint fill;
    fill.setAntiAlias (true);
    SkPaint outline;
    outline.setAntiAlias (true);
    outline.setStyle (SkPaint::kStroke_Style);
    outline.setStrokeWidth (1.0f);
    const auto drawFill = [&] (float alpha) {
        fill.setColor (withAlpha (d, alpha));
        canvas->drawRRect (box, fill);
    };
    const auto drawOutline = [&] (uint32_t argb, float alpha) {
        outline.setColor (withAlpha (argb, alpha));
        canvas->drawRRect (box, outline);
    };

    switch (mRow.styleCode)
    {
        case Style::outlined:
            if (momentary)
            {
                // The outline stays, while the fill reaches at most 30 percent, so the value
                // remains readable on it.
                drawOutline (d, 128.0f / 255.0f);
                drawFill (0.3f * g);
            }
            else if (onOff)
            {
                drawFill (g);
                // The exact comparison works because onAmount returns a plain 0 for an entry that
                // is off and at rest.
                if (g == 0.0f)
                    drawOutline (d, 38.0f / 255.0f);
            }
            else
            {
                drawOutline (d, 128.0f / 255.0f);
            }
            break;
        case Style::filled:
            if (onOff)
            {
                // Two passes build up coverage: off, the half transparent outline reaches about 75
                // percent; on, the outline has vanished and the fill is solid.
                for (int pass = 0; pass < 2; ++pass)
                {
                    drawOutline (d, 0.5f * (1.0f - g));
                    drawFill (g);
                }
            }
            else
            {
                drawFill (1.0f);
            }
            break;
        case Style::shadowed:
            drawFill (1.0f);
            // The blur is set on the outline paint only, so the fill beneath keeps its sharp edge.
            outline.setMaskFilter (
                SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (0.5f)));
            drawOutline (0xFF000000u, 43.0f / 255.0f);
            break;
        case Style::filledWhenOn:
            if (onOff && g != 0.0f)
                drawFill (g);
            break;
        case Style::darkenedWhenOn:
            if (onOff)
            {
                uint32_t c = d;
                if (g != 0.0f)
                {
                    // Each channel is scaled and cut to a whole number, 100 becoming 71, while
                    // alpha is kept. Any amount above 0 gives the full darkening, without a
                    // transition.
                    const auto scale = [] (uint32_t channel) {
                        return static_cast<uint32_t> (static_cast<float> (channel) * 0.71428573f);
                    };
                    c = (d & 0xFF000000u) | (scale ((d >> 16) & 0xFFu) << 16) | (scale ((d >> 8) & 0xFFu) << 8)
                        | scale (d & 0xFFu);
                }
                fill.setColor (c);
                canvas->drawRRect (box, fill);
            }
            break;
        case Style::textLine:
            if (momentary)
            {
                drawOutline (d, 64.0f / 255.0f);
                drawFill (0.3f * g);
            }
            break;
        default: break;
    }
}

void TKVIndexedControl::ControlPainter::paintControl (SkCanvas* canvas, const Data& data)
{
    // Nothing of this control belongs over the label, so the cover pass is left out.
    if (paintsCover())
        return;
    const int entry = static_cast<int> (
        std::lround (convertFrom0to1AndSnap (static_cast<uint32_t> (mRow.index), data.value)));
    // The value drawing depends on entry, language and theme, so it is looked up again only if one
    // of them changes. The text is then laid out anew too, but only if it is needed.
    if (entry != mBuiltEntry || data.language != mBuiltLanguage || data.theme != mBuiltTheme)
    {
        mBuiltEntry = entry;
        mBuiltLanguage = data.language;
        mBuiltTheme = data.theme;
        ++mValueBuilds;
        mValueDrawing = TKVHelpers::getParameterStringTranslation (
            *mDrawingDescription, mRow.index, entry, static_cast<TKVLanguage::Language> (data.language), data.theme);
        mTextBuilt = false;
    }
    const uint32_t d = mRow.getControlColour (data.theme);

    // Arrows and box belong to the body and the value to the text, so a faded control can dim them
    // differently. The arrows also move their hover amounts, which must happen once a frame.
    if (paintsBody() && hasArrows (mRow.controlKind))
        paintArrows (canvas, data, d);

    const auto& list = animations[listAnimation];
    const bool pulsing = list.running.load();
    // At rest, progress is 1 and the pulse 0, the same as at the end of the animation, so nothing
    // jumps when it stops. Halfway through, s is 1.
    const float progress = pulsing ? list.progress.load() : 1.0f;
    const float s = pulsing ? std::sin (MathConstants<float>::pi * progress) : 0.0f;
    const float g = onAmount (mRow.momentary == 1, entry, progress);
    if (paintsBody())
        paintBox (canvas, data, d, s, g, entry);
    if (! paintsText())
        return;

    if (! mValueDrawing.items.empty())
    {
        const auto bounds = TKVHelpers::getDrawingBounds (mValueDrawing);
        const float zoom = 1.0f + 0.15f * s;
        canvas->save();
        // Read from the last transform back: the drawing's centre moves to the origin, is scaled
        // there by up to 1.15, and then goes to the centre of the box. Any other order would shift
        // the drawing as it pulses.
        canvas->translate (mBox.getCentreX(), mBox.getCentreY());
        canvas->scale (zoom, zoom);
        canvas->translate (-bounds.getCentreX(), -bounds.getCentreY());
        // The drawing carries its own fade, down to 0.75, as the text pass is dimmed only by the
        // tap flash.
        mValueDrawing.opacity = 1.0f - data.inactiveAmount * 0.25f;
        mValueDrawing.draw (canvas);
        canvas->restore();
        return;
    }

    const auto& strings = mRow.valueStrings;
    // With no drawing and no string for the entry, the box stays empty.
    if (entry < 0 || static_cast<size_t> (entry) >= strings.size())
        return;
    // Layout is done once per entry and theme; later frames only draw the finished text, which
    // does not grow with the pulse.
    if (! mTextBuilt)
    {
        mText.reset (true);
        mText.addText (strings[static_cast<size_t> (entry)], TKVFontSpec (kTextRegular, 14.0f, d));
        mText.layout (mBox.getWidth());
        mTextBuilt = true;
    }
    mText.drawCentred (canvas, mBox.getX(), mBox.getY(), mBox.getRight(), mBox.getBottom());
}

} // namespace juce
