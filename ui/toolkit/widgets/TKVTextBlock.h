#pragma once

#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVParagraph.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{
// A block of wrapped paragraph text made of runs in several font specs, sized to its content.
// Threads: filled and laid out on the message thread; setBoundsAndLayout hands the whole laid-out
// paragraph to the painter, which only paints it on the render thread. Presses go to the parent.
class TKVTextBlock : public TKVComponent
{
public:
    TKVTextBlock();
    ~TKVTextBlock() override;

    // The TKVFontSpec of the following runs (at first: font id 1, 14, white, left, no outline).
    void setFont (const TKVFontSpec& spec);
    const TKVFontSpec& getFont() const { return mFont; }
    // Appends a run in the current spec; the first run after a layout starts a new paragraph.
    void addText (const std::string& utf8);
    // Appends the parts as runs in the current TKVFontSpec, a space after each part that does not
    // end in a line break.
    void addTextLines (const std::vector<std::string>& parts);
    // A new (or reset) paragraph without ellipsis.
    void startParagraph();
    // Lays the paragraph out to width - inset, sets the bounds (x, y, width, paragraph height +
    // extra height, each truncated toward zero), publishes the paragraph to the painter and lets
    // go of it. Nothing when there is no text.
    void setBoundsAndLayout (float x, float y, float width, float inset, float extraHeight);

    class Painter : public PainterBase
    {
    public:
        void paint (SkCanvas* canvas) override;
        TKVAtomicSharedPtr<TKVParagraph> paragraph; // laid out; read on the render thread
    };

    const std::shared_ptr<Painter>& getPainter() const { return mPainter; }

private:
    std::shared_ptr<Painter> mPainter;
    std::shared_ptr<TKVParagraph> mParagraph;
    TKVFontSpec mFont;
};
} // namespace juce
