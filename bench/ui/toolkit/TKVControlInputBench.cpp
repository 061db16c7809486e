// Message-thread cost of control input on the product's Input slider row: a
// drag event and a wheel event through the value setter and the host
// notification, and committing a typed note name. The editor's tick is 16 ms.
#include "core/TKVAudioParameter.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/controls/TKVBlankControl.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace juce;

namespace
{
// Stands for the host: hears every value and gesture.
struct HostListener : AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { last = v; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
    float last = 0.0f;
    int gestures = 0;
};

struct Rig
{
    explicit Rig (uint32_t index, TKVControl::Options options, TKVControlDescription row)
    {
        const auto& description = getParameterDescription (index);
        parameter = std::make_unique<TKVAudioParameter> (String (index), description.versionHint, description.name,
                                                         description.defaultValue, description.defaultValue);
        parameter->addListener (&host);
        control = std::make_unique<TKVBlankControl> (*parameter, row, options);
        control->setBounds (row.bounds.withZeroOrigin().getSmallestIntegerContainer());
    }
    ~Rig()
    {
        control.reset();
        parameter->removeListener (&host);
    }

    MouseEvent event (Point<float> position, int64 timeMs, ModifierKeys mods = {})
    {
        return MouseEvent (Desktop::getInstance().getMainMouseSource(), position, mods, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f,
                           control.get(), control.get(), Time (timeMs), { 20.0f, 100.0f }, Time (timeMs), 1, true);
    }

    ScopedJuceInitialiser_GUI gui;
    HostListener host;
    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<TKVBlankControl> control;
};

// One drag event as a form handles it: the re-base check, then the mapping,
// the snap, the parameter's setter and the host's notification.
void dragEvent (benchmark::State& state)
{
    TKVControl::Options options;
    options.gesturePerPress = true;
    Rig rig (1, options, TKVControlDescription::forIndex (1));
    auto& c = *rig.control;
    c.dragging = true;
    const auto start = c.value.load();
    int step = 0;
    for (auto _ : state)
    {
        const float dy = static_cast<float> ((step++ % 40) - 20);
        const auto e = rig.event ({ 20.0f, 100.0f + dy }, 1000 + step);
        if (! c.restartDragIfModifiersChanged (e, e.position))
            benchmark::DoNotOptimize (c.getValueForDrag (start, { 0.0f, dy }, c.getGranularity (0)));
    }
    benchmark::DoNotOptimize (rig.host.last);
}

// One notch of the wheel: normalised delta, a gesture, the mapping and a step.
void wheelEvent (benchmark::State& state)
{
    Rig rig (1, {}, TKVControlDescription::forIndex (1));
    auto& c = *rig.control;
    c.wheelEnabled.store (true);
    MouseWheelDetails wheel {};
    int64 time = 1000;
    int n = 0;
    for (auto _ : state)
    {
        wheel.deltaY = (n++ % 20) < 10 ? 50.0f / 256.0f : -50.0f / 256.0f;
        c.mouseWheelMove (rig.event ({ 20.0f, 100.0f }, ++time), wheel);
        c.value.store (rig.parameter->getValue()); // the editor's poll
    }
    benchmark::DoNotOptimize (rig.host.gestures);
}

// Committing "C#4": the kind's pattern on each character, the note name, the
// keyboard gesture, the setter and the notification.
void commitNoteName (benchmark::State& state)
{
    auto row = TKVControlDescription::forIndex (1);
    row.unitCode = TKVUnitCode::hertz;
    row.displayKind = TKVDisplayKind::frequency;
    TKVControl::Options options;
    options.typedEntryKind = 3;
    Rig rig (1, options, row);
    auto& c = *rig.control;
    for (auto _ : state)
    {
        c.parseTypedText ('C');
        c.parseTypedText ('#');
        c.parseTypedText ('4');
        benchmark::DoNotOptimize (c.commitTypedEntry());
    }
    benchmark::DoNotOptimize (rig.host.last);
}
} // namespace

BENCHMARK (dragEvent)->Unit (benchmark::kMicrosecond);
BENCHMARK (wheelEvent)->Unit (benchmark::kMicrosecond);
BENCHMARK (commitNoteName)->Unit (benchmark::kMicrosecond);
