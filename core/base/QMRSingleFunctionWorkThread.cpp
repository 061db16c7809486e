#include "core/base/QMRSingleFunctionWorkThread.h"

QMRSingleFunctionWorkThread::QMRSingleFunctionWorkThread() : mThread ([this] { run(); })
{
}

QMRSingleFunctionWorkThread::~QMRSingleFunctionWorkThread()
{
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mQuit.store (true);
    }
    mCondition.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void QMRSingleFunctionWorkThread::run()
{
    std::unique_lock<std::mutex> lock (mMutex);
    for (;;)
    {
        mCondition.wait (lock, [this] { return mPending.load() || mQuit.load(); });

        if (! mQuit.load())
        {
            try
            {
                mFunction();
            }
            catch (...)
            {
                // Nothing can take an exception here; the trigger still counts as done.
            }
            mRunCount.fetch_add (1);
        }

        mPending.store (false);
        // Waiters for idle and the destructor share the condition: wake them all.
        mCondition.notify_all();

        if (mQuit.load())
            return;
    }
}

void QMRSingleFunctionWorkThread::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mMutex);
    mCondition.wait (lock, [this] { return ! mPending.load() || mQuit.load(); });
}

void QMRSingleFunctionWorkThread::trigger (std::function<void()> f)
{
    {
        // Waiting and storing under one lock, so that two triggers cannot both find the worker idle.
        std::unique_lock<std::mutex> lock (mMutex);
        mCondition.wait (lock, [this] { return ! mPending.load() || mQuit.load(); });
        if (mQuit.load())
            return;
        mFunction = std::move (f);
        mPending.store (true);
    }
    mCondition.notify_all();
}
