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

TEST (WorkThread, RerunReturnsWhileTheFunctionRunsAndRunsItAgainAfter)
{
    // The audio thread wakes the worker with rerun: it must not wait for a
    // run in progress, and a wake during a run must not be lost.
    std::atomic<bool> release { false };
    std::atomic<int> runs { 0 };
    QMRSingleFunctionWorkThread w ([&] {
        ++runs;
        while (! release.load())
            std::this_thread::yield();
    });
    EXPECT_EQ (w.getRunCount(), 0u) << "the stored function is not run at construction";

    w.rerun();
    while (runs.load() == 0)
        std::this_thread::yield();

    // The worker is inside the function now; these return at once.
    std::thread audio ([&] {
        for (int i = 0; i < 1000; ++i)
            w.rerun();
    });
    audio.join();
    EXPECT_TRUE (w.isPending());

    release.store (true);
    w.waitUntilIdle();
    EXPECT_EQ (runs.load(), 2) << "reruns during a run join into one more run";
    EXPECT_FALSE (w.isPending());
}
