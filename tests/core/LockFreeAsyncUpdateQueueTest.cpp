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
    static void TearDownTestSuite() { juce::MessageManager::deleteInstance(); }
};
} // namespace

TEST_F (AsyncQueueTest, TwoPostsTriggerOneUpdateAndRunInOrder)
{
    juce::LockFreeAsyncUpdateQueue q;
    std::vector<int> seen;

    std::thread audio ([&] {
        q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (1); });
        q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (2); });
    });
    audio.join();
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

TEST_F (AsyncQueueTest, FunctionsAfterAThrowingOneRunAtTheNextUpdate)
{
    juce::LockFreeAsyncUpdateQueue q;
    std::vector<int> seen;
    q.push ([] (juce::LockFreeAsyncUpdateQueue*) { throw std::runtime_error ("x"); });
    q.push ([&seen] (juce::LockFreeAsyncUpdateQueue*) { seen.push_back (2); });
    q.waitForWorkThread();

    EXPECT_THROW (q.handleUpdateNowIfNeeded(), std::runtime_error);
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (q.isUpdatePending()); // triggered again for the rest
    q.handleUpdateNowIfNeeded();
    EXPECT_EQ (seen, (std::vector<int> { 2 }));
}

TEST_F (AsyncQueueTest, DestroyedWithAnUpdateOnItsWay)
{
    for (int i = 0; i < 50; ++i)
    {
        juce::LockFreeAsyncUpdateQueue q;
        q.push ([] (juce::LockFreeAsyncUpdateQueue*) {});
    }
    SUCCEED();
}
