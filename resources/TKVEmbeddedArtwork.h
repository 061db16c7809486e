#pragma once

#include <cstddef>

// The editor's drawing description, gzip-compressed, compiled into the
// program (made by tools/artwork/make_artwork). Read-only data that lives as
// long as the program; any thread may read it.
namespace TKVEmbeddedArtwork
{
extern const unsigned char description[];
extern const std::size_t descriptionSize;
} // namespace TKVEmbeddedArtwork
