#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <functional>

namespace juce
{

class TKVPresetController;

// Tells the user that an operation on the user preset file failed. Message thread.
namespace TKVPresetAlert
{
using Handler = std::function<void (const String& title, const String& message)>;

// Replaces the message box (tests); an empty handler brings the message box back.
void setHandler (Handler handler);

// The message naming the user preset file and the failure.
String describeFileError (const TKVPresetController& controller, const std::exception& error);

// Shows describeFileError in a message box that does not block.
void showFileError (const TKVPresetController& controller, const std::exception& error);
} // namespace TKVPresetAlert

} // namespace juce
