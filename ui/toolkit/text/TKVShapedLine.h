#pragma once

#include "platform/skia/SkMatrix.h"
#include "ui/toolkit/text/TKVShapedText.h"

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
// A line of shaped runs in several font specs, each starting where the previous one's advance
// ends (value texts with their units, button texts), drawn scaled into a rectangle.
// Threads: built whole on the message thread, then handed over (inside immutable painter data)
// and only read on the render thread; draw does nothing until the line is ready.
class TKVShapedLine
{
public:
    TKVShapedLine();

    // A ready line of one run.
    static std::unique_ptr<TKVShapedLine> make (const std::string& utf8, const TKVFontSpec& spec);

    // Shapes a run at the current advance and moves the advance past it.
    void addRun (const std::string& utf8, const TKVFontSpec& spec);

    // The union of the runs' bounds; (0, 0, 0, 0) without runs.
    SkRect getBounds() const;
    // Scale s, and the bounds placed in the rectangle: left (justification 1), right (2) or
    // centred horizontally, always centred vertically.
    SkMatrix getTransform (float x, float y, float width, float height, float scale) const;
    // Draws the runs with the transform, through a layer when alpha is not 1.
    void draw (SkCanvas* canvas, float x, float y, float width, float height, float scale) const;

    const std::vector<TKVShapedText>& getRuns() const { return mRuns; }
    float getAdvance() const { return mAdvance; }
    bool isReady() const { return mReady.load (std::memory_order_acquire); }
    void setReady (bool ready) { mReady.store (ready, std::memory_order_release); }

    float alpha = 1.0f;
    int justification = 0; // a juce::Justification flag value: 1 left, 2 right, others centred

private:
    std::atomic<bool> mReady { false };
    float mAdvance = 0.0f;
    std::vector<TKVShapedText> mRuns;
};
} // namespace juce
