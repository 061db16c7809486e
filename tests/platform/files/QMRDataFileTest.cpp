/*
 * Checks bounded reading, replacement through symbolic links, removal of leftover temporaries and
 * file locking against a real folder under /tmp. The fixture makes a fresh folder before a test
 * and deletes it afterwards, so the tests share nothing on disk. They build the odd file kinds
 * with plain POSIX calls, call QMRDataFile or QMRFileLock, then compare the status, the bytes and
 * the names left in the folder. readAll itself goes through QMRDataFile::read, so the replace and
 * clean-up checks depend on reading being right.
 */
#include "platform/files/QMRDataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Status = QMRDataFile::Status;

class DataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the name has to be a writable array.
        char name[] = "/tmp/qmr-datafile-XXXXXX";
        ASSERT_NE (::mkdtemp (name), nullptr);
        folder = name;
    }
    void TearDown() override { std::system (("rm -rf '" + folder + "'").c_str()); }

    // Creates or empties the file and returns its full path; a subfolder in the name must exist
    // already. The checks are EXPECT because ASSERT needs a function that returns void.
    std::string writeFile (const std::string& name, const std::string& bytes)
    {
        const auto path = folder + "/" + name;
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE (fd, 0);
        EXPECT_EQ (::write (fd, bytes.data(), bytes.size()), static_cast<ssize_t> (bytes.size()));
        ::close (fd);
        return path;
    }

    std::string folder;
};
} // namespace

TEST_F (DataFileTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    const auto regular = writeFile ("a.json", "{\"x\": 1}");
    const auto empty = writeFile ("empty.json", "");
    const auto pipe = folder + "/pipe.json";
    // Opening a pipe that has no writer for plain reading blocks, so a reader that ignored the
    // file type would hang here.
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
    const auto zero = folder + "/zero.json";
    // The device has no end to read up to and its reported size says nothing about that, so a size
    // check alone would not turn it away.
    ASSERT_EQ (::symlink ("/dev/zero", zero.c_str()), 0);
    const auto random = folder + "/random.json";
    ASSERT_EQ (::symlink ("/dev/urandom", random.c_str()), 0);
    const auto sub = folder + "/sub.json";
    ASSERT_EQ (::mkdir (sub.c_str(), 0700), 0);
    const auto link = folder + "/link.json";
    ASSERT_EQ (::symlink (regular.c_str(), link.c_str()), 0);
    const auto huge = folder + "/huge.json";
    writeFile ("huge.json", "");
    ASSERT_EQ (::truncate (huge.c_str(), 64 * 1024 * 1024 + 1), 0); // sparse

    struct Case
    {
        std::string path;
        Status status;
        std::string text;
    };
    // A path below a regular file fails with ENOTDIR rather than ENOENT and still counts as
    // missing. Where the status is not ok the text stays "keep": a refused read leaves the
    // caller's string as it was.
    const Case cases[] = {
        { regular, Status::ok, "{\"x\": 1}" },
        { empty, Status::ok, "" },
        { link, Status::ok, "{\"x\": 1}" },
        { pipe, Status::notRegular, "keep" },
        { zero, Status::notRegular, "keep" },
        { random, Status::notRegular, "keep" },
        { sub, Status::notRegular, "keep" },
        { huge, Status::tooLarge, "keep" },
        { folder + "/missing.json", Status::missing, "keep" },
        { regular + "/below", Status::missing, "keep" },
        { "", Status::missing, "keep" },
    };
    for (const auto& c : cases)
    {
        std::string out = "keep";
        EXPECT_EQ (QMRDataFile::read (c.path, 64 * 1024 * 1024, out), c.status) << c.path;
        EXPECT_EQ (out, c.text) << c.path;

        // Piece by piece, the same.
        QMRDataFile::Reader reader;
        EXPECT_EQ (reader.open (c.path, 64 * 1024 * 1024), c.status) << c.path;
        if (c.status != Status::ok)
            continue;
        std::string pieces;
        char buffer[3];
        size_t got = 0;
        // A true result with got at 0 marks the end, a false one a failure. The 8 bytes of the
        // regular file do not fit the 3-byte buffer, so they arrive over several calls.
        while (reader.next (buffer, sizeof (buffer), got) && got > 0)
            pieces.append (buffer, got);
        EXPECT_EQ (reader.status(), Status::ok) << c.path;
        EXPECT_EQ (pieces, c.text) << c.path;
    }
}

TEST_F (DataFileTest, TheLimitIsInclusive)
{
    const auto path = writeFile ("b.json", std::string (1000, 'x'));
    std::string out;
    EXPECT_EQ (QMRDataFile::read (path, 1000, out), Status::ok);
    EXPECT_EQ (out.size(), 1000u);
    EXPECT_EQ (QMRDataFile::read (path, 999, out), Status::tooLarge);

    QMRDataFile::Reader reader;
    EXPECT_EQ (reader.open (path, 999), Status::tooLarge);
    EXPECT_EQ (reader.open (path, 1000), Status::ok);

    // A file that grows past the limit while it is read is refused.
    const int fd = ::open (path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE (fd, 0);
    // The file now has 1002 bytes, but it had 1000 when the reader opened it and passed the check.
    ASSERT_EQ (::write (fd, "yy", 2), 2);
    ::close (fd);
    char buffer[600];
    size_t got = 0;
    EXPECT_TRUE (reader.next (buffer, sizeof (buffer), got));
    EXPECT_EQ (got, sizeof (buffer));
    // The first 600 bytes fit under the limit of 1000; the rest would bring the total to 1002, so
    // this call fails instead of handing out the 400 that would still fit.
    EXPECT_FALSE (reader.next (buffer, sizeof (buffer), got));
    EXPECT_EQ (reader.status(), Status::tooLarge);
}

namespace
{
// lstat looks at the link itself, where stat would report on its target.
bool isLink (const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode);
}

// Gives one marker text for a missing, oversized or otherwise refused file, so comparing with the
// expected contents fails without a separate status check.
std::string readAll (const std::string& path)
{
    std::string out;
    return QMRDataFile::read (path, 1 << 20, out) == Status::ok ? out : "(unreadable)";
}

// The names in a folder that begin with a dot (temporaries and lock files).
std::vector<std::string> hiddenNames (const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const dirent* entry = ::readdir (dir))
        {
            const std::string name = entry->d_name;
            // The length test drops "." and "..".
            if (name.size() > 2 && name[0] == '.')
                names.push_back (name);
        }
        ::closedir (dir);
    }
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST_F (DataFileTest, ReplaceWritesThroughLinksAndKeepsThem)
{
    ASSERT_EQ (::mkdir ((folder + "/synced").c_str(), 0700), 0);
    const auto target = writeFile ("synced/presets.json", "old");
    // Differs from the 0600 that writeFile uses, so the mode check at the end can tell a kept mode
    // from a fresh one.
    ASSERT_EQ (::chmod (target.c_str(), 0640), 0);
    const auto absolute = folder + "/absolute.json";
    ASSERT_EQ (::symlink (target.c_str(), absolute.c_str()), 0);
    const auto relative = folder + "/relative.json";
    // A relative target counts from the folder of the link, not from the working directory.
    ASSERT_EQ (::symlink ("synced/presets.json", relative.c_str()), 0);
    const auto chained = folder + "/chained.json";
    ASSERT_EQ (::symlink ("relative.json", chained.c_str()), 0);
    const auto dangling = folder + "/dangling.json";
    // The target does not exist yet; replace has to create it in synced and leave the link in
    // place.
    ASSERT_EQ (::symlink ("synced/new.json", dangling.c_str()), 0);
    const auto plain = folder + "/plain.json";

    struct Case
    {
        std::string path, target;
    };
    const Case cases[] = {
        { absolute, target }, { relative, target }, { chained, target }, { dangling, folder + "/synced/new.json" },
        { plain, plain },
    };
    for (const auto& c : cases)
    {
        const std::string text = "written through " + c.path;
        EXPECT_EQ (QMRDataFile::resolveLinks (c.path), c.target) << c.path;
        ASSERT_TRUE (QMRDataFile::replace (c.path, text)) << c.path;
        EXPECT_EQ (isLink (c.path), c.path != plain) << c.path;
        EXPECT_EQ (readAll (c.target), text) << c.path;
        EXPECT_TRUE (hiddenNames (folder).empty()) << c.path;
        EXPECT_TRUE (hiddenNames (folder + "/synced").empty()) << c.path;
    }
    struct stat info
    {
    };
    ASSERT_EQ (::stat (target.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u); // a replaced file keeps its mode
}

TEST_F (DataFileTest, StaleTemporariesOfOursAreRemovedAndNothingElse)
{
    const auto path = writeFile ("QmrUserPresets.json", "{}");
    const char* stale[] = { ".QmrUserPresets.json.tmp-a1B2c3", ".QmrUserPresets_temp1a2b3c4d.json",
                            ".QmrUserPresets_tempffffffff.json" };
    // Near misses: the lock file, a suffix of eight characters instead of six, another file's
    // temporary, a different extension, and a name without the leading dot.
    const char* kept[] = { ".QmrUserPresets.json.lock", ".QmrUserPresets.json.tmp-toolong1", ".Other.json.tmp-a1B2c3",
                           ".QmrUserPresets_temp.txt", "QmrUserPresets.json.tmp-a1B2c3" };
    for (const char* name : stale)
        writeFile (name, std::string (1000, 'x'));
    for (const char* name : kept)
        writeFile (name, "x");

    QMRDataFile::removeStaleTemporaries (path);
    for (const char* name : stale)
        EXPECT_EQ (readAll (folder + "/" + name), "(unreadable)") << name;
    for (const char* name : kept)
        EXPECT_EQ (readAll (folder + "/" + name), "x") << name;
    EXPECT_EQ (readAll (path), "{}");
}

TEST_F (DataFileTest, ALockHeldElsewhereIsWaitedForOnlyUntilTheTimeOut)
{
    const auto lockPath = folder + "/file.lock";
    {
        const QMRFileLock first (lockPath, std::chrono::milliseconds (0));
        ASSERT_TRUE (first.locked());
        // Another open file description conflicts like another process would.
        const QMRFileLock second (lockPath, std::chrono::milliseconds (50));
        EXPECT_FALSE (second.locked());
        EXPECT_TRUE (second.timedOut());
    }
    // The locks of the inner scope are gone, so no waiting time is needed.
    const QMRFileLock again (lockPath, std::chrono::milliseconds (0));
    EXPECT_TRUE (again.locked());

    // The lock file cannot be created in a folder that does not exist. That is a failure and not a
    // time-out, and the two can be told apart.
    const QMRFileLock nowhere (folder + "/missing/file.lock", std::chrono::milliseconds (50));
    EXPECT_FALSE (nowhere.locked());
    EXPECT_FALSE (nowhere.timedOut());
}
