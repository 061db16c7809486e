/*
 * Times how a form takes in eight ready-made components and is given its size. The components are
 * built once before timing and handed to a fresh form on each iteration, so the measured work is
 * the form's construction, setItems, setBounds and destruction, but not the making of the items.
 */
#include "ui/editor/TKVGenericForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// A dialog-sized column: a title, four fields, a floating link, an error line and a button row.
std::vector<std::shared_ptr<juce::Component>> makeItems()
{
    const juce::Rectangle<int> bounds[] = { { 0, 0, 280, 32 },  { 0, 0, 296, 34 }, { 0, 0, 296, 34 },
                                            { 0, 0, 300, 34 },  { 0, 0, 296, 34 }, { 326, -28, 30, 24 },
                                            { 0, 10, 220, 30 }, { 0, 0, 166, 40 } };
    std::vector<std::shared_ptr<juce::Component>> items;
    for (const auto& b : bounds)
    {
        auto c = std::make_shared<juce::TKVComponent>();
        c->setBounds (b);
        items.push_back (c);
    }
    // Index 5 is the { 326, -28, 30, 24 } entry of the bounds table; reordering the table means
    // changing this index too.
    items[5]->getProperties().set ("floating", true);
    return items;
}

void genericFormSetItemsAndLayout (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto items = makeItems();
    for (auto _ : state)
    {
        juce::TKVGenericForm form;
        form.setItems (items);
        form.setBounds (0, 0, 455, 446);
        benchmark::DoNotOptimize (items.back()->getTransform().getTranslationY());
    }
}
BENCHMARK (genericFormSetItemsAndLayout)->Unit (benchmark::kMicrosecond);
} // namespace
