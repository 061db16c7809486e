/*
 * Builds a strip of multi-state buttons from a layout and turns their clicks into parameter
 * changes. A button's id is its row index, and the buttons, the remembered values and the layout
 * rows are parallel lists in that order. A click finds its row by id, picks the item's value or
 * the remembered one, refreshes the tooltip and emits the normalised value. The painter holds its
 * own constant copy of the button rectangles, so the render thread shares no list with the message
 * thread.
 */
#include "ui/toolkit/widgets/TKVHUDControl.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkRRect.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

namespace juce
{
TKVHUDControl::TKVHUDControl (const HUDLayout& layout) : mLayout (layout), mDescription (TKDrawingJSON::get())
{
    const float left = mLayout.bounds.getX(), top = mLayout.bounds.getY();
    for (size_t i = 0; i < mLayout.buttons.size(); ++i)
    {
        const HUDButton& row = mLayout.buttons[i];
        auto button = std::make_shared<TKVTextButton> (unsigned (i), unsigned (row.items.size()));
        button->setShape (TKVTextButton::roundedRectangle);
        button->setDropShadow (true);
        button->getScaffold()->setColour (TKVTextButton::fillOn, 0xFFFFFFFF);
        button->getScaffold()->setColour (TKVTextButton::outlineOn, 0xFFFFFFFF);
        // The layout gives rows in the same space as the strip's bounds, so the strip's corner is
        // subtracted. Fractions are cut off: an offset of 10.7 becomes 10.
        button->setBounds (int (row.x - left), int (row.y - top), int (row.w), int (row.h));
        addAndMakeVisible (*button);
        mButtons.push_back (std::move (button));
        // Starts at item 0's value, which onButtonClicked treats as nothing to bring back.
        mRemembered.push_back (row.remember && ! row.items.empty() ? row.items[0].value : 0.0f);
    }
    std::vector<Rectangle<float>> faces;
    for (const auto& b : mButtons)
    {
        b->clicked.connect (this, &TKVHUDControl::onButtonClicked);
        // Taken from the button rather than the layout row, so the painted outline follows the
        // truncated position.
        faces.push_back (b->getBounds().toFloat());
    }
    setPainter (std::make_shared<Painter> (std::move (faces)));
}

TKVHUDControl::~TKVHUDControl()
{
    // Detaches the buttons before the member list gives up its references to them.
    removeAllChildren();
}

bool TKVHUDControl::updateFrame (bool force)
{
    for (const auto& b : mButtons)
        b->updateFrame (force);
    return false;
}

void TKVHUDControl::setLanguage (TKVLanguage::Language language)
{
    // The constructor leaves the state drawings unset, so they first come from a call here.
    for (size_t i = 0; i < mButtons.size(); ++i)
        for (size_t j = 0; j < mLayout.buttons[i].items.size(); ++j)
            mButtons[i]->setStateDrawing (unsigned (j),
                                          TKVHelpers::getHUDControlLabels (*mDescription, int (i), int (j), language));
}

void TKVHUDControl::onButtonClicked (unsigned state, unsigned id)
{
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        if (mButtons[i]->getId() != id)
            continue;
        const HUDButton& row = mLayout.buttons[i];
        if (state >= row.items.size())
            return;
        float value = row.items[state].value;
        // With item values 2 and 0 and a remembered 3, clicking item 0 emits 3 and clicking item 1
        // emits 0. The size check must precede the access to items[1].
        if (row.remember && row.items.size() > 1 && value != row.items[1].value && mRemembered[i] != row.items[0].value)
            value = mRemembered[i];
        updateTooltip (int (state), int (i));
        valueSelected.emit (row.parameterIndex, convertTo0to1 (uint32_t (row.parameterIndex), value));
        return;
    }
}

void TKVHUDControl::updateTooltip (int item, int row)
{
    if (row < 0 || size_t (row) >= mButtons.size())
        return;
    const HUDButton& r = mLayout.buttons[size_t (row)];
    if (item < 0 || size_t (item) >= r.items.size())
        return;
    const String name = String::fromUTF8 (getParameterDescription (uint32_t (r.parameterIndex)).name);
    const String text = String::fromUTF8 (r.items[size_t (item)].text);
    // The dash is spelled as UTF-8 bytes and needs fromUTF8, since a JUCE String made from a plain
    // char literal expects ASCII.
    mButtons[size_t (row)]->setTooltipText (text.isEmpty() ? name : text + String::fromUTF8 (" \xe2\x80\x94 ") + name);
}

// The value is in the items' own units, not normalised, because onButtonClicked converts it when
// it is emitted. A row out of range is ignored here and reads as 0 in the getter.
void TKVHUDControl::setRememberedValue (size_t row, float value)
{
    if (row < mRemembered.size())
        mRemembered[row] = value;
}

float TKVHUDControl::getRememberedValue (size_t row) const
{
    return row < mRemembered.size() ? mRemembered[row] : 0.0f;
}

TKVHUDControl::Painter::Painter (std::vector<Rectangle<float>> buttonRects) : buttons (std::move (buttonRects))
{
}

void TKVHUDControl::Painter::paint (SkCanvas* canvas)
{
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    if (sc == nullptr)
        return;
    const SkRRect frame = SkRRect::MakeRectXY (
        SkRect::MakeWH (float (sc->geometry.bounds.getWidth()), float (sc->geometry.bounds.getHeight())), 2, 2);
    canvas->save();
    // The clip also cuts the outer half of the blurred frame drawn last, leaving a soft shade
    // along the inside edge.
    canvas->clipRRect (frame, true);
    SkPaint fill;
    fill.setAntiAlias (true);
    fill.setColor (faceColour);
    canvas->drawRRect (frame, fill);
    SkPaint outline;
    outline.setAntiAlias (true);
    outline.setStyle (SkPaint::kStroke_Style);
    outline.setStrokeWidth (1.0f);
    outline.setColor (buttonOutlineColour);
    // The half-pixel inset keeps the 1-pixel stroke inside the button: for x = 10 and width 20 it
    // runs from 10.5 to 29.5 and covers 10 to 30.
    for (const auto& b : buttons)
        canvas->drawRRect (
            SkRRect::MakeRectXY (
                SkRect::MakeXYWH (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1, b.getHeight() - 1), 2, 2),
            outline);
    SkPaint stroke;
    stroke.setAntiAlias (true);
    stroke.setStyle (SkPaint::kStroke_Style);
    stroke.setStrokeWidth (1.0f);
    stroke.setColor (0x2B000000);
    stroke.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (1.0f)));
    canvas->drawRRect (frame, stroke);
    canvas->restore();
}
} // namespace juce
