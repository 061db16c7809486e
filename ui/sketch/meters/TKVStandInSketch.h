#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include <atomic>
#include <memory>

// A sketch of two elements that stands in for the product's meters: a
// gain-reduction bar fed from the hub, and the sidebar square, which takes
// the mouse (a press or drag sets parameter 0 from the height) and the
// arrow keys. Render thread, as every sketch.
class TKVStandInSketch : public TKVSketchAbstract
{
public:
    TKVStandInSketch (Settings settings, const TKSketchAudioParams& params, const std::shared_ptr<MeterMessaging>& hub);

    class Bar;
    class Pad;
};

// The gain-reduction bar: draws the last gain it was given as a bar from
// the top.
class TKVStandInSketch::Bar : public QMRSketch
{
public:
    Bar();
    void onGain (const MeterData& data);
    void reset() override;
    float gain = 1.0f;
    int drawn = 0;
};

// The sidebar square: a light square with a darker fill up to the value.
class TKVStandInSketch::Pad : public QMRSketch
{
public:
    explicit Pad (int elementId = sidebarMeterId);
    bool handleMouseEvent (int type, const juce::MouseEvent& event, std::vector<ParameterChange>& changes) override;
    bool handleKeyDown (const juce::KeyPress& key) override;
    bool handleKeyUp (const juce::KeyPress& key) override;
    FocusBounds getFocusBounds() override;
    void advance (float dt) override;

    // Written by the mouse on the message thread, drawn on the render thread.
    std::atomic<float> value { 0.5f };
    std::atomic<bool> moved { false };
    std::vector<int> events; // mouse event types in arrival order
    int keysDown = 0;
    int keysUp = 0;
};
