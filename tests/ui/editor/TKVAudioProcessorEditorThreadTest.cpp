// The editor's three threads at once, for ThreadSanitizer: the audio thread plays and queues
// functions for both rings, the message thread changes the theme, the pane, the host scale and
// parameters every tick, and the render thread composites frames, uploads the layout picture and
// draws the meters. Then the editor closes while frames still come.
#include "EditorHostHarness.h"

#include <gtest/gtest.h>

#include <atomic>

using juce::TKVAudioProcessorEditor;

namespace
{
class EditorThreads : public editortest::EditorTest
{
};
} // namespace

TEST_F (EditorThreads, TickFrameAndAudioShareOnlyWhatTheyHandOver)
{
    editortest::EditorHost host;
    std::atomic<int> timerRuns { 0 }, renderRuns { 0 };
    host.startAudio ([&] {
        host.processor.mEditorTimerQueue.push ([&] (TKVAudioProcessorEditor*) { timerRuns.fetch_add (1); });
        host.processor.mEditorRenderQueue.push ([&] (TKVAudioProcessorEditor*) { renderRuns.fetch_add (1); });
    });

    for (int round = 0; round < 2; ++round)
    {
        auto& editor = host.open();
        ASSERT_TRUE (host.waitForFrames (3));
        const int paints = editor.mLayoutPaints.load();
        for (int step = 0; step < 24; ++step)
        {
            switch (step % 4)
            {
                case 0: editor.setDarkMode (step % 8 == 0 ? 1 : 0); break;
                case 1: editor.setAdvancedPaneOpen (step % 8 == 1, false); break;
                case 2: editor.setScaleFactor (step % 8 == 2 ? 1.5f : 1.0f); break;
                case 3:
                    for (int i = 0; i < juce::TKVAudioProcessor::numParameters; ++i)
                        if (auto* p = host.processor.mParameters[size_t (i)])
                            p->setValueNotifyingHost (float ((step + i) % 5) / 4.0f);
                    break;
            }
            ASSERT_TRUE (host.waitForFrames (2));
        }
        EXPECT_GT (editor.mLayoutPaints.load(), paints);
        EXPECT_EQ (editor.mGLState.load(), TKVAudioProcessorEditor::GLState::running);
        // Closed while frames still come.
        host.close();
    }
    host.stopAudio();
    EXPECT_GT (timerRuns.load(), 0);
    EXPECT_GT (renderRuns.load(), 0);
}
