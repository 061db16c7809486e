// Concurrency tests; the build with QMR_SANITIZE=thread runs them under ThreadSanitizer.
#include "core/base/FunctionQueue.h"
#include "core/base/TKVTripleBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// One list per producer. The pushed functions append to it when drain hands them the sink, so the
// producers themselves do not touch it.
struct Sink
{
    std::vector<int> seen[2];
};

using Queue = juce::FunctionQueue<Sink>;
constexpr int kCount = 20000;
} // namespace

TEST (QueueStress, SingleProducerDeliversEveryFunctionInOrder)
{
    Queue q;
    Sink s;
    std::atomic<bool> done { false };

    std::thread producer ([&] {
        // A refused push is repeated with the same i, so a full queue delays the producer but
        // neither drops nor reorders a number.
        for (int i = 0; i < kCount; ++i)
            while (! q.push ([i] (Sink* sink) { sink->seen[0].push_back (i); }))
                std::this_thread::yield();
        done = true;
    });

    while (! done.load())
        q.drain (&s);
    // done is set after the last successful push, but the loop may have drained just before that.
    // This pass collects what is left.
    q.drain (&s);
    producer.join();

    ASSERT_EQ (s.seen[0].size(), static_cast<size_t> (kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ (s.seen[0][static_cast<size_t> (i)], i);
}

TEST (QueueStress, TwoProducersAreSerialised)
{
    // The audio thread (push, never waits) and reset (pushWaiting) share the render ring.
    Queue q (true);
    q.open();
    Sink s;
    std::atomic<int> running { 2 };
    std::atomic<int> dropped { 0 };

    std::thread audio ([&] {
        // A refused push is counted and not repeated, so this producer's numbers may have gaps.
        for (int i = 0; i < kCount; ++i)
            if (! q.push ([i] (Sink* sink) { sink->seen[0].push_back (i); }))
                ++dropped;
        --running;
    });
    std::thread reset ([&] {
        for (int i = 0; i < kCount / 4; ++i)
            while (! q.pushWaiting ([i] (Sink* sink) { sink->seen[1].push_back (i); }))
                std::this_thread::yield(); // full ring
        --running;
    });

    // The count reaches 0 when both producers have finished pushing. Draining until then keeps
    // making room for the one that retries.
    while (running.load() > 0)
        q.drain (&s);
    audio.join();
    reset.join();
    q.drain (&s);

    // Nothing from the waiting producer is lost, and each producer's order holds.
    ASSERT_EQ (s.seen[1].size(), static_cast<size_t> (kCount / 4));
    for (size_t i = 0; i < s.seen[1].size(); ++i)
        ASSERT_EQ (s.seen[1][i], static_cast<int> (i));
    // Each of the 20000 numbers was either delivered or counted as dropped.
    EXPECT_EQ (s.seen[0].size() + static_cast<size_t> (dropped.load()), static_cast<size_t> (kCount));
    // Gaps are allowed here, so the check is for strictly rising numbers, not for equality with
    // the index.
    for (size_t i = 1; i < s.seen[0].size(); ++i)
        ASSERT_LT (s.seen[0][i - 1], s.seen[0][i]);
}

TEST (QueueStress, GateClosedWhileProducing)
{
    Queue q (true);
    Sink s;
    std::atomic<bool> stop { false };
    std::thread producer ([&] {
        int i = 0;
        // The result is ignored on purpose of the loop's shape: i advances even when a push is
        // refused, so numbers may be missing but none may repeat.
        while (! stop.load())
            q.push ([n = i++] (Sink* sink) { sink->seen[0].push_back (n); });
    });
    // The gate opens and closes 200 times while the producer keeps pushing. How many functions get
    // through depends on timing, so only their order is checked.
    for (int round = 0; round < 200; ++round)
    {
        q.open();
        for (int k = 0; k < 5; ++k)
            q.drain (&s);
        q.close();
    }
    stop = true;
    producer.join();
    for (size_t i = 1; i < s.seen[0].size(); ++i)
        ASSERT_LT (s.seen[0][i - 1], s.seen[0][i]);
}

namespace
{
// The two fields are written one after the other, so a reader that got a mix of two records would
// find check different from serial * 3.
struct Record
{
    int serial = 0;
    int check = 0; // serial * 3 when the record is whole
};
} // namespace

TEST (TripleBuffer, ReaderSeesNothingThenTheNewestRecord)
{
    juce::TKVTripleBuffer<Record> b;
    EXPECT_EQ (b.read(), nullptr);
    // Three records are published with no read between them, so the first two are overwritten
    // unseen.
    for (int i = 1; i <= 3; ++i)
    {
        b.write().serial = i;
        b.publish();
    }
    const Record* r = b.read();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->serial, 3);
    r = b.read(); // nothing new: the previous record again
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->serial, 3);
    b.write().serial = 4;
    b.publish();
    EXPECT_TRUE (b.hasNewRecord());
    EXPECT_EQ (b.read()->serial, 4);
    EXPECT_FALSE (b.hasNewRecord());
}

TEST (TripleBuffer, ReaderNeverGoesBackToAnOlderRecord)
{
    juce::TKVTripleBuffer<Record> b;
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int i = 1; i <= 200000; ++i)
        {
            auto& rec = b.write();
            rec.serial = i;
            rec.check = i * 3;
            b.publish();
        }
        done = true;
    });

    int last = 0;
    while (! done.load())
    {
        // read gives null until the first record is published.
        if (const Record* r = b.read())
        {
            ASSERT_EQ (r->check, r->serial * 3);
            // Equality is allowed because a read with nothing new returns the previous record
            // again.
            ASSERT_GE (r->serial, last);
            last = r->serial;
        }
    }
    writer.join();
    // The loop may end before it has seen the final record, but after the join a read must still
    // deliver it.
    ASSERT_NE (b.read(), nullptr);
    EXPECT_EQ (b.read()->serial, 200000);
}
