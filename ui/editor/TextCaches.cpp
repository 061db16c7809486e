/*
 * Builds, measures and draws a text report that changes with two usage meters. The constructor
 * starts the meters, lays the report out once and fixes the component's size from it. Each paint
 * asks TKVDiagnostic for new runs, turns them into paragraphs with makeParagraphs and stacks these
 * with the same gap that the measuring used. A press sets copied, after which paint shows a
 * message in place of the report.
 */
#include "ui/editor/TextCaches.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <algorithm>

namespace juce
{
namespace
{
// Replaces the top byte of the ARGB colour and keeps the rest: 0xff202020 with 0x26 gives
// 0x26202020. alpha must lie within 0 to 255.
SkColor withAlpha (SkColor colour, unsigned alpha)
{
    return (colour & 0x00ffffffu) | (SkColor (alpha) << 24);
}
} // namespace

// The meters are kept as weak pointers, so the panel does not prolong their life; either may be
// null.
TextCaches::TextCaches (TKVDiagnostic::Facts facts_, std::shared_ptr<CPUUsage> audio, std::shared_ptr<CPUUsage> render,
                        std::function<void()> onClick_)
    : facts (std::move (facts_)),
      audioUsage (audio),
      renderUsage (render),
      onClick (std::move (onClick_))
{
    // Measuring afresh: the panel reads "Loading..." until both threads have published, and is
    // measured as it first shows.
    for (auto* meter : { audio.get(), render.get() })
        if (meter != nullptr)
        {
            meter->mEnabled.exchange (true);
            meter->mUsage.exchange (-1.0f);
        }
    runs = TKVDiagnostic::makeTextRuns (facts, audio, render, true);

    auto paragraphs = makeParagraphs (runs, nullptr);
    float height = 0.0f, width = 0.0f;
    for (size_t i = 0; i < paragraphs.size(); ++i)
    {
        paragraphs[i]->layout (measureWidth);
        // The gap counts only between paragraphs: heights of 40 and 40 give 88.
        height += paragraphs[i]->getHeight() + (i > 0 ? paragraphGap : 0.0f);
        if (const auto* laidOut = paragraphs[i]->getParagraph())
            width = std::max (width, float (laidOut->getLongestLine()));
    }
    contentHeight = height;
    contentWidth = width + 20.0f;
    // The 4 extra pixels match the offset paint draws with. A longest line of 300.6 gives a
    // contentWidth of 320.6 and a component width of 324. The size is not recomputed when later
    // runs differ.
    setSize (int (contentWidth) + 4, int (contentHeight) + 4);
}

TextCaches::~TextCaches() = default;

// Example: runs "a\n" and "b\nc" of one justification, then "d\n" of another, give the paragraphs
// "a\nb" and "d".
std::vector<std::unique_ptr<TKVParagraph>> TextCaches::makeParagraphs (const TKVDiagnostic::TextRuns& runs,
                                                                       const SkColor* colour)
{
    std::vector<std::unique_ptr<TKVParagraph>> paragraphs;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto& run = runs[i];
        const int justification = run.spec.justification;
        String text = run.text;
        if (i + 1 == runs.size() || runs[i + 1].spec.justification != justification)
            text = text.upToFirstOccurrenceOf ("\n", false, false);
        // This comes before empty runs are skipped, so back() below has a paragraph even if the
        // first run is empty. A paragraph still empty is reused for the next justification.
        if (i == 0 || runs[i - 1].spec.justification != justification)
            if (paragraphs.empty() || ! paragraphs.back()->isEmpty())
            {
                paragraphs.push_back (std::make_unique<TKVParagraph>());
                paragraphs.back()->reset (false);
            }
        if (text.isEmpty())
            continue;
        // A copy, so that recolouring leaves the caller's runs alone.
        auto spec = run.spec;
        if (colour != nullptr)
            spec.textColour = *colour;
        paragraphs.back()->addText (text.toStdString(), spec);
    }
    // A paragraph that took no run is not drawn.
    paragraphs.erase (
        std::remove_if (paragraphs.begin(), paragraphs.end(), [] (const auto& p) { return p->isEmpty(); }),
        paragraphs.end());
    return paragraphs;
}

void TextCaches::mouseDown (const MouseEvent& event)
{
    if (onClick)
        onClick();
    // Nothing here resets this, so the message stays for the rest of the component's life.
    copied = true;
    repaint();
    // The parent gets the press last, once the new state is set, with the position converted to
    // its own coordinates.
    if (auto* parent = getParentComponent())
        parent->mouseDown (event.getEventRelativeTo (parent));
}

void TextCaches::paint (Graphics& g)
{
    // An expired meter gives null here; a live one is held until paint ends.
    const auto audio = audioUsage.lock();
    const auto render = renderUsage.lock();
    runs = TKVDiagnostic::makeTextRuns (facts, audio, render, true);

    auto& lookAndFeel = getLookAndFeel();
    const SkColor text = lookAndFeel.findColour (PopupMenu::textColourId).getARGB();
    const float width = float (getWidth());
    const float height = float (getHeight());

    if (copied)
    {
        const SkColor background = lookAndFeel.findColour (PopupMenu::backgroundColourId).getARGB();
        TKVParagraph message;
        message.reset (false);
        message.addText ("Diagnostics copied to clipboard", TKVFontSpec (kTextItalic, 18.0f, text, 1, 0xff111111));
        message.layout (width - 20.0f);
        TKVHelpers::drawSkiaIntoGraphics (g, getLocalBounds().toFloat(), [&] (SkCanvas* canvas) {
            SkPaint fill;
            // 230 of 255 makes the background about 90 percent opaque.
            fill.setColor (withAlpha (background, 230));
            canvas->drawRect (SkRect::MakeWH (width, height), fill);
            message.drawCentred (canvas, 0.0f, 0.0f, width, height);
        });
        return;
    }

    auto paragraphs = makeParagraphs (runs, &text);
    for (auto& p : paragraphs)
        p->layout (contentWidth);
    // The lambda refers to paint's local variables, so it has to run before paint returns.
    TKVHelpers::drawSkiaIntoGraphics (g, getLocalBounds().toFloat(), [&] (SkCanvas* canvas) {
        canvas->save();
        canvas->translate (4.0f, 4.0f);
        SkPaint line;
        line.setColor (withAlpha (text, 0x26));
        line.setStrokeWidth (1.0f);
        line.setStyle (SkPaint::kStroke_Style);
        float y = 0.0f;
        for (size_t i = 0; i < paragraphs.size(); ++i)
        {
            if (i > 0)
            {
                // The line lies in the middle of the 8 pixel gap. With the 4 pixel offset it runs
                // from 4 to width - 4 in the component.
                canvas->drawLine (0.0f, y + 4.0f, width - 8.0f, y + 4.0f, line);
                y += paragraphGap;
            }
            const float h = paragraphs[i]->getHeight();
            paragraphs[i]->drawCentred (canvas, 0.0f, y, width - 4.0f, y + h);
            y += h;
        }
        canvas->restore();
    });
}
} // namespace juce
