// The editor's tick and frame in a host-like window (Mesa under Xvfb): the meter sketch without
// a prepared host, GPU drawing turned off by an old driver or a quad program that fails, a modal
// panel over the sketch, the layout picture at a new host scale and after a theme change, the
// repaint throttle, and a context made anew.
#include "EditorHostHarness.h"

#include "ui/editor/TKVPresetModal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using juce::TKVAudioProcessorEditor;

namespace
{
class EditorRender : public editortest::EditorTest
{
protected:
    void TearDown() override
    {
        TKVAudioProcessorEditor::glVersionOverride().store (nullptr);
        juce::TKVGPUContext::injectShaderFailure().store (false);
        editortest::EditorTest::TearDown();
    }

    static bool eventually (const std::function<bool()>& done, int timeoutMs = qmrtest::kEventWaitMs)
    {
        return editortest::EditorHost::pumpUntil (done, timeoutMs);
    }
};

// The layout picture is in and the last frames showed it.
bool layoutShown (editortest::EditorHost& host)
{
    return editortest::EditorHost::pumpUntil ([&] {
        return host.editor->mLayoutPaints.load() > 0 && host.layoutImageWidth.load() > 0 && host.framesComposited() > 2;
    });
}
// The context goes and no frame gets as far as compositing; JUCE paints the window then: grey
// with one line of light text across its middle, the controls not drawn.
void expectDrawingOffWithTheMessage (editortest::EditorHost& host, TKVAudioProcessorEditor& editor)
{
    ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] {
        return editor.mGLState.load() == TKVAudioProcessorEditor::GLState::failed
            && ! editor.mOpenGLContext.isAttached();
    }));
    qmrtest::GLTestWindow::pump (100);
    EXPECT_EQ (host.framesComposited(), 0);
    EXPECT_EQ (editor.mGLState.load(), TKVAudioProcessorEditor::GLState::failed);

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), false);
    const juce::Image::BitmapData pixels (snapshot, juce::Image::BitmapData::readOnly);
    int light = 0, other = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            if (c.getBrightness() > 0.6f)
            {
                ++light;
                EXPECT_NEAR (y, snapshot.getHeight() / 2, 12);
            }
            else if (c.getARGB() != 0xff333333)
                other += c.getBrightness() < 0.15f ? 1 : 0;
        }
    EXPECT_GT (light, 50);
    EXPECT_EQ (other, 0);
}

} // namespace

TEST_F (EditorRender, AHostThatNeverPreparesGetsTheDefaultSketchFromTheSeventhFrame)
{
    // Declared before the host: the render thread records into them until the editor closes.
    std::mutex lock;
    std::vector<bool> sketchAtFrame;
    editortest::EditorHost host (false);
    host.onRender = [&] (TKVAudioProcessorEditor& e) {
        const std::lock_guard<std::mutex> l (lock);
        sketchAtFrame.push_back (sketchOf (e).getSketch() != nullptr);
    };
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (10));

    std::vector<bool> seen;
    {
        const std::lock_guard<std::mutex> l (lock);
        seen = sketchAtFrame;
    }
    ASSERT_GE (seen.size(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FALSE (seen[i]) << "frame " << i + 1;
    for (size_t i = 6; i < seen.size(); ++i)
        EXPECT_TRUE (seen[i]) << "frame " << i + 1;
    TKSketchAudioParams params;
    ASSERT_TRUE (host.onRenderThread ([&] (TKVAudioProcessorEditor& e) { params = sketchOf (e).audioParams; }));
    EXPECT_TRUE (params == TKVSketchPublic::defaultAudioParams());
    EXPECT_EQ (params.hostBlockSize, 256);
    EXPECT_EQ (params.hostSampleRate, 48000.0);
    EXPECT_EQ (params.inputChannels, 2);
    EXPECT_EQ (params.outputChannels, 2);
    EXPECT_EQ (editor.mGLState.load(), TKVAudioProcessorEditor::GLState::running);
}

TEST_F (EditorRender, APreparedHostGivesTheSketchItsOwnConfigurationAtOnce)
{
    std::atomic<int> framesWithoutSketch { 0 };
    editortest::EditorHost host (true, 44100.0, 512);
    host.onRender = [&] (TKVAudioProcessorEditor& e) {
        if (sketchOf (e).getSketch() == nullptr)
            framesWithoutSketch.fetch_add (1);
    };
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (8));
    EXPECT_EQ (framesWithoutSketch.load(), 0);
    TKSketchAudioParams params;
    bool hub = false;
    ASSERT_TRUE (host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
        params = sketchOf (e).audioParams;
        hub = sketchOf (e).meterHub != nullptr;
    }));
    EXPECT_EQ (params.hostSampleRate, 44100.0);
    EXPECT_EQ (params.hostBlockSize, 512);
    EXPECT_TRUE (hub);
    EXPECT_TRUE (editor.mLastAudioParams.set);
    EXPECT_EQ (editor.mLastAudioParams.params.sampleRate, 44100.0);
}

TEST_F (EditorRender, AnOldDriverTurnsGPUDrawingOffAndTheWindowSaysWhy)
{
    TKVAudioProcessorEditor::glVersionOverride().store ("3.1.0 Mesa 22.3.6");
    editortest::EditorHost host;
    expectDrawingOffWithTheMessage (host, host.open());
}

TEST_F (EditorRender, AShaderThatFailedToCompileLeftTheEditorBlankNowItSaysItNeedsOpenGL)
{
    juce::TKVGPUContext::injectShaderFailure().store (true);
    std::atomic<int> blocks { 0 };
    editortest::EditorHost host;
    host.startAudio ([&] { blocks.fetch_add (1); });
    expectDrawingOffWithTheMessage (host, host.open());

    // The plug-in goes on processing under the message.
    const int before = blocks.load();
    EXPECT_TRUE (eventually ([&] { return blocks.load() > before + 4; }));
    host.stopAudio();
}

TEST_F (EditorRender, AModalPanelStopsTheSketchWhileTheLayersGoOnCompositing)
{
    editortest::EditorHost host;
    auto& editor = host.open();
    ASSERT_TRUE (eventually ([&] { return host.sketchBuilt.load(); }));
    ASSERT_TRUE (host.waitForFrames (3));

    // A preset dialog over the browser: the viewer covers the editor.
    editor.setModal (TKVAudioProcessorEditor::presetBrowserModal, true, {});
    editor.requestDialog (juce::makeDialogRequest (0));
    ASSERT_TRUE (modalViewerOf (editor).open.load());
    editor.timerCallback();
    ASSERT_TRUE (host.waitForFrames (2));
    // A setting the sketch would take on its next drawn frame waits while the panel covers it.
    sketchOf (editor).pendingMetering.set (false);
    ASSERT_TRUE (host.waitForFrames (10));
    EXPECT_TRUE (sketchOf (editor).pendingMetering.changed.load());

    editor.popModal (2);
    ASSERT_FALSE (modalViewerOf (editor).open.load());
    ASSERT_TRUE (eventually ([&] { return ! sketchOf (editor).pendingMetering.changed.load(); }));
}

TEST_F (EditorRender, ANewHostScaleRepaintsTheLayoutPictureOnceAtTheNewSize)
{
    editortest::EditorHost host;
    auto& editor = host.open();
    ASSERT_TRUE (layoutShown (host));
    ASSERT_TRUE (host.waitForFrames (5));
    const int paints = editor.mLayoutPaints.load();
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (host.layoutImageWidth.load(), 492);

    editor.setScaleFactor (2.0f);
    ASSERT_TRUE (eventually ([&] { return host.layoutImageWidth.load() == 984; }));
    ASSERT_TRUE (host.waitForFrames (10));
    EXPECT_EQ (editor.mLayoutPaints.load(), paints + 1);
    int height = 0;
    float scale = 0.0f;
    ASSERT_TRUE (host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
        height = e.mLayoutImage != nullptr ? e.mLayoutImage->height : 0;
        scale = e.mRenderScale;
    }));
    EXPECT_EQ (height, 964);
    EXPECT_FLOAT_EQ (scale, 2.0f);

    const auto p = host.capture();
    EXPECT_EQ (p.width, 984);
    EXPECT_EQ (p.height, 964);
}

// The layout picture is the main layer over the pane's layer, whatever the pane's layer is left
// out of where the main one is opaque: the same pixels as both layers painted whole, at whole and
// fractional scales, with the pane closed and open, in both themes and three scripts.
TEST_F (EditorRender, TheLayoutPictureIsTheMainLayerOverThePanesLayer)
{
    editortest::EditorHost host;
    auto& editor = host.open();
    ASSERT_TRUE (layoutShown (host));
    // With the pane closed the pane's layer was never painted: the main layer covers the picture.
    EXPECT_EQ (host.layoutImageWidth.load(), TKVAudioProcessorEditor::baseWidthClosed);
    EXPECT_FALSE (editor.mAdvancedLayer.image.isValid());
    for (const int theme : { 0, 1 })
        for (const auto language :
             { juce::TKVLanguage::English, juce::TKVLanguage::Arabic, juce::TKVLanguage::Japanese })
        {
            for (auto* layer : { &editor.mMainLayer, &editor.mAdvancedLayer })
            {
                layer->setTheme (theme);
                layer->setLanguage (language);
            }
            for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
                for (const int width :
                     { TKVAudioProcessorEditor::baseWidthClosed, TKVAudioProcessorEditor::baseWidthOpen })
                {
                    SCOPED_TRACE (testing::Message() << "theme " << theme << ", language " << int (language)
                                                     << ", scale " << scale << ", width " << width);
                    const int w = int (std::ceil (float (width) * scale));
                    const int h = int (std::ceil (float (TKVAudioProcessorEditor::baseHeight) * scale));
                    const auto picture = editor.paintPicture (w, h, scale);
                    ASSERT_TRUE (picture->image.isValid());
                    juce::Image whole (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
                    {
                        juce::Graphics g (whole);
                        g.addTransform (juce::AffineTransform::scale (editor.mUIScaleFactor.load() * scale));
                        editor.mAdvancedLayer.paintEntireComponent (g, false);
                        editor.mMainLayer.paintEntireComponent (g, false);
                    }
                    const juce::Image::BitmapData a (picture->image, juce::Image::BitmapData::readOnly);
                    const juce::Image::BitmapData b (whole, juce::Image::BitmapData::readOnly);
                    int differing = 0;
                    for (int y = 0; y < h; ++y)
                        differing += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), size_t (w) * 4) != 0;
                    EXPECT_EQ (differing, 0) << "rows differ";
                }
        }
}

TEST_F (EditorRender, AThemeChangeIsPaintedOnTheMessageThreadAndShownSoon)
{
    desktopDark = false;
    editortest::EditorHost host;
    auto& editor = host.open();
    ASSERT_TRUE (layoutShown (host));
    const auto light = host.captureSettled();
    const int paints = editor.mLayoutPaints.load();

    editor.setDarkMode (1);
    ASSERT_TRUE (eventually ([&] { return editor.mLayoutPaints.load() == paints + 1; }));
    ASSERT_TRUE (host.waitForFrames (3));
    const auto dark = host.captureSettled();
    ASSERT_EQ (dark.width, light.width);
    // The background under the main area darkened.
    const auto before = light.at (200, 450), after = dark.at (200, 450);
    const auto brightness = [] (uint32_t p) {
        return qmrtest::Pixels::r (p) + qmrtest::Pixels::g (p) + qmrtest::Pixels::b (p);
    };
    EXPECT_LT (brightness (after), brightness (before));
}

TEST_F (EditorRender, AStalledRenderThreadStallsNoTickAndGetsTheNewestFrame)
{
    editortest::EditorHost host;
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (3));

    // The render thread stops inside a frame until released.
    std::atomic<bool> entered { false }, release { false };
    ASSERT_TRUE (host.processor.mEditorRenderQueue.pushWaiting ([&] (TKVAudioProcessorEditor*) {
        entered.store (true);
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }));
    ASSERT_TRUE (eventually ([&] { return entered.load(); }));
    const int frames = host.framesComposited();

    // Ticks go on and keep publishing frames, the pane's among them.
    const auto start = juce::Time::getMillisecondCounter();
    editor.setAdvancedPaneOpen (true, false);
    qmrtest::GLTestWindow::pump (200);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    EXPECT_TRUE (editor.mFrames.hasNewRecord());
    EXPECT_EQ (host.framesComposited(), frames);

    release.store (true);
    ASSERT_TRUE (host.waitForFrames (3));
    const auto p = host.capture();
    EXPECT_EQ (p.width, 692);
}

TEST_F (EditorRender, AContextMadeAnewKeepsTheMetersFed)
{
    std::atomic<int> blocks { 0 };
    editortest::EditorHost host;
    host.startAudio ([&] { blocks.fetch_add (1); });
    auto& editor = host.open();
    ASSERT_TRUE (eventually (
        [&] { return editor.mLastAudioParams.params.meterMessaging != nullptr && host.sketchBuilt.load(); }));
    auto hub = editor.mLastAudioParams.params.meterMessaging;
    // The meters listen, so the audio thread feeds them.
    const auto fed = [&] { return hub->hasListeners.load() && ! hub->disabled.load(); };
    ASSERT_TRUE (eventually (fed));

    // Hidden, the editor's context closes; shown, a new one is made.
    editor.setVisible (false);
    qmrtest::GLTestWindow::pump (50);
    EXPECT_FALSE (editor.mOpenGLContext.isAttached());
    EXPECT_FALSE (fed());
    editor.setVisible (true);
    ASSERT_TRUE (eventually ([&] { return editor.mOpenGLContext.isAttached() && fed(); }));
    ASSERT_TRUE (host.waitForFrames (5));
    EXPECT_EQ (editor.mGLState.load(), TKVAudioProcessorEditor::GLState::running);
}
