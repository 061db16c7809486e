#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace juce
{

// JUCE's XML reader builds an attribute value by appending to a String, which
// costs the length so far at every entity: a chunk whose attributes hold many
// entities takes quadratic time to parse. These two steps decode the entities
// of every attribute value in one linear pass first, put a short token in the
// value's place for the parser, and set the decoded values on the parsed
// elements. Any thread.
class XmlAttributeEntities
{
public:
    // A chunk of ours has a few such values (the lock states, the MIDI map).
    static constexpr std::size_t maxValues = 64;

    // The text with each attribute value that holds an entity (or starts like a
    // token) replaced by a token; decoded receives the values, by token number.
    // False, with nothing decoded, for a text whose entities JUCE would not read
    // as one of the predefined or a numeric character reference, that declares
    // a document type (which may declare entities) or that has more than
    // maxValues such values: such a chunk is not one of ours.
    static bool extract (std::string_view text, std::string& out, std::vector<String>& decoded);

    // Puts the decoded values back in place of their tokens, at every depth.
    // False when a value with a token shares its name with another attribute
    // of its element (the chunk is then not one of ours).
    static bool restore (XmlElement& element, const std::vector<String>& decoded);
};

} // namespace juce
