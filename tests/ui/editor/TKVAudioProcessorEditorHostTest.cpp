// The editor as a host meets it, with audio playing: a slider dragged through the window's peer
// gives the host one gesture with its values and its end, and the control and the meter sketch
// follow; the host's automation moves every control on the next tick.
#include "EditorHostHarness.h"

#include <gtest/gtest.h>

#include <thread>

using juce::TKVAudioProcessorEditor;
using Event = editortest::HostListener::Event;

namespace
{
class EditorHostTest : public editortest::EditorTest
{
protected:
    // The button state is set globally as well as passed along, so code that reads either one sees
    // the same thing.
    void send (juce::ComponentPeer& peer, juce::Point<float> p, bool down)
    {
        // Events are 16 ms apart, about one frame at 60 Hz.
        time += 16;
        const auto keys = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        juce::ModifierKeys::currentModifiers = keys;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, keys, down ? 0.5f : 0.0f, 0.0f, time);
    }
    juce::int64 time = 100000;
};
} // namespace

// The test takes the full path: mouse event, control, parameter, host log, then back through the
// editor's tick to the painter and the sketch.
TEST_F (EditorHostTest, ADraggedSliderGivesTheHostOneGestureAndTheControlAndMeterFollow)
{
    editortest::EditorHost host;
    host.startAudio();
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (3));
    auto* peer = host.peer();
    ASSERT_NE (peer, nullptr);

    constexpr int input = 1;
    auto& control = controlAt (editor, input);
    auto& parameter = *host.processor.mParameters[input];
    const auto& track = control.description.activeRect;
    // Starts 20 units below the top of the track, which leaves room to drag downwards, and
    // converts to the editor's coordinates.
    const auto start = editor.getLocalPoint (&control, juce::Point<float> (track.getCentreX(), track.getY() + 20.0f));
    const float before = parameter.getValue();
    // Discards what was logged while opening, so the counts below cover the drag alone.
    host.host.take();

    send (*peer, start, false);
    send (*peer, start, true);
    ASSERT_TRUE (host.waitForFrames (1));
    // Eight moves of 12 units add up to 96, with a frame awaited after each so they are handled
    // separately.
    for (int step = 1; step <= 8; ++step)
    {
        send (*peer, start + juce::Point<float> (0.0f, 12.0f * float (step)), true);
        ASSERT_TRUE (host.waitForFrames (1));
    }
    // The same point as the last move, so letting go adds no movement.
    const auto end = start + juce::Point<float> (0.0f, 96.0f);
    send (*peer, end, false);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    ASSERT_TRUE (host.waitForFrames (2));

    const auto events = host.host.take();
    int begins = 0, ends = 0, values = 0;
    for (const auto& e : events)
    {
        EXPECT_EQ (e.index, input);
        if (e.kind == Event::begin)
        {
            // The start must precede everything else in the gesture.
            EXPECT_EQ (ends, 0);
            EXPECT_EQ (values, 0);
            ++begins;
        }
        else if (e.kind == Event::end)
            ++ends;
        else
        {
            // A value counts only between the start and the end.
            EXPECT_EQ (begins, 1);
            EXPECT_EQ (ends, 0);
            ++values;
        }
    }
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    // Fewer than the eight moves is accepted, as a move need not produce its own value.
    EXPECT_GE (values, 4);
    // Must stop here when empty, because back() on an empty list is undefined.
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back().kind, Event::end);
    EXPECT_LT (parameter.getValue(), before);

    // The control shows the value and the sketch's meters got it, from the editor's next tick.
    const float now = parameter.getValue();
    const auto pair = [&] { return TKVSketchAbstract::pairNewest (sketchOf (editor).parameterPairs[input].load()); };
    // Waits for all three copies together; the separate checks afterwards tell which one lagged.
    EXPECT_TRUE (host.pumpUntil ([&] {
        return control.value.load() == now && control.getPainter()->stagingData().value == now && pair() == now;
    }));
    EXPECT_EQ (control.value.load(), now);
    EXPECT_EQ (control.getPainter()->stagingData().value, now);
    EXPECT_EQ (pair(), now);
}

// Checks that a single tick carries all twelve values, with no mouse input involved.
TEST_F (EditorHostTest, HostAutomationMovesEveryControlOnTheNextTick)
{
    editortest::EditorHost host;
    host.startAudio();
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (3));

    // The host automates from its own thread.
    std::thread automation ([&] {
        for (int i = 0; i < juce::TKVAudioProcessor::numParameters; ++i)
        {
            auto* p = host.processor.mParameters[size_t (i)];
            // Jumps to the far end, so every parameter really changes: 0.3 becomes 1, while 0.5
            // and above become 0.
            p->setValue (p->getValue() < 0.5f ? 1.0f : 0.0f);
        }
    });
    // After the join all parameters are set, yet no message loop has run, so the controls read
    // next still hold their old values.
    automation.join();
    std::array<float, 12> before {};
    for (int i = 0; i < 12; ++i)
        before[size_t (i)] = controlAt (editor, size_t (i)).value.load();

    // The tick is called directly, so exactly one is tested and no timer has to be awaited.
    editor.timerCallback();
    for (int i = 0; i < 12; ++i)
    {
        const float v = host.processor.mParameters[size_t (i)]->getValue();
        // Exact equality is meant: the value is handed on without rounding or smoothing.
        EXPECT_EQ (controlAt (editor, size_t (i)).value.load(), v) << i;
        EXPECT_EQ (controlAt (editor, size_t (i)).getPainter()->stagingData().value, v) << i;
        EXPECT_NE (before[size_t (i)], v) << i;
    }
    // Drawing must also continue after the jump.
    ASSERT_TRUE (host.waitForFrames (3));
}
