#pragma once

#include <cstddef>

// The typefaces compiled into the program (generated from resources/fonts).
// Read-only data that lives as long as the program; any thread may read it.
namespace TKVEmbeddedFonts
{
// Numbers and symbols (TrueType): digits, Latin, the unit glyphs and icons.
extern const unsigned char symbolsFont[];
extern const std::size_t symbolsFontSize;
// The product's symbols (CFF).
extern const unsigned char pluginSymbolsFont[];
extern const std::size_t pluginSymbolsFontSize;
// The bold text face (CFF).
extern const unsigned char customEmbedFont[];
extern const std::size_t customEmbedFontSize;
} // namespace TKVEmbeddedFonts
