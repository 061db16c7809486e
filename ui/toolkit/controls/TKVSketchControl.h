#pragma once

#include "ui/toolkit/controls/TKVControl.h"
#include "ui/toolkit/handover/TKVLockedRectangle.h"

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{

// Binds a parameter to a component of the GPU sketch that draws and edits
// it: mouse input goes on to that component; the control draws only the
// value text, clipped to the sketch's drawing rectangle.
//
// Threads: message thread, except ControlPainter::paint (render thread);
// the drawing rectangle may be written from any thread under its lock.
class TKVSketchControl : public TKVControl
{
public:
    class ControlPainter;

    // The sketch component is not owned and must outlive the control.
    TKVSketchControl (TKVAudioParameter& parameter, uint32_t index, Component* sketch);
    TKVSketchControl (TKVAudioParameter& parameter, const TKVControlDescription& row, Component* sketch);
    ~TKVSketchControl() override;

    static Options makeOptions (const TKVControlDescription& row);
    const std::shared_ptr<ControlPainter>& getSketchPainter() const noexcept { return mPainter; }

    bool showValueInTooltip = false;
    bool hitTestOnlyWhenDrawn = true;

    void mouseMove (const MouseEvent& event) override;
    void mouseEnter (const MouseEvent& event) override;
    void mouseExit (const MouseEvent& event) override;
    void mouseDown (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void focusGained (FocusChangeType cause) override;
    void updateValueDisplay() override;

private:
    MouseEvent forSketch (const MouseEvent& event) const;

    Component* mSketch;
    std::shared_ptr<ControlPainter> mPainter;
};

// The value text in the sketch's drawing rectangle.
class TKVSketchControl::ControlPainter : public TKVControl::Painter
{
public:
    ControlPainter (TKVSketchControl& control, const TKVControlDescription& row, float initialValue);
    ~ControlPainter() override;

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // Any thread.
    void setArea (Rectangle<float> area) noexcept;
    Rectangle<float> getArea() noexcept;

    std::atomic<bool> off { false };
    std::atomic<float> cornerRadius { 0.0f };
    std::atomic<float> angle { 0.0f }; // radians
    std::function<void (SkCanvas*, ControlPainter&)> externalPaint; // set before the first frame

private:
    TKVLockedRectangle mArea;
};

} // namespace juce
