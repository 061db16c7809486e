#pragma once
// The value texts of the product controls as the legibility check sees them: each control built
// as the editor builds it, at an extreme value or with that value typed, its value line shaped by
// the control and placed where its painter draws it, clipped to what the painter or the editor
// clips it to (a number control's box, a slider's own bounds).
#include "ArtworkScene.h"
#include "ButtonScene.h"

#include "tests/ui/toolkit/ProductControls.h"

namespace legibility
{
enum class Extreme
{
    minimum,
    maximum
};

// What the control shows: its value text, or the value's text as typed (without a leading "+",
// which typed entry does not take), the cursor after it.
struct ValueView
{
    Extreme extreme = Extreme::minimum;
    bool typed = false;
    bool inactive = false; // the painter fades the body and draws the text after it at 0.75
};

constexpr float inactiveTextAlpha = 0.75f;

inline juce::Rectangle<float> placed (const juce::TKVShapedLine& line, juce::Rectangle<float> area)
{
    const SkMatrix m = line.getTransform (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 1.0f);
    return toRect (m.mapRect (line.getBounds()));
}

inline Item valueTextItem (const juce::TKVControl& control, const juce::TKVShapedLine& line,
                           juce::Rectangle<float> where, juce::Rectangle<float> clip, float alpha = 1)
{
    const auto origin = control.getPosition().toFloat();
    Item it;
    it.name = control.description.name + " value text";
    it.owner = "control " + std::to_string (control.index);
    it.text = true;
    const auto& runs = line.getRuns();
    it.fill = flat (runs.empty() ? 0u : runs.front().getSpec().textColour);
    it.bounds = where + origin;
    it.clip = clip + origin;
    it.clipName = control.description.name;
    it.alpha = alpha;
    return it;
}

// Sets every control to the extreme (typed or not) in the language and theme, and adds the value
// texts their painters draw to the scene.
inline void addValueTexts (std::vector<Item>& scene, controltest::ProductControls& product, int language, bool dark,
                           const ValueView& v)
{
    product.show (v.extreme == Extreme::minimum ? 0.0f : 1.0f, language, dark ? 1 : 0);
    const float textAlpha = v.inactive ? inactiveTextAlpha : 1.0f;
    for (auto& c : product.controls)
    {
        auto* number = dynamic_cast<juce::TKVNumberControl*> (c.get());
        auto* slider = dynamic_cast<juce::TKVSlider*> (c.get());
        if (number == nullptr && slider == nullptr)
            continue;
        if (v.typed)
        {
            const auto shown = c->getPainter()->stagingData().textData->first.getRuns().front().getText();
            c->setTypedText (juce::String::fromUTF8 (shown.c_str()).trimCharactersAtStart ("+"));
            c->typedTextChanged (c->typedText.get());
        }
        else if (slider != nullptr)
        {
            // A key step towards the extreme the slider is at shows the value text and keeps the value.
            juce::TKVKeyHandler::KeyRecord key;
            key.key = juce::KeyPress (v.extreme == Extreme::minimum ? juce::KeyPress::downKey : juce::KeyPress::upKey);
            slider->stepByKey (key);
        }
        c->textDirty.store (true);
        c->updateFrame (true);
        const auto text = c->getPainter()->stagingData().textData;
        if (text == nullptr || ! text->first.isReady())
            continue;
        if (number != nullptr)
        {
            // Style 9: the text in the box less 2 px each side, clipped to the box.
            const auto box = number->getBox();
            scene.push_back (valueTextItem (*c, text->first, placed (text->first, box.reduced (2, 0)), box, textAlpha));
        }
        else if (slider->isShowingValueText())
        {
            // In the thumb, through the slider's frame; the editor clips the slider to its bounds. A
            // faded thumb is drawn whole under its value text.
            const auto thumb = slider->getThumbRectangle();
            const auto frame = juce::TKVSlider::frameTransform (slider->getGeometry(), thumb,
                                                                float (slider->getHeight()), true);
            const auto origin = c->getPosition().toFloat();
            addRect (scene, c->description.name + " thumb", "control " + std::to_string (c->index),
                     thumb.transformedBy (frame) + origin, c->description.getControlColour (dark ? 1 : 0));
            scene.back().clip = c->getLocalBounds().toFloat() + origin;
            scene.back().clipName = c->description.name;
            scene.push_back (valueTextItem (*c, text->first, placed (text->first, thumb).transformedBy (frame),
                                            c->getLocalBounds().toFloat(), textAlpha));
        }
        c->cancelTypedEntry();
        c->typedTextChanged ({});
        if (slider != nullptr)
            slider->focusLost (juce::Component::focusChangedDirectly);
        c->updateFrame (true);
    }
}
} // namespace legibility
