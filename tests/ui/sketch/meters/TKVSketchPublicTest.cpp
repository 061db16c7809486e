// The sketch host's rebuild rules, settings and drops, driven through its own
// entry points as the editor's render and message threads call them.
#include "ui/sketch/meters/TKVSketchPublic.h"

#include "core/ProcessorTestSupport.h"
#include "core/TKVAudioParameter.h"
#include "ui/sketch/meters/TKVStandInSketch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace
{
// Counts host gestures per parameter.
struct GestureLog : juce::AudioProcessorListener
{
    // Empty, since the listener interface demands both of these and the tests look only at
    // gestures.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { log.push_back (i + 1); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { log.push_back (-(i + 1)); }
    std::vector<int> log; // +index+1 begin, -(index+1) end
};

// A sketch whose drop sets two parameters.
struct DropSketch : TKVStandInSketch
{
    DropSketch (Settings s) : TKVStandInSketch (s, {}, nullptr) {}
    // The sketch only appends its wishes. Opening the gestures and setting the values is left to
    // the host.
    void filesDropped (const juce::StringArray&, int, int, std::vector<ParameterChange>& changes) override
    {
        changes.push_back ({ 1, 0.25f });
        changes.push_back ({ 4, 0.75f });
    }
};

class HostSuite : public proctest::ProcessorSuite
{
protected:
    void SetUp() override
    {
        host = std::make_unique<TKVSketchPublic> (processor, false);
        // The switches are read at each build, so a test can change them between builds.
        host->factory = [this] (const TKVSketchAbstract::Settings& s, const TKSketchAudioParams& p,
                                const std::shared_ptr<MeterMessaging>& hub) -> std::unique_ptr<TKVSketchAbstract> {
            // Counted before the throw, so builds includes failed attempts.
            ++builds;
            if (throwing)
                throw std::runtime_error ("no meters today");
            if (dropping)
                return std::make_unique<DropSketch> (s);
            return std::make_unique<TKVStandInSketch> (s, p, hub);
        };
        processor.addListener (&gestures);
    }
    void TearDown() override { processor.removeListener (&gestures); }

    // One render frame as the editor runs it.
    void frame()
    {
        host->processMeterMessages();
        host->applyPendingSettingsAndRender (1.0f);
        host->renderSketch();
    }

    // Declared before the host that is built on it, so it is destroyed after the host.
    proctest::ProductProcessor processor;
    GestureLog gestures;
    std::unique_ptr<TKVSketchPublic> host;
    int builds = 0;
    bool throwing = false;
    bool dropping = false;
};

const TKSketchAudioParams standard = TKVSketchPublic::defaultAudioParams();
} // namespace

TEST_F (HostSuite, RebuildsExactlyWhenTheConfigurationOrHubChanges)
{
    auto hubA = std::make_shared<MeterMessaging>();
    auto hubB = std::make_shared<MeterMessaging>();
    auto withLatency = standard;
    withLatency.latency = 64;
    auto noOutputs = standard;
    noOutputs.outputChannels = 0;
    auto zeroRate = standard;
    zeroRate.processingSampleRate = 0.0;

    struct Step
    {
        const char* what;
        TKSketchAudioParams params;
        std::shared_ptr<MeterMessaging> hub;
        int builds; // total builds after the step
        bool hasSketch;
    };
    // The running total shows when the factory is called. An invalid configuration removes the
    // sketch without a build, so the total stays at 3. Returning to the valid one then builds
    // again, though it equals the last one that worked.
    const Step steps[] = {
        { "first valid configuration", standard, hubA, 1, true },
        { "the same again", standard, hubA, 1, true },
        { "latency alone", withLatency, hubA, 2, true },
        { "another hub", withLatency, hubB, 3, true },
        { "no output channels", noOutputs, hubB, 3, false },
        { "the same invalid one", noOutputs, hubB, 3, false },
        { "valid again", withLatency, hubB, 4, true },
        { "sample rate 0", zeroRate, hubB, 4, false },
        { "the last valid one, no hub", withLatency, nullptr, 5, true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        host->setAudioConfig (s.params, s.hub);
        // The frame must not build anything by itself, so the total is checked after it.
        frame();
        EXPECT_EQ (builds, s.builds);
        EXPECT_EQ (host->getSketch() != nullptr, s.hasSketch);
        if (s.hasSketch)
        {
            // Compared only while a sketch lives, because an invalid configuration isn't expected
            // to be taken over here.
            EXPECT_EQ (host->audioParams, s.params);
            // The hub of a live sketch is enabled and has its listener.
            if (s.hub != nullptr)
            {
                EXPECT_FALSE (s.hub->disabled.load());
            }
        }
    }
    // The hub left behind was cleared: its writers stop.
    EXPECT_TRUE (hubA->disabled.load());
}

TEST_F (HostSuite, SettingsReachANewSketchAndOnlyTheLastValueCounts)
{
    // No sketch exists yet, so the host has to keep these values and hand them over when it builds
    // one.
    host->pendingDarkMode.set (0);
    host->pendingDarkMode.set (1); // written twice between frames
    host->pendingAdvancedPane.set (true);
    host->pendingLanguage.set (3);
    host->pendingDoubleClickKeyEntry.set (1);
    host->pendingIndex.set (7);
    host->publishHighlights ({ { optoGainReductionMeterId, { { 0, true } } } });

    host->setAudioConfig (standard, {});
    ASSERT_NE (host->getSketch(), nullptr);
    auto& s = *host->getSketch();
    const auto& bar = *s.elements[0];
    EXPECT_TRUE (s.advancedPaneOpen.load());
    EXPECT_EQ (s.index, 7);
    EXPECT_EQ (bar.language, 3);
    // An element that keeps its light style ignores dark mode, so the expected value depends on
    // the element.
    EXPECT_EQ (bar.darkMode, ! bar.keepsLightStyle);
    EXPECT_TRUE (bar.doubleClickKeyEntry);
    EXPECT_TRUE (bar.externallyHighlighted);

    // A rebuild after an invalid configuration applies every stored setting
    // to the new sketch.
    auto none = standard;
    none.outputChannels = 0;
    // This removes the sketch and everything set on it. The language 3 and index 7 below can then
    // only come from the host's own copies.
    host->setAudioConfig (none, {});
    host->setAudioConfig (standard, {});
    ASSERT_NE (host->getSketch(), nullptr);
    EXPECT_EQ (host->getSketch()->elements[0]->language, 3);
    EXPECT_EQ (host->getSketch()->index, 7);

    // Pending flags apply once per write.
    host->pendingLanguage.set (5);
    frame();
    EXPECT_EQ (host->getSketch()->elements[1]->language, 5);
    // A marker written past the host. If the pending language were applied again, the next frame
    // would put 5 back over the 9.
    host->getSketch()->elements[1]->language = 9;
    frame();
    EXPECT_EQ (host->getSketch()->elements[1]->language, 9);
}

TEST_F (HostSuite, ParameterPairsReachTheMirror)
{
    host->setAudioConfig (standard, {});
    host->writeParameterPair (2, 0.3f, 0.3f);
    // The first sync takes 0.3 without a direction, so the increase checked below must come from
    // the second write.
    frame(); // the first sync
    EXPECT_EQ (host->getSketch()->normalisedValues[2], 0.3f);
    host->writeParameterPair (2, 0.6f, 0.3f);
    // The write raises the flag and the frame takes it down, so a frame with no new write has no
    // change to pass on.
    EXPECT_TRUE (host->parameterPairsChanged.load());
    frame();
    EXPECT_FALSE (host->parameterPairsChanged.load());
    EXPECT_EQ (host->getSketch()->normalisedValues[2], 0.6f);
    EXPECT_TRUE (host->getSketch()->increased[2]);
    // An equal pair raises no flag.
    host->writeParameterPair (2, 0.6f, 0.6f);
    // The frame has already taken 0.6, so writing it again with itself as the older value brings
    // nothing new.
    host->writeParameterPair (2, 0.6f, 0.6f);
    EXPECT_FALSE (host->parameterPairsChanged.load());
}

TEST_F (HostSuite, AThrowingBuildLeavesNoSketchAndIsRetriedOnceASecond)
{
    auto hub = std::make_shared<MeterMessaging>();
    host->setAudioConfig (standard, hub);
    ASSERT_NE (host->getSketch(), nullptr);

    auto other = standard;
    other.latency = 10;
    throwing = true;
    // The old sketch is gone before the new one fails, so none is left. The hub is disabled, and
    // audioParams keeps the last configuration that really built.
    host->setAudioConfig (other, hub);
    EXPECT_EQ (host->getSketch(), nullptr); // nothing half-built, no listener left
    EXPECT_TRUE (hub->disabled.load());
    EXPECT_EQ (host->audioParams, standard);
    EXPECT_EQ (builds, 2);

    for (int i = 0; i < 10; ++i)
    {
        // Repeating the failed configuration must not count as a change, or every frame would call
        // the factory again. The total stays at 2 for all ten rounds.
        host->setAudioConfig (other, hub); // the editor passes the same again
        frame();
    }
    EXPECT_EQ (builds, 2); // not before a second has passed

    // Sleeping for the whole interval guarantees that the retry is due. The frame starts it alone,
    // with no new call to setAudioConfig, so the host must remember what it was asked for.
    std::this_thread::sleep_for (TKVSketchPublic::retryInterval);
    frame();
    EXPECT_EQ (builds, 3);
    // Builds 2 and 3 failed, while the total of 3 also includes the first one, which worked.
    EXPECT_EQ (host->failedBuilds, 2);

    throwing = false;
    std::this_thread::sleep_for (TKVSketchPublic::retryInterval);
    frame();
    EXPECT_EQ (builds, 4);
    ASSERT_NE (host->getSketch(), nullptr);
    // The retry used the remembered configuration with latency 10, and only its success makes that
    // the current one.
    EXPECT_EQ (host->audioParams, other);
    EXPECT_FALSE (hub->disabled.load());
    // One more frame shows that success ends the retries.
    frame();
    EXPECT_EQ (builds, 4);
}

TEST_F (HostSuite, ADropOpensAndClosesOneGesturePerChange)
{
    dropping = true;
    host->setAudioConfig (standard, {});
    host->filesDropped ({ "a.wav" }, 10, 10);
    // Parameters 1 and 4 log as 2 and 5. Each gesture closes before the next opens, so the pairs
    // don't overlap.
    EXPECT_EQ (gestures.log, (std::vector<int> { 2, -2, 5, -5 }));
    // The tolerance leaves room for a parameter that snaps to legal steps and so may not land on
    // 0.25 exactly.
    EXPECT_NEAR (processor.getParameters()[1]->getValue(), 0.25f, 0.05f);
    // The list is emptied after the drop, or the next one would apply these changes again.
    EXPECT_TRUE (host->changes.empty());

    gestures.log.clear();
    host->setMidiLearnActive (true);
    // In learn mode the same drop opens no gesture at all, not even an empty one.
    host->filesDropped ({ "a.wav" }, 10, 10);
    EXPECT_TRUE (gestures.log.empty());
}

TEST (HostTransport, ChangesOnlyWhenAValueMoves)
{
    HostTransportTracker t;
    // Cleared by hand, so the first update is judged by its values alone.
    t.changed = false;
    // These match the tracker's starting position and tempo, so nothing moves. The next update
    // moves the position to 4 and keeps 0 as the previous one.
    t.update (0.0, 120.0);
    EXPECT_FALSE (t.changed);
    t.update (4.0, 120.0);
    EXPECT_TRUE (t.changed);
    EXPECT_EQ (t.previousPpqPosition, 0.0);
    // Only the tempo moves this time: 120 becomes the previous tempo and 90 the current one.
    t.update (4.0, 90.0);
    EXPECT_EQ (t.previousTempo, 120.0);
    EXPECT_EQ (t.tempo, 90.0);
}
