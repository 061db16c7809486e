/*
 * Counts the openings in an XML text to bound its nesting depth without parsing it, either on
 * plain text or on the text inside a binary chunk after its header is checked. Siblings count as
 * well, so true means the text may be too deep, not that it is.
 */
#include "core/XmlNestingCheck.h"

#include <cstdint>
#include <cstring>

namespace juce
{

bool XmlNestingCheck::mayNestDeeperThan (const char* text, std::size_t length, std::size_t limit) noexcept
{
    if (text == nullptr)
        return false;
    std::size_t openings = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] == '\0')
            break;
        // "<a><b/></a>" has two openings, which passes a limit of 2 and exceeds a limit of 1. A
        // '<' at the very end counts too.
        if (text[i] == '<' && (i + 1 >= length || text[i + 1] != '/') && ++openings > limit)
            return true;
    }
    return false;
}

bool XmlNestingCheck::binaryMayNestDeeperThan (const void* data, int sizeInBytes, std::size_t limit) noexcept
{
    constexpr std::uint32_t magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto* bytes = static_cast<const unsigned char*> (data);
    // Assembling single bytes works for any alignment and on any byte order of the machine.
    const auto readLittleEndian = [bytes] (int at) {
        return static_cast<std::uint32_t> (bytes[at]) | static_cast<std::uint32_t> (bytes[at + 1]) << 8
            | static_cast<std::uint32_t> (bytes[at + 2]) << 16 | static_cast<std::uint32_t> (bytes[at + 3]) << 24;
    };
    if (readLittleEndian (0) != magicXmlNumber)
        return false;
    const auto length = static_cast<std::int32_t> (readLittleEndian (4));
    if (length <= 0)
        return false;
    const auto available = static_cast<std::size_t> (sizeInBytes - 8);
    // The stated length is capped to the bytes present: 500 stated in a 108-byte chunk scans 100.
    const auto textLength = static_cast<std::size_t> (length) < available ? static_cast<std::size_t> (length)
                                                                          : available;
    return mayNestDeeperThan (reinterpret_cast<const char*> (bytes + 8), textLength, limit);
}

} // namespace juce
