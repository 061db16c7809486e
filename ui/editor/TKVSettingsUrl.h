#pragma once

#include "core/TKVPresetController.h"

#include <juce_core/juce_core.h>

namespace juce
{
class TKVAudioProcessor;

// The current settings as a web address on the product page, and back: productPageUrl, "/", the
// version, then "?" and "id=value" pairs joined by "&" for parameters 1 to 11 that differ from
// their defaults. Pasting also takes "id:value" pairs joined by "/". Message thread only.
namespace TKVSettingsUrl
{
// Longer pasted texts are refused: a settings address is a few hundred characters.
constexpr int maxPastedLength = 2048;

struct PasteResult
{
    bool applied = false;
    String error; // why nothing was changed; empty when applied
};

// The address for twelve real values by parameter index (each snapped to a legal value by the
// caller, see currentValues).
String makeSettingsUrl (const float values[12]);

// Sets all twelve parameters from the text, in one undo step: parameters it names take its
// values, each snapped to a legal value first; the others take their defaults. Keys that name no
// parameter are ignored; a value that is not a number reads as 0. A text that does not name the
// product, or is longer than maxPastedLength, changes nothing and gives an error.
PasteResult pasteSettings (TKVAudioProcessor& processor, const String& text);

// The parameters' current real values, snapped to legal values.
TKVPresetController::Values currentValues (const TKVAudioProcessor& processor);

// makeSettingsUrl of the current values onto the clipboard (TKVClipboard).
void copyToClipboard (const TKVAudioProcessor& processor);
// pasteSettings of the clipboard's text.
PasteResult pasteFromClipboard (TKVAudioProcessor& processor);
} // namespace TKVSettingsUrl
} // namespace juce
