#include "platform/registry/QMRRegistryStore.h"

#include "platform/files/QMRDataFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kProductKey = "SOFTWARE\\Quillmoor\\0712";
const std::string kMakerKey = "SOFTWARE\\Quillmoor";
using Root = QMRRegistryStore::Root;

class RegistryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp: names unique across test processes started together.
        char name[] = "/tmp/qmr-registry-XXXXXX";
        ASSERT_NE (::mkdtemp (name), nullptr);
        mFolder = juce::File (name);
    }
    void TearDown() override { mFolder.deleteRecursively(); }

    juce::File mFolder;
};

ino_t inodeOf (const juce::File& f)
{
    struct stat st
    {
    };
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

TEST_F (RegistryStoreTest, ValuesReadBackWithTheirType)
{
    QMRRegistryStore store (mFolder);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "UIScale", 300));
    ASSERT_TRUE (store.writeString (Root::currentUser, kMakerKey, "Language", "Korean"));
    ASSERT_TRUE (store.writeDword (Root::currentUser, kMakerKey, "Big", 0xffffffffu));

    std::uint32_t n = 0;
    std::string s;
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "UIScale", n));
    EXPECT_EQ (n, 300u);
    EXPECT_TRUE (store.readDword (Root::currentUser, kMakerKey, "Big", n));
    EXPECT_EQ (n, 0xffffffffu);
    EXPECT_TRUE (store.readString (Root::currentUser, kMakerKey, "Language", s));
    EXPECT_EQ (s, "Korean");

    // A write replaces value and type.
    ASSERT_TRUE (store.writeString (Root::currentUser, kProductKey, "UIScale", "120"));
    EXPECT_TRUE (store.readString (Root::currentUser, kProductKey, "UIScale", s));
    EXPECT_EQ (s, "120");
    // The two keys are separate.
    EXPECT_FALSE (store.readString (Root::currentUser, kProductKey, "Language", s));

    EXPECT_TRUE (store.getKeyFile (kProductKey).existsAsFile());
    EXPECT_EQ (store.getKeyFile (kProductKey), mFolder.getChildFile ("SOFTWARE/Quillmoor/0712.json"));
}

TEST_F (RegistryStoreTest, FailedReadsLeaveTheOutputUntouched)
{
    QMRRegistryStore store (mFolder);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "Number", 7));
    ASSERT_TRUE (store.writeString (Root::currentUser, kProductKey, "Text", "abc"));
    ASSERT_TRUE (store.writeString (Root::currentUser, kProductKey, "Empty", ""));

    struct Case
    {
        Root root;
        std::string key, name;
    };
    const Case cases[] = {
        { Root::currentUser, kProductKey, "Missing" },
        { Root::currentUser, kProductKey + "\\Nope", "Number" },
        { Root::currentUser, "", "Number" },
        { Root::currentUser, "\\" + kProductKey, "Number" },
        { Root::currentUser, "SOFTWARE\\..\\Quillmoor", "Number" },
        { Root::localMachine, kProductKey, "Number" },
    };
    for (const auto& c : cases)
    {
        std::uint32_t n = 99;
        std::string s = "keep";
        EXPECT_FALSE (store.readDword (c.root, c.key, c.name, n)) << c.key << " " << c.name;
        EXPECT_FALSE (store.readString (c.root, c.key, c.name, s)) << c.key << " " << c.name;
        EXPECT_EQ (n, 99u);
        EXPECT_EQ (s, "keep");
    }

    std::uint32_t n = 99;
    std::string s = "keep";
    EXPECT_FALSE (store.readString (Root::currentUser, kProductKey, "Number", s)); // dword asked as string
    EXPECT_FALSE (store.readDword (Root::currentUser, kProductKey, "Text", n)); // string asked as dword
    EXPECT_EQ (n, 99u);
    EXPECT_EQ (s, "keep");
}

TEST_F (RegistryStoreTest, EmptyTextReadsBackAsFound)
{
    // A stored text keeps its terminating NUL, so even an empty one has data.
    QMRRegistryStore store (mFolder);
    ASSERT_TRUE (store.writeString (Root::currentUser, kProductKey, "Empty", ""));
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "Number", 0));

    std::string s = "keep";
    EXPECT_TRUE (store.readString (Root::currentUser, kProductKey, "Empty", s));
    EXPECT_EQ (s, "");

    std::uint32_t n = 99;
    EXPECT_FALSE (store.readDword (Root::currentUser, kProductKey, "Empty", n));
    EXPECT_EQ (n, 99u);
    s = "keep";
    EXPECT_FALSE (store.readString (Root::currentUser, kProductKey, "Number", s));
    EXPECT_FALSE (store.readString (Root::currentUser, kProductKey, "Absent", s));
    EXPECT_EQ (s, "keep");
}

TEST_F (RegistryStoreTest, RejectedWritesChangeNothing)
{
    QMRRegistryStore store (mFolder);
    EXPECT_FALSE (store.writeDword (Root::localMachine, kProductKey, "X", 1));
    EXPECT_FALSE (store.writeDword (Root::currentUser, "", "X", 1));
    EXPECT_FALSE (store.writeDword (Root::currentUser, "A\\\\B", "X", 1));
    EXPECT_FALSE (store.writeDword (Root::currentUser, "A/B", "X", 1));
    EXPECT_FALSE (store.writeString (Root::currentUser, kProductKey, "X", std::string ("\xff\xfe", 2))); // not UTF-8
    EXPECT_EQ (mFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A text stops at its first NUL, as the registry's 8-bit texts do.
    ASSERT_TRUE (store.writeString (Root::currentUser, kProductKey, "Nul", std::string ("ab\0cd", 5)));
    std::string s;
    EXPECT_TRUE (store.readString (Root::currentUser, kProductKey, "Nul", s));
    EXPECT_EQ (s, "ab");
}

TEST_F (RegistryStoreTest, DamagedFileReadsAsEmptyUntilTheNextWrite)
{
    QMRRegistryStore store (mFolder);
    const auto file = store.getKeyFile (kProductKey);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    const char* damaged[] = { "{\"values\": {\"A\": {\"type\": \"dword\", \"da",
                              "[1, 2]",
                              "",
                              "{\"values\": {\"A\": {\"type\": \"dword\", \"data\": -1}}}",
                              "{\"values\": {\"A\": {\"type\": \"dword\", \"data\": 4294967296}}}",
                              "{\"values\": {\"A\": {\"type\": \"sz\", \"data\": 5}}}" };
    for (const char* text : damaged)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        std::uint32_t n = 1;
        std::string s = "keep";
        EXPECT_FALSE (store.readDword (Root::currentUser, kProductKey, "A", n)) << text;
        EXPECT_FALSE (store.readString (Root::currentUser, kProductKey, "A", s)) << text;
        EXPECT_EQ (n, 1u);
        EXPECT_EQ (file.loadFileAsString(), juce::String (text)); // a read does not repair
    }

    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
    std::uint32_t n = 0;
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "B", n));
    EXPECT_EQ (n, 2u);
}

TEST_F (RegistryStoreTest, DeeplyNestedPartsAreDroppedAndTheOtherValuesKept)
{
    QMRRegistryStore store (mFolder);
    const auto file = store.getKeyFile (kProductKey);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Writing this document back would recurse once per level.
    const std::string deep = "{\"values\": {\"A\": {\"type\": \"dword\", \"data\": 1}}, \"x\": "
        + std::string (200000, '[') + std::string (200000, ']') + "}";
    ASSERT_TRUE (file.replaceWithData (deep.data(), deep.size()));

    std::uint32_t n = 7;
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "A", n));
    EXPECT_EQ (n, 1u);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "B", n));
    EXPECT_EQ (n, 2u);
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "A", n));
    EXPECT_EQ (n, 1u);
    EXPECT_LT (file.getSize(), 1000);
    EXPECT_EQ (file.getSiblingFile ("0712.json.damaged").getSize(), static_cast<juce::int64> (deep.size()));
}

TEST_F (RegistryStoreTest, WriteReplacesTheFileAndLeavesNoTemporary)
{
    QMRRegistryStore store (mFolder);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "A", 1));
    const auto file = store.getKeyFile (kProductKey);
    const auto before = inodeOf (file);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
    EXPECT_NE (inodeOf (file), before); // a new file was renamed over the old one

    const auto children = file.getParentDirectory().findChildFiles (juce::File::findFiles, false);
    for (const auto& c : children)
        EXPECT_TRUE (c.getFileName() == "0712.json" || c.getFileName() == "0712.json.lock"
                     || c.getFileName() == "0712.json.queue")
            << c.getFileName();

    std::uint32_t n = 0;
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "A", n));
    EXPECT_EQ (n, 1u);
}

TEST_F (RegistryStoreTest, ConcurrentWritersInOneProcessLoseNothing)
{
    QMRRegistryStore store (mFolder);
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&store, &failures, t] {
            QMRRegistryStore other (store.getRootFolder());
            for (int i = 0; i < 25; ++i)
                if (! other.writeDword (Root::currentUser, kProductKey,
                                        "T" + std::to_string (t) + "-" + std::to_string (i),
                                        static_cast<std::uint32_t> (i)))
                    ++failures;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ (failures.load(), 0);

    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
        {
            std::uint32_t n = 999;
            ASSERT_TRUE (store.readDword (Root::currentUser, kProductKey,
                                          "T" + std::to_string (t) + "-" + std::to_string (i), n));
            EXPECT_EQ (n, static_cast<std::uint32_t> (i));
        }
}

TEST_F (RegistryStoreTest, TwoProcessesWritingAtOnceLoseNeitherWrite)
{
    constexpr int kWrites = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p)
    {
        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            QMRRegistryStore store (mFolder);
            bool ok = true;
            for (int i = 0; i < kWrites; ++i)
                ok = store.writeDword (Root::currentUser, kProductKey,
                                       "P" + std::to_string (p) + "-" + std::to_string (i),
                                       static_cast<std::uint32_t> (i))
                    && ok;
            ::_exit (ok ? 0 : 1);
        }
        children.push_back (pid);
    }
    for (const auto pid : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }

    QMRRegistryStore store (mFolder);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kWrites; ++i)
        {
            std::uint32_t n = 999;
            ASSERT_TRUE (store.readDword (Root::currentUser, kProductKey,
                                          "P" + std::to_string (p) + "-" + std::to_string (i), n));
            EXPECT_EQ (n, static_cast<std::uint32_t> (i));
        }
}

TEST (RegistryStoreDefaults, RootIsTheUserApplicationDataFolder)
{
    EXPECT_EQ (QMRRegistryStore::getDefaultRootFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillmoor"));
    EXPECT_EQ (QMRRegistryStore::getInstance().getRootFolder(), QMRRegistryStore::getDefaultRootFolder());
}

TEST_F (RegistryStoreTest, AKeyFileThatIsNotAPlainFileReadsAsEmptyWithoutWaiting)
{
    QMRRegistryStore store (mFolder);
    const auto file = store.getKeyFile (kProductKey);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const std::string path = file.getFullPathName().toStdString();

    // A blocking read of a pipe would hang here: the test ends the process instead.
    ::alarm (30);
    for (int kind = 0; kind < 3; ++kind)
    {
        file.deleteRecursively();
        if (kind == 0)
            ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
        else if (kind == 1)
            ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0);
        else
            ASSERT_TRUE (file.createDirectory().wasOk());
        std::uint32_t n = 5;
        EXPECT_FALSE (store.readDword (Root::currentUser, kProductKey, "Number", n)) << kind;
        EXPECT_EQ (n, 5u);
    }
    ::alarm (0);
}

TEST_F (RegistryStoreTest, ALockHeldElsewhereFailsTheWriteAfterAShortWaitAndReadsGoOn)
{
    QMRRegistryStore store (mFolder);
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "A", 1));
    const auto file = store.getKeyFile (kProductKey);
    const auto before = file.loadFileAsString();
    {
        // Another process writing the key (another open file description conflicts alike).
        const QMRFileLock held (file.getFullPathName().toStdString() + ".lock", std::chrono::milliseconds (0));
        ASSERT_TRUE (held.locked());
        EXPECT_FALSE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
        std::uint32_t n = 0;
        EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "A", n));
        EXPECT_EQ (n, 1u);
        EXPECT_EQ (file.loadFileAsString(), before);
    }
    EXPECT_TRUE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
}

TEST_F (RegistryStoreTest, AKeyFileThatCannotBeReadIsMovedAsideAndReadableValuesAreKept)
{
    const std::string whole = "{\"values\": {\"Other\": {\"type\": \"dword\", \"data\": 9}}}";
    struct Case
    {
        const char* name;
        std::function<std::string()> content; // the file's bytes
        unsigned mode;
        bool otherKept, backedUp;
    };
    const Case cases[] = {
        { "whole", [&] { return whole; }, 0600, true, false },
        { "nested 100000 deep beside the values",
          [&] {
              return "{\"deep\": " + std::string (100000, '[') + std::string (100000, ']') + ", " + whole.substr (1);
          },
          0600, true, true },
        { "no permission", [&] { return whole; }, 0000, false, true },
        { "over 16 MB", [&] { return whole + std::string (16 * 1024 * 1024, ' '); }, 0600, false, true },
        { "cut short", [&] { return whole.substr (0, whole.size() - 4); }, 0600, false, true },
        { "not an object", [] { return std::string ("[1, 2]"); }, 0600, false, true },
    };
    for (const auto& c : cases)
    {
        if (c.mode == 0000 && ::geteuid() == 0)
            continue; // root reads any file
        SCOPED_TRACE (c.name);
        QMRRegistryStore store (mFolder);
        const auto file = store.getKeyFile (kMakerKey);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const std::string bytes = c.content();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);

        ASSERT_TRUE (store.writeDword (Root::currentUser, kMakerKey, "Mine", 1));
        std::uint32_t n = 0;
        EXPECT_TRUE (store.readDword (Root::currentUser, kMakerKey, "Mine", n));
        EXPECT_EQ (n, 1u);
        n = 0;
        EXPECT_EQ (store.readDword (Root::currentUser, kMakerKey, "Other", n), c.otherKept);
        EXPECT_EQ (n, c.otherKept ? 9u : 0u);

        const auto backup = file.getSiblingFile ("Quillmoor.json.damaged");
        EXPECT_EQ (backup.existsAsFile(), c.backedUp);
        if (c.backedUp)
        {
            ::chmod (backup.getFullPathName().toRawUTF8(), 0600);
            juce::MemoryBlock kept;
            ASSERT_TRUE (backup.loadFileAsData (kept));
            EXPECT_TRUE (kept.toString().toStdString() == bytes); // left as it was
        }
        file.getParentDirectory().deleteRecursively();
    }
}

TEST_F (RegistryStoreTest, AKeyFileThatIsALinkStaysALink)
{
    QMRRegistryStore store (mFolder);
    const auto file = store.getKeyFile (kProductKey);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const auto target = mFolder.getChildFile ("synced/0712.json");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "A", 1));
    ASSERT_TRUE (store.writeDword (Root::currentUser, kProductKey, "B", 2));
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_TRUE (target.loadFileAsString().contains ("\"B\""));
    EXPECT_TRUE (target.loadFileAsString().contains ("\"A\""));
    std::uint32_t n = 0;
    EXPECT_TRUE (store.readDword (Root::currentUser, kProductKey, "A", n));
    EXPECT_EQ (n, 1u);
}
