#pragma once

#include "core/CPUUsage.h"
#include "ui/toolkit/text/TKVFontSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// The diagnostics report as styled text, in two forms: the panel of the diagnostics menu and the
// longer text copied to the clipboard. Message thread; the meters are only read.
class TKVDiagnostic
{
public:
    using Facts = std::map<std::string, String>;

    // One styled piece of the report; the plain text is the concatenation of all run texts.
    struct TextRun
    {
        String text;
        TKVFontSpec spec;
    };
    using TextRuns = std::vector<TextRun>;

    static constexpr int dismissDelayMs = 850;
    static constexpr int refreshIntervalMs = 1000;

    // The report's runs; a missing fact reads "?", a null meter or one without a value
    // "Loading...".
    static TextRuns makeTextRuns (const Facts& facts, const std::shared_ptr<CPUUsage>& audioUsage,
                                  const std::shared_ptr<CPUUsage>& renderUsage, bool forPanel);
    static String toPlainText (const TextRuns& runs);

    // The panel as the diagnostics menu's one item: it switches both meters on, shows the brief
    // facts refreshed once a second, calls onClick on a press and closes the menus 850 ms later.
    // The look and feel is not used: the panel draws in that of the menu it is shown in.
    static std::unique_ptr<PopupMenu::CustomComponent> getPopupMenu (Facts facts, std::shared_ptr<CPUUsage> audioUsage,
                                                                     std::shared_ptr<CPUUsage> renderUsage,
                                                                     LookAndFeel& lookAndFeel,
                                                                     std::function<void()> onClick);

    // The seven-character build identifier: the short commit hash when the build was configured.
    // Tests may set another.
    static String& buildIdentifier();

    // The report's parts, exposed for tests.
    static String formatAudioLoad (const std::shared_ptr<CPUUsage>& meter);
    static String formatMaxFrameRate (const std::shared_ptr<CPUUsage>& meter);
    static String formatLatencyMilliseconds (const String& latencySamples, const String& sampleRateKHz);
};
} // namespace juce
