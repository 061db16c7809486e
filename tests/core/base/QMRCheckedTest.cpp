/*
 * Exercises a wrapper that holds either a valid value or none. Reads through get, * and -> throw
 * on an invalid wrapper, while getOr returns its fallback instead. Construction from a value or
 * set makes it valid, and reset makes it invalid again.
 */
#include "core/base/QMRChecked.h"

#include <gtest/gtest.h>

#include <string>

TEST (QMRChecked, InvalidValueThrowsOnRead)
{
    QMRChecked<int> value;
    EXPECT_FALSE (value.isValid());
    EXPECT_FALSE (static_cast<bool> (value));
    try
    {
        (void) value.get();
        FAIL() << "reading an invalid value throws";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "QMRChecked: value not valid");
    }
    EXPECT_THROW ((void) *value, std::runtime_error);
    // Const, so that the const form of -> is the one that throws.
    const QMRChecked<std::string> text;
    EXPECT_THROW ((void) text->size(), std::runtime_error);
    EXPECT_EQ (value.getOr (-5), -5);
}

TEST (QMRChecked, ValidValueReadsBack)
{
    QMRChecked<int> value (7);
    EXPECT_TRUE (value.isValid());
    EXPECT_EQ (value.get(), 7);
    EXPECT_EQ (value.getOr (-5), 7);
    value.set (9);
    EXPECT_EQ (*value, 9);
    value.reset();
    EXPECT_FALSE (value.isValid());

    // Implicit conversions, as used when a signal argument meets a checked parameter.
    const QMRChecked<std::string> fromString = std::string ("abc");
    // A literal would need two user conversions to arrive by way of std::string, so the wrapper
    // must accept it directly.
    const QMRChecked<std::string> fromLiteral = "abc";
    EXPECT_EQ (fromString.get(), "abc");
    EXPECT_EQ (fromString, fromLiteral);
}

TEST (QMRChecked, Equality)
{
    EXPECT_EQ (QMRChecked<float>(), QMRChecked<float>());
    EXPECT_NE (QMRChecked<float> (0.0f), QMRChecked<float>());
    EXPECT_EQ (QMRChecked<float> (1.5f), QMRChecked<float> (1.5f));
    EXPECT_NE (QMRChecked<float> (1.5f), QMRChecked<float> (2.5f));
}
