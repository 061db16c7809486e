#pragma once

#include "ui/editor/TKVAudioProcessorEditor.h"
#include "ui/toolkit/system/TKVBrowserLauncher.h"

#include <chrono>
#include <cstdint>

// Small helpers that more than one of the editor's sources use; not part of the editor's interface.
namespace juce::TKVEditorHelpers
{
// Any thread.
inline int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Message thread.
inline void openAddress (const String& address)
{
    // Addresses come from our constants; one that a shell could misread is never launched.
    if (TKVAudioProcessorEditor::isLaunchableAddress (address))
        TKVBrowserLauncher::open (URL (address));
}
} // namespace juce::TKVEditorHelpers
