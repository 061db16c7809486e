/*
 * Calls the plug-in's entry function in this process, first behind a CPU probe that reports an old
 * processor, then on the real one. The first call must throw and log one reason, the later ones
 * must give a processor with an editor. The probe, the kernels and the logger are shared by the
 * whole process, so they are put back before the log is checked.
 */
#include "plugin/PluginEntry.h"

#include "core/ProcessorTestSupport.h"
#include "dsp/vector/vQMR_CpuDetector.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
// A processor with SSE3 and SSSE3 but no SSE4.1: below the lowest kernel level.
void oldCpuid (void*, uint32_t leaf, uint32_t, uint32_t regs[4])
{
    // Leaves other than 0 and 1 report nothing, and leaf 0 names 1 as the highest leaf.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0)
        regs[0] = 1;
    else if (leaf == 1)
    {
        // The registers are in the order EAX, EBX, ECX, EDX. In ECX bit 0 is SSE3 and bit 9 is
        // SSSE3; SSE4.1 would be bit 19.
        regs[2] = (1u << 0) | (1u << 9);
        regs[3] = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26);
    }
}

uint64_t noXgetbv (void*, uint32_t)
{
    return 0;
}

// Keeps the logged lines so the test can count and read them.
struct Capture : juce::Logger
{
    juce::StringArray lines;
    void logMessage (const juce::String& m) override { lines.add (m); }
};
} // namespace

TEST (PluginEntry, ACpuBelowTheLowestLevelGivesNoInstanceAndALoggedReason)
{
    juce::ScopedJuceInitialiser_GUI gui;
    proctest::IsolatedFolders folders;
    Capture log;
    juce::Logger::setCurrentLogger (&log);

    const vQMR_CpuProbe old { &oldCpuid, &noXgetbv, nullptr };
    auto kernels = vQMR_replaceSimd (nullptr);
    vQMR_setProcessCpuProbe (&old);
    ASSERT_EQ (vQMR_getCpuLevel(), 4);

    // The wrappers catch what leaves here and give the host no instance.
    EXPECT_THROW (delete createPluginFilter(), std::runtime_error);

    vQMR_setProcessCpuProbe (nullptr);
    vQMR_replaceSimd (std::move (kernels));
    // The logger is a local object, so JUCE must let go of it before the test returns.
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("cannot be created")) << log.lines[0];
    EXPECT_TRUE (log.lines[0].contains ("CPU does not support SSE3")) << log.lines[0];

    // On this processor the entry gives an instance again.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_NE (processor, nullptr);
}

TEST (PluginEntry, TheProcessorItGivesHasAnEditor)
{
    juce::ScopedJuceInitialiser_GUI gui;
    proctest::IsolatedFolders folders;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    EXPECT_TRUE (processor->hasEditor());
}
