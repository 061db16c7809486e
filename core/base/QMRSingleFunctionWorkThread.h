#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs a stored function each time it is triggered.
class QMRSingleFunctionWorkThread
{
public:
    // Starts the thread; a failure to start leaves as std::system_error.
    QMRSingleFunctionWorkThread();
    // Stops and joins the thread; a function not yet run is not run.
    ~QMRSingleFunctionWorkThread();

    QMRSingleFunctionWorkThread (const QMRSingleFunctionWorkThread&) = delete;
    QMRSingleFunctionWorkThread& operator= (const QMRSingleFunctionWorkThread&) = delete;

    // Waits until the previous function has run, stores f and wakes the worker.
    void trigger (std::function<void()> f);
    // Blocks while a triggered function has not finished.
    void waitUntilIdle();

    bool isPending() const noexcept { return mPending.load(); }
    // Number of triggered functions the worker has run.
    std::uint64_t getRunCount() const noexcept { return mRunCount.load(); }

private:
    void run();

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::function<void()> mFunction = [] {};
    std::atomic<bool> mQuit { false };
    std::atomic<bool> mPending { false };
    std::atomic<std::uint64_t> mRunCount { 0 };
    std::thread mThread;
};
