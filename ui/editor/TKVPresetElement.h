#pragma once

#include "core/TKVPreset.h"
#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/text/TKVParagraph.h"

#include <atomic>
#include <memory>
#include <string>

namespace juce
{

class TKVPresetController;

// One preset row of the preset list: the name and, after a dash, the note; the current row
// tinted with a bar, the default row marked. Presses, drags and releases go out as mouseEvent
// for the section to handle.
// Threads: message thread; the painter on the render thread reads only its atomics.
class TKVPresetElement : public TKVComponent, public TKVSignals::Trackable
{
public:
    class Painter : public PainterBase
    {
    public:
        Painter (int row, int current, int defaultIndex);
        void paint (SkCanvas* canvas) override;

        std::atomic<int> rowIndex;
        std::atomic<int> currentIndex;
        std::atomic<int> defaultIndex;
        TKVAtomicSharedPtr<TKVParagraph> text; // laid out on the message thread, then only painted
    };

    static constexpr int textLeft = 32;

    TKVPresetElement (int listIndex, TKVPreset preset, std::shared_ptr<TKVPresetController> controller);
    ~TKVPresetElement() override;

    // Lays the text out for the width (kept while the width and size stay), sizes the row to
    // (width, text height + 3) and returns that height.
    int layoutText (int width);
    // Shows another preset of the list (a section reuses its rows as it scrolls); the text is
    // laid out again at the next layoutText.
    void setPreset (int listIndex, TKVPreset preset);
    // The height of a row whose text takes one line: what a row not laid out yet counts.
    static int oneLineHeight();

    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    // Drops the laid-out text.
    void resized() override;

    const TKVPreset& getPreset() const noexcept { return mPreset; }
    int getListIndex() const noexcept { return mListIndex; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }
    // How often the text was built (for tests of the cache).
    int getTextBuilds() const noexcept { return mTextBuilds; }

    // (uuid, event, released)
    TKVSignals::Signal<void (std::string, const MouseEvent&, bool)> mouseEvent;

private:
    void onPresetLoaded (unsigned int index);
    void onDefaultChanged();

    std::shared_ptr<TKVPresetController> mController;
    TKVPreset mPreset;
    int mListIndex;
    int mLayoutWidth = 0;
    int mLayoutHeight = 0;
    int mTextBuilds = 0;
    std::shared_ptr<Painter> mPainter;
};

} // namespace juce
