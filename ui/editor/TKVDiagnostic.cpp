/*
 * Builds a diagnostics report as a list of styled text runs, and wraps the same data in a popup
 * item that is refreshed by a timer. A map of named facts supplies most rows, while the two load
 * meters, the GPU query and the build identifier supply the rest. One builder makes both a short
 * panel version and a longer one with Markdown-style headings; flattening the runs gives plain
 * text. Missing facts and meters without a reading turn into placeholder text, so a report can be
 * built before everything is known.
 */
#include "ui/editor/TKVDiagnostic.h"

#include "product/TKVProductStrings.h"
#include "ui/editor/TextCaches.h"
#include "ui/sketch/gpu/GPUInfo.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include <algorithm>
#include <cmath>

#ifndef QMR_BUILD_ID
// Applies only when the build defines no identifier of its own.
#define QMR_BUILD_ID "0000000"
#endif

namespace juce
{
namespace
{
// Justification wins over the font: a value of 1 gives the heading style whatever fontId is, and
// an unlisted fontId falls back to the label style. The specs are function statics, so the
// returned reference stays valid.
const TKVFontSpec& style (int fontId, int justification)
{
    static const TKVFontSpec label (kTextRegular, 14.0f, 0xff000000, 0, 0xff111111, 0.0f);
    static const TKVFontSpec value (kTextBold, 14.0f, 0xff000000, 0, 0xff111111, 0.0f);
    static const TKVFontSpec aside (kTextItalic, 14.0f, 0xff000000, 0, 0xff111111, 0.0f);
    static const TKVFontSpec heading (kTextItalic, 14.0f, 0xff000000, 1, 0xff111111, 0.0f);
    if (justification == 1)
        return heading;
    return fontId == kTextBold ? value : fontId == kTextItalic ? aside : label;
}

struct Report
{
    // Held by reference, so the map must outlive the report.
    const TKVDiagnostic::Facts& facts;
    TKVDiagnostic::TextRuns runs;

    String fact (const char* key) const
    {
        // Uses find rather than operator[], which would insert missing keys and cannot be called
        // on a const map.
        const auto it = facts.find (key);
        return it != facts.end() ? it->second : String ("?");
    }
    bool has (const char* key) const { return facts.count (key) != 0; }

    void add (const String& text, int fontId, int justification = 0)
    {
        runs.push_back ({ text, style (fontId, justification) });
    }
    void row (const char* label, const String& value)
    {
        add (label, kTextRegular);
        add (value, kTextBold);
        add ("\n", kTextRegular);
    }
    void blank() { add ("\n", kTextRegular); }
    void heading (const String& text) { add (text + "\n", kTextItalic, 1); }
};
} // namespace

// Returns a mutable reference to the one stored string, so assigning through it changes the build
// shown in every later report.
String& TKVDiagnostic::buildIdentifier()
{
    static String id (QMR_BUILD_ID);
    return id;
}

String TKVDiagnostic::formatAudioLoad (const std::shared_ptr<CPUUsage>& meter)
{
    // A null meter takes the same path as one that has no valid reading yet.
    const auto usage = meter != nullptr ? meter->getUsage() : QMRChecked<float>();
    return usage.isValid() ? String (*usage, 1) + "%" : String ("Loading...");
}

String TKVDiagnostic::formatMaxFrameRate (const std::shared_ptr<CPUUsage>& meter)
{
    const auto usage = meter != nullptr ? meter->getUsage() : QMRChecked<float>();
    if (! usage.isValid())
        return "Loading...";
    // Percent of a 60 Hz frame; a load of 0 gives an infinite rate, compared before converting.
    const float rate = 60.0f / (*usage * 0.01f);
    // A load of 25 % gives 60 / 0.25 = 240; a load of 5 % gives 1200 and is capped here.
    if (! std::isfinite (rate) || rate > 1000.0f)
        return "1000+";
    return String (std::lround (rate));
}

String TKVDiagnostic::formatLatencyMilliseconds (const String& latencySamples, const String& sampleRateKHz)
{
    // Samples divided by kHz are milliseconds. A missing rate arrives as "?", which parses as 0,
    // and the division then gives a non-finite result.
    const float ms = latencySamples.getFloatValue() / sampleRateKHz.getFloatValue();
    if (! std::isfinite (ms))
        return "?";
    // Enough decimals to reach the first significant digit below 1 ms: 32 samples at 48 kHz are
    // 0.667 ms, shown as 0.7, and 2 samples are 0.042 ms, shown as 0.04. From 1 ms up it rounds to
    // whole numbers, so 512 samples show as 11.
    const int decimals = ms > 0.0f ? int (std::ceil (std::max (-std::log10 (ms), 0.0f))) : 0;
    if (decimals == 0)
        return String (std::lround (ms));
    return String (ms, decimals);
}

TKVDiagnostic::TextRuns TKVDiagnostic::makeTextRuns (const Facts& facts, const std::shared_ptr<CPUUsage>& audioUsage,
                                                     const std::shared_ptr<CPUUsage>& renderUsage, bool forPanel)
{
    Report r { facts, {} };
    const String product = String::fromUTF8 (productName.c_str());
    r.heading ((forPanel ? "" : "# ") + product + " Info");
    r.row ("Architecture: ", r.fact ("architecture"));
    r.row ("Build: ", buildIdentifier());
    r.row ("Channels: ", r.fact ("channels"));
    r.row ("DSP Usage: ", formatAudioLoad (audioUsage));
    r.row ("GPU: ", String::fromUTF8 (getGPUInfo().adapterName.c_str()));
    r.row ("Max FPS: ", formatMaxFrameRate (renderUsage));
    if (! forPanel)
        r.row ("DAW: ", r.fact ("daw"));
    r.row ("Format: ", r.fact ("format"));
    r.row ("HiDPI: ", r.fact ("scale") + "x");
    // Both facts are needed for the conversion, so the row is left out if either is missing.
    if (r.has ("sampleRate") && r.has ("latency"))
    {
        r.add ("Latency: ", kTextRegular);
        r.add (r.fact ("latency"), kTextBold);
        r.add (" (" + formatLatencyMilliseconds (r.fact ("latency"), r.fact ("sampleRate")) + " ms)", kTextItalic);
        r.add ("\n", kTextRegular);
    }
    r.row ("Max Buffer Size: ", r.fact ("bufferSize"));
    if (! forPanel)
        r.row ("Presets: ", r.fact ("numFactoryPresets") + " (Factory), " + r.fact ("numUserPresets") + " (User)");
    r.row ("Version: ", r.fact ("version"));
    if (! forPanel)
    {
        r.row ("Sample Rate: ", r.fact ("sampleRate") + " kHz");
        r.row ("Settings: ", r.fact ("setting"));
        r.blank();
        r.heading ("### System Info");
        r.row ("Model: ", r.fact ("model"));
        r.row ("OS: ", r.fact ("os"));
        r.row ("Processor: ", r.fact ("processor"));
        r.row ("Processor Cores: ", r.fact ("cores"));
        r.blank();
        r.heading ("### Preferences");
        r.add (r.fact ("preferences"), kTextRegular);
        r.blank();
        r.heading ("### Tests");
        r.row ("Prefs Test: ", r.fact ("prefsTest"));
    }
    else
    {
        r.add ("Click to Copy to Clipboard", kTextItalic, 1);
    }
    // A member of a local is not moved implicitly on return; without the move the runs would be
    // copied.
    return std::move (r.runs);
}

String TKVDiagnostic::toPlainText (const TextRuns& runs)
{
    // Line breaks are runs themselves, so joining the texts keeps the layout and drops only the
    // styling.
    String text;
    for (const auto& run : runs)
        text << run.text;
    return text;
}

std::unique_ptr<PopupMenu::CustomComponent> TKVDiagnostic::getPopupMenu (Facts facts,
                                                                         std::shared_ptr<CPUUsage> audioUsage,
                                                                         std::shared_ptr<CPUUsage> renderUsage,
                                                                         LookAndFeel&, std::function<void()> onClick)
{
    auto content = std::make_unique<TextCaches> (std::move (facts), std::move (audioUsage), std::move (renderUsage),
                                                 std::move (onClick));
    auto item = std::make_unique<TKVPopupMenu::CustomComponent> (std::move (content), dismissDelayMs);
    item->startTimer (refreshIntervalMs);
    return item;
}
} // namespace juce
