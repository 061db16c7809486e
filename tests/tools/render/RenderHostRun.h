#pragma once

#include <juce_core/juce_core.h>

#ifndef QMR_RENDER_PATH
#error "QMR_RENDER_PATH must name the qmr-render executable"
#endif

namespace qmr::render
{

// What one run of the qmr-render executable returned and printed.
struct RenderHostRun
{
    int exitCode;
    juce::String output;
};

// Runs qmr-render with these arguments and collects standard output and error;
// an exit code of -1 means it could not be started.
inline RenderHostRun runHost (const juce::StringArray& args)
{
    juce::StringArray command { QMR_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, {} };
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

} // namespace qmr::render
