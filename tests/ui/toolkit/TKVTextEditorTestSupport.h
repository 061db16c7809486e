#pragma once
// Shared pieces of the text editor tests: a clipboard store in place of the desktop's, and keys.
#include "ui/toolkit/system/TKVClipboard.h"
#include "ui/toolkit/widgets/TKVTextEditor.h"

namespace editortest
{
// Replaces the clipboard while it lives.
struct FakeClipboard
{
    FakeClipboard()
    {
        previous = juce::TKVClipboard::setBackend ({ [this] (const juce::String& t) {
                                                        text = t;
                                                        ++copies;
                                                    },
                                                     [this] { return text; } });
    }
    ~FakeClipboard() { juce::TKVClipboard::setBackend (std::move (previous)); }
    juce::String text;
    int copies = 0;
    juce::TKVClipboard::Backend previous;
};

inline juce::KeyPress key (int code, int mods = 0, juce::juce_wchar character = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), character);
}
inline juce::KeyPress typed (juce::juce_wchar c)
{
    return juce::KeyPress (int (c), juce::ModifierKeys(), c);
}
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The text the editor's paragraph holds (what it shows).
inline std::string shown (const juce::TKVTextEditor& e)
{
    const auto& p = e.getParagraph();
    return p != nullptr && p->getParagraph() != nullptr ? p->getParagraph()->text() : std::string();
}
} // namespace editortest
