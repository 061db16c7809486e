/*
 * Pins down how records travel from writing to reading. Edits go into a staging record through a
 * handle, which publishes once, either on request or when its scope ends, and whole records can be
 * published directly. The reader gets the newest published record and keeps getting it until
 * another one follows.
 */
#include "ui/toolkit/handover/QMRDataMover.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Record
{
    int sequence = 0;
    std::string text;
};
} // namespace

TEST (QMRDataMover, TheReaderFindsTheConstructorsRecord)
{
    QMRDataMover<Record> mover (Record { 7, "first" });
    EXPECT_EQ (mover.read().sequence, 7);
    EXPECT_EQ (mover.read().text, "first");
    QMRDataMover<Record> empty;
    EXPECT_EQ (empty.read().sequence, 0);
}

TEST (QMRDataMover, TheHandlePublishesOnceWhenItGoesOutOfScope)
{
    QMRDataMover<Record> mover;
    // Takes the initial record first, so the checks below concern only what the handle publishes.
    mover.read();
    {
        auto handle = mover.write();
        handle->sequence = 1;
        EXPECT_FALSE (mover.hasNewRecord()) << "nothing is published while the handle is open";
        handle.publish();
        EXPECT_TRUE (mover.hasNewRecord());
        EXPECT_EQ (mover.read().sequence, 1);
        EXPECT_EQ (handle.get(), nullptr);
    }
    EXPECT_FALSE (mover.hasNewRecord()) << "the spent handle must not publish again";

    {
        auto handle = mover.write();
        handle->text = "kept";
    }
    EXPECT_EQ (mover.read().text, "kept");
    // The staging record keeps what was written: a later edit changes one field only.
    {
        auto handle = mover.write();
        handle->sequence = 2;
    }
    EXPECT_EQ (mover.read().sequence, 2);
    EXPECT_EQ (mover.read().text, "kept");
}

TEST (QMRDataMover, TheNewestOfSeveralPublishesWinsAndStays)
{
    QMRDataMover<Record> mover;
    for (int i = 1; i <= 3; ++i)
        mover.publish (Record { i, {} });
    EXPECT_EQ (mover.read().sequence, 3);
    EXPECT_EQ (mover.read().sequence, 3);
    // A second round after a read: record 4 is replaced before anyone reads it, so only 5 is seen.
    mover.publish (Record { 4, {} });
    mover.publish (Record { 5, {} });
    EXPECT_EQ (mover.read().sequence, 5);
    EXPECT_EQ (mover.read().sequence, 5);
}
