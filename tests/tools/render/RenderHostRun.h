#pragma once
#include "support/TreePaths.h"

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

// Runs qmr-render with these arguments and environment settings ("NAME=value") and collects
// standard output and error. A death by a signal (a crash, a sanitizer's abort) gives 128 plus
// the signal's number, as a shell reports it: JUCE's exit code would read 0. -1 means it could
// not be started, -2 that it did not finish in time (it is killed).
inline RenderHostRun runHost (const juce::StringArray& args, const juce::StringArray& environment = {},
                              int timeoutMs = 60000)
{
    juce::StringArray command { "/bin/sh", "-c", "/usr/bin/env \"$@\"; exit $?", "sh" };
    command.addArray (environment);
    command.add (QMR_RENDER_PATH);
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, {} };
    auto text = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        return { -2, text };
    }
    return { (int) process.getExitCode(), text };
}

} // namespace qmr::render
