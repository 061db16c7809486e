#pragma once

#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/text/TKVShapedText.h"

#include <atomic>
#include <memory>
#include <string>

namespace juce
{
// An underlined one-line text that opens its web address when pressed with any button.
// Threads: setLink and the mouse on the message thread; the text crosses to the painter as a
// shared immutable string with an atomic changed flag; the painter shapes and draws it on the
// render thread.
class TKVClickableLink : public TKVComponent
{
public:
    TKVClickableLink();
    ~TKVClickableLink() override;

    // Shows the text and remembers the address; the painter reshapes the text on its next paint.
    void setLink (const std::string& text, const std::string& address);

    // The pointing hand.
    void mouseMove (const MouseEvent& event) override;
    // Opens the address (TKVBrowserLauncher) when there is one.
    void mouseDown (const MouseEvent& event) override;

    class Painter : public PainterBase
    {
    public:
        // Centred, 2 pixels above the middle, underlined 3 pixels below the caps' baseline.
        void paint (SkCanvas* canvas) override;

        static TKVFontSpec font();

        std::atomic<bool> textChanged { false };
        TKVAtomicSharedPtr<const std::string> text;
        TKVShapedText shaped; // render thread
    };

    const std::shared_ptr<Painter>& getPainter() const { return mPainter; }
    const URL& getLink() const { return mLink; }

private:
    std::shared_ptr<Painter> mPainter;
    URL mLink;
};
} // namespace juce
