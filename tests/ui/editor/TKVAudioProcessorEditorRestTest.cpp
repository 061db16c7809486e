// What the editor draws, counted in frames and layers (Mesa under Xvfb): at rest it asks for no
// frame and a frame it is given redraws nothing; with the meters moving, a frame redraws the
// meters only, over the cached layers, or straight into a window that keeps its picture, which
// each such frame checks.
#include "EditorHostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

using juce::TKVAudioProcessorEditor;

namespace
{
class EditorRest : public editortest::EditorTest
{
};

// Pumps until, over `ticks` ticks in a row, the timer asked for no frame and the frames asked for
// meanwhile (one each turn, so that what a frame leaves to the next goes on) drew, repainted and
// painted nothing.
bool settles (editortest::EditorHost& host, uint64_t ticks = 30)
{
    auto& e = *host.editor;
    const auto state = [&e] {
        return std::make_tuple (e.mFrameRequests.load(), e.mFramesDrawn.load(), e.mLayerRepaints.load(),
                                e.mElementDraws.load(), e.mLayoutPaints.load());
    };
    auto last = state();
    uint64_t since = e.mTicks.load();
    return editortest::EditorHost::pumpUntil ([&] {
        host.requestFrame();
        if (const auto now = state(); now != last)
        {
            last = now;
            since = e.mTicks.load();
        }
        return e.mTicks.load() - since >= ticks;
    });
}

// Pixels that differ between two captures of one size (all of them if the sizes differ).
template <typename Capture>
size_t differingPixels (const Capture& a, const Capture& b)
{
    if (a.width != b.width || a.height != b.height)
        return a.argb.size() + b.argb.size();
    size_t differing = 0;
    for (size_t i = 0; i < a.argb.size(); ++i)
        differing += a.argb[i] != b.argb[i] ? 1u : 0u;
    return differing;
}

// Asks for frames until the editor drew `n` more.
bool drawsFrames (editortest::EditorHost& host, uint64_t n)
{
    const uint64_t end = host.editor->mFramesDrawn.load() + n;
    return editortest::EditorHost::pumpUntil ([&] {
        host.requestFrame();
        return host.editor->mFramesDrawn.load() >= end;
    });
}

bool ticks (TKVAudioProcessorEditor& editor, uint64_t n)
{
    const uint64_t end = editor.mTicks.load() + n;
    return editortest::EditorHost::pumpUntil ([&] { return editor.mTicks.load() >= end; });
}

// Starts the window's trust over once the editor keeps its size: a window resized under a frame
// of the old viewport lost its picture, and the check that found so refused the trust for good
// (until the next size change). Frames at the final size come first, so that the window's
// buffers have followed the last resize.
bool restartRetention (editortest::EditorHost& host)
{
    return host.waitForFrames (3)
        && host.onRenderThread ([] (TKVAudioProcessorEditor& e) { e.mWindowRetention.reset(); });
}

// What the editor's frames drew so far (read without asking for a frame).
struct Counts
{
    uint64_t drawn = 0, layerRepaints = 0, elementDraws = 0;
    int layoutPaints = 0;
};

Counts counts (editortest::EditorHost& host)
{
    const auto& e = *host.editor;
    return { e.mFramesDrawn.load(), e.mLayerRepaints.load(), e.mElementDraws.load(), e.mLayoutPaints.load() };
}
} // namespace

TEST_F (EditorRest, AnEditorAtRestAsksForNoFrameAndAFrameGivenToItDrawsNothing)
{
    struct Case
    {
        bool pane;
        int scale;
    };
    for (const auto [pane, scale] : { Case { false, 1 }, Case { true, 1 }, Case { true, 2 } })
    {
        SCOPED_TRACE (std::string (pane ? "pane open" : "pane closed") + ", host scale " + std::to_string (scale));
        editortest::EditorHost host;
        auto& editor = host.open();
        // The pointer off the window: a tooltip of a control under it would open during the rest.
        juce::Desktop::setMousePosition ({ 1910, 1070 });
        editor.setAdvancedPaneOpen (pane, true);
        editor.setScaleFactor (float (scale));
        ASSERT_TRUE (editortest::EditorHost::pumpUntil (
            [&] { return host.sketchBuilt.load() && host.layoutImageWidth.load() == (pane ? 692 : 492) * scale; }));
        ASSERT_TRUE (settles (host));

        const uint64_t rendered = editor.mFramesRendered.load();
        const auto start = counts (host);
        const auto before = host.capture();
        const uint64_t asked = editor.mFrameRequests.load();
        ASSERT_TRUE (ticks (editor, 60));
        EXPECT_EQ (editor.mFrameRequests.load(), asked);

        // Frames that JUCE draws on its own (exposure, a resize) show the cached picture.
        ASSERT_TRUE (host.waitForFrames (3));
        const auto after = host.capture();
        const auto end = counts (host);
        EXPECT_GT (editor.mFramesRendered.load(), rendered);
        EXPECT_EQ (end.drawn, start.drawn);
        EXPECT_EQ (end.layerRepaints, start.layerRepaints);
        EXPECT_EQ (end.elementDraws, start.elementDraws);
        EXPECT_EQ (end.layoutPaints, start.layoutPaints);
        EXPECT_TRUE (after.argb == before.argb);
    }
}

TEST_F (EditorRest, MovingMetersRedrawOnlyTheMeterElementsOverTheCachedLayers)
{
    // Written on the render thread until the editor closes: the areas of each drawn frame and
    // of the meter elements shown in it.
    std::mutex lock;
    std::vector<juce::Rectangle<int>> damage;
    int64_t damagedPixels = 0, windowPixels = 0;
    int framesDrawn = 0;
    editortest::EditorHost host;
    host.onRender = [&] (TKVAudioProcessorEditor& e) {
        static thread_local uint64_t lastDrawn = 0;
        const uint64_t drawn = e.mFramesDrawn.load();
        if (drawn == lastDrawn)
            return;
        lastDrawn = drawn;
        const std::lock_guard<std::mutex> l (lock);
        ++framesDrawn;
        windowPixels = int64_t (e.mLayoutImageSize.width) * e.mLayoutImageSize.height;
        for (const auto& a : e.mDamage)
        {
            damage.push_back (a);
            damagedPixels += int64_t (a.getWidth()) * a.getHeight();
        }
    };
    auto& editor = host.open();
    juce::Desktop::setMousePosition ({ 1910, 1070 });
    editor.setAdvancedPaneOpen (true, true);
    ASSERT_TRUE (editortest::EditorHost::pumpUntil (
        [&] { return host.sketchBuilt.load() && host.layoutImageWidth.load() == 692; }));
    ASSERT_TRUE (settles (host));
    const auto start = counts (host);
    {
        const std::lock_guard<std::mutex> l (lock);
        damage.clear();
        damagedPixels = 0;
        framesDrawn = 0;
    }

    // The signal swells, so every meter moves in every frame.
    host.startAudio();
    ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
        const std::lock_guard<std::mutex> l (lock);
        return framesDrawn >= 30;
    }));
    host.stopAudio();
    const auto end = counts (host);

    EXPECT_GT (end.elementDraws, start.elementDraws);
    EXPECT_EQ (end.layerRepaints, start.layerRepaints) << "a layer other than the meters was repainted";
    EXPECT_EQ (end.layoutPaints, start.layoutPaints);
    const std::lock_guard<std::mutex> l (lock);
    ASSERT_GT (windowPixels, 0);
    // Each frame redrew parts of the window, never all of it.
    EXPECT_LT (damagedPixels, int64_t (framesDrawn) * windowPixels * 3 / 4);
    for (const auto& a : damage)
        EXPECT_LT (int64_t (a.getWidth()) * a.getHeight(), windowPixels) << a.toString();
}

TEST_F (EditorRest, AWindowThatKeepsItsPictureGetsTheDamagedAreasStraightAndShowsWhatAWholeRedrawShows)
{
    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("host scale " + std::to_string (scale));
        editortest::EditorHost host;
        auto& editor = host.open();
        juce::Desktop::setMousePosition ({ 1910, 1070 });
        editor.setAdvancedPaneOpen (true, true);
        editor.setScaleFactor (float (scale));
        ASSERT_TRUE (editortest::EditorHost::pumpUntil (
            [&] { return host.sketchBuilt.load() && host.layoutImageWidth.load() == 692 * scale; }));
        ASSERT_TRUE (restartRetention (host));

        // With the meters moving, the frames find the last picture still in the window (Mesa's
        // window keeps it) and then draw straight into it, past the cache.
        host.startAudio();
        bool trusted = false, straight = false;
        ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
            host.requestFrame();
            host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
                trusted = e.mWindowRetention.isTrusted();
                straight = trusted && ! e.mWindowRetention.cacheCurrent();
            });
            return straight;
        }));
        ASSERT_TRUE (drawsFrames (host, 30));
        host.stopAudio();
        ASSERT_TRUE (settles (host));
        const auto kept = host.capture();

        // The same picture drawn whole through the cache (by the frame that runs this first).
        uint64_t before = 0;
        ASSERT_TRUE (host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
            before = e.mFramesDrawn.load();
            e.mWindowRetention.reset();
        }));
        const auto whole = host.capture();
        EXPECT_GT (editor.mFramesDrawn.load(), before);
        EXPECT_EQ (differingPixels (whole, kept), 0u);
    }
}

TEST_F (EditorRest, ATrustedWindowIsCheckedEveryFrameAndAMismatchSendsThatFrameThroughTheCache)
{
    editortest::EditorHost host;
    auto& editor = host.open();
    juce::Desktop::setMousePosition ({ 1910, 1070 });
    editor.setAdvancedPaneOpen (true, true);
    ASSERT_TRUE (editortest::EditorHost::pumpUntil (
        [&] { return host.sketchBuilt.load() && host.layoutImageWidth.load() == 692; }));
    // The trust is given, not earned (the test above earns it): a check refused while the window
    // settled would hold it back until the next size change. Frames at the final size come first.
    ASSERT_TRUE (host.waitForFrames (3));
    ASSERT_TRUE (host.onRenderThread ([] (TKVAudioProcessorEditor& e) { e.mWindowRetention.trust(); }));
    host.startAudio();
    const auto retention = [&] {
        bool trusted = false, cacheCurrent = false;
        uint64_t checks = 0;
        host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
            trusted = e.mWindowRetention.isTrusted();
            cacheCurrent = e.mWindowRetention.cacheCurrent();
            checks = e.mWindowRetention.checksMade();
        });
        return std::make_tuple (trusted, cacheCurrent, checks);
    };
    ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
        host.requestFrame();
        const auto [trusted, cacheCurrent, checks] = retention();
        return trusted && ! cacheCurrent;
    }));

    // Frames drawn straight into the window go on checking it; Mesa's window keeps its picture.
    const uint64_t checksBefore = std::get<2> (retention());
    ASSERT_TRUE (drawsFrames (host, 20));
    {
        const auto [trusted, cacheCurrent, checks] = retention();
        EXPECT_TRUE (trusted);
        EXPECT_FALSE (cacheCurrent);
        EXPECT_GE (checks, checksBefore + 10);
    }

    // The next check finds another picture: that frame and the later ones go through the cache.
    ASSERT_TRUE (host.onRenderThread ([] (TKVAudioProcessorEditor& e) { e.mWindowRetention.spoilNextCheck(); }));
    bool cachedAfterRefusal = false;
    ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
        host.requestFrame();
        const auto [trusted, cacheCurrent, checks] = retention();
        cachedAfterRefusal = cacheCurrent;
        return ! trusted;
    }));
    EXPECT_TRUE (cachedAfterRefusal);
    ASSERT_TRUE (drawsFrames (host, 10));
    {
        const auto [trusted, cacheCurrent, checks] = retention();
        EXPECT_FALSE (trusted);
        EXPECT_TRUE (cacheCurrent);
    }
    host.stopAudio();
    ASSERT_TRUE (settles (host));
    const auto shown = host.capture();

    // The same picture drawn whole through a fresh cache.
    ASSERT_TRUE (host.onRenderThread ([] (TKVAudioProcessorEditor& e) { e.mWindowRetention.reset(); }));
    const auto whole = host.capture();
    EXPECT_EQ (differingPixels (whole, shown), 0u);
}

namespace
{
class FirstPicture : public editortest::EditorWithoutGLTest
{
};
} // namespace

TEST_F (FirstPicture, TheFirstTickOnAWindowPaintsThePictureTheFirstFrameWillAskFor)
{
    for (const float hostScale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (hostScale);
        proctest::ProductProcessor processor;
        TKVAudioProcessorEditor editor (processor);
        editor.setScaleFactor (hostScale);
        // Not on a window yet: nothing to predict.
        editor.timerCallback();
        EXPECT_EQ (editor.mLayoutPicture.load(), nullptr);

        editor.setTopLeftPosition (100, 100);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.timerCallback();
        const auto picture = editor.mLayoutPicture.load();
        ASSERT_NE (picture, nullptr);
        const int w = int (492.0f * hostScale), h = int (482.0f * hostScale);
        EXPECT_TRUE (editor.picturePredicts (*picture, w, h, hostScale));
        EXPECT_FALSE (editor.picturePredicts (*picture, w + 1, h, hostScale));
        EXPECT_FALSE (editor.picturePredicts (*picture, w, h, 2.0f * hostScale));

        // Painted once: later ticks leave it, a change of the layers' content retires it.
        editor.timerCallback();
        EXPECT_EQ (editor.mLayoutPaints.load(), 1);
        EXPECT_EQ (editor.mLayoutPicture.load(), picture);
        editor.setDarkMode (1 - editor.getTheme());
        EXPECT_FALSE (editor.picturePredicts (*picture, w, h, hostScale));
        editor.removeFromDesktop();
    }
}
