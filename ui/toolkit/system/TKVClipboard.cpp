/*
 * Sends clipboard reads and writes through a process-wide backend that setBackend can swap.
 */
#include "ui/toolkit/system/TKVClipboard.h"

namespace juce
{
namespace TKVClipboard
{
namespace
{
Backend& current()
{
    static Backend backend;
    return backend;
}
} // namespace

void copy (const String& text)
{
    // Each function is tested by itself, so a backend with only copy still pastes from the system.
    if (current().copy)
        current().copy (text);
    else
        SystemClipboard::copyTextToClipboard (text);
}

String paste()
{
    return current().paste ? current().paste() : SystemClipboard::getTextFromClipboard();
}

Backend setBackend (Backend backend)
{
    Backend previous = std::move (current());
    current() = std::move (backend);
    return previous;
}
} // namespace TKVClipboard
} // namespace juce
