/*
 * Checks that functions pushed to the queue run on the message thread in push order, once each,
 * with one trigger for a batch and no exception escaping. No message loop runs here:
 * waitForWorkThread() lets the trigger arrive, then handleUpdateNowIfNeeded() drains the queue on
 * the test thread.
 */
#include "core/LockFreeAsyncUpdateQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
class AsyncQueueTest : public ::testing::Test
{
protected:
    // The test thread acts as the message thread.
    void SetUp() override { juce::MessageManager::getInstance(); }
    // The message manager is a singleton that getInstance() creates on demand, so the tests share
    // one and it is deleted once, after the last of them.
    static void TearDownTestSuite() { juce::MessageManager::deleteInstance(); }
};
} // namespace

TEST_F (AsyncQueueTest, TwoPostsTriggerOneUpdateAndRunInOrder)
{
    juce::LockFreeAsyncUpdateQueue q;
    // Needs no lock: the other thread only pushes, while the functions that write here run later
    // on the test thread.
    std::vector<int> seen;

    std::thread audio ([&] {
        q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (1); });
        q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (2); });
    });
    audio.join();
    // The trigger does not come from the pushing thread, so the count and the pending flag are
    // settled only after this wait.
    q.waitForWorkThread();

    EXPECT_EQ (q.getTriggerCount(), 1u);
    EXPECT_TRUE (q.isUpdatePending());
    q.handleUpdateNowIfNeeded();
    EXPECT_EQ (seen, (std::vector<int> { 1, 2 }));

    // After the update cleared the pending flag, the next post triggers again.
    std::thread again ([&] { q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (3); }); });
    again.join();
    q.waitForWorkThread();
    EXPECT_EQ (q.getTriggerCount(), 2u);
    q.handleUpdateNowIfNeeded();
    EXPECT_EQ (seen, (std::vector<int> { 1, 2, 3 }));
}

TEST_F (AsyncQueueTest, AThrowingFunctionIsCountedAndTheDrainGoesOn)
{
    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& m) override { lines.add (m); }
    } log;
    juce::Logger::setCurrentLogger (&log);

    juce::LockFreeAsyncUpdateQueue q;
    std::vector<int> seen;
    q.push ([] (juce::LockFreeAsyncUpdateQueue*) { throw std::runtime_error ("bad map"); });
    q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (2); });
    // An int is not a std::exception, so a handler for that type alone would let it through; it
    // must still be counted and logged.
    q.push ([] (juce::LockFreeAsyncUpdateQueue*) { throw 7; });
    q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (4); });
    q.waitForWorkThread();

    // JUCE's message loop does not catch: nothing may leave the update.
    EXPECT_NO_THROW (q.handleUpdateNowIfNeeded());
    // The logger is global and points to a local object, so it is detached before that object goes
    // out of scope.
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_EQ (seen, (std::vector<int> { 2, 4 }));
    EXPECT_EQ (q.getFailureCount(), 2u);
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_TRUE (log.lines[0].contains ("bad map")) << log.lines[0];

    // Nothing is run twice.
    q.handleUpdateNowIfNeeded();
    EXPECT_EQ (seen, (std::vector<int> { 2, 4 }));
}

TEST_F (AsyncQueueTest, DestroyedWithAnUpdateOnItsWay)
{
    // Each round destroys the queue without waiting for the update; repeating it lets destruction
    // meet the trigger at different stages. The test passes if nothing crashes or hangs.
    for (int i = 0; i < 50; ++i)
    {
        juce::LockFreeAsyncUpdateQueue q;
        q.push ([] (juce::LockFreeAsyncUpdateQueue*) {});
    }
    SUCCEED();
}
