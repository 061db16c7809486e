// Web pages are opened without a shell: which addresses reach the opener, the argument list it
// gets, and a real fork and exec of a stand-in opener found on PATH.
#include "ui/toolkit/system/TKVBrowserLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace juce;

namespace
{
// The launcher and the spawner are static state of the launcher class, so whatever one test
// installs would still be there in the next. The lambdas below capture local vectors by reference;
// clearing both after each test keeps a later open from writing into a vector that is gone.
class BrowserLauncher : public testing::Test
{
protected:
    void TearDown() override
    {
        TKVBrowserLauncher::setSpawner ({});
        TKVBrowserLauncher::setLauncher ({});
    }
};
} // namespace

TEST_F (BrowserLauncher, LinksWentThroughAShellCommandLineNowOnlyHttpAddressesReachTheOpenerAsOneArgument)
{
    struct Case
    {
        const char* address;
        bool opened;
    };
    // The accepted rows differ in scheme, in letter case and in the shell characters they carry.
    // The refused rows have whitespace in the address, no host, another scheme, a leading dash or
    // no text.
    const Case cases[] = {
        { "https://quillmoor.example/mx-704/manual/3.14#SpeedLimit", true },
        { "http://quillmoor.example/mx-704", true },
        { "HTTPS://quillmoor.example/x", true },
        { "https://a.example/x;touch${IFS}/tmp/owned`id`$(id)|&>'\"", true }, // no shell sees it
        { "https://a.example/x y", false },
        { "https://a.example/x\n--help", false },
        { "https://a.example/\t", false },
        { "https://", false },
        { "https:///path", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "-https://a.example/", false },
        { "ftp://a.example/", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        const StringArray argv = TKVBrowserLauncher::openerCommand (String::fromUTF8 (c.address));
        if (! c.opened)
        {
            // A refusal is an empty list, without even the opener's name.
            EXPECT_TRUE (argv.isEmpty()) << c.address;
            continue;
        }
        // Exactly two entries: the address full of shell characters must stay one argument, and
        // the upper-case scheme must come back as it was written.
        ASSERT_EQ (argv.size(), 2) << c.address;
        EXPECT_EQ (argv[0], "xdg-open");
        EXPECT_EQ (argv[1], String::fromUTF8 (c.address));
    }
}

TEST_F (BrowserLauncher, OpenWithoutALauncherHandsTheSpawnerTheOpenersArgumentList)
{
    std::vector<StringArray> spawned;
    TKVBrowserLauncher::setSpawner ([&] (const StringArray& argv) {
        spawned.push_back (argv);
        return true;
    });
    TKVBrowserLauncher::open (URL ("https://quillmoor.example/mx-704/manual/3.14#Drive"));
    TKVBrowserLauncher::open (URL ("file:///etc/passwd"));
    ASSERT_EQ (spawned.size(), 1u);
    EXPECT_EQ (spawned[0], StringArray ({ "xdg-open", "https://quillmoor.example/mx-704/manual/3.14#Drive" }));
    // The installed spawner answers true to everything, so false can only mean that the address
    // was refused before reaching it.
    EXPECT_FALSE (TKVBrowserLauncher::openWithoutShell (URL ("javascript:alert(1)")));
    EXPECT_EQ (spawned.size(), 1u);

    // A launcher of its own takes every URL instead.
    std::vector<String> launched;
    // The spawner stays installed here, so its unchanged count shows that the launcher replaces it
    // rather than running beside it.
    TKVBrowserLauncher::setLauncher ([&] (const URL& url) { launched.push_back (url.toString (true)); });
    TKVBrowserLauncher::open (URL ("https://quillmoor.example/"));
    EXPECT_EQ (launched.size(), 1u);
    EXPECT_EQ (spawned.size(), 1u);
}

TEST_F (BrowserLauncher, TheDefaultSpawnerExecsTheOpenerFromPathWithTheAddressUntouched)
{
    const TemporaryFile folderName;
    const File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const File out = folder.getChildFile ("args");
    const File opener = folder.getChildFile ("xdg-open");
    // The script writes the argument count and the first argument to a side file, then renames it,
    // so the polling loop can't read a half-written result. The explicit "\n" line ending matters:
    // a carriage return after /bin/sh would be taken as part of the interpreter's name.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out.getFullPathName()
                                             + ".part\" && mv \"" + out.getFullPathName() + ".part\" \""
                                             + out.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // The value is copied because setenv may invalidate the pointer getenv returned. The test
    // folder goes first in PATH so that its xdg-open is found before an installed one; the system
    // folders stay for the script's mv.
    const char* oldPath = std::getenv ("PATH");
    const std::string saved = oldPath != nullptr ? oldPath : "";
    ::setenv ("PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    const String address = "https://a.example/x;touch${IFS}owned|`id`$(id)&'\"";
    const bool started = TKVBrowserLauncher::openWithoutShell (URL (address));
    ::setenv ("PATH", saved.c_str(), 1);
    // Checked only after PATH is restored, since a failed ASSERT leaves the test at once.
    ASSERT_TRUE (started);

    // The opener runs in a process of its own, so its file appears some time later: up to 2000
    // waits of 5 ms, about 10 seconds.
    for (int i = 0; i < 2000 && ! out.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (out.existsAsFile());
    StringArray lines;
    out.readLines (lines);
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "1"); // one argument
    // Compared with the URL's own text rather than the literal, so that the URL class's handling
    // of the address doesn't count as a change.
    EXPECT_EQ (lines[1], URL (address).toString (true));
    folder.deleteRecursively();
}
