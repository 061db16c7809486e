// The editor's open time with 0, 10,000 and 70,000 user presets in one section (about 830 bytes
// each, written as the plug-in writes them), in a home of its own: from making the processor's editor to its
// first composited frame, median and worst of the runs; and the processor's construction, which
// reads the preset files. Needs a display with OpenGL:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_presets_open
#include "EditorBenchDesktop.h"
#include "ui/editor/EditorHostHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
// One editor opened and closed first, so that what every first editor of a process does once
// (typefaces, the drawing description, the GL library) counts in none of the cases.
struct Environment : EditorBenchDesktop
{
    Environment() : EditorBenchDesktop (true)
    {
        editortest::EditorHost host;
        host.open();
        host.waitForFrames (1, 600000);
        host.close();
    }
};

Environment& environment()
{
    return keptToTheEnd<Environment>();
}

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// As the plug-in writes them: four spaces a level, one member a line.
std::string userPresets (int count)
{
    const std::string in4 (16, ' '), in5 (20, ' '), in6 (24, ' ');
    std::string text = "{\n    \"MXK7\": {\n        \"sections\": [\n            {\n                \"about\": \"User "
                       "presets.\\n\",\n                \"presets\": [\n";
    for (int i = 0; i < count; ++i)
    {
        const std::string n = std::to_string (i);
        text += std::string (i ? ",\n" : "") + in4 + "{\n";
        text += in5 + "\"name\": \"Preset " + n + "\",\n";
        text += in5 + "\"note\": \"kept for the mix of song " + n + "\",\n";
        text += in5
            + "\"url\": \"https://www.quillmoor.example/mxk7/3.14.0?in=1.5&cmp=40&clp=20&tp=35&tn=2&out=-1\",\n";
        text += in5 + "\"uuid\": \"0c03b40b-836c-4bbb-8907-" + std::string (12 - std::min<size_t> (12, n.size()), '0')
            + n + "\",\n";
        text += in5 + "\"values\": {\n";
        for (int v = 0; v < 12; ++v)
            text += in6 + "\"" + std::to_string (v) + "\": " + std::to_string (v % 3) + ".25" + (v < 11 ? ",\n" : "\n");
        text += in5 + "}\n" + in4 + "}";
    }
    return text + "\n                ],\n                \"section\": \"User\"\n            }\n        ]\n    }\n}";
}

juce::File userFile()
{
    return environment().folders.root.getChildFile ("Documents/Quillmoor/QmrUserPresets.json");
}

void writeUserPresets (int count)
{
    const auto file = userFile();
    file.getParentDirectory().createDirectory();
    if (count == 0)
        file.deleteFile();
    else
        file.replaceWithText (juce::String::fromUTF8 (userPresets (count).c_str()));
}

void open (benchmark::State& state)
{
    environment();
    const int count = int (state.range (0));
    writeUserPresets (count);

    const double made = nowMs();
    editortest::EditorHost host;
    const double processorMs = nowMs() - made;
    state.counters["presets"] = double (host.processor.mPresetController->getPresets().size());
    state.counters["file_MB"] = double (userFile().getSize()) / 1e6;

    std::vector<double> times;
    for (auto _ : state)
    {
        const double start = nowMs();
        host.open();
        if (! host.waitForFrames (1, 600000))
            state.SkipWithError ("no frame");
        const double ms = nowMs() - start;
        state.SetIterationTime (ms / 1000.0);
        times.push_back (ms);
        host.close();
    }
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
    state.counters["processor_ms"] = processorMs;
    writeUserPresets (0);
}
} // namespace

BENCHMARK (open)
    ->ArgName ("presets")
    ->Arg (0)
    ->Arg (10000)
    ->Arg (70000)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (7);
