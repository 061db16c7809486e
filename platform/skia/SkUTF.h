#pragma once
// UTF-8 and UTF-16 conversion helpers.
#include "platform/skia/SkTypes.h"
#include <string>
#include <vector>

class SkUTF
{
public:
    // Malformed bytes decode as U+FFFD, one per byte.
    static std::vector<SkUnichar> UTF8ToCodePoints (const char* utf8, size_t bytes,
                                                    std::vector<size_t>* byteOffsets = nullptr);
    static std::vector<SkUnichar> UTF16ToCodePoints (const uint16_t* utf16, size_t units);
    static SkUnichar NextUTF8 (const char** ptr, const char* end);
    static std::u16string ToUTF16 (const char* utf8, size_t bytes, std::vector<size_t>* utf16ToByte = nullptr);
};
