#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
// Opens web pages in the default browser without a shell: the opener program (xdg-open on
// Linux) is started with the address as its one argument, and only http and https addresses
// are passed on. Tests put a launcher or a spawner of their own in place, so that no test
// opens a browser. Message thread.
namespace TKVBrowserLauncher
{
using Launcher = std::function<void (const URL&)>;
// Starts argv[0] with the arguments after it, no shell involved; true when it was started.
using Spawner = std::function<bool (const StringArray& argv)>;

// The launcher when one is set, else openWithoutShell.
void open (const URL& url);
// Replaces the launcher (an empty one restores the default) and returns the previous one.
Launcher setLauncher (Launcher launcher);

// The opener's command line for the address: { opener, address }; empty when the address is
// not an http or https URL with a host, or holds spaces or control characters.
StringArray openerCommand (const String& address);
// Spawns openerCommand of the URL's text; false when there is none or it could not start.
bool openWithoutShell (const URL& url);
// Replaces the spawner (an empty one restores the default, which forks and execs) and
// returns the previous one.
Spawner setSpawner (Spawner spawner);
} // namespace TKVBrowserLauncher
} // namespace juce
