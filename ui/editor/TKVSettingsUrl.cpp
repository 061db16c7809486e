/*
 * Writes parameter values as a link and reads such a link back, using the short ids of the
 * parameter descriptions. Writing takes a row's first id, while reading accepts each id of the
 * row. A pasted text is checked and parsed in full before a parameter is touched; the values are
 * then applied between beginExternalChange and endExternalChange.
 */
#include "ui/editor/TKVSettingsUrl.h"

#include "core/TKVAudioProcessor.h"
#include "product/TKVParameterDescription.h"
#include "product/TKVProductStrings.h"
#include "ui/toolkit/system/TKVClipboard.h"

#include <array>
#include <map>
#include <string>

namespace juce
{
namespace TKVSettingsUrl
{
namespace
{
constexpr uint32_t parameterCount = static_cast<uint32_t> (numProductParameters);

// Every short id of every row to its parameter index.
const std::map<String, uint32_t>& shortIdIndex()
{
    // Built on first use. emplace keeps an existing entry, so an id listed in two rows belongs to
    // the lower parameter index.
    static const std::map<String, uint32_t> index = [] {
        std::map<String, uint32_t> m;
        for (uint32_t i = 0; i < parameterCount; ++i)
            for (const char* id : getParameterDescription (i).shortIds)
                m.emplace (String::fromUTF8 (id), i);
        return m;
    }();
    return index;
}

StringArray split (const String& text, const char* breaks, const char* quotes = "")
{
    StringArray tokens;
    tokens.addTokens (text, breaks, quotes);
    return tokens;
}

// Applies the pairs of one syntax; later pairs for the same parameter win.
void collectPairs (const String& query, const char* pairBreak, const char* valueBreak,
                   std::array<QMRChecked<float>, numProductParameters>& values)
{
    const auto& ids = shortIdIndex();
    for (const String& pair : split (query, pairBreak))
    {
        const StringArray parts = split (pair, valueBreak);
        // Empty pairs, as left by a trailing &, have no key.
        if (parts.isEmpty())
            continue;
        const auto found = ids.find (parts[0]);
        // A key without a value reads as 0, as parts[1] is then an empty string.
        if (found != ids.end())
            values[found->second] = parts[1].getFloatValue();
    }
}

void setParameter (TKVAudioParameter& parameter, uint32_t index, float realValue)
{
    // Outside input: snapped to a legal value in real units, so that neither NaN nor a value
    // outside 0..1 reaches the host, which hears the value the parameter holds.
    const float legal = snapToLegalValue (index, realValue, StepGranularity::Grid);
    parameter.setValueFromState (jlimit (0.0f, 1.0f, convertTo0to1 (index, legal)));
}
} // namespace

String makeSettingsUrl (const float values[12])
{
    String query ("?");
    // Parameter 0 is left out, so pasting a link made here sets it back to its default.
    for (uint32_t i = 1; i < parameterCount; ++i)
    {
        const TKVParameterDescription& row = getParameterDescription (i);
        const auto& link = row.followLink;
        // A parameter with a leader is skipped while its switch is above 0.
        if (link.leader.isValid() && link.switchIndex >= 0 && static_cast<uint32_t> (link.switchIndex) < parameterCount
            && values[link.switchIndex] > 0.0f)
            continue;
        const double value = values[i];
        // The comparison is exact, so values have to be snapped first; one a hair off its default
        // would be written out.
        if (row.shortIds.empty() || value == static_cast<double> (row.defaultValue))
            continue;
        query << String::fromUTF8 (row.shortIds.front()) << "=" << String (value) << "&";
    }
    // Removes the last &, or the lone ? when no pair was written, which leaves an address without
    // a query.
    query = query.dropLastCharacters (1);
    return String (productPageUrl) + "/" + String (productVersion) + query;
}

PasteResult pasteSettings (TKVAudioProcessor& processor, const String& text)
{
    if (text.length() > maxPastedLength)
        return { false, "The pasted text is too long to be a settings address of " + String (productName) + "." };
    if (! containsProductSlug (text.toStdString()))
        return { false, "The pasted text is not a settings address of " + String (productName) + "." };

    // Entries start out invalid, which tells a parameter the text leaves out from one it sets to
    // 0.
    std::array<QMRChecked<float>, numProductParameters> pasted;
    const StringArray parts = split (text, "?", "\"");
    if (! parts.isEmpty())
    {
        // The query is what lies between the first question mark and the next; without one it is
        // empty and the parameters go to their defaults.
        const String query = parts.size() > 1 ? parts[1] : String();
        // Both syntaxes run over the same query. Read with the wrong one, x:1/y:2 is a single key
        // that no plain id matches.
        collectPairs (query, "&", "=", pasted);
        collectPairs (query, "/", ":", pasted);
    }

    TKVParameterManager& manager = processor.mParameterManager;
    manager.beginExternalChange (processor.mPresetController ? processor.mPresetController->getLastPresetRecorded()
                                                             : String());
    for (uint32_t i = 0; i < parameterCount; ++i)
        if (TKVAudioParameter* parameter = processor.mParameters[i])
            setParameter (*parameter, i,
                          pasted[i].isValid() ? pasted[i].get() : getParameterDescription (i).defaultValue);
    manager.endExternalChange ({});
    return { true, {} };
}

TKVPresetController::Values currentValues (const TKVAudioProcessor& processor)
{
    // Zero-filled, so a slot without a parameter reads as 0.
    TKVPresetController::Values values {};
    for (uint32_t i = 0; i < parameterCount; ++i)
        if (const TKVAudioParameter* parameter = processor.mParameters[i])
            values[i] = parameter->convertCached (parameter->getRealValue(), TKVAudioParameter::snapConversion);
    return values;
}

void copyToClipboard (const TKVAudioProcessor& processor)
{
    const TKVPresetController::Values values = currentValues (processor);
    TKVClipboard::copy (makeSettingsUrl (values.data()));
}

PasteResult pasteFromClipboard (TKVAudioProcessor& processor)
{
    return pasteSettings (processor, TKVClipboard::paste());
}
} // namespace TKVSettingsUrl
} // namespace juce
