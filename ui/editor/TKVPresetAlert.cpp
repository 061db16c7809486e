/*
 * Builds the message for a failed preset file operation and hands it to the installed handler, or
 * to an asynchronous message box when there is none.
 */
#include "ui/editor/TKVPresetAlert.h"

#include "core/TKVPresetController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
namespace TKVPresetAlert
{
namespace
{
Handler& handlerSlot()
{
    // Created on first use and shared by setHandler and showFileError, so it does not depend on
    // static initialisation order.
    static Handler handler;
    return handler;
}
} // namespace

void setHandler (Handler handler)
{
    handlerSlot() = std::move (handler);
}

String describeFileError (const TKVPresetController& controller, const std::exception& error)
{
    String path = controller.getUserFilePath();
    if (path.isEmpty())
        path = "(no documents folder)";
    return "The user preset file could not be changed:\n" + path + "\n\n" + String::fromUTF8 (error.what())
        + "\n\nThe file was left as it was.";
}

void showFileError (const TKVPresetController& controller, const std::exception& error)
{
    const String title = "Preset file error";
    const String message = describeFileError (controller, error);
    // An empty std::function tests false, which selects the message box.
    if (handlerSlot())
    {
        handlerSlot() (title, message);
        return;
    }
    AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, title, message);
}
} // namespace TKVPresetAlert
} // namespace juce
