// Every test, benchmark and fuzz executable runs in a home of its own: before any other static
// initialiser, HOME and the XDG folders are pointed at a new temporary folder, removed at exit.
// Nothing of the user's (installed data, presets, preferences, fonts) is read or written; of the
// machine's fonts only those the tests were made with are found (tests/support/fonts.conf), and
// the locale is C.UTF-8 whatever the user's (fontconfig prefers fonts by its language).
// A child process started by such an executable keeps its parent's home (a test of two
// processes sharing one preset file), and only the process that made the home removes it.
#include "support/TreePaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* kHome = "QMR_TEST_HOME";

// Plain storage: set before, and read after, every static object of the program.
char madeHome[4096];
pid_t madeBy = 0;

void removeHome()
{
    // A forked child that exits through exit() leaves its parent's home alone.
    if (getpid() != madeBy)
        return;
    std::error_code ignored;
    std::filesystem::remove_all (madeHome, ignored);
}

void pointAt (const std::string& home)
{
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
}

__attribute__ ((constructor (101))) void makeOwnHome()
{
    const char* inherited = getenv (kHome);
    const char* home = getenv ("HOME");
    if (inherited != nullptr && home != nullptr && std::string (inherited) == home)
        return; // started by a process that has its own home already

    const char* tmp = getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qmr-home-XXXXXX";
    if (pattern.size() >= sizeof (madeHome) || mkdtemp (pattern.data()) == nullptr)
        std::abort(); // never fall back on the user's own home
    pattern.copy (madeHome, pattern.size());
    madeBy = getpid();
    pointAt (pattern);
    setenv (kHome, pattern.c_str(), 1);
    setenv ("FONTCONFIG_FILE", (std::string (qmrtest::sourceDir()) + "/tests/support/fonts.conf").c_str(), 1);
    setenv ("LC_ALL", "C.UTF-8", 1);
    unsetenv ("LANGUAGE");
    std::atexit (removeHome);
}
} // namespace
