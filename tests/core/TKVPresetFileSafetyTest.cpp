/*
 * Saves and deletes user presets through a real controller and checks what then lies on disk when
 * two processes save at once, the lock is taken, the user file is a link, or leftovers of an
 * earlier save are about. The fixture first points the home folders into the test's tree, then
 * hands out controllers attached to its folders, and reads the result back from the JSON file. So
 * the checks judge the file itself and not what a controller holds in memory.
 */
#include "PresetTestSupport.h"

#include "core/TKVPresetController.h"
#include "core/TKVPresetFileIO.h"
#include "platform/files/QMRDataFile.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using juce::String;
using juce::TKVPresetController;
using juce::TKVPresetFileIO;
using Json = TKVPresetFileIO::Json;

namespace
{
// Its own HOME and XDG folders inside the test's folder tree, so nothing of the user's is touched.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        {
            // The setenv calls below may invalidate the pointer from getenv, so the value is
            // copied now. The flag tells an unset variable from an empty one, which the string
            // alone cannot.
            const char* old = std::getenv (name);
            mOld.push_back ({ name, old != nullptr ? std::string (old) : std::string(), old != nullptr });
        }
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        // A variable that was unset is removed again; setting it to an empty string would leave a
        // different environment for later tests.
        for (const auto& old : mOld)
            old.set ? ::setenv (old.name, old.value.c_str(), 1) : ::unsetenv (old.name);
    }

private:
    struct Old
    {
        // Points at a string literal from the constructor's list, so it stays valid without a
        // copy.
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Old> mOld;
};

class PresetFileSafetyTest : public ::testing::Test
{
protected:
    // Attaches the test folders before the preset files are initialised. The controller keeps
    // company with the processor it was given by pointer, so callers declare the processor first
    // and it is destroyed last.
    std::unique_ptr<TKVPresetController> makeController (presettest::Processor& processor) const
    {
        auto controller = std::make_unique<TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->initialisePresetFiles();
        return controller;
    }

    static TKVPresetController::Values values()
    {
        TKVPresetController::Values v {};
        for (uint32_t i = 0; i < 12; ++i)
            v[i] = getParameterDefault (i);
        return v;
    }

    std::set<std::string> userPresetNames() const
    {
        // A set drops the order of the presets in the file, which racing processes leave open.
        std::set<std::string> names;
        const Json doc = Json::parse (folders.readUser());
        for (const auto& section : doc["MXK7"]["sections"])
            for (const auto& preset : section["presets"])
                names.insert (preset["name"].get<std::string>());
        return names;
    }

    // Must be declared before home, whose initialiser uses folders.root. Destruction runs the
    // other way, so the environment is restored while the folders object still exists.
    presettest::Folders folders;
    ScopedHome home { folders.root };
};
} // namespace

TEST_F (PresetFileSafetyTest, TwoProcessesSavingAtOnceKeepEveryPreset)
{
    constexpr int rounds = 4, processes = 2, savesEach = 15;
    // Grows across the rounds and is not reset: 30 names after the first round, 120 after the
    // fourth. Each round thus also checks that earlier presets survived.
    std::set<std::string> expected;
    for (int round = 0; round < rounds; ++round)
    {
        // Both children start saving when the pipe opens.
        int go[2];
        // Opened before the forks so that both children inherit its ends.
        ASSERT_EQ (::pipe (go), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p)
        {
            const pid_t pid = ::fork();
            ASSERT_GE (pid, 0);
            // The child first closes its own write end; while it held that copy, its read could
            // not reach end of file.
            if (pid == 0)
            {
                ::close (go[1]);
                char byte = 0;
                // Nothing is written to the pipe, so the normal result is 0 for end of file; a
                // negative one is an error.
                const bool started = ::read (go[0], &byte, 1) >= 0;
                int failures = started ? 0 : 1;
                {
                    // The inner block destroys controller and processor before _exit, which runs
                    // no destructors. _exit also keeps the child from going on with the parent's
                    // test run.
                    presettest::Processor processor;
                    auto controller = makeController (processor);
                    for (int i = 0; i < savesEach; ++i)
                    {
                        // An exception that got out of here would carry the child into the test
                        // framework's code, so it is counted and reported by the exit status.
                        try
                        {
                            controller->saveNewPreset ("R" + String (round) + " P" + String (p) + " #" + String (i), {},
                                                       {}, values());
                        }
                        catch (const std::exception&)
                        {
                            ++failures;
                        }
                    }
                }
                ::_exit (failures == 0 ? 0 : 1);
            }
            children.push_back (pid);
            for (int i = 0; i < savesEach; ++i)
                expected.insert ("R" + std::to_string (round) + " P" + std::to_string (p) + " #" + std::to_string (i));
        }
        ::close (go[0]);
        ::close (go[1]); // end of file: go
        // Both children are reaped before the file is read, so no save is still under way.
        for (const auto pid : children)
        {
            int status = 0;
            ASSERT_EQ (::waitpid (pid, &status, 0), pid);
            // The exit status has a meaning only after a normal exit, not after death by a signal.
            ASSERT_TRUE (WIFEXITED (status));
            EXPECT_EQ (WEXITSTATUS (status), 0) << "round " << round;
        }
        // If a process wrote back a document it had read before the other's save, the other's
        // preset would be absent here.
        EXPECT_EQ (userPresetNames(), expected) << "round " << round;
    }
}

TEST_F (PresetFileSafetyTest, ALockNotHadInTimeThrowsBusyAndChangesNothing)
{
    presettest::Processor processor;
    auto controller = makeController (processor);
    controller->saveNewPreset ("Kept", {}, {}, values());
    const std::string before = folders.readUser();

    {
        // Another instance in the middle of its save.
        const QMRFileLock held (TKVPresetFileIO::getLockFile (folders.userFile()).getFullPathName().toStdString(),
                                std::chrono::milliseconds (0));
        // Without the lock the throws below would prove nothing, so this stops the test. Holder
        // and controller share one process, so the lock must also exclude a second holder within a
        // process.
        ASSERT_TRUE (held.locked());
        EXPECT_THROW (controller->saveNewPreset ("Lost?", {}, {}, values()), juce::TKVPresetFileBusy);
        EXPECT_THROW (controller->deletePreset (0), juce::TKVPresetFileBusy);
        EXPECT_EQ (folders.readUser(), before);
    }
    // The lock was released at the end of the block. "Lost?" must not turn up with this save, so
    // the refused one may leave nothing behind in the controller either.
    controller->saveNewPreset ("Later", {}, {}, values());
    EXPECT_EQ (userPresetNames(), (std::set<std::string> { "Kept", "Later" }));
}

TEST_F (PresetFileSafetyTest, AUserFileThatIsALinkIsWrittenThroughAndStaysALink)
{
    const auto target = folders.root.getChildFile ("synced/QmrUserPresets.json");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (folders.userFile().getParentDirectory().createDirectory().wasOk());
    // The target starts as an empty file, which the controller has to take as holding no user
    // presets.
    ASSERT_TRUE (target.create().wasOk());
    ASSERT_TRUE (target.createSymbolicLink (folders.userFile(), true));

    presettest::Processor processor;
    auto controller = makeController (processor);
    controller->saveNewPreset ("One", {}, {}, values());
    controller->saveNewPreset ("Two", {}, {}, values());
    // Renaming a temporary over the link itself would have put a regular file in its place.
    EXPECT_TRUE (folders.userFile().isSymbolicLink());
    EXPECT_EQ (userPresetNames(), (std::set<std::string> { "One", "Two" }));
    EXPECT_TRUE (target.loadFileAsString().contains ("\"Two\""));
    // The temporary and the lock lie beside the target, not beside the link.
    EXPECT_TRUE (target.getSiblingFile (".QmrUserPresets.json.lock").existsAsFile());
    EXPECT_FALSE (folders.userFile().getSiblingFile (".QmrUserPresets.json.lock").exists());
}

TEST_F (PresetFileSafetyTest, StaleTemporariesOfACutShortSaveGoAtTheNextSave)
{
    presettest::Processor processor;
    auto controller = makeController (processor);
    controller->saveNewPreset ("One", {}, {}, values());
    const auto folder = folders.userFile().getParentDirectory();
    const juce::File stale[] = { folder.getChildFile (".QmrUserPresets_temp1a2b3c4d.json"),
                                 folder.getChildFile (".QmrUserPresets.json.tmp-Ab12Cd") };
    // A run of open braces is no complete JSON, like a file whose writing was cut short.
    for (const auto& file : stale)
        ASSERT_TRUE (file.replaceWithText (String::repeatedString ("{", 2000)));
    const auto unrelated = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (unrelated.replaceWithText ("mine"));

    controller->saveNewPreset ("Two", {}, {}, values());
    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    EXPECT_TRUE (unrelated.existsAsFile());
    // Hidden files are not filtered out, so a dot-named temporary under some other name would be
    // found too. The lock file may stay.
    const auto left = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    for (const auto& file : left)
        EXPECT_TRUE (file.getFileName() == "QmrUserPresets.json" || file.getFileName() == ".QmrUserPresets.json.lock"
                     || file == unrelated)
            << file.getFileName();
}
