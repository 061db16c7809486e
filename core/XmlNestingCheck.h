#pragma once

#include <cstddef>

namespace juce
{

// A cheap scan that bounds how deeply an XML text can nest before any parser
// (whose recursion would overflow the stack on a hostile text) sees it. Every
// element begins with a '<' that is not followed by '/', so their count bounds
// the depth from above whatever the text holds: comments, quotes, malformed
// tags or unclosed elements can only make the bound larger. Any thread.
class XmlNestingCheck
{
public:
    // The deepest any element of an XML state chunk may lie: the chunk is
    // a root with one child, so this is generous.
    static constexpr std::size_t stateChunkLimit = 64;

    // Whether the text may hold more than limit nested elements.
    static bool mayNestDeeperThan (const char* text, std::size_t length, std::size_t limit) noexcept;

    // The same for a chunk made by copyXmlToBinary: the XML text that
    // AudioProcessor::getXmlFromBinary would parse. A chunk it would not
    // parse at all passes.
    static bool binaryMayNestDeeperThan (const void* data, int sizeInBytes, std::size_t limit) noexcept;
};

} // namespace juce
