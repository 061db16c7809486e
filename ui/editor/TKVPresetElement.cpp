/*
 * Draws one preset row and forwards its mouse events. The message thread builds the paragraph and
 * publishes it, with the row, current and default indices, through the painter's atomics; paint
 * compares those indices to decide on tint and mark. Text is cached by width, and a reused row
 * needs setPreset followed by layoutText before it shows text again.
 */
#include "ui/editor/TKVPresetElement.h"

#include "core/TKVPresetController.h"
#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/text/TKVTextHelpers.h"

#include <algorithm>

namespace juce
{
namespace
{
const char* const defaultMark = "\xee\xa4\x87"; // U+E907 of the symbols font
const char* const noteSeparator = "\xe2\x80\x89\xe2\x80\x94\xe2\x80\x89"; // thin space, em dash, thin space

// Replaces the alpha byte and keeps the colour: 0xFF336699 with alpha 0x40 becomes 0x40336699.
uint32_t withAlpha (uint32_t colour, uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The name and, when there is one, the dash and the note.
std::shared_ptr<TKVParagraph> makeRowText (const std::string& name, const std::string& note, uint32_t textColour)
{
    auto paragraph = std::make_shared<TKVParagraph>();
    paragraph->reset (false);
    paragraph->addText (name, TKVFontSpec (kTextRegular, 14.0f, textColour, 0));
    if (! note.empty())
    {
        paragraph->addText (noteSeparator, TKVFontSpec (kTextItalic, 14.0f, withAlpha (textColour, 0x40), 0));
        paragraph->addText (note, TKVFontSpec (kTextItalic, 14.0f, withAlpha (textColour, 0x80), 0));
    }
    return paragraph;
}

int currentIndexOf (const TKVPresetController& controller)
{
    const auto current = controller.getCurrentIndex();
    // With no current preset, -1 matches no row, as list indices start at 0.
    return current.isValid() ? int (current.get()) : -1;
}
} // namespace

TKVPresetElement::Painter::Painter (int row, int current, int defaultRow)
    : rowIndex (row),
      currentIndex (current),
      defaultIndex (defaultRow)
{
}

void TKVPresetElement::Painter::paint (SkCanvas* canvas)
{
    const auto sc = scaffold.lock();
    const float w = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float h = sc ? float (sc->geometry.bounds.getHeight()) : 0.0f;

    const int row = rowIndex.load();
    if (currentIndex.load() == row)
    {
        const uint32_t tint = findColour (TKVColorPalette::accentTintColourId);
        SkPaint fill;
        fill.setColor (tint);
        canvas->drawRect (SkRect::MakeWH (w, h), fill);

        const auto darker = [tint] (int shift) {
            // Scales one channel to five sixths, truncates it and puts it back in place: 255
            // becomes 212. The bar is then made opaque whatever the tint's alpha.
            return uint32_t (double ((tint >> shift) & 0xFFu) * 0.8333333) << shift;
        };
        fill.setColor (0xFF000000u | darker (16) | darker (8) | darker (0));
        canvas->drawRect (SkRect::MakeWH (4.0f, h), fill);
    }

    if (defaultIndex.load() == row)
        TKVHelpers::drawSymbolText (canvas, 0.0f, 0.0f, 32.0f, 20.0f, defaultMark, 18.0f,
                                    findColour (TKVColorPalette::textColourId));

    // The local pointer keeps the paragraph alive while it is painted, even if the message thread
    // stores another one meanwhile. It is null between setPreset and the next layoutText.
    if (const auto paragraph = text.load(); paragraph != nullptr && paragraph->getParagraph() != nullptr)
        paragraph->getParagraph()->paint (canvas, float (textLeft), 1.25f);
}

// The painter is built from the member mController, since the parameter has already been moved
// from. mController must therefore stay declared before mPainter.
TKVPresetElement::TKVPresetElement (int listIndex, TKVPreset preset, std::shared_ptr<TKVPresetController> controller)
    : mController (std::move (controller)),
      mPreset (std::move (preset)),
      mListIndex (listIndex),
      mPainter (
          std::make_shared<Painter> (listIndex, currentIndexOf (*mController), int (mController->getDefaultIndex())))
{
    setPainter (mPainter);
    mController->mPresetLoaded.connect (this, &TKVPresetElement::onPresetLoaded);
    mController->mDefaultChanged.connect (this, &TKVPresetElement::onDefaultChanged);
    setWantsKeyboardFocus (true);
}

TKVPresetElement::~TKVPresetElement() = default;

int TKVPresetElement::oneLineHeight()
{
    // Measured once and kept. The sample includes a note so that the italic font counts too, and
    // the large width keeps it on one line.
    static const int height = [] {
        const auto paragraph = makeRowText ("Preset", "note", 0xFF000000u);
        paragraph->layout (10000.0f);
        return int (paragraph->getHeight()) + 3;
    }();
    return height;
}

int TKVPresetElement::layoutText (int width)
{
    // Zero marks a dropped layout, so a new preset or an outside resize forces a rebuild even at
    // the same width.
    if (width != mLayoutWidth || mLayoutWidth == 0)
    {
        auto paragraph = makeRowText (mPreset.name.toStdString(), mPreset.note.toStdString(),
                                      findColour (TKVColorPalette::textColourId));
        const int scrollBar = TKVLookAndFeel::getShared()->getDefaultScrollbarWidth();
        // The scroll bar and the left indent are taken off: a width of 300 with a scroll bar of 8
        // leaves 260 for text. The lower bound of 1 covers very narrow rows.
        paragraph->layout (float (std::max (1, width - scrollBar - textLeft)));
        const int height = int (paragraph->getHeight());
        mPainter->text.store (std::move (paragraph));
        ++mTextBuilds;

        // Sizing calls resized, which drops the layout: the new one is recorded after it.
        setSize (width, height + 3);
        mLayoutWidth = width;
        mLayoutHeight = height;
        markDirty();
        return height + 3;
    }
    setSize (width, mLayoutHeight + 3);
    return mLayoutHeight + 3;
}

void TKVPresetElement::setPreset (int listIndex, TKVPreset preset)
{
    mPreset = std::move (preset);
    mListIndex = listIndex;
    mPainter->rowIndex.store (listIndex);
    mPainter->currentIndex.store (currentIndexOf (*mController));
    mPainter->defaultIndex.store (int (mController->getDefaultIndex()));
    // Clearing the text keeps the previous preset's name from being painted for the new one.
    mPainter->text.store (nullptr);
    mLayoutWidth = 0;
    mLayoutHeight = 0;
    markDirty();
}

void TKVPresetElement::mouseDown (const MouseEvent& event)
{
    mouseEvent.emit (mPreset.uuid.toStdString(), event, false);
}

void TKVPresetElement::mouseDrag (const MouseEvent& event)
{
    // Sent exactly like a press, so a receiver can tell only releases apart by the flag.
    mouseEvent.emit (mPreset.uuid.toStdString(), event, false);
}

void TKVPresetElement::mouseUp (const MouseEvent& event)
{
    mouseEvent.emit (mPreset.uuid.toStdString(), event, true);
}

void TKVPresetElement::resized()
{
    mLayoutWidth = 0;
    mLayoutHeight = 0;
}

void TKVPresetElement::onPresetLoaded (unsigned int index)
{
    // Each row stores the new index, so the row losing the tint is repainted as well as the one
    // gaining it.
    mPainter->currentIndex.store (int (index));
    markDirty();
}

void TKVPresetElement::onDefaultChanged()
{
    // The signal carries no index, so the new default is read from the controller.
    mPainter->defaultIndex.store (int (mController->getDefaultIndex()));
    markDirty();
}

} // namespace juce
