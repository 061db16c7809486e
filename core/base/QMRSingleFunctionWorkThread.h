#pragma once

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs a stored function each time it is triggered.
//
// Threads: trigger and waitUntilIdle from any thread but the worker's; rerun
// from any thread, the audio thread included (it never locks, waits or
// allocates).
class QMRSingleFunctionWorkThread
{
public:
    // Starts the thread with f stored but not run; a failure to start leaves as std::system_error.
    explicit QMRSingleFunctionWorkThread (std::function<void()> f = [] {});
    // Stops and joins the thread; a function not yet run is not run.
    ~QMRSingleFunctionWorkThread();

    QMRSingleFunctionWorkThread (const QMRSingleFunctionWorkThread&) = delete;
    QMRSingleFunctionWorkThread& operator= (const QMRSingleFunctionWorkThread&) = delete;

    // Waits until the previous function has run, stores f and wakes the worker.
    void trigger (std::function<void()> f);
    // Runs the stored function once more, soon. Returns at once: a call while
    // a rerun is still to start joins it; a call while the function runs
    // makes it run again after.
    void rerun() noexcept;
    // Blocks while a triggered function or a rerun has not finished.
    void waitUntilIdle();

    bool isPending() const noexcept { return mPending.load() || mRerun.load(); }
    // Number of times the worker has run the stored function.
    std::uint64_t getRunCount() const noexcept { return mRunCount.load(); }

private:
    void run();
    bool isIdle() const noexcept { return ! (mPending.load() || mRerun.load() || mRunning.load()); }

    std::mutex mMutex;
    std::condition_variable mCondition;
    // The worker sleeps on a semaphore: posting one is async-signal-safe, so
    // never blocks the poster.
    sem_t mWake;
    std::function<void()> mFunction;
    std::atomic<bool> mQuit { false };
    std::atomic<bool> mPending { false };
    std::atomic<bool> mRerun { false };
    std::atomic<bool> mRunning { false };
    std::atomic<std::uint64_t> mRunCount { 0 };
    std::thread mThread;
};
