#include "ui/toolkit/TKVClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

void copyText (const String& text)
{
    if (current().copy)
        current().copy (text);
    else
        SystemClipboard::copyTextToClipboard (text);
}

String getText()
{
    if (current().paste)
        return current().paste();
    return SystemClipboard::getTextFromClipboard();
}

Backend setBackend (Backend backend)
{
    Backend previous = std::move (current());
    current() = std::move (backend);
    return previous;
}
} // namespace TKVClipboard
} // namespace juce
