#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
// Text to and from the system clipboard (JUCE's SystemClipboard). Tests put a clipboard of their
// own in its place, so that no test touches the desktop's. Message thread.
namespace TKVClipboard
{
struct Backend
{
    std::function<void (const String&)> copy;
    std::function<String()> paste;
};

void copyText (const String& text);
String getText();
// Replaces the clipboard (a backend with an empty function restores JUCE's for that direction)
// and returns the previous one.
Backend setBackend (Backend backend);
} // namespace TKVClipboard
} // namespace juce
