/*
 * Supplies the fixtures for tests that run a whole processor. ProcessorSuite redirects the user
 * folders and starts JUCE once per suite. A test then uses ProductProcessor with the real chain,
 * or builds a processor with recordingFactory() and reads the segments and parameter calls back
 * through recorder(). deliverAsync() takes the place of a running message loop, and AudioThread
 * calls processBlock() from a second thread while the test does something else.
 */
#pragma once

#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "product/TKVProductStrings.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <memory>
#include <vector>

namespace proctest
{

// Keeps the preset files of the tests away from the user's own.
struct IsolatedFolders
{
    IsolatedFolders()
    {
        root = juce::File::createTempFile ("qmr-proc-test");
        root.createDirectory();
        // The 1 makes setenv() replace an existing value. The change holds for the whole process,
        // so it has to be made before a user folder is looked up.
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DOCUMENTS_DIR", root.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
        setInstalledDataRoot (root.getChildFile ("data"));
    }
    ~IsolatedFolders()
    {
        resetInstalledDataRoot();
        root.deleteRecursively();
    }
    juce::File root;
};

// The plug-in's processor: the product chain behind the facade.
struct ProductProcessor : juce::TKVAudioProcessor
{
    ProductProcessor()
        : juce::TKVAudioProcessor (
            [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); })
    {
    }
};

// A suite whose tests share isolated folders and a running message manager.
class ProcessorSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folders come first, so JUCE starts with the redirected paths; TearDownTestSuite()
        // goes the other way round, so JUCE has shut down before the folders are deleted.
        folders = std::make_unique<IsolatedFolders>();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite()
    {
        gui.reset();
        folders.reset();
    }

    // These statics belong to the base class and are shared by the suites derived from it. That
    // works because GoogleTest runs suites one after another, each torn down before the next is
    // set up.
    inline static std::unique_ptr<IsolatedFolders> folders;
    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// A product DSP that records what the processor hands it.
class RecordingDSP : public QMRAbstractDSP
{
public:
    // What one process() call saw: its length, the first input sample of channel 0, the slot
    // values and the transport fields.
    struct Segment
    {
        unsigned length;
        float firstSample;
        std::vector<float> values;
        double time;
        double ppq;
        int frameRate;
        bool playing;
    };

    explicit RecordingDSP (const HostConfig& config)
        : QMRAbstractDSP (config, 0, std::vector<float> (12, 0.0f), 1, 0, nullptr, nullptr)
    {
    }

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>*, unsigned n,
                  bool) override
    {
        out.copyFrom (in, n);
        Segment s {
            n, in.channels.empty() ? 0.0f : in.channels[0][0], {}, timeInSeconds, ppqPosition, frameRate, playing.value
        };
        for (const auto& slot : slots)
            s.values.push_back (slot.value);
        // Records only into capacity reserved beforehand, so the list never reallocates and
        // references to its elements stay valid. Calls beyond it are dropped, and without a
        // reserve nothing is recorded.
        if (segments.size() < segments.capacity())
            segments.push_back (std::move (s));
    }

    void setParameter (unsigned index, float value, bool snap) override
    {
        // Uses the same capacity rule as the segments. The snap flag is not recorded, but it is
        // passed on to the base class with the value.
        if (calls.size() < calls.capacity())
            calls.push_back ({ index, value });
        QMRAbstractDSP::setParameter (index, value, snap);
    }

    void onReset() override { ++resets; }

    std::vector<Segment> segments;
    std::vector<std::pair<unsigned, float>> calls;
    int resets = 0;
};

// Builds a facade whose inner factory creates the recorder, so the processor drives it like any
// other DSP.
inline juce::TKVAudioProcessor::FacadeFactory recordingFactory (int latency = 0)
{
    return [latency] (const QMRAbstractDSP::HostConfig& config) {
        auto facade = std::make_unique<QMRPublicDSP> (config, [] (const QMRAbstractDSP::HostConfig& c) {
            auto dsp = std::make_shared<RecordingDSP> (c);
            // Needed for recording at all, since RecordingDSP stores no more than its reserved
            // capacity: 4096 segments and 65536 parameter calls.
            dsp->segments.reserve (4096);
            dsp->calls.reserve (65536);
            return dsp;
        });
        // Reported to the host only: the recorder itself adds no delay.
        facade->latencySamples = latency;
        return facade;
    };
}

// Only for a processor built with recordingFactory(), because the cast is unchecked. The returned
// reference does not keep the DSP alive.
inline RecordingDSP& recorder (juce::TKVAudioProcessor& p)
{
    return static_cast<RecordingDSP&> (*p.getFacade()->dsp);
}

// A play head that reports what the test sets.
struct FakePlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    // Empty until a test sets it, which tells the processor that no position is available.
    juce::Optional<PositionInfo> info;
};

// Each pair is a sample position and a message. addEvent() sorts by position, so the pairs may
// come in any order.
inline juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer b;
    for (const auto& [pos, m] : events)
        b.addEvent (m, pos);
    return b;
}

// Runs what the audio thread handed to the message thread.
inline void deliverAsync (juce::TKVAudioProcessor& p)
{
    // The wait comes first, because an update that has not been triggered yet would not be found
    // pending by the next call.
    p.mAsyncUpdateQueue.waitForWorkThread();
    p.mAsyncUpdateQueue.handleUpdateNowIfNeeded();
}

// An audio thread that feeds a prepared processor stereo blocks of 256 samples of a sine until
// it is destroyed.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& processor)
        : thread ([this, &processor] {
              juce::AudioBuffer<float> buffer (2, 256);
              juce::MidiBuffer midi;
              for (int block = 0; running.load(); ++block)
              {
                  // The phase runs on across blocks: sample 255 of block 0 is followed by sample
                  // 256 at the start of block 1, so the sine has no jump at a block edge.
                  for (int c = 0; c < 2; ++c)
                      for (int i = 0; i < 256; ++i)
                          buffer.setSample (c, i, 0.5f * std::sin (0.05f * float (block * 256 + i)));
                  processor.processBlock (buffer, midi);
              }
          })
    {
    }
    ~AudioThread()
    {
        // The loop checks the flag between blocks, so the join waits for the current block to
        // finish. The processor must outlive this object.
        running.store (false);
        thread.join();
    }

private:
    // Declared before the thread: members are initialised in this order, and the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> running { true };
    std::thread thread;
};

} // namespace proctest
