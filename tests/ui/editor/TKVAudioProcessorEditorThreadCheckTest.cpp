// The thread checks (QMR_THREAD_CHECKS, on in the ThreadSanitizer build): a message-thread entry
// point called from another thread stops the process with the function's name and the thread it
// expects; called on the message thread, it runs.
#include "EditorTestSupport.h"

#include "ui/sketch/meters/TKVSketchPublic.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using juce::TKVAudioProcessorEditor;

namespace
{
class EditorThreadChecks : public editortest::EditorWithoutGLTest
{
protected:
    void SetUp() override
    {
        EditorWithoutGLTest::SetUp();
#if ! QMR_THREAD_CHECKS
        GTEST_SKIP() << "built without QMR_THREAD_CHECKS";
#endif
        // The child runs the test again from the start: no fork of a process with threads.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
    }
};

template <typename Call>
void callOnAnotherThread (Call&& call)
{
    std::thread other (std::forward<Call> (call));
    other.join();
}
} // namespace

TEST_F (EditorThreadChecks, AMessageThreadEntryOnAnotherThreadStopsTheProcess)
{
    struct Case
    {
        const char* name;
        std::function<void (TKVAudioProcessorEditor&)> call;
        const char* message;
    };
    const Case cases[] = {
        { "setDarkMode", [] (TKVAudioProcessorEditor& e) { e.setDarkMode (1); },
          "thread check failed: .*setDarkMode.* runs on the message thread" },
        { "performMenuAction",
          [] (TKVAudioProcessorEditor& e) { e.performMenuAction (TKVAudioProcessorEditor::ToggleTooltips, 0, {}); },
          "thread check failed: .*performMenuAction.* runs on the message thread" },
        { "sketch host", [] (TKVAudioProcessorEditor& e) { sketchOf (e).writeParameterPair (1, 0.5f, 0.25f); },
          "thread check failed: .*TKVSketchPublic::writeParameterPair.* runs on the message thread" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        proctest::ProductProcessor processor;
        TKVAudioProcessorEditor editor (processor);
        // On the message thread the call runs.
        c.call (editor);
        EXPECT_DEATH (callOnAnotherThread ([&] { c.call (editor); }), c.message);
    }
}
