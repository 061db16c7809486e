#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

// Thread checks. Built with QMR_THREAD_CHECKS (on in the ThreadSanitizer build), the thread notes
// of the UI's headers are checked where their public entry points begin: a call on another thread
// ends the process with a message naming the function and the thread it expects. Without it the
// check macros expand to nothing and evaluate nothing.
namespace juce::TKVThreadCheck
{
// Any thread: writes "thread check failed: <function> runs on the <expected> thread" to stderr
// and aborts.
[[noreturn]] void fail (const char* function, const char* expected) noexcept;

// JUCE's message thread, or a thread that holds the MessageManagerLock.
inline bool onMessageThread() noexcept
{
    return MessageManager::existsAndIsLockedByCurrentThread();
}

// The thread one role runs on, recorded by the code that learns it (the render thread when the
// GL context is created). While nothing is recorded every thread passes. Any thread.
class ThreadRecord
{
public:
    void recordCurrent() noexcept { mId.store (std::this_thread::get_id()); }
    bool isCurrentOrUnset() const noexcept
    {
        const auto id = mId.load();
        return id == std::thread::id() || id == std::this_thread::get_id();
    }

private:
    std::atomic<std::thread::id> mId {};
};

// One side of a one-writer, one-reader hand-over: a second thread that enters while another is
// inside fails. Any thread.
class OneAtATime
{
public:
    class Scope
    {
    public:
        explicit Scope (std::atomic<int>& users) noexcept : mUsers (users) {}
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
        ~Scope() { mUsers.fetch_sub (1); }

    private:
        std::atomic<int>& mUsers;
    };

    [[nodiscard]] Scope enter (const char* function, const char* side) noexcept
    {
        if (mUsers.fetch_add (1) != 0)
            fail (function, side);
        return Scope (mUsers);
    }

private:
    std::atomic<int> mUsers { 0 };
};
} // namespace juce::TKVThreadCheck

#if QMR_THREAD_CHECKS
#define QMR_THREAD_CHECK(onExpectedThread, expected)                      \
    do                                                                    \
    {                                                                     \
        if (! (onExpectedThread))                                         \
            ::juce::TKVThreadCheck::fail (__PRETTY_FUNCTION__, expected); \
    } while (false)
#else
#define QMR_THREAD_CHECK(onExpectedThread, expected) \
    do                                               \
    {                                                \
    } while (false)
#endif

#if QMR_THREAD_CHECKS
#define QMR_RECORD_THREAD(record) (record).recordCurrent()
#define QMR_CHECK_ONE_AT_A_TIME(guard, side) const auto qmrThreadCheckScope = (guard).enter (__PRETTY_FUNCTION__, side)
#else
#define QMR_RECORD_THREAD(record) \
    do                            \
    {                             \
    } while (false)
#define QMR_CHECK_ONE_AT_A_TIME(guard, side) \
    do                                       \
    {                                        \
    } while (false)
#endif

// The message thread (see onMessageThread).
#define QMR_CHECK_MESSAGE_THREAD() QMR_THREAD_CHECK (::juce::TKVThreadCheck::onMessageThread(), "message")
// The thread a ThreadRecord holds.
#define QMR_CHECK_RECORDED_THREAD(record, name) QMR_THREAD_CHECK ((record).isCurrentOrUnset(), name)
