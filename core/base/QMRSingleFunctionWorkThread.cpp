/*
 * Runs a stored function on a worker thread that sleeps on a semaphore. trigger replaces the
 * function under the mutex, while rerun just sets a flag and posts. The worker keeps the mutex for
 * the whole run, so the function cannot be replaced while it executes, and calling trigger or
 * waitUntilIdle from inside it would deadlock.
 */
#include "core/base/QMRSingleFunctionWorkThread.h"

#include <cerrno>
#include <system_error>

QMRSingleFunctionWorkThread::QMRSingleFunctionWorkThread (std::function<void()> f) : mFunction (std::move (f))
{
    if (sem_init (&mWake, 0, 0) != 0)
        throw std::system_error (errno, std::generic_category(), "sem_init");
    try
    {
        mThread = std::thread ([this] { run(); });
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws, so the semaphore is released
        // here.
        sem_destroy (&mWake);
        throw;
    }
}

QMRSingleFunctionWorkThread::~QMRSingleFunctionWorkThread()
{
    {
        // Setting the flag under the mutex stops a waiter from missing the notification between
        // its check and its sleep.
        const std::lock_guard<std::mutex> lock (mMutex);
        mQuit.store (true);
    }
    sem_post (&mWake);
    mCondition.notify_all();
    if (mThread.joinable())
        mThread.join();
    sem_destroy (&mWake);
}

void QMRSingleFunctionWorkThread::run()
{
    for (;;)
    {
        while (sem_wait (&mWake) != 0 && errno == EINTR)
        {
        }

        std::unique_lock<std::mutex> lock (mMutex);
        // Checked before the flags, so a pending function is dropped on shutdown.
        if (mQuit.load())
            return;

        mRunning.store (true);
        // Both flags are cleared before the call, so a rerun during it posts again. A trigger and
        // a rerun taken together give one run; the spare wake-up finds nothing to do.
        const bool triggered = mPending.exchange (false);
        const bool rerun = mRerun.exchange (false);
        if (triggered || rerun)
        {
            try
            {
                mFunction();
            }
            catch (...)
            {
                // Nothing can take an exception here; the run still counts as done.
            }
            mRunCount.fetch_add (1);
        }
        mRunning.store (false);
        lock.unlock();
        // Waiters for idle and triggerers share the condition: wake them all.
        mCondition.notify_all();
    }
}

void QMRSingleFunctionWorkThread::rerun() noexcept
{
    if (! mRerun.exchange (true))
        sem_post (&mWake);
}

void QMRSingleFunctionWorkThread::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mMutex);
    mCondition.wait (lock, [this] { return isIdle() || mQuit.load(); });
}

void QMRSingleFunctionWorkThread::trigger (std::function<void()> f)
{
    {
        // Waiting and storing under one lock, so that two triggers cannot both find the worker idle.
        std::unique_lock<std::mutex> lock (mMutex);
        // mPending clears before the run, but the worker's lock holds this wait until the run
        // ends.
        mCondition.wait (lock, [this] { return ! mPending.load() || mQuit.load(); });
        if (mQuit.load())
            return;
        mFunction = std::move (f);
        mPending.store (true);
    }
    sem_post (&mWake);
}
