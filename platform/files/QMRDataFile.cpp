#include "platform/files/QMRDataFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

QMRDataFile::Status QMRDataFile::read (const std::string& path, std::size_t maxBytes, std::string& out)
{
    if (path.empty())
        return Status::missing;

    // O_NONBLOCK: opening a pipe without a writer, or a device, must not wait.
    const Descriptor file { ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (file.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;

    struct stat info
    {
    };
    if (::fstat (file.fd, &info) != 0)
        return Status::unreadable;
    if (! S_ISREG (info.st_mode))
        return Status::notRegular;
    if (info.st_size < 0 || static_cast<unsigned long long> (info.st_size) > maxBytes)
        return Status::tooLarge;

    // The file may grow while it is read: never take more than the limit.
    std::string bytes;
    try
    {
        bytes.resize (static_cast<std::size_t> (info.st_size) + 1);
        std::size_t got = 0;
        for (;;)
        {
            if (got == bytes.size())
            {
                if (got > maxBytes)
                    return Status::tooLarge;
                bytes.resize (std::min (got * 2, maxBytes + 1));
            }
            const auto n = ::read (file.fd, bytes.data() + got, bytes.size() - got);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return Status::unreadable;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t> (n);
        }
        if (got > maxBytes)
            return Status::tooLarge;
        bytes.resize (got);
    }
    catch (...)
    {
        return Status::unreadable;
    }
    out = std::move (bytes);
    return Status::ok;
}
