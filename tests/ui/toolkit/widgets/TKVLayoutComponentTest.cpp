// The background and label layer: what each setter rebuilds, and goldens of
// both layers painted through JUCE as the editor paints them, with the
// installed translation overlay. Goldens: set QMR_UPDATE_GOLDENS=1 to rewrite
// them; a failing case writes <name>.actual.png into the build folder.
#include "tests/ui/toolkit/DrawingTestSupport.h"

#include "tests/ui/toolkit/JuceImageGolden.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/widgets/TKVLayoutComponent.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

namespace juce
{
// Tests the drawn background and label layer and the one-shot timer helper. A global environment
// starts JUCE and installs the translation overlay before the first test, and the layer tests then
// change a setting, paint, and look at the build counts or the item lists, because the lists are
// rebuilt during painting and not in the setters. No message loop runs in this program, so the
// timer tests pump JUCE's queue themselves through this function.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's own message pump
}

namespace Lang = juce::TKVLanguage;
using juce::TKVLayoutComponent;

namespace
{
using toolkittest::paintAt;
// The overlay as installed, in a temporary data folder, for the whole program.
struct InstalledOverlay : testing::Environment
{
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<drawingtest::TemporaryDataRoot> root;
    void SetUp() override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        root = std::make_unique<drawingtest::TemporaryDataRoot>();
        juce::MemoryBlock bytes;
        // A fatal check, so an unreadable overlay stops here instead of installing an empty one
        // that would show up as wrong labels later.
        ASSERT_TRUE (juce::File (QMR_ARTWORK_OVERLAY).loadFileAsData (bytes));
        root->writeOverlay (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the data folder goes while JUCE is still running.
        root.reset();
        gui.reset();
    }
};
// Registered while statics are initialised, before the tests start. GoogleTest owns the object and
// deletes it, so it must not be deleted here.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment (new InstalledOverlay);

TEST (TKVLayoutComponent, TakesNoClicksNorFocusAndBuildsTheFlagOnce)
{
    TKVLayoutComponent layer (Lang::English, 0, false);
    bool self = true, children = true;
    layer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (layer.getWantsKeyboardFocus());
    EXPECT_FALSE (layer.getFlag().items.empty());
    EXPECT_EQ (layer.getBuildCounts().background, 0); // the first paint builds
}

TEST (TKVLayoutComponent, EachSetterRebuildsOnlyWhatDependsOnIt)
{
    TKVLayoutComponent layer (Lang::English, 0, true);
    layer.setSize (692, 482);
    const struct
    {
        const char* step;
        std::function<void()> change;
        // The counts only grow, so each step compares them before and after its own change and
        // paint.
        int background, labels; // rebuilds that the next paint adds
    } steps[] = {
        { "first paint", [] {}, 1, 1 },
        { "nothing changed", [] {}, 0, 0 },
        { "language", [&] { layer.setLanguage (Lang::Japanese); }, 0, 1 },
        { "same language", [&] { layer.setLanguage (Lang::Japanese); }, 0, 0 },
        { "theme", [&] { layer.setTheme (1); }, 1, 1 },
        { "hidden set", [&] { layer.setHiddenParameters ({ 3 }); }, 1, 1 },
        { "same hidden set", [&] { layer.setHiddenParameters ({ 3 }); }, 0, 0 },
        { "language without labels", [&] { layer.setLanguage (Lang::None); }, 0, 1 },
        { "still without labels", [] {}, 0, 1 },
        { "two changes, one paint", [&] { layer.setLanguage (Lang::Arabic), layer.setTheme (0); }, 1, 1 },
    };
    // The steps share one layer and depend on their order: "same language" tests nothing unless
    // Japanese was set before. Two changes before a single paint add one rebuild of each list, not
    // two. With Lang::None the labels count as rebuilt at every paint, even when nothing changed.
    for (const auto& s : steps)
    {
        const auto before = layer.getBuildCounts();
        s.change();
        paintAt (layer, 1.0f);
        EXPECT_EQ (layer.getBuildCounts().background - before.background, s.background) << s.step;
        EXPECT_EQ (layer.getBuildCounts().labels - before.labels, s.labels) << s.step;
    }
}

TEST (TKVLayoutComponent, HiddenParametersShowTheirPlatesAndTheDarkThemeItsStyles)
{
    TKVLayoutComponent layer (Lang::English, 0, true);
    layer.setSize (692, 482);
    paintAt (layer, 1.0f);
    const auto shown = layer.getBackground().items.size();
    // Copied out, because the paints below rebuild the list this item belongs to.
    const auto light = layer.getBackground().items.front().shader;
    layer.setHiddenParameters ({ 3 });
    paintAt (layer, 1.0f);
    EXPECT_EQ (layer.getBackground().items.size(), shown + 1);
    // Adding 10 and 11 to the hidden set brings three more items, not two.
    layer.setHiddenParameters ({ 3, 10, 11 });
    paintAt (layer, 1.0f);
    EXPECT_EQ (layer.getBackground().items.size(), shown + 4); // two plates and the pair's
    layer.setTheme (1);
    paintAt (layer, 1.0f);
    EXPECT_NE (layer.getBackground().items.front().shader, light);
    EXPECT_EQ (layer.getLabels().items.front().fillColour, 0xFFDAD6CEu);
}

struct GoldenCase
{
    // Serves as the test's name, where GoogleTest allows only letters, digits and underscores, and
    // as part of the golden's name, so it must be unique.
    const char* name;
    bool advanced;
    Lang::Language language;
    int theme;
    float scale;
    std::set<unsigned> hidden;
};

class TKVLayoutGolden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P (TKVLayoutGolden, MatchesWithinTolerance)
{
    const auto& c = GetParam();
    TKVLayoutComponent layer (c.language, c.theme, c.advanced);
    // The layer keeps the same logical size at every scale; only paintAt applies the scale.
    layer.setBounds (0, 0, 692, 482);
    layer.setHiddenParameters (c.hidden);
    const juce::Image out = paintAt (layer, c.scale);
    toolkittest::expectMatchesGolden (std::string ("layout_") + c.name, out);
}

INSTANTIATE_TEST_SUITE_P (
    Views, TKVLayoutGolden,
    testing::Values (GoldenCase { "basic_en_light_s1", false, Lang::English, 0, 1.0f, {} },
                     GoldenCase { "basic_en_dark_s2", false, Lang::English, 1, 2.0f, {} },
                     GoldenCase { "basic_ja_light_s2_hidden", false, Lang::Japanese, 0, 2.0f, { 2, 8 } },
                     GoldenCase { "basic_ar_dark_s1", false, Lang::Arabic, 1, 1.0f, {} },
                     GoldenCase { "advanced_en_light_s2_hidden", true, Lang::English, 0, 2.0f, { 3, 10, 11 } },
                     GoldenCase { "advanced_he_light_s1", true, Lang::Hebrew, 0, 1.0f, {} },
                     GoldenCase { "advanced_ar_dark_s2_hidden", true, Lang::Arabic, 1, 2.0f, { 9 } },
                     GoldenCase { "advanced_zh_dark_s1", true, Lang::ChineseSimplified, 1, 1.0f, {} }),
    [] (const testing::TestParamInfo<GoldenCase>& p) { return std::string (p.param.name); });

void runMessagesFor (int ms)
{
    // Passing true keeps the dispatch from blocking past the end time when the queue is empty; the
    // short sleep then avoids a busy loop.
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

TEST (AsyncFunction, RunsOnceEachTimeTheTimerStartsAndNotAfterItIsGone)
{
    int calls = 0;
    juce::TKVHelpers::AsyncFunction f ([&calls] { ++calls; });
    f.startTimer (5);
    // 120 ms is many times the 5 ms interval, so a timer that kept repeating would push the count
    // well past 1.
    runMessagesFor (120);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (f.isTimerRunning());
    f.startTimer (5);
    runMessagesFor (120);
    EXPECT_EQ (calls, 2);
    {
        // Adds 10 rather than 1, so a call after destruction can't be mistaken for a second call
        // of f.
        juce::TKVHelpers::AsyncFunction gone ([&calls] { calls += 10; });
        gone.startTimer (5);
    }
    // Has no function to call, so its timer going off must simply do nothing.
    juce::TKVHelpers::AsyncFunction empty;
    empty.startTimer (5);
    runMessagesFor (120);
    EXPECT_EQ (calls, 2);
}

TEST (AsyncFunction, ACallbackBeforeTheDelayWaitsOutTheRest)
{
    // JUCE's timer thread may call a timer that started while the thread was waiting too early.
    int calls = 0;
    juce::TKVHelpers::AsyncFunction f ([&calls] { ++calls; });
    // Taken before the timer starts, so the time measured can't come out shorter than the real
    // delay.
    const auto start = juce::Time::getMillisecondCounter();
    f.startTimer (200);
    // Called by hand right after the start, this plays the part of the early call: the function
    // must not run and the timer must go on.
    f.timerCallback();
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (f.isTimerRunning());
    // The limit of 5 seconds turns a timer that never fires into a failure instead of a hang.
    while (calls == 0 && juce::Time::getMillisecondCounter() - start < 5000)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    EXPECT_EQ (calls, 1);
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 200u);
    EXPECT_FALSE (f.isTimerRunning());

    f.startTimer (200);
    // Runs the function at once and stops the waiting timer, which would otherwise call it a
    // second time.
    f.runNow();
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (f.isTimerRunning());
}
} // namespace
