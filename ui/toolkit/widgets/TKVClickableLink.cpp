/*
 * Shows a centred, underlined text and opens an address on a press. The component keeps the
 * address for itself and passes only the text to its painter, which reshapes when the changed flag
 * is set and otherwise redraws the stored shape.
 */
#include "ui/toolkit/widgets/TKVClickableLink.h"

#include "ui/toolkit/system/TKVBrowserLauncher.h"

namespace juce
{
TKVClickableLink::TKVClickableLink() : mPainter (std::make_shared<Painter>())
{
    setPainter (mPainter);
}

TKVClickableLink::~TKVClickableLink() = default;

void TKVClickableLink::setLink (const std::string& text, const std::string& address)
{
    mLink = URL (String::fromUTF8 (address.c_str()));
    // The text goes in before the flag; the other way round, a paint in between could clear the
    // flag and keep the old text.
    mPainter->text.store (std::make_shared<const std::string> (text));
    mPainter->textChanged.store (true);
    markDirty();
}

void TKVClickableLink::mouseMove (const MouseEvent&)
{
    setMouseCursor (MouseCursor::PointingHandCursor);
}

void TKVClickableLink::mouseDown (const MouseEvent&)
{
    if (! mLink.isEmpty())
        TKVBrowserLauncher::open (mLink);
}

TKVFontSpec TKVClickableLink::Painter::font()
{
    return TKVFontSpec (kTextBold, 20.0f, 0xffffffff, 1, 0xff111111, 0.0f);
}

void TKVClickableLink::Painter::paint (SkCanvas* canvas)
{
    // The flag is cleared before the text is read, so a change arriving in between sets it again
    // for the next paint.
    if (textChanged.exchange (false))
        if (const std::shared_ptr<const std::string> t = text.load())
            shaped.shape (*t, font());

    if (! shaped.getBlob())
        return;
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    const float width = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float height = sc ? float (sc->geometry.bounds.getHeight()) : 0.0f;
    const SkRect b = shaped.getBounds();
    const float x = width / 2 - b.fLeft - b.width() / 2;
    // With height 40 and caps from -14 to 0, y = 20 + 14 - 7 - 2 = 25.
    const float y = height / 2 - b.fTop - b.height() / 2 - 2;

    SkPaint underline;
    underline.setAntiAlias (true);
    underline.setStyle (SkPaint::kStroke_Style);
    underline.setStrokeWidth (2);
    underline.setColor (0x55FFFFFF);
    canvas->drawLine (x + b.fLeft, y + b.fBottom + 3, x + b.fRight, y + b.fBottom + 3, underline);
    shaped.draw (canvas, x, y);
}
} // namespace juce
