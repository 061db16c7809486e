#pragma once

#include <cstddef>
#include <cstdint>

// Helpers shared by the layer's source files; not for callers.
namespace IppInternal
{
constexpr std::size_t kAlignment = 64;

inline std::uint8_t* alignUp (void* p)
{
    const auto v = reinterpret_cast<std::uintptr_t> (p);
    return reinterpret_cast<std::uint8_t*> ((v + (kAlignment - 1)) & ~static_cast<std::uintptr_t> (kAlignment - 1));
}

inline bool isAligned (const void* p)
{
    return (reinterpret_cast<std::uintptr_t> (p) & (kAlignment - 1)) == 0;
}

inline constexpr std::size_t roundUp (std::size_t bytes)
{
    return (bytes + (kAlignment - 1)) & ~(kAlignment - 1);
}

// True when a test asked for this initialisation to fail.
bool consumeInitFailure();
} // namespace IppInternal
