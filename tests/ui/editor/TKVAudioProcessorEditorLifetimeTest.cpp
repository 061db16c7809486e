// The editor opened and closed 200 times in a host-like window while audio runs, some of the
// closes while the render thread is inside a frame: nothing crashes or leaks (the sanitizer
// set checks leaks), and no function queued for the editor before an open runs in that editor.
#include "EditorHostHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using juce::TKVAudioProcessorEditor;

namespace
{
class EditorLifetime : public editortest::EditorTest
{
};

int64_t now() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Functions the audio thread queues for the editor, each with the time its push returned.
struct TaggedPushes
{
    static constexpr size_t capacity = 1 << 16;
    std::array<std::atomic<int64_t>, capacity> pushedAt {};
    std::atomic<size_t> next { 0 };
    std::atomic<int64_t> openedAt { 0 }; // set before each editor is made
    std::atomic<int> runs { 0 }, early { 0 };

    void push (juce::FunctionQueue<TKVAudioProcessorEditor>& ring)
    {
        const size_t i = next.fetch_add (1);
        if (i >= capacity)
            return;
        if (ring.push ([this, i] (TKVAudioProcessorEditor*) { ran (i); }))
            pushedAt[i].store (now());
    }

    void ran (size_t i)
    {
        runs.fetch_add (1);
        // 0: the push has not returned yet, so it came after the open began.
        const auto t = pushedAt[i].load();
        if (t != 0 && t < openedAt.load())
            early.fetch_add (1);
    }
};
} // namespace

TEST_F (EditorLifetime, OpensAndClosesTwoHundredTimesWhileAudioRuns)
{
    editortest::EditorHost host;
    TaggedPushes pushes;
    host.startAudio ([&] {
        pushes.push (host.processor.mEditorTimerQueue);
        pushes.push (host.processor.mEditorRenderQueue);
    });

    int drawn = 0, closedInFrame = 0;
    for (int i = 0; i < 200; ++i)
    {
        pushes.openedAt.store (now());
        auto& editor = host.open (40 + (i % 7) * 10, 40);
        EXPECT_TRUE (host.processor.mEditorTimerQueue.isOpen());
        switch (i % 4)
        {
            case 0: // closed before any frame
                break;
            case 1: // a few ticks
                qmrtest::GLTestWindow::pump (1 + i % 20);
                break;
            case 2: // drawn for a while: as long as the frames take
                ASSERT_TRUE (host.waitForFrames (2)) << "no frames at opening " << i;
                ++drawn;
                break;
            case 3:
            {
                // Closed while the render thread is inside a frame.
                std::atomic<bool> inFrame { false };
                ASSERT_TRUE (host.waitForFrames (1)) << "no frame at opening " << i;
                // The audio thread's pushes may fill the ring until the next frame drains it.
                ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
                    return host.processor.mEditorRenderQueue.pushWaiting ([&] (TKVAudioProcessorEditor*) {
                        inFrame.store (true);
                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                    });
                }));
                ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] { return inFrame.load(); }))
                    << "the render thread never ran the pushed call at opening " << i;
                ++closedInFrame;
                break;
            }
        }
        EXPECT_NE (editor.mGLState.load(), TKVAudioProcessorEditor::GLState::failed);
        host.close();
        EXPECT_FALSE (host.processor.mEditorTimerQueue.isOpen());
        EXPECT_FALSE (host.processor.mEditorRenderQueue.isOpen());
    }
    host.stopAudio();

    EXPECT_EQ (drawn, 50);
    EXPECT_EQ (closedInFrame, 50);
    EXPECT_GT (pushes.runs.load(), 0);
    EXPECT_EQ (pushes.early.load(), 0);
}
