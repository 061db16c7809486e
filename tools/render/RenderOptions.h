#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace qmr::render
{

// The render host's command line.
struct RenderOptions
{
    struct ParameterSetting
    {
        juce::String key; // parameter ID or name
        juce::String value; // normalised number, or a text when isText
        bool isText = false;
    };

    juce::String pluginPath;
    juce::String inputPath;
    juce::String outputPath;
    std::optional<double> sampleRate;
    std::optional<int> numChannels;
    std::vector<int> blockSizes { 512 };
    double seconds = 4.0;
    int bitDepth = 32;
    std::vector<ParameterSetting> settings;
    juce::String midiText;
    juce::String loadStatePath;
    juce::String saveStatePath;
    int instances = 1; // instances rendering at once, each on its own thread
    std::optional<double> editorSeconds; // how long each opening of the editor lasts
    int editorCycles = 1;
    juce::String editorScreenshotPath;
    std::optional<juce::Point<int>> editorResize; // the size the host asks for, once open
    bool showHelp = false;

    // Throws std::invalid_argument with a message for the user.
    static RenderOptions parse (const juce::StringArray& args);
    static juce::String usage();
};

} // namespace qmr::render
