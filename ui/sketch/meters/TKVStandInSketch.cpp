/*
 * Provides a small sketch of two elements, a bar driven by gain data from the hub and a pad driven
 * by the mouse. Incoming data or a moved pad marks layer 0 for redrawing, and the layer's draw
 * function then paints from the stored value. The pad also reports its value as a change of
 * parameter 0.
 */
#include "ui/sketch/meters/TKVStandInSketch.h"

#include "ui/sketch/meters/QMRMeterRegistration.h"

#include <algorithm>

namespace
{
SkPaint fillOf (SkColor colour)
{
    SkPaint p;
    p.setColor (colour);
    return p;
}
} // namespace

TKVStandInSketch::TKVStandInSketch (Settings s, const TKSketchAudioParams& params,
                                    const std::shared_ptr<MeterMessaging>& hub)
    : TKVSketchAbstract (s)
{
    auto bar = std::make_shared<Bar>();
    if (hub != nullptr)
        QMRMeterRegistration::addListener (*hub, { optoGainReductionMeterId, 0 }, bar, &Bar::onGain, params);
    elements.push_back (bar);
    elements.push_back (std::make_shared<Pad>());
    // Stable, so that elements of the same draw group keep the order in which they were added, bar
    // before pad.
    std::stable_sort (elements.begin(), elements.end(),
                      [] (const auto& a, const auto& b) { return a->drawGroup < b->drawGroup; });
}

TKVStandInSketch::Bar::Bar() : QMRSketch (optoGainReductionMeterId, { false, false })
{
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
        // Counted before the canvas test, so a call with a null canvas counts as well.
        ++drawn;
        if (c == nullptr)
            return;
        const float w = description->w, h = description->h;
        c->drawRect (SkRect::MakeXYWH (0, 0, w, h), fillOf (darkMode ? 0xFF202020 : 0xFFE0E0E0));
        // The bar grows down from the top as gain falls: 1 draws nothing, 0.25 fills three
        // quarters of the height, and gains above 1 are clamped to nothing.
        const float depth = std::clamp (1.0f - gain, 0.0f, 1.0f) * h;
        c->drawRect (SkRect::MakeXYWH (w * 0.25f, 0, w * 0.5f, depth), fillOf (0xFFF97E24));
    });
}

void TKVStandInSketch::Bar::onGain (const MeterData& data)
{
    // The cast is to a reference, so data of another type throws std::bad_cast.
    gain = dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (data).value;
    layers[0].redrawState = redrawNow;
}

void TKVStandInSketch::Bar::reset()
{
    gain = 1.0f;
    QMRSketch::reset();
}

TKVStandInSketch::Pad::Pad (int id) : QMRSketch (id, { false, false })
{
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) {
        if (c == nullptr)
            return;
        const float w = description->w, h = description->h;
        c->drawRect (SkRect::MakeXYWH (0, 0, w, h), fillOf (darkMode ? 0xFF3050A0 : 0xFF80A0E0));
        const float v = value.load();
        c->drawRect (SkRect::MakeXYWH (0, h * (1.0f - v), w, h * v), fillOf (0xFF102060));
    });
}

bool TKVStandInSketch::Pad::handleMouseEvent (int type, const juce::MouseEvent& event,
                                              std::vector<ParameterChange>& changes)
{
    events.push_back (type);
    // Only presses (2) and drags (5) set the value; a release (3) is reported as handled without a
    // change.
    if (type != 2 && type != 5)
        return type == 3;
    // The lower tenth does not take presses: the host passes them on.
    if (type == 2 && event.position.y > description->h * 0.9f)
        return false;
    // The top edge gives 1 and the bottom 0. A press can't go below about 0.1 because of the strip
    // above, but a drag can reach 0.
    const float v = std::clamp (1.0f - event.position.y / description->h, 0.0f, 1.0f);
    value.store (v);
    moved.store (true);
    changes.push_back ({ 0, v });
    return true;
}

bool TKVStandInSketch::Pad::handleKeyDown (const juce::KeyPress&)
{
    ++keysDown;
    return true;
}

bool TKVStandInSketch::Pad::handleKeyUp (const juce::KeyPress&)
{
    ++keysUp;
    return true;
}

void TKVStandInSketch::Pad::advance (float)
{
    // Takes the flag set by the mouse handler, so the layer state is touched here and not during
    // input handling.
    if (moved.exchange (false))
        layers[0].redrawState = redrawNow;
}

QMRSketch::FocusBounds TKVStandInSketch::Pad::getFocusBounds()
{
    // Reaches 2 pixels beyond the element on each side, hence the 4 added to width and height.
    return { -2.0f, -2.0f, description->w + 4.0f, description->h + 4.0f, 3.0f, 0xFF4080FF };
}
