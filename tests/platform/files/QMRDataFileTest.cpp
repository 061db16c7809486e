#include "platform/files/QMRDataFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Status = QMRDataFile::Status;

class DataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qmr-datafile-XXXXXX";
        ASSERT_NE (::mkdtemp (name), nullptr);
        folder = name;
    }
    void TearDown() override { std::system (("rm -rf '" + folder + "'").c_str()); }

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
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
    const auto zero = folder + "/zero.json";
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
    }
}

TEST_F (DataFileTest, TheLimitIsInclusive)
{
    const auto path = writeFile ("b.json", std::string (1000, 'x'));
    std::string out;
    EXPECT_EQ (QMRDataFile::read (path, 1000, out), Status::ok);
    EXPECT_EQ (out.size(), 1000u);
    EXPECT_EQ (QMRDataFile::read (path, 999, out), Status::tooLarge);
}
