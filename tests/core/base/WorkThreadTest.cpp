#include "core/base/QMRSingleFunctionWorkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST (WorkThread, RunsEachTriggeredFunctionOnceAndWaitsForIt)
{
    QMRSingleFunctionWorkThread w;
    std::atomic<int> runs { 0 };
    for (int i = 0; i < 100; ++i)
        w.trigger ([&runs] { ++runs; });
    w.waitUntilIdle();
    EXPECT_EQ (runs.load(), 100);
    EXPECT_EQ (w.getRunCount(), 100u);
    EXPECT_FALSE (w.isPending());
}

TEST (WorkThread, AThrowingFunctionDoesNotStopTheWorker)
{
    QMRSingleFunctionWorkThread w;
    std::atomic<int> runs { 0 };
    w.trigger ([] { throw std::runtime_error ("x"); });
    w.trigger ([&runs] { ++runs; });
    w.waitUntilIdle();
    EXPECT_EQ (runs.load(), 1);
}

TEST (WorkThread, ManyTriggerersAndWaitersAllProceed)
{
    // Triggerers and idle waiters share one condition; every one of them must be woken.
    QMRSingleFunctionWorkThread w;
    std::atomic<int> runs { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 500; ++i)
            {
                w.trigger ([&runs] { ++runs; });
                w.waitUntilIdle();
            }
        });
    for (auto& t : threads)
        t.join();
    w.waitUntilIdle();
    EXPECT_EQ (runs.load(), 2000);
}

TEST (WorkThread, DestroyedWhileAFunctionIsPending)
{
    for (int i = 0; i < 100; ++i)
    {
        QMRSingleFunctionWorkThread w;
        w.trigger ([] { std::this_thread::yield(); });
    }
    SUCCEED();
}
