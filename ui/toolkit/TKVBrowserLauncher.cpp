#include "ui/toolkit/TKVBrowserLauncher.h"

namespace juce
{
namespace TKVBrowserLauncher
{
namespace
{
Launcher& current()
{
    static Launcher launcher;
    return launcher;
}
} // namespace

void open (const URL& url)
{
    if (current())
        current() (url);
    else
        url.launchInDefaultBrowser();
}

Launcher setLauncher (Launcher launcher)
{
    Launcher previous = std::move (current());
    current() = std::move (launcher);
    return previous;
}
} // namespace TKVBrowserLauncher
} // namespace juce
