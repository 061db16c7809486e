#pragma once

#include <cstddef>
#include <string>

// Reads a whole data file (presets, stored preferences, typefaces) only when
// it is a regular file no larger than a limit. The file is opened without
// blocking, so a named pipe, a device or a folder in its place is refused at
// once instead of hanging the caller or filling its memory.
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
};
