#pragma once

#include <cstddef>

// The editor's drawing description, gzip-compressed, compiled into the program.
namespace TKVEmbeddedArtwork
{
extern const unsigned char data[];
extern const std::size_t size;
} // namespace TKVEmbeddedArtwork
