#include "platform/json/QMRJsonNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string nested (std::size_t depth, const std::string& inner = "")
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += i % 2 == 0 ? "[" : "{\"k\":";
    text += inner.empty() ? "1" : inner;
    for (std::size_t i = depth; i-- > 0;)
        text += i % 2 == 0 ? "]" : "}";
    return text;
}
} // namespace

TEST (JsonNesting, CountsArraysAndObjectsOutsideStrings)
{
    struct Case
    {
        std::string text;
        std::size_t limit;
        bool deeper;
    };
    const Case cases[] = {
        { "", 0, false },
        { "1", 0, false },
        { "[]", 0, true },
        { "[]", 1, false },
        { "[[]]", 1, true },
        { "[[], [], {}]", 2, false },
        { nested (64), 64, false },
        { nested (65), 64, true },
        { "[\"[[[[{{{{\"]", 1, false }, // brackets in a string
        { "[\"\\\"[[[[\"]", 1, false }, // an escaped quote does not end the string
        { "[\"\\\\\", [[]]]", 2, true }, // an escaped backslash does
        { "]]]]][[", 2, false }, // closers first do not make room
        { std::string (100000, '['), 64, true }, // unclosed
        { "{\"a\": [1, {\"b\": [2]}]}", 4, false },
        { "{\"a\": [1, {\"b\": [2]}]}", 3, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QMRJsonNesting::nestsDeeperThan (c.text, c.limit), c.deeper) << c.text.substr (0, 40);
}
