#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Reads a whole data file (presets, stored preferences, typefaces) only when
// it is a regular file no larger than a limit. The file is opened without
// blocking, so a named pipe, a device or a folder in its place is refused at
// once instead of hanging the caller or filling its memory.
// Writes replace a file whole: a hidden temporary beside it, renamed over it.
// Any thread but the audio thread.
class QMRDataFile
{
public:
    enum class Status
    {
        ok,
        missing, // nothing at the path
        notRegular, // a pipe, a device, a socket or a folder
        tooLarge, // more than the limit
        unreadable // no permission, or a read error
    };

    // On ok, out holds the bytes; otherwise it is left untouched.
    static Status read (const std::string& path, std::size_t maxBytes, std::string& out);

    // Reads a data file piece by piece into a caller's buffer, with the
    // checks of read, so that a large file needs no memory of its size.
    class Reader
    {
    public:
        Reader() = default;
        ~Reader();
        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        // ok when the file can be read; the other statuses as read gives them.
        Status open (const std::string& path, std::size_t maxBytes);

        // Fills buffer up to capacity, short only at the end of the file;
        // got is 0 at the end. False on a read error or once more than the
        // limit was read (status then tells which).
        bool next (char* buffer, std::size_t capacity, std::size_t& got);
        Status status() const noexcept { return mStatus; }

    private:
        int mFd = -1;
        std::size_t mMaxBytes = 0, mTotal = 0;
        Status mStatus = Status::missing;
    };

    // The file a path finally names: symbolic links in its last component
    // followed (a dangling link gives its target); the path itself otherwise.
    static std::string resolveLinks (const std::string& path);

    // Replaces the file at resolveLinks (path) with bytes through a hidden
    // temporary file beside it (".<name>.tmp-XXXXXX"), synced and renamed over
    // it; a link stays a link. A new file gets newFileMode, a replaced one keeps
    // its mode. False on any failure, which leaves the file as it was and
    // removes the temporary.
    static bool replace (const std::string& path, const std::string& bytes, unsigned newFileMode = 0644);

    // Removes the temporaries that replace (and JUCE's TemporaryFile before
    // it) leave beside resolveLinks (path) when a write is cut short. Call
    // only while holding the file's lock, so no write of ours is under way.
    static void removeStaleTemporaries (const std::string& path);
};

// An exclusive advisory lock (flock) on a lock file, waited for at most a
// fixed time. Released by the destructor. Any thread but the audio thread.
class QMRFileLock
{
public:
    QMRFileLock (const std::string& lockPath, std::chrono::milliseconds timeout) noexcept;
    ~QMRFileLock();
    QMRFileLock (const QMRFileLock&) = delete;
    QMRFileLock& operator= (const QMRFileLock&) = delete;

    bool locked() const noexcept { return mLocked; }
    // Not locked because another holder kept the lock past the time-out (not
    // because the lock file could not be opened).
    bool timedOut() const noexcept { return mTimedOut; }

private:
    int mFd = -1;
    bool mLocked = false;
    bool mTimedOut = false;
};
