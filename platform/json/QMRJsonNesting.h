#pragma once

#include <cstddef>
#include <string_view>

// How deeply a JSON text nests its arrays and objects, found by a scan
// before anything deep is built from it: the parser keeps its own stack,
// but copying and writing a parsed document recurse once per level, so a
// hostile file nested deeply enough would overflow the stack there. Any thread.
class QMRJsonNesting
{
public:
    // The deepest a document of ours may nest; those we write nest 6 deep.
    static constexpr std::size_t documentLimit = 64;

    // Whether the text nests more than limit arrays and objects inside one
    // another. Brackets inside strings do not count; a malformed text is
    // scanned all the same (the parser rejects it afterwards).
    static bool nestsDeeperThan (std::string_view text, std::size_t limit) noexcept;
};
