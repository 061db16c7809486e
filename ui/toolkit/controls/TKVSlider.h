#pragma once

#include "platform/skia/SkMatrix.h"
#include "ui/toolkit/controls/TKVControl.h"
#include "ui/toolkit/handover/TKVLockedRectangle.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace juce
{

// A rounded thumb travelling along a straight track: the single slider
// (mode 0) or one thumb of a range (mode 1 lower, 2 upper).
//
// Threads: message thread, except ControlPainter::paint (render thread),
// which reads the thumb rectangle under the painter's lock, the
// show-value-text flag and the immutable Geometry.
class TKVSlider : public TKVControl
{
public:
    class ControlPainter;

    // What the slider and its painter know of the track; fixed after construction.
    struct Geometry
    {
        TKVControlDescription row;
        int mode = 0;
        float thickness = 0.0f;
        float length = 20.0f; // the thickness for style 10, else 20
        float trackX = 0.0f, trackY = 0.0f, trackWidth = 0.0f, trackHeight = 0.0f;
        float labelOffset = 0.0f; // 11 in a range, else 0

        TKVStyleCode style() const noexcept { return row.styleCode; }
        float trackCentreX() const noexcept { return trackX + trackWidth * 0.5f; }
        float trackCentreY() const noexcept { return trackY + trackHeight * 0.5f; }
        static Geometry make (const TKVControlDescription& row, int mode, float size);
    };

    // The row of the index; an index above 11 throws std::out_of_range.
    TKVSlider (TKVAudioParameter& parameter, uint32_t index, int mode, int size);
    // A given row.
    TKVSlider (TKVAudioParameter& parameter, const TKVControlDescription& row, int mode, int size);
    ~TKVSlider() override;

    static Options makeOptions (const TKVControlDescription& row);

    // The map from the slider frame to control coordinates for the rectangle r
    // of a control of height componentHeight.
    static AffineTransform frameTransform (const Geometry& geometry, Rectangle<float> r, float componentHeight,
                                           bool rangeOffset);
    // Where the thumb of the size goes at normalised value v; inset is the
    // focus-ring inset, controlWidth the row's control width.
    static Rectangle<float> thumbTarget (const Geometry& geometry, float v, Point<float> size, float inset,
                                         float controlWidth);

    // The thumb centre in the parent's coordinates (range offset off).
    Point<float> thumbCentreInParent() const;
    Rectangle<float> getThumbRectangle() const noexcept { return mThumb; }
    bool isShowingValueText() const noexcept { return mValueTextShown || mTypedEntry; }
    const Geometry& getGeometry() const noexcept { return *mGeometry; }
    float getRingInset() const noexcept { return mRingInset; }

    // Emitted whenever a recomputed thumb rectangle is published.
    TKVSignals::Signal<void()> thumbMoved;

    // Hooks and JUCE overrides.
    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void focusLost (FocusChangeType cause) override;
    void updateValueDisplay() override;
    void stepByKey (const KeyRecord& key) override;
    bool isInActiveArea (Point<float> point) override;
    void typedTextChanged (const String& text) override;
    float getValueTextRoom() const override;
    // Style 10 draws it on the thumb.
    uint32_t getValueTextColour (int theme) const override;

private:
    void construct (int mode, int size);
    void showValueText();
    void hideValueText();
    // Thumb width beyond the value text's.
    float thumbPadding() const noexcept { return std::max (description.cornerRadius + 2.0f, 6.0f); }
    void animateThumb (Rectangle<float> target);
    bool onThumb (Point<float> point) const;
    void fineDrag (Point<int> delta);

    std::shared_ptr<const Geometry> mGeometry;
    std::shared_ptr<ControlPainter> mPainter;
    bool mTypedEntry = false;
    bool mValueTextShown = false;
    Rectangle<float> mThumb;
    Rectangle<float> mTextBounds;
    float mRingInset = 3.0f;
    Point<float> mDragStart;
    bool mDragStartSet = false;
    bool mDragStartValueSet = false;
};

// Shadow, thumb and value text of a slider in its frame.
class TKVSlider::ControlPainter : public TKVControl::Painter
{
public:
    ControlPainter (TKVSlider& slider, std::shared_ptr<const Geometry> geometry, float initialValue);
    ~ControlPainter() override;

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // Any thread: the thumb rectangle as last published.
    void setThumb (Rectangle<float> thumb) noexcept;
    Rectangle<float> getThumb() noexcept;

    std::atomic<bool> showValueText { false };

private:
    std::shared_ptr<const Geometry> mGeometry;
    TKVLockedRectangle mThumb;
};

} // namespace juce
