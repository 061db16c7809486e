#include "core/PresetTestSupport.h"
#include "ui/editor/TKVPresetModal.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Twenty user presets, as a user with a few of their own has.
std::string userFile()
{
    std::string presets;
    for (int i = 0; i < 20; ++i)
        presets += std::string (i == 0 ? "" : ", ") + "{\"name\": \"Preset " + std::to_string (i)
            + "\", \"note\": \"\", \"url\": \"\", \"uuid\": \"u-" + std::to_string (i) + "\", \"values\": {}}";
    return "{\"MXK7\": {\"sections\": [{\"section\": \"User\", \"presets\": [" + presets + "]}]}}";
}

// A click that opens a dialog: the factory builds it from the request and the viewer lays it out.
void presetDialogBuildAndLayout (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    presettest::Folders folders;
    folders.writeUser (userFile());
    presettest::Processor processor;
    auto controller = std::make_shared<juce::TKVPresetController> (&processor);
    folders.attach (*controller);
    controller->initialisePresetFiles();

    auto request = juce::makeDialogRequest (static_cast<int> (state.range (0)));
    request.settings[juce::TKVPresetModal::uuidKey] = "u-7";
    request.settings[juce::TKVPresetModal::nameKey] = "Preset 7";
    request.settings[juce::TKVPresetModal::noteKey] = "";
    request.settings[juce::TKVPresetModal::makeDefaultKey] = false;
    const juce::TKVPresetController::Values values { 1, 3.5f, 140, 90, 100, 120, -2, 1, 70, 2, 0, 0 };
    const juce::String link = "https://www.quillmoor.com/mx-704/3.14.0?in=3.5&c=140&cl=90&t=120&out=-2";
    for (auto _ : state)
    {
        auto dialog = juce::createPresetModal (controller, values, link, request, 492);
        dialog->setBounds (0, 0, 492, 482);
        benchmark::DoNotOptimize (dialog->getItems().back()->getTransform().getTranslationY());
    }
}
// 0 new preset, 1 update, 2 edit, 3 delete, 4 replace.
BENCHMARK (presetDialogBuildAndLayout)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
