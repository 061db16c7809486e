#pragma once

#include "core/base/QMRChecked.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/textlayout/Paragraph.h"
#include "platform/skia/textlayout/ParagraphBuilder.h"
#include "ui/toolkit/text/TKVFontSpec.h"

#include <memory>
#include <string>

namespace juce
{
// Multi-run text laid out to a width by the paragraph module, with one alignment for the whole
// block (that of the last run added) and optional ellipsis, painted centred in a rectangle.
// Threads: built on one thread (the message thread) and then handed over whole, through an
// atomic shared pointer, to one painter that lays it out and paints it on the render thread;
// never used by two threads at once.
class TKVParagraph
{
public:
    TKVParagraph();

    // Starts a new paragraph (alignment centred, no runs, not laid out), with "…" at a cut line
    // when ellipsis is set.
    void reset (bool ellipsis);
    // Appends a run in the font's family, size and colour, with tabular figures.
    void addText (const std::string& utf8, const TKVFontSpec& spec);
    // Lays out to the width; nothing when there are no runs or it is laid out at this width.
    void layout (float width);
    // Paints centred in the rectangle, moved by the x and y offsets; nothing without runs or
    // before the first layout. Throws "QMRChecked: value not valid" when runs were added since
    // the last layout.
    void drawCentred (SkCanvas* canvas, float left, float top, float right, float bottom);
    // Paints with its top left at (x, y); nothing without runs or before the first layout.
    void paint (SkCanvas* canvas, float x, float y);
    // A laid-out copy for another thread, sharing nothing that changes; it takes no new runs.
    std::shared_ptr<TKVParagraph> copyLaidOut() const;

    bool isEmpty() const { return mEmpty; }
    bool isLaidOut() const { return mParagraph != nullptr && mLayoutWidth.isValid(); }
    // The laid-out paragraph (null before the first layout).
    skia::textlayout::Paragraph* getParagraph() const { return mParagraph.get(); }
    float getHeight() const { return mParagraph ? mParagraph->getHeight() : 0.0f; }
    int getAlignment() const { return mAlignment; }
    // The colour of the first run added since the last reset (0 without runs).
    uint32_t getTextColour() const { return mTextColour; }
    const QMRChecked<float>& getLayoutWidth() const { return mLayoutWidth; }

    float xOffset = 0.0f;
    float yOffset = 0.0f;

private:
    std::unique_ptr<skia::textlayout::Paragraph> mParagraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> mBuilder;
    QMRChecked<float> mLayoutWidth;
    bool mEmpty = true;
    int mAlignment = 1;
    uint32_t mTextColour = 0;
};
} // namespace juce
