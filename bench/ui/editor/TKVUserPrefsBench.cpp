#include "platform/registry/QMRRegistryStore.h"
#include "ui/editor/TKVUserPrefs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
juce::File makeTempRoot()
{
    char name[] = "/tmp/qmr-prefs-bench-XXXXXX";
    if (::mkdtemp (name) == nullptr)
        std::abort();
    return juce::File (name);
}

// Construction as every editor open does it, on a store that holds every value.
void userPrefsOnFullStore (benchmark::State& state)
{
    const auto root = makeTempRoot();
    QMRRegistryStore::getInstance().setRootFolder (root);
    {
        const juce::TKVUserPrefs first (false);
    }
    for (auto _ : state)
    {
        juce::TKVUserPrefs prefs (false);
        benchmark::DoNotOptimize (prefs.uiScale.value);
    }
    root.deleteRecursively();
}
BENCHMARK (userPrefsOnFullStore)->Unit (benchmark::kMicrosecond);

// The first run: every value is missing and written with its default.
void userPrefsOnEmptyStore (benchmark::State& state)
{
    const auto root = makeTempRoot();
    QMRRegistryStore::getInstance().setRootFolder (root);
    for (auto _ : state)
    {
        state.PauseTiming();
        root.deleteRecursively();
        root.createDirectory();
        state.ResumeTiming();
        juce::TKVUserPrefs prefs (false);
        benchmark::DoNotOptimize (prefs.uiScale.value);
    }
    root.deleteRecursively();
}
BENCHMARK (userPrefsOnEmptyStore)->Unit (benchmark::kMicrosecond);
} // namespace
