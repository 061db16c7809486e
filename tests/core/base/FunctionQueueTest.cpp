/*
 * Pushes small functions into a queue and drains them into a sink that notes their numbers, which
 * shows what ran, how often and in which order. Covered are a full ring, the gate that turns
 * pushes away until a consumer opens it, pushes made during a drain, and functions that throw.
 */
#include "core/base/FunctionQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
struct Sink
{
    std::vector<int> seen;
};

using Queue = juce::FunctionQueue<Sink>;

// Captures n by value, so the function stays valid after this call returns.
Queue::Function record (int n)
{
    return [n] (Sink* s) { s->seen.push_back (n); };
}
} // namespace

TEST (FunctionQueue, HoldsAtMostOneLessThanItsCapacity)
{
    Queue q;
    int accepted = 0;
    for (int i = 0; i < 100; ++i)
        accepted += q.push (record (i)) ? 1 : 0;

    // The functions 0 to 98 fit and number 99 is refused, without displacing an older one.
    EXPECT_EQ (accepted, 99);
    Sink s;
    q.drain (&s);
    ASSERT_EQ (s.seen.size(), 99u);
    EXPECT_EQ (s.seen.front(), 0);
    EXPECT_EQ (s.seen.back(), 98);

    // After the drain the ring takes functions again, across the wrap.
    for (int i = 0; i < 150; ++i)
    {
        // 150 rounds are more than the ring has slots, so its positions must wrap.
        ASSERT_TRUE (q.push (record (i)));
        q.drain (&s);
    }
    EXPECT_EQ (s.seen.back(), 149);
}

TEST (FunctionQueue, GatedRingAcceptsOnlyWhileOpen)
{
    Queue q (true);
    Sink s;
    EXPECT_FALSE (q.push (record (1))); // before the consumer's first drain
    q.open();
    EXPECT_TRUE (q.push (record (2)));
    q.drain (&s);
    q.close();
    // A refused push is not kept for later: 3 is absent after the next drain.
    EXPECT_FALSE (q.push (record (3)));
    q.drain (&s);
    EXPECT_EQ (s.seen, (std::vector<int> { 2 }));

    // An ungated ring ignores the gate.
    Queue audio;
    EXPECT_TRUE (audio.push (record (4)));
}

TEST (FunctionQueue, FunctionsPushedDuringTheDrainRunInTheSameDrain)
{
    Queue q;
    Sink s;
    // This pushes into the queue that is being drained, so the drain has to look for new entries
    // after each function.
    q.push ([&q] (Sink* sink) {
        sink->seen.push_back (1);
        q.push (record (2));
    });
    q.drain (&s);
    EXPECT_EQ (s.seen, (std::vector<int> { 1, 2 }));
}

TEST (FunctionQueue, ThrowingFunctionRunsOnceAndTheRestRunAtTheNextDrain)
{
    Queue q;
    Sink s;
    int thrown = 0;
    q.push (record (1));
    q.push ([&thrown] (Sink*) {
        ++thrown;
        throw std::runtime_error ("boom");
    });
    q.push (record (3));

    // The exception leaves the drain with 3 still queued. The throwing function is already used
    // up, so the two later drains do not run it again.
    EXPECT_THROW (q.drain (&s), std::runtime_error);
    EXPECT_EQ (s.seen, (std::vector<int> { 1 }));
    q.drain (&s);
    q.drain (&s);
    EXPECT_EQ (thrown, 1);
    EXPECT_EQ (s.seen, (std::vector<int> { 1, 3 }));
}

TEST (FunctionQueue, CatchingDrainRunsEverythingAndCountsFailures)
{
    Queue q;
    Sink s;
    // An int is no std::exception, so the drain must catch every type.
    q.push ([] (Sink*) { throw 42; });
    q.push (record (2));
    q.push ([] (Sink*) { throw std::logic_error ("x"); });
    q.push (record (4));

    EXPECT_EQ (q.drainCatching (&s), 2u);
    EXPECT_EQ (s.seen, (std::vector<int> { 2, 4 }));
    // The count is for one drain and not a running total.
    EXPECT_EQ (q.drainCatching (&s), 0u);
    EXPECT_EQ (q.size(), 0u);
}

TEST (FunctionQueue, OpeningDiscardsWhatWasQueuedBefore)
{
    Queue q (true);
    Sink s;
    q.open();
    q.push (record (1));
    // Function 1 was accepted but not drained before the gate closed.
    q.close();
    q.open(); // a new consumer starts without the old functions
    q.push (record (2));
    q.drain (&s);
    EXPECT_EQ (s.seen, (std::vector<int> { 2 }));
}
