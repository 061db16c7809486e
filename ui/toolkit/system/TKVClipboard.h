#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
// The system clipboard (JUCE's, the X selection on Linux; reading may wait up to about 200 ms
// for the selection's owner). Tests put a store of their own in its place so that they need not
// touch the desktop. Message thread.
namespace TKVClipboard
{
struct Backend
{
    std::function<void (const String&)> copy;
    std::function<String()> paste;
};

void copy (const String& text);
String paste();
// Replaces the backend (an empty one restores JUCE's) and returns the previous one.
Backend setBackend (Backend backend);
} // namespace TKVClipboard
} // namespace juce
