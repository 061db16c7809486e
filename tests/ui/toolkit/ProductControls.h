#pragma once
// The product's twelve controls on their own parameters, each at its row's bounds, made as the
// editor makes them by control kind, and drawn through their painters onto one canvas.
#include "core/TKVAudioParameter.h"
#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"
#include "ui/toolkit/controls/TKVNumberControl.h"
#include "ui/toolkit/controls/TKVSlider.h"
#include "ui/toolkit/controls/TKVToggle.h"

#include <memory>
#include <vector>

namespace controltest
{
struct ProductControls
{
    std::vector<std::unique_ptr<juce::TKVAudioParameter>> parameters;
    std::vector<std::unique_ptr<juce::TKVControl>> controls;

    ProductControls()
    {
        for (unsigned i = 0; i < 12; ++i)
        {
            const auto& row = getParameterDescription (i);
            parameters.push_back (std::make_unique<juce::TKVAudioParameter> (
                juce::String (i), row.versionHint, row.name, row.defaultValue, row.defaultValue));
            auto& p = *parameters.back();
            const auto d = juce::TKVControlDescription::forIndex (i);
            std::unique_ptr<juce::TKVControl> c;
            using Kind = juce::TKVControlKind;
            if (d.controlKind == Kind::slider)
                c = std::make_unique<juce::TKVSlider> (p, i, 0, d.thumbThickness);
            else if (d.controlKind == Kind::number)
                c = std::make_unique<juce::TKVNumberControl> (p, i);
            else if (d.controlKind == Kind::iconToggle || d.controlKind == Kind::boxToggle)
                c = std::make_unique<juce::TKVToggle> (p, i, d.toggleBoxes);
            else
                c = std::make_unique<juce::TKVIndexedControl> (p, i);
            c->setBounds (d.bounds.getSmallestIntegerContainer());
            controls.push_back (std::move (c));
        }
    }

    // Sets every value (normalised) as the editor pushes it, and the display settings.
    void show (float normalised, int language, int theme)
    {
        for (size_t i = 0; i < controls.size(); ++i)
        {
            auto& c = *controls[i];
            const float v = normalised < 0.0f ? parameters[i]->getValue() : normalised;
            parameters[i]->setValue (v);
            c.value.store (v);
            c.setDisplaySettings ({ language, theme, true });
            c.textDirty.store (true);
            c.updateFrame (true);
        }
    }

    // One render frame of every control, each at its position.
    void paint (SkCanvas* canvas)
    {
        for (auto& c : controls)
        {
            canvas->save();
            canvas->translate (static_cast<float> (c->getX()), static_cast<float> (c->getY()));
            c->getPainter()->paint (canvas);
            canvas->restore();
        }
    }
};
} // namespace controltest
