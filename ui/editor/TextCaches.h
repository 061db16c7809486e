#pragma once

#include "core/CPUUsage.h"
#include "ui/editor/TKVDiagnostic.h"
#include "ui/toolkit/text/TKVParagraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce
{
// The diagnostics panel's content: the brief report, measured once at construction and rebuilt
// from the meters on every paint; after a press only "Diagnostics copied to clipboard". It
// switches both meters on when it is made; the menu handler switches them off. Message thread.
class TextCaches : public Component
{
public:
    TextCaches (TKVDiagnostic::Facts facts, std::shared_ptr<CPUUsage> audioUsage, std::shared_ptr<CPUUsage> renderUsage,
                std::function<void()> onClick);
    ~TextCaches() override;

    // Calls onClick, shows the copied message and hands the press to the parent (the menu item,
    // which closes the menus after its delay).
    void mouseDown (const MouseEvent& event) override;
    void paint (Graphics& g) override;

    // Runs of one justification form a paragraph; a run before another justification, or the
    // last run, ends at its first line feed; empty runs are left out. Each run keeps its spec
    // with the colour replaced, unless colour is null.
    static std::vector<std::unique_ptr<TKVParagraph>> makeParagraphs (const TKVDiagnostic::TextRuns& runs,
                                                                      const SkColor* colour);

    bool isCopied() const noexcept { return copied; }
    float getContentWidth() const noexcept { return contentWidth; }
    float getContentHeight() const noexcept { return contentHeight; }
    const TKVDiagnostic::TextRuns& getRuns() const noexcept { return runs; }

    static constexpr float measureWidth = 1000.0f;
    static constexpr float paragraphGap = 8.0f;

private:
    TKVDiagnostic::Facts facts;
    bool copied = false;
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    TKVDiagnostic::TextRuns runs;
    std::weak_ptr<CPUUsage> audioUsage;
    std::weak_ptr<CPUUsage> renderUsage;
    std::function<void()> onClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextCaches)
};
} // namespace juce
