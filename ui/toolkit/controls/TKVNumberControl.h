#pragma once

#include "ui/toolkit/controls/TKVControl.h"

#include <memory>

namespace juce
{

// A numeric read-out with a value bar, dragged along the row's axis, typed
// into, or stepped by wheel and keys.
//
// Threads: message thread, except ControlPainter::paint (render thread).
class TKVNumberControl : public TKVControl
{
public:
    class ControlPainter;

    // An index above 11 throws std::out_of_range.
    TKVNumberControl (TKVAudioParameter& parameter, uint32_t index);
    TKVNumberControl (TKVAudioParameter& parameter, const TKVControlDescription& row);
    ~TKVNumberControl() override;

    static Options makeOptions (const TKVControlDescription& row);
    // The text area in control coordinates for a box of the size.
    static Rectangle<float> textArea (float width, float height) noexcept;
    // Pixels of travel from 0 to 1.
    static float dragLength (Rectangle<float> box) noexcept
    {
        return std::max ({ box.getWidth(), box.getHeight(), 124.0f });
    }

    Rectangle<float> getBox() const noexcept { return mBox; }
    Rectangle<float> getTextArea() const noexcept { return mTextArea; }

    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    float getValueForDrag (float start, Point<float> delta, int granularity) override;
    void updateMouseCursor() override;
    void updateValueDisplay() override;
    float getValueTextRoom() const override;

private:
    void construct();
    void fineDrag (const MouseEvent& event);

    Rectangle<float> mBox;
    Rectangle<float> mTextArea;
    float mDragLength = 124.0f;
    std::shared_ptr<ControlPainter> mPainter;
};

// The bar, its marker and the value text.
class TKVNumberControl::ControlPainter : public TKVControl::Painter
{
public:
    ControlPainter (TKVNumberControl& control, const TKVControlDescription& row, float initialValue,
                    Rectangle<float> box);
    ~ControlPainter() override;

    void paintControl (SkCanvas* canvas, const Data& data) override;
    float getLevel() const noexcept { return mLevel; }

private:
    Rectangle<float> mBox;
    bool mVertical = true;
    float mLevel = 0.0f;
};

} // namespace juce
