#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/handover/TKVPauseSpinLock.h"

#include <atomic>
#include <memory>

namespace juce
{
// A scroll bar over a total range of which a visible range shows, with JUCE's range arithmetic:
// a thumb that pages, drags and follows the wheel. It shows only while wanted and while the
// visible range is a proper part of the total.
// Threads: everything on the message thread, except the painter, which reads the thumb geometry
// under its spin lock and the hover flag on the render thread.
class TKVScrollBar : public TKVComponent
{
public:
    explicit TKVScrollBar (bool vertical);
    ~TKVScrollBar() override;

    // Max is raised to min when smaller; the visible range is applied again within the limits.
    void setRangeLimits (double newMinimum, double newMaximum);
    // Keeps the length and pulls the start into the limits (a range at least as long as the
    // total becomes the total). False when nothing changed; otherwise emits moved.
    bool setCurrentRange (Range<double> range);
    void setSingleStepSize (double step) { mSingleStep = step; }

    // Stores the wish; the bar shows only when wanted and the total is longer than the visible
    // range, which is not empty.
    void setVisible (bool wanted) override;

    Range<double> getRangeLimit() const { return mTotal; }
    Range<double> getCurrentRange() const { return mVisible; }
    double getSingleStepSize() const { return mSingleStep; }
    bool isVertical() const { return mVertical; }
    bool isWantedVisible() const { return mWantedVisible; }
    bool isDragging() const { return mDragging; }
    // Along the bar, in pixels.
    int getThumbAreaStart() const { return mAreaStart; }
    int getThumbAreaSize() const { return mAreaSize; }
    int getThumbStart() const { return mThumbStart; }
    int getThumbSize() const { return mThumbSize; }

    void resized() override;
    void mouseMove (const MouseEvent& event) override;
    void mouseEnter (const MouseEvent& event) override;
    void mouseExit (const MouseEvent& event) override;
    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel) override;

    // Emitted with the bar and the new start of the visible range.
    TKVSignals::Signal<void (TKVScrollBar*, double)> moved;

    class Painter : public PainterBase
    {
    public:
        struct Geometry
        {
            int areaSize = 0, thumbStart = 0, thumbSize = 0, minimumThumb = 0;
        };

        explicit Painter (bool vertical) : vertical (vertical) {}

        // A 1-pixel track line and the rounded thumb, lighter while hovered.
        void paint (SkCanvas* canvas) override;

        // Any thread.
        void setGeometry (const Geometry& g) noexcept;
        Geometry getGeometry() noexcept;

        const bool vertical;
        std::atomic<bool> hovered { false };

    private:
        TKVPauseSpinLock mLock;
        Geometry mGeometry;
    };

    const std::shared_ptr<Painter>& getPainter() const { return mPainter; }

    // Publishes the thumb geometry to the painter.
    void updatePainterGeometry();

private:
    int along (const MouseEvent& event) const;
    int minimumThumb() const;
    void updateThumb();
    void applyVisibility();
    void moveBy (double delta);

    std::shared_ptr<Painter> mPainter;
    Range<double> mTotal { 0.0, 1.0 };
    Range<double> mVisible { 0.0, 1.0 };
    double mSingleStep = 0.1;
    double mDragStartValue = 0.0;
    int mDragStartPosition = 0, mLastDragPosition = 0;
    int mAreaStart = 0, mAreaSize = 0, mThumbStart = 0, mThumbSize = 0;
    const bool mVertical;
    bool mDragging = false;
    bool mWantedVisible = false;
};
} // namespace juce
