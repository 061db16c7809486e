#pragma once
// A host for the editor under Xvfb with Mesa: the product processor, an audio thread that plays
// the built-in test signal block by block in real time, the editor in a desktop window with its
// own OpenGL context, and the composited frames read back from the render thread.
//
//     EditorHost host;                 // prepared at 48 kHz, 256 samples; no audio yet
//     host.startAudio();
//     auto& editor = host.open();      // the processor's editor on the desktop
//     ASSERT_TRUE (host.waitForFrames (3));
//     qmrtest::Pixels p = host.capture();
//     host.close();
#include "EditorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace editortest
{
// What a host hears from the processor: gestures and value changes per parameter index.
struct HostListener : juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind
        {
            begin,
            value,
            end
        } kind;
        int index;
        float v;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
    {
        push ({ Event::value, index, v });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        push ({ Event::begin, index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        push ({ Event::end, index, 0.0f });
    }

    std::vector<Event> take()
    {
        const std::lock_guard<std::mutex> l (lock);
        return std::exchange (events, {});
    }

private:
    void push (Event e)
    {
        const std::lock_guard<std::mutex> l (lock);
        events.push_back (e);
    }
    std::mutex lock;
    std::vector<Event> events;
};

// Plays the built-in signal: a 220 Hz sine whose level swells between -40 and 0 dBFS twice a
// second, so that every meter moves. Blocks are paced at real time.
class RealTimeAudio
{
public:
    // afterBlock, when set, runs on the audio thread after every block.
    RealTimeAudio (juce::AudioProcessor& processor, double rate, int block, std::function<void()> afterBlock = {})
        : thread ([this, &processor, rate, block, afterBlock] {
              juce::AudioBuffer<float> buffer (2, block);
              juce::MidiBuffer midi;
              const auto period = std::chrono::duration<double> (double (block) / rate);
              auto next = std::chrono::steady_clock::now();
              long long sample = 0;
              while (running.load())
              {
                  for (int i = 0; i < block; ++i, ++sample)
                  {
                      const double t = double (sample) / rate;
                      const double level = std::pow (10.0, (-20.0 + 20.0 * std::sin (2.0 * M_PI * 2.0 * t)) / 20.0);
                      const float x = float (level * std::sin (2.0 * M_PI * 220.0 * t));
                      buffer.setSample (0, i, x);
                      buffer.setSample (1, i, 0.8f * x);
                  }
                  {
                      const std::lock_guard<std::mutex> l (midiLock);
                      for (const auto& m : pendingMidi)
                          midi.addEvent (m, 0);
                      pendingMidi.clear();
                  }
                  processor.processBlock (buffer, midi);
                  midi.clear();
                  if (afterBlock)
                      afterBlock();
                  blocks.fetch_add (1);
                  next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                  std::this_thread::sleep_until (next);
              }
          })
    {
    }
    ~RealTimeAudio()
    {
        running.store (false);
        thread.join();
    }
    std::atomic<long> blocks { 0 };

    // Any thread: a message at the start of the next block.
    void sendMidi (const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> l (midiLock);
        pendingMidi.push_back (message);
    }

private:
    std::mutex midiLock;
    std::vector<juce::MidiMessage> pendingMidi;
    std::atomic<bool> running { true };
    std::thread thread;
};

class EditorHost
{
public:
    explicit EditorHost (bool prepare = true, double rate = 48000.0, int block = 256)
        : sampleRate (rate),
          blockSize (block)
    {
        if (prepare)
            processor.prepareToPlay (rate, block);
        processor.addListener (&host);
    }
    ~EditorHost()
    {
        close();
        audio.reset();
        processor.removeListener (&host);
    }

    void startAudio (std::function<void()> afterBlock = {})
    {
        audio = std::make_unique<RealTimeAudio> (processor, sampleRate, blockSize, std::move (afterBlock));
    }
    void stopAudio() { audio.reset(); }
    // A message into the running audio's next block.
    void sendMidi (const juce::MidiMessage& message)
    {
        if (audio != nullptr)
            audio->sendMidi (message);
    }

    // Opens the editor as a host does and puts it on the desktop at (x, y).
    juce::TKVAudioProcessorEditor& open (int x = 40, int y = 40)
    {
        close();
        editor = makeEditor();
        // Before the window exists, so before the render thread can see the editor.
        auto* opened = editor.get();
        opened->frameComposited = [this, opened] { onFrame (*opened); };
        if (inWindow)
        {
            window = std::make_unique<Window>();
            window->setTopLeftPosition (x, y);
            window->hold (*editor);
            window->addToDesktop (0);
            window->setVisible (true);
            return *editor;
        }
        editor->setTopLeftPosition (x, y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        return *editor;
    }

    void close()
    {
        if (editor == nullptr)
            return;
        editor.reset();
        window.reset();
        const std::lock_guard<std::mutex> l (lock);
        frames = 0;
    }

    juce::ComponentPeer* peer() const { return editor != nullptr ? editor->getPeer() : nullptr; }

    // Pumps messages until n more frames were composited; false after the timeout. The editor
    // draws only when something changed, so frames are asked for while waiting.
    bool waitForFrames (int n, int timeoutMs = qmrtest::kEventWaitMs)
    {
        int target;
        {
            const std::lock_guard<std::mutex> l (lock);
            target = frames + n;
        }
        return pumpUntil (
            [&] {
                requestFrame();
                const std::lock_guard<std::mutex> l (lock);
                return frames >= target;
            },
            timeoutMs);
    }

    // Asks the open editor's context for a frame.
    void requestFrame()
    {
        if (editor != nullptr && editor->mOpenGLContext.isAttached())
            editor->mOpenGLContext.triggerRepaint();
    }

    // Pumps messages until the condition holds; false after the timeout.
    static bool pumpUntil (const std::function<bool()>& done, int timeoutMs = qmrtest::kEventWaitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (timeoutMs);
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            qmrtest::GLTestWindow::pump (4);
        }
        return true;
    }

    // The next composited frame as the window shows it (empty after the timeout).
    qmrtest::Pixels capture (int timeoutMs = qmrtest::kEventWaitMs)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            captureWanted = true;
            captured.reset();
        }
        pumpUntil (
            [&] {
                requestFrame();
                const std::lock_guard<std::mutex> l (lock);
                return captured != nullptr;
            },
            timeoutMs);
        const std::lock_guard<std::mutex> l (lock);
        captureWanted = false;
        return captured != nullptr ? *captured : qmrtest::Pixels {};
    }

    // A capture once two frames in a row are equal (animations and meters at rest).
    qmrtest::Pixels captureSettled (int attempts = 60)
    {
        auto last = capture();
        for (int i = 0; i < attempts; ++i)
        {
            auto next = capture();
            if (next.argb == last.argb)
                return next;
            last = std::move (next);
        }
        return last;
    }

    // Runs fn on the render thread between two frames and waits for it: render-thread state is
    // read there.
    bool onRenderThread (const std::function<void (juce::TKVAudioProcessorEditor&)>& fn,
                         int timeoutMs = qmrtest::kEventWaitMs)
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        if (! pumpUntil ([&] { return processor.mEditorRenderQueue.isOpen(); }, timeoutMs))
            return false;
        processor.mEditorRenderQueue.pushWaiting ([&fn, done] (juce::TKVAudioProcessorEditor* e) {
            fn (*e);
            done->store (true);
        });
        return pumpUntil ([&] { return done->load(); }, timeoutMs);
    }

    // What the last composited frame saw (written on the render thread).
    std::atomic<int> layoutImageWidth { 0 };
    std::atomic<bool> sketchBuilt { false };

    int framesComposited()
    {
        const std::lock_guard<std::mutex> l (lock);
        return frames;
    }

    // A plug-in format's window: the editor is its child and sets its size.
    struct Window : juce::Component, juce::ComponentListener
    {
        ~Window() override
        {
            if (held != nullptr)
                held->removeComponentListener (this);
        }
        void hold (juce::Component& editorComponent)
        {
            held = &editorComponent;
            editorComponent.setTopLeftPosition (0, 0);
            addAndMakeVisible (editorComponent);
            editorComponent.addComponentListener (this);
            setSize (editorComponent.getWidth(), editorComponent.getHeight());
        }
        void componentMovedOrResized (juce::Component& c, bool, bool) override
        {
            setSize (c.getWidth(), c.getHeight());
        }
        void componentBeingDeleted (juce::Component& c) override
        {
            c.removeComponentListener (this);
            held = nullptr;
        }
        juce::Component* held = nullptr;
    };

    proctest::ProductProcessor processor;
    HostListener host;
    // Set before open: the editor goes into a window component, as in a plug-in host, rather
    // than onto the desktop itself.
    bool inWindow = false;
    std::unique_ptr<Window> window;
    std::unique_ptr<juce::TKVAudioProcessorEditor> editor;
    std::unique_ptr<RealTimeAudio> audio;

    // Render thread, at the end of every composited frame; set before open.
    std::function<void (juce::TKVAudioProcessorEditor&)> onRender;

    // How the host makes the editor; the processor's createEditor when empty.
    std::function<std::unique_ptr<juce::TKVAudioProcessorEditor> (juce::TKVAudioProcessor&)> create;

private:
    std::unique_ptr<juce::TKVAudioProcessorEditor> makeEditor()
    {
        if (create)
            return create (processor);
        // As the plug-in's host does: the processor's own editor.
        juce::TKVAudioProcessorEditor::installHooks();
        std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
        auto* e = dynamic_cast<juce::TKVAudioProcessorEditor*> (made.get());
        EXPECT_NE (e, nullptr);
        if (e == nullptr)
            return std::make_unique<juce::TKVAudioProcessorEditor> (processor);
        made.release();
        return std::unique_ptr<juce::TKVAudioProcessorEditor> (e);
    }

    // Render thread.
    void onFrame (juce::TKVAudioProcessorEditor& e)
    {
        bool want;
        {
            const std::lock_guard<std::mutex> l (lock);
            want = captureWanted && captured == nullptr;
        }
        layoutImageWidth.store (e.mLayoutImage != nullptr ? e.mLayoutImage->width : 0);
        sketchBuilt.store (qmrtest::EditorFixture::sketchOf (e).getSketch() != nullptr);
        if (onRender)
            onRender (e);
        std::unique_ptr<qmrtest::Pixels> pixels;
        if (want)
        {
            GLint viewport[4] {};
            juce::gl::glGetIntegerv (juce::gl::GL_VIEWPORT, viewport);
            pixels = std::make_unique<qmrtest::Pixels> (qmrtest::readFramebuffer (viewport[2], viewport[3]));
        }
        const std::lock_guard<std::mutex> l (lock);
        ++frames;
        if (pixels != nullptr)
            captured = std::move (pixels);
    }

    const double sampleRate;
    const int blockSize;
    std::mutex lock;
    int frames = 0;
    bool captureWanted = false;
    std::unique_ptr<qmrtest::Pixels> captured;
};
} // namespace editortest
