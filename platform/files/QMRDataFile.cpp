/*
 * Reads regular files up to a size limit, whole or in chunks, and replaces files so that other
 * readers see either the old or the new content. Both ways of reading share openForReading for
 * their checks. replace writes a temporary next to the link-resolved target and renames it over
 * the target; removeStaleTemporaries resolves the path the same way and clears leftovers, so the
 * two must agree on the naming pattern. QMRFileLock is separate: reading and replacing do not take
 * it, so callers that need exclusion must hold one themselves.
 */
#include "platform/files/QMRDataFile.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owns the descriptor and closes it on every way out of a scope; -1 means there is none. Don't
// copy it, or the same descriptor would be closed twice.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// Gives "." for "a.txt", "/" for "/a.txt" and "/x" for "/x/a.txt", so the result can always be
// opened as a folder name.
std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

// write may accept only part of the data, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated; any other error ends it, possibly with some bytes already
// written.
bool writeAll (int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0)
    {
        const auto n = ::write (fd, data, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t> (n);
    }
    return true;
}

// Needs at least one character after the prefix, while endsWith also accepts a text equal to the
// suffix.
bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.size() > prefix.size() && text.compare (0, prefix.size(), prefix) == 0;
}

bool endsWith (const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

namespace
{
// Opens a regular file of at most maxBytes for reading; its size in size.
QMRDataFile::Status openForReading (const std::string& path, std::size_t maxBytes, Descriptor& file, std::size_t& size)
{
    using Status = QMRDataFile::Status;
    if (path.empty())
        return Status::missing;

    // O_NONBLOCK: opening a pipe without a writer, or a device, must not wait.
    file.fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A path that doesn't exist is told apart from one that exists but can't be opened, such as
    // for lack of permission.
    if (file.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;

    struct stat info
    {
    };
    // Type and size are asked of the open descriptor, not the path, so they describe the very file
    // that will be read even if the path is replaced meanwhile.
    if (::fstat (file.fd, &info) != 0)
        return Status::unreadable;
    if (! S_ISREG (info.st_mode))
        return Status::notRegular;
    // The negative check comes first because the cast would turn a negative size into a huge one.
    if (info.st_size < 0 || static_cast<unsigned long long> (info.st_size) > maxBytes)
        return Status::tooLarge;
    size = static_cast<std::size_t> (info.st_size);
    return Status::ok;
}
} // namespace

QMRDataFile::Status QMRDataFile::read (const std::string& path, std::size_t maxBytes, std::string& out)
{
    // out is assigned only at the very end, so a failed read leaves the caller's string as it was.
    Descriptor file { -1 };
    std::size_t size = 0;
    if (const auto status = openForReading (path, maxBytes, file, size); status != Status::ok)
        return status;

    // The file may grow while it is read: never take more than the limit.
    std::string bytes;
    try
    {
        // The spare byte lets the end of the file show up without growing the buffer: for 100
        // bytes, the first read can take 100 and the next returns 0.
        bytes.resize (size + 1);
        std::size_t got = 0;
        for (;;)
        {
            if (got == bytes.size())
            {
                // The buffer doubles but stops at one byte over the limit, which is enough to
                // prove the file too large. With a limit of 10 and a reported size of 4, it grows
                // from 5 to 10 to 11.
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
        // Running out of memory is reported as a status instead of an exception; file still closes
        // the descriptor.
        return Status::unreadable;
    }
    out = std::move (bytes);
    return Status::ok;
}

QMRDataFile::Reader::~Reader()
{
    if (mFd >= 0)
        ::close (mFd);
}

QMRDataFile::Status QMRDataFile::Reader::open (const std::string& path, std::size_t maxBytes)
{
    // A Reader can be reused: opening again drops the previous file and restarts the byte count.
    if (mFd >= 0)
        ::close (mFd);
    mFd = -1;
    mTotal = 0;
    mMaxBytes = maxBytes;
    Descriptor file { -1 };
    std::size_t size = 0;
    mStatus = openForReading (path, maxBytes, file, size);
    // The swap hands the descriptor over and leaves -1 behind, so file closes nothing. After a
    // failure no swap happens and file closes whatever was opened.
    if (mStatus == Status::ok)
        std::swap (mFd, file.fd);
    return mStatus;
}

bool QMRDataFile::Reader::next (char* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    // Errors stick: after one failure each call returns false until open succeeds again.
    if (mStatus != Status::ok)
        return false;
    // Fills the buffer as far as the file allows, so a short count means the end was reached. Ten
    // bytes with a capacity of 4 arrive as 4, 4, 2 and then 0, still returning true.
    while (got < capacity)
    {
        const auto n = ::read (mFd, buffer + got, capacity - got);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            mStatus = Status::unreadable;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t> (n);
    }
    // The file may grow while it is read: never take more than the limit.
    mTotal += got;
    // The total runs across calls, so the limit covers the whole file and not a single chunk. On
    // false, the buffer's content must not be used.
    if (mTotal > mMaxBytes)
    {
        mStatus = Status::tooLarge;
        return false;
    }
    return true;
}

std::string QMRDataFile::resolveLinks (const std::string& path)
{
    std::string current = path;
    // As many hops as the kernel follows; a loop ends at the last one read.
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info
        {
        };
        // lstat looks at the link itself. A path that doesn't exist also ends the loop, so a link
        // to a missing file yields that file's path and replace can create it there.
        if (::lstat (current.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            break;
        std::vector<char> target (4096);
        const auto n = ::readlink (current.c_str(), target.data(), target.size());
        // A completely filled buffer may hold a cut-off target, so it is treated as a failure.
        if (n <= 0 || static_cast<std::size_t> (n) >= target.size())
            break;
        std::string next (target.data(), static_cast<std::size_t> (n));
        // A relative target counts from the link's own folder: /a/b pointing to c/d becomes
        // /a/c/d.
        if (next.front() != '/')
            next = folderOf (current) + "/" + next;
        current = std::move (next);
    }
    return current;
}

bool QMRDataFile::replace (const std::string& path, const std::string& bytes, unsigned newFileMode)
{
    if (path.empty())
        return false;
    const std::string target = resolveLinks (path);
    const std::string folder = folderOf (target);

    // The temporary sits in the target's folder because rename can't cross file systems.
    std::string name = folder + "/." + nameOf (target) + ".tmp-XXXXXX";
    std::vector<char> tempPath (name.begin(), name.end());
    tempPath.push_back ('\0');

    const int fd = ::mkostemp (tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat existing
    {
    };
    // An existing file keeps its permission bits; the mask strips the file type from st_mode.
    // newFileMode applies only to a new file, and fchmod sets it without regard to the umask.
    const mode_t mode = ::stat (target.c_str(), &existing) == 0 && S_ISREG (existing.st_mode)
        ? static_cast<mode_t> (existing.st_mode & 07777)
        : static_cast<mode_t> (newFileMode);

    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete content.
    bool ok = ::fchmod (fd, mode) == 0 && writeAll (fd, bytes) && ::fsync (fd) == 0;
    // close stands first so that it runs even after an earlier step failed.
    ok = ::close (fd) == 0 && ok;
    if (! ok || ::rename (tempPath.data(), target.c_str()) != 0)
    {
        ::unlink (tempPath.data());
        return false;
    }

    // Syncing the folder makes the rename itself durable. A failure here isn't reported because
    // the new file is already in place.
    const Descriptor dir { ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (dir.fd >= 0)
        ::fsync (dir.fd);
    return true;
}

void QMRDataFile::removeStaleTemporaries (const std::string& path)
{
    // There is no age check, so a temporary still being written would match too. Call this only
    // while no replace of the same path is running.
    const std::string target = resolveLinks (path);
    const std::string folder = folderOf (target);
    const std::string name = nameOf (target);
    const auto dot = name.find_last_of ('.');
    // "a.tar.gz" splits into "a.tar" and ".gz"; a name whose only dot comes first, such as ".cfg",
    // counts as all stem.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr (dot);

    // Ours: ".<name>.tmp-XXXXXX"; JUCE's hidden temporary: ".<stem>_temp<hex><extension>".
    const std::string ours = "." + name + ".tmp-";
    const std::string juces = "." + stem + "_temp";

    DIR* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return;
    // Names are collected first and deleted after the folder is closed, so it doesn't change while
    // it is being listed.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir (dir))
    {
        const std::string child = entry->d_name;
        // For "bank.dat" this matches ".bank.dat.tmp-" plus exactly six characters, or
        // ".bank_temp" and ".dat" with at least one character between.
        if ((startsWith (child, ours) && child.size() == ours.size() + 6)
            || (startsWith (child, juces) && endsWith (child, extension)
                && child.size() > juces.size() + extension.size()))
            stale.push_back (folder + "/" + child);
    }
    ::closedir (dir);

    for (const auto& file : stale)
    {
        struct stat info
        {
        };
        // Links and folders that happen to match are left alone.
        if (::lstat (file.c_str(), &info) == 0 && S_ISREG (info.st_mode))
            ::unlink (file.c_str());
    }
}

// Takes an exclusive flock on a lock file, creating the file if needed; O_NOFOLLOW refuses a
// symbolic link there. The file is never removed, since deleting it could let two holders lock
// different files of the same name.
QMRFileLock::QMRFileLock (const std::string& lockPath, std::chrono::milliseconds timeout) noexcept
    : mFd (::open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
{
    if (mFd < 0)
        return;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // The attempt comes before the deadline check, so a zero timeout still tries once.
        if (::flock (mFd, LOCK_EX | LOCK_NB) == 0)
        {
            mLocked = true;
            return;
        }
        // Only a lock held elsewhere or an interrupted call is worth retrying; other errors give
        // up without setting mTimedOut.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            mTimedOut = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ::close (mFd);
    // With mFd at -1 the destructor has nothing left to release.
    mFd = -1;
}

QMRFileLock::~QMRFileLock()
{
    if (mFd < 0)
        return;
    if (mLocked)
        ::flock (mFd, LOCK_UN);
    ::close (mFd);
}
