#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
// Opens web pages in the default browser (JUCE's launcher: xdg-open on Linux). Tests put a
// launcher of their own in its place, so that no test opens a browser. Message thread.
namespace TKVBrowserLauncher
{
using Launcher = std::function<void (const URL&)>;

void open (const URL& url);
// Replaces the launcher (an empty one restores JUCE's) and returns the previous one.
Launcher setLauncher (Launcher launcher);
} // namespace TKVBrowserLauncher
} // namespace juce
