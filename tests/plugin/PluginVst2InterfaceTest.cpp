// The VST 2.4 file driven through its binary interface by plain opcode numbers, as a host
// that knows none of our headers sends them, and in the call orders hosts use before the
// first block.
#include <gtest/gtest.h>
#include "support/TreePaths.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The interface as hosts see it: numbers and the effect's leading layout only.
struct Effect;
using HostCallback = intptr_t (*) (Effect*, int32_t, int32_t, intptr_t, void*, float);
using Dispatcher = intptr_t (*) (Effect*, int32_t, int32_t, intptr_t, void*, float);
using ProcessProc = void (*) (Effect*, float**, float**, int32_t);
using SetParameterProc = void (*) (Effect*, int32_t, float);
using GetParameterProc = float (*) (Effect*, int32_t);

struct Effect
{
    int32_t magic;
    Dispatcher dispatcher;
    ProcessProc process;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms, numParams, numInputs, numOutputs, flags;
    intptr_t resvd1, resvd2;
    int32_t initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID, version;
    ProcessProc processReplacing;
};

enum Opcode : int32_t
{
    effOpen = 0,
    effClose = 1,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effGetChunk = 23,
    effSetChunk = 24,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effCanDo = 51,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// The transport a host returns from audioMasterGetTime.
struct TimeInfo
{
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};
constexpr int32_t transportPlaying = 1 << 1, ppqPosValid = 1 << 9, tempoValid = 1 << 10, timeSigValid = 1 << 13;
constexpr int32_t processLevelRealtime = 2, processLevelOffline = 4;

constexpr int32_t audioMasterVersion = 1, audioMasterGetTime = 7, audioMasterIOChanged = 13,
                  audioMasterGetSampleRate = 16, audioMasterGetBlockSize = 17, audioMasterGetCurrentProcessLevel = 23;
constexpr int32_t highestHostOpcode = 49;

constexpr double rate = 48000.0;
constexpr int block = 1024;

// One plug-in instance: the library opened, the effect created, every host callback recorded.
class RawVst2
{
public:
    RawVst2()
    {
        mLibrary = dlopen (QMR_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
        if (mLibrary == nullptr)
            return;
        using MainProc = Effect* (*) (HostCallback);
        auto main = reinterpret_cast<MainProc> (dlsym (mLibrary, "VSTPluginMain"));
        if (main == nullptr)
            return;
        // The plug-in calls back during creation, before user can point at us.
        creating = this;
        mEffect = main (&callback);
        creating = nullptr;
        if (mEffect != nullptr)
        {
            mEffect->user = this;
            dispatch (effOpen);
        }
    }
    ~RawVst2()
    {
        if (mEffect != nullptr)
            dispatch (effClose);
        if (mLibrary != nullptr)
            dlclose (mLibrary);
    }
    RawVst2 (const RawVst2&) = delete;
    RawVst2& operator= (const RawVst2&) = delete;

    Effect* effect() const { return mEffect; }
    // What the host answers to audioMasterGetCurrentProcessLevel, and whether its transport rolls.
    std::atomic<int32_t> processLevel { processLevelOffline };
    bool playing = false;
    intptr_t dispatch (int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return mEffect->dispatcher (mEffect, opcode, index, value, ptr, opt);
    }

    void setUp (double sampleRate = rate)
    {
        dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch (effSetBlockSize, 0, block);
    }
    void resume() { dispatch (effMainsChanged, 0, 1); }
    void suspend() { dispatch (effMainsChanged, 0, 0); }
    std::vector<char> getChunk()
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        return std::vector<char> (static_cast<char*> (data), static_cast<char*> (data) + size);
    }
    void setChunk (std::vector<char> chunk) { dispatch (effSetChunk, 0, (intptr_t) chunk.size(), chunk.data()); }

    // Runs `input` on both channels through the plug-in in host blocks.
    std::array<std::vector<float>, 2> render (const std::vector<float>& input)
    {
        std::array<std::vector<float>, 2> out;
        std::array<std::vector<float>, 2> in, result;
        for (size_t start = 0; start < input.size(); start += block)
        {
            const auto n = std::min<size_t> (block, input.size() - start);
            float* ins[2];
            float* outs[2];
            for (size_t c = 0; c < 2; ++c)
            {
                in[c].assign (input.begin() + (std::ptrdiff_t) start, input.begin() + (std::ptrdiff_t) (start + n));
                result[c].assign (n, 0.0f);
                ins[c] = in[c].data();
                outs[c] = result[c].data();
            }
            mEffect->processReplacing (mEffect, ins, outs, (int32_t) n);
            if (playing)
                mPlayedSamples += (double) n;
            for (size_t c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), result[c].begin(), result[c].end());
        }
        return out;
    }

    std::vector<int32_t> callbacks()
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        return mCallbacks;
    }

private:
    static intptr_t callback (Effect* effect, int32_t opcode, int32_t, intptr_t, void*, float)
    {
        auto* self = effect != nullptr && effect->user != nullptr ? static_cast<RawVst2*> (effect->user) : creating;
        if (self != nullptr)
        {
            const std::lock_guard<std::mutex> lock (self->mMutex);
            self->mCallbacks.push_back (opcode);
        }
        switch (opcode)
        {
            case audioMasterVersion: return 2400;
            case audioMasterGetSampleRate: return (intptr_t) rate;
            case audioMasterGetBlockSize: return block;
            case audioMasterGetCurrentProcessLevel: return self != nullptr ? self->processLevel.load() : 0;
            case audioMasterGetTime: return self != nullptr ? (intptr_t) self->timeInfo() : 0;
            case audioMasterIOChanged: return 1;
            default: return 0;
        }
    }

    const TimeInfo* timeInfo()
    {
        mTime = TimeInfo {};
        mTime.samplePos = mPlayedSamples;
        mTime.sampleRate = rate;
        mTime.tempo = 120.0;
        mTime.ppqPos = mPlayedSamples / rate * 2.0;
        mTime.timeSigNumerator = mTime.timeSigDenominator = 4;
        mTime.flags = ppqPosValid | tempoValid | timeSigValid | (playing ? transportPlaying : 0);
        return &mTime;
    }

    static inline thread_local RawVst2* creating = nullptr;
    TimeInfo mTime {};
    double mPlayedSamples = 0.0;
    void* mLibrary = nullptr;
    Effect* mEffect = nullptr;
    std::mutex mMutex;
    std::vector<int32_t> mCallbacks;
};

class PluginVst2Interface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = std::make_unique<RawVst2>();
        ASSERT_NE (plugin->effect(), nullptr) << "cannot load " << QMR_VST2_PATH;
    }
    void TearDown() override { plugin.reset(); }

    std::unique_ptr<RawVst2> plugin;
};

struct Answer
{
    const char* name;
    int32_t opcode;
    intptr_t value;
    const char* text;
    intptr_t expected;
};

void PrintTo (const Answer& a, std::ostream* os)
{
    *os << a.name;
}

class PluginVst2Answers : public PluginVst2Interface, public ::testing::WithParamInterface<Answer>
{
};

std::string testName (const ::testing::TestParamInfo<Answer>& info)
{
    return info.param.name;
}

std::vector<float> testSignal()
{
    // A second of a chord under low noise, the same in every run.
    std::vector<float> x ((size_t) rate);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        x[i] = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.2 * std::sin (2.0 * M_PI * 1650.0 * t))
            + noise (random);
    }
    return x;
}
} // namespace

TEST_P (PluginVst2Answers, TheDispatcherAnswersTheOpcodeByItsNumber)
{
    const auto& a = GetParam();
    plugin->setUp();
    plugin->resume();
    std::string text (a.text != nullptr ? a.text : "");
    EXPECT_EQ (plugin->dispatch (a.opcode, 0, a.value, a.text != nullptr ? text.data() : nullptr), a.expected);
    plugin->suspend();
}

INSTANTIATE_TEST_SUITE_P (Opcodes, PluginVst2Answers,
                          ::testing::Values (Answer { "SetBypassOn", effSetBypass, 1, nullptr, 1 },
                                             Answer { "SetBypassOff", effSetBypass, 0, nullptr, 1 },
                                             Answer { "GetTailSize", effGetTailSize, 0, nullptr, 0 },
                                             Answer { "KeysRequired", effKeysRequired, 0, nullptr, 1 },
                                             Answer { "MidiInputChannels", effGetNumMidiInputChannels, 0, nullptr, 16 },
                                             Answer { "MidiOutputChannels", effGetNumMidiOutputChannels, 0, nullptr,
                                                      0 },
                                             Answer { "VstVersion", effGetVstVersion, 0, nullptr, 2400 },
                                             Answer { "PlugCategoryEffect", effGetPlugCategory, 0, nullptr, 1 },
                                             Answer { "CanDoBypass", effCanDo, 0, "bypass", 1 }),
                          testName);

TEST_F (PluginVst2Interface, BypassByItsNumberPassesTheInputThroughDelayed)
{
    plugin->setUp();
    plugin->resume();
    const auto latency = (size_t) plugin->effect()->initialDelay;
    ASSERT_GT (latency, 0u);
    ASSERT_EQ (plugin->dispatch (effSetBypass, 0, 1), 1);
    const auto input = testSignal();
    const auto out = plugin->render (input);
    // Past the bypass fade the dry path is the input delayed, to the bit.
    for (const auto& channel : out)
        for (size_t i = input.size() / 2; i + latency < input.size(); ++i)
            ASSERT_EQ (channel[i + latency], input[i]) << "sample " << i;
    plugin->suspend();
}

TEST_F (PluginVst2Interface, TheLatencySetOnResumeIsInTheEffectAndNotAnnouncedAgain)
{
    // The host reads initialDelay with the resume; an audioMasterIOChanged after it
    // would come from the plug-in's own thread while the host processes.
    plugin->setUp();
    plugin->resume();
    EXPECT_GT (plugin->effect()->initialDelay, 0);
    plugin->render (testSignal());
    plugin->suspend();
    plugin->setUp();
    plugin->resume();
    EXPECT_GT (plugin->effect()->initialDelay, 0);
    plugin->render (testSignal());
    plugin->suspend();
    for (const auto opcode : plugin->callbacks())
    {
        EXPECT_NE (opcode, audioMasterIOChanged);
        EXPECT_LE (opcode, highestHostOpcode) << "the plug-in called back with an opcode no host knows";
    }
}

TEST_F (PluginVst2Interface, ALatencyMovedByANewRateComesWithTheResumeAndIsNotAnnounced)
{
    // The chain's latency is fixed while it runs; only a preparation for another set-up moves
    // it, and the wrapper prepares only inside a resume, where the host reads initialDelay.
    plugin->setUp (48000.0);
    plugin->resume();
    const auto at48 = plugin->effect()->initialDelay;
    plugin->render (std::vector<float> (block, 0.0f));
    plugin->suspend();
    plugin->setUp (96000.0);
    plugin->resume();
    const auto at96 = plugin->effect()->initialDelay;
    plugin->render (std::vector<float> (block, 0.0f));
    plugin->suspend();
    EXPECT_GT (at48, 0);
    EXPECT_NE (at96, at48);
    for (const auto opcode : plugin->callbacks())
        EXPECT_NE (opcode, audioMasterIOChanged);
}

namespace
{
// What a host does between creating the effect and its first block.
struct CallOrder
{
    const char* name;
    void (*before) (RawVst2& plugin, const std::vector<char>& chunk);
};

const CallOrder callOrders[] = {
    { "ResumeChunkResume",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setUp();
          p.resume();
          p.setChunk (c);
          p.resume();
      } },
    { "ChunkThenResume",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setUp();
          p.setChunk (c);
          p.resume();
      } },
    { "ChunkBeforeSetUp",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setChunk (c);
          p.setUp();
          p.resume();
      } },
    { "ResumeThenChunk",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setUp();
          p.resume();
          p.setChunk (c);
      } },
    { "ResumeChunkSuspendResume",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setUp();
          p.resume();
          p.setChunk (c);
          p.suspend();
          p.resume();
      } },
    { "SuspendedChunkTwice",
      [] (RawVst2& p, const std::vector<char>& c) {
          p.setUp();
          p.resume();
          p.suspend();
          p.setChunk (c);
          p.setChunk (c);
          p.setUp();
          p.resume();
      } },
};

std::vector<char> savedChunk()
{
    RawVst2 source;
    if (source.effect() == nullptr)
        return {};
    source.setUp();
    source.resume();
    for (const auto& [index, value] : { std::pair { 2, 0.3f }, std::pair { 5, 0.8f }, std::pair { 7, 0.65f } })
        if (index < source.effect()->numParams)
            source.effect()->setParameter (source.effect(), index, value);
    source.render (std::vector<float> (block, 0.0f));
    source.suspend();
    return source.getChunk();
}
} // namespace

namespace
{
// What the host processes after `order` and before the roll: blocks of a tone with the
// transport stopped, and whether it suspends and resumes the plug-in after them.
struct PreRoll
{
    int stoppedBlocks = 0;
    bool resumeAfter = false;
    bool silent = false;
};

std::vector<float> preRollTone (int blocks)
{
    std::vector<float> x ((size_t) (blocks * block));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.4 * std::sin (2.0 * M_PI * 220.0 * (double) i / rate));
    return x;
}

// Both output channels of one fresh instance: `order` before the first block, `preRoll`,
// then the test signal with the transport rolling from its first sample.
std::array<std::vector<float>, 2> renderFresh (const CallOrder& order, const std::vector<char>& chunk, int32_t level,
                                               PreRoll preRoll = {})
{
    RawVst2 plugin;
    if (plugin.effect() == nullptr)
        return {};
    plugin.processLevel = level;
    order.before (plugin, chunk);
    if (preRoll.stoppedBlocks > 0)
        plugin.render (preRoll.silent ? std::vector<float> ((size_t) (preRoll.stoppedBlocks * block), 0.0f)
                                      : preRollTone (preRoll.stoppedBlocks));
    if (preRoll.resumeAfter)
    {
        plugin.suspend();
        plugin.resume();
    }
    plugin.playing = true;
    auto out = plugin.render (testSignal());
    plugin.suspend();
    return out;
}

void expectSameOutput (const std::array<std::vector<float>, 2>& out, const std::array<std::vector<float>, 2>& reference)
{
    for (size_t c = 0; c < 2; ++c)
    {
        ASSERT_EQ (out[c].size(), reference[c].size());
        const auto diff = std::mismatch (out[c].begin(), out[c].end(), reference[c].begin());
        auto last = out[c].size();
        while (last > 0 && out[c][last - 1] == reference[c][last - 1])
            --last;
        float peak = 0.0f;
        for (size_t i = 0; i < out[c].size(); ++i)
            peak = std::max (peak, std::abs (out[c][i] - reference[c][i]));
        EXPECT_TRUE (diff.first == out[c].end())
            << "channel " << c << " differs from sample " << (diff.first - out[c].begin()) << " to " << last
            << " by up to " << peak;
    }
}

struct HostRun
{
    const char* name;
    int32_t level;
};

void PrintTo (const HostRun& r, std::ostream* os)
{
    *os << r.name;
}

class PluginVst2CallOrders : public ::testing::TestWithParam<HostRun>
{
};
} // namespace

TEST_P (PluginVst2CallOrders, TheOutputFromTheFirstSampleIsTheSameInEveryOrderAndRun)
{
    const auto chunk = savedChunk();
    ASSERT_FALSE (chunk.empty());
    const auto& run = GetParam();
    const auto reference = renderFresh (callOrders[0], chunk, run.level);
    ASSERT_FALSE (reference[0].empty());
    ASSERT_NE (reference[0], testSignal());
    for (int repeat = 0; repeat < 2; ++repeat)
        for (const auto& order : callOrders)
        {
            SCOPED_TRACE (std::string (order.name) + " run " + std::to_string (repeat));
            expectSameOutput (renderFresh (order, chunk, run.level), reference);
        }
}

INSTANTIATE_TEST_SUITE_P (Hosts, PluginVst2CallOrders,
                          ::testing::Values (HostRun { "Offline", processLevelOffline },
                                             HostRun { "Realtime", processLevelRealtime }),
                          [] (const ::testing::TestParamInfo<HostRun>& p) { return std::string (p.param.name); });

TEST_P (PluginVst2CallOrders, TheOutputFromTheRollIsTheSameInEveryOrderAfterTheSameStoppedBlocks)
{
    // A transport start reseeds the chain's noise and modulation but keeps what the blocks
    // before it left (levels, filters, delays): the output from the roll follows from the
    // blocks processed before it, not from the order of the host's calls.
    const auto chunk = savedChunk();
    ASSERT_FALSE (chunk.empty());
    const auto& run = GetParam();
    for (const int stopped : { 1, 9 })
    {
        const PreRoll preRoll { stopped, false };
        const auto reference = renderFresh (callOrders[0], chunk, run.level, preRoll);
        ASSERT_FALSE (reference[0].empty());
        for (int repeat = 0; repeat < 2; ++repeat)
            for (const auto& order : callOrders)
            {
                SCOPED_TRACE (std::string (order.name) + ", " + std::to_string (stopped) + " stopped blocks, run "
                              + std::to_string (repeat));
                expectSameOutput (renderFresh (order, chunk, run.level, preRoll), reference);
            }
    }
}

TEST_P (PluginVst2CallOrders, StoppedBlocksBeforeTheRollChangeWhatFollowsIt)
{
    // So a host that processes a varying number of blocks before it rolls gets a varying start;
    // a suspend and resume between them and the roll does not clear all of it either (the clip
    // stage's delay, the tape's level follower).
    const auto chunk = savedChunk();
    ASSERT_FALSE (chunk.empty());
    const auto& run = GetParam();
    const auto fresh = renderFresh (callOrders[0], chunk, run.level);
    ASSERT_FALSE (fresh[0].empty());
    EXPECT_NE (renderFresh (callOrders[0], chunk, run.level, PreRoll { 9, false }), fresh);
    EXPECT_NE (renderFresh (callOrders[0], chunk, run.level, PreRoll { 9, true }), fresh);
    EXPECT_NE (renderFresh (callOrders[0], chunk, run.level, PreRoll { 9, true }),
               renderFresh (callOrders[0], chunk, run.level, PreRoll { 8, true }));
}

TEST (PluginVst2ProcessLevel, AnOfflineRollAfterStoppedBlocksGoesOnWithoutTheTransportReset)
{
    // Offline the transport start does not reset the chain, so the modulation that ran
    // through the stopped blocks goes on; a host that tells one format it renders offline
    // and the other nothing gets two different starts.
    const auto chunk = savedChunk();
    ASSERT_FALSE (chunk.empty());
    expectSameOutput (renderFresh (callOrders[0], chunk, processLevelOffline),
                      renderFresh (callOrders[0], chunk, processLevelRealtime));
    const PreRoll silence { 9, false, true };
    EXPECT_NE (renderFresh (callOrders[0], chunk, processLevelOffline, silence),
               renderFresh (callOrders[0], chunk, processLevelRealtime, silence));
}
