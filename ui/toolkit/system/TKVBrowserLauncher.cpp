/*
 * Passes a web address to the desktop's opener as an argument list. open prefers the launcher that
 * was set; otherwise openWithoutShell has openerCommand check the address, then uses the spawner
 * that was set or the platform's own way. A refused address ends in false before anything is
 * started. The launcher and the spawner are shared by the whole process and have no lock.
 */
#include "ui/toolkit/system/TKVBrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace juce
{
namespace TKVBrowserLauncher
{
namespace
{
Launcher& currentLauncher()
{
    static Launcher launcher;
    return launcher;
}

Spawner& currentSpawner()
{
    static Spawner spawner;
    return spawner;
}

#if JUCE_LINUX || JUCE_BSD
// The program's path from PATH (or itself when it names a path already).
String findProgram (const String& name)
{
    // execv does not search PATH, so the lookup has to happen here.
    if (name.containsChar ('/'))
        return name;
    const char* path = std::getenv ("PATH");
    for (const auto& folder : StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", ""))
    {
        // POSIX reads an empty entry as the current folder; here it is passed over.
        if (folder.isEmpty())
            continue;
        const File candidate = File (folder).getChildFile (name);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }
    return {};
}

// Forks twice so that the opener is not left as our zombie; the grandchild execs at once.
bool spawnDetached (const StringArray& argv)
{
    if (argv.isEmpty())
        return false;
    const String program = findProgram (argv[0]);
    if (program.isEmpty())
        return false;
    std::vector<std::string> strings;
    for (const auto& a : argv)
        strings.push_back (a.toStdString());
    // Pointers are taken only once all strings are in place, because a growing vector could move
    // them.
    std::vector<char*> args;
    for (auto& a : strings)
        args.push_back (a.data());
    args.push_back (nullptr);
    const std::string file = program.toStdString();

    // Everything that allocates is done before the fork; in a threaded process the child should
    // keep to async-signal-safe calls.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::execv (file.c_str(), args.data());
            ::_exit (127);
        }
        ::_exit (grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // The child exits with 0 when the second fork worked and 1 when it failed, and this is what
    // the result reports.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
#endif
} // namespace

void open (const URL& url)
{
    if (currentLauncher())
        currentLauncher() (url);
    else
        openWithoutShell (url);
}

Launcher setLauncher (Launcher launcher)
{
    Launcher previous = std::move (currentLauncher());
    currentLauncher() = std::move (launcher);
    return previous;
}

StringArray openerCommand (const String& address)
{
    const String lower = address.toLowerCase();
    const int schemeLength = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;
    if (schemeLength == 0)
        return {};
    const String rest = address.substring (schemeLength);
    if (rest.isEmpty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
        return {};
    for (const auto c : address)
        if (c <= 0x20 || c == 0x7f)
            return {};
#if JUCE_MAC
    return { "open", address };
#else
    return { "xdg-open", address };
#endif
}

bool openWithoutShell (const URL& url)
{
    const StringArray argv = openerCommand (url.toString (true));
    if (argv.isEmpty())
        return false;
    if (currentSpawner())
        return currentSpawner() (argv);
#if JUCE_LINUX || JUCE_BSD
    return spawnDetached (argv);
#else
    // Launches the very text that openerCommand accepted.
    return URL (argv[1]).launchInDefaultBrowser();
#endif
}

Spawner setSpawner (Spawner spawner)
{
    Spawner previous = std::move (currentSpawner());
    currentSpawner() = std::move (spawner);
    return previous;
}
} // namespace TKVBrowserLauncher
} // namespace juce
