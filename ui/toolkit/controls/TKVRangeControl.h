#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/base/TKVFocusRing.h"
#include "ui/toolkit/controls/TKVSlider.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/system/TKVKeyHandler.h"

#include <atomic>
#include <memory>

namespace juce
{

// Two parameters forming a range: the lower thumb (a mode-1 slider) and the
// upper one (mode 2) on one track, with a bar between them. Input goes on
// to both sliders.
//
// Threads: message thread, except Painter::paint (render thread), which
// reads its published data and the lower slider painter's drawings.
class TKVRangeControl : public TKVComponent, public TKVFocusRing, public TKVSignals::Trackable, public TKVKeyHandler
{
public:
    class Painter;
    class TKVKeyboardFocusTraverser;

    // An index above 11 throws std::out_of_range.
    TKVRangeControl (TKVAudioParameter& lowerParameter, uint32_t lowerIndex, TKVAudioParameter& upperParameter,
                     uint32_t upperIndex);
    ~TKVRangeControl() override;

    TKVSlider& getLower() noexcept { return *mLower; }
    TKVSlider& getUpper() noexcept { return *mUpper; }
    const std::shared_ptr<Painter>& getRangePainter() const noexcept { return mPainter; }

    void mouseDown (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    bool updateFrame (bool force) override;

protected:
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;

private:
    void updateInterception();
    void raise() { mNeedsUpdate.store (true); }

    std::shared_ptr<TKVSlider> mLower;
    std::shared_ptr<TKVSlider> mUpper;
    std::atomic<bool> mMouseDown { false };
    std::atomic<bool> mNeedsUpdate { false };
    std::shared_ptr<Painter> mPainter;
};

// The bar between the thumbs and its connectors, over the lower parameter's drawings.
class TKVRangeControl::Painter : public TKVSkiaComponent::PainterBase
{
public:
    struct Data
    {
        Point<float> lower, upper; // thumb centres
        float bar[4] {}; // left, top, right, bottom
        uint32_t colour = 0;
    };

    explicit Painter (std::shared_ptr<TKVControl::Painter> lowerPainter);
    void paint (SkCanvas* canvas) override;

    QMRDataMover<Data>& data() noexcept { return mData; }

private:
    std::shared_ptr<TKVControl::Painter> mLowerPainter;
    QMRDataMover<Data> mData;
};

// From the focused range control: forward to the upper slider, backward to the lower.
class TKVRangeControl::TKVKeyboardFocusTraverser : public KeyboardFocusTraverser
{
public:
    TKVKeyboardFocusTraverser (TKVSlider* first, TKVSlider* second) : mFirst (first), mSecond (second) {}
    ~TKVKeyboardFocusTraverser() override;

    Component* getDefaultComponent (Component* parent) override;
    Component* getNextComponent (Component* current) override;
    Component* getPreviousComponent (Component* current) override;

private:
    static Component* ifFocusable (TKVSlider* slider);

    TKVSlider* mFirst;
    TKVSlider* mSecond;
};

} // namespace juce
