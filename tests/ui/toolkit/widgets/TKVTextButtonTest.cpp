// The text button's states, published painter data, animations, geometry and the button row,
// with the painter run on a raster canvas the way the render thread runs it.
#include "platform/skia/SkTestSupport.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce;

namespace
{
class ButtonTest : public testing::Test
{
protected:
    // JUCE is started once for the whole suite and shut down at its end, not when static objects
    // are destroyed.
    static void SetUpTestSuite() { gui = std::make_unique<ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    // One frame as the editor runs it: the message thread's update, then the render thread's
    // paint (the scaffold's bounds copied as the render nodes would copy them).
    static void frame (TKVTextButton& b, sktest::Raster& r)
    {
        // The order counts: updateFrame prepares what the painter then reads. Its result, whether
        // a redraw is needed, is dropped here and it uses up the request, so tests that check for
        // one call updateFrame themselves.
        b.updateFrame (false);
        b.getScaffold()->geometry.bounds = b.getLocalBounds();
        b.getPainter()->paint (r.canvas());
    }

    static std::unique_ptr<ScopedJuceInitialiser_GUI> gui;
};
std::unique_ptr<ScopedJuceInitialiser_GUI> ButtonTest::gui;

// Keeps one id per signal, so both the sender and the number of signals can be checked.
struct Recorder : TKVSignals::Trackable
{
    std::vector<unsigned> ids;
    void pulse (unsigned id) { ids.push_back (id); }
};
} // namespace

TEST_F (ButtonTest, PulseAmplitudeFollowsTheButtonArea)
{
    struct Case
    {
        int w, h;
        float amplitude;
    };
    // The amplitude is 5 / sqrt (w x h): 40 x 10 gives 5 / 20 = 0.25 and 100 x 100 gives 5 / 100 =
    // 0.05. An empty area gives 0 in place of a division by zero.
    const Case cases[] = {
        { 40, 10, 0.25f }, { 100, 100, 0.05f }, { 1, 1, 5.0f }, { 0, 10, 0.0f }, { 10, 0, 0.0f }, { 0, 0, 0.0f },
    };
    for (const Case& c : cases)
    {
        TKVTextButton b (0, 1);
        b.setSize (c.w + 1, c.h + 1); // a change, so that resized runs for every case
        b.setSize (c.w, c.h);
        const float published = b.getPainter()->data.read().pulseAmount;
        EXPECT_TRUE (std::isfinite (published)) << c.w << " x " << c.h;
        EXPECT_NEAR (published, c.amplitude, 1e-6f) << c.w << " x " << c.h;
        EXPECT_EQ (TKVTextButton::pulseAmplitude (c.w, c.h), published);
    }
}

TEST_F (ButtonTest, AnEmptyButtonPulsesWithoutNotANumber)
{
    // 5 / sqrt (0) times a pulse of 0 at the first frame of the click would scale the content
    // by not-a-number.
    TKVTextButton b (0, 2);
    b.setText ("A", TKVFontSpec (kTextRegular, 12, 0xff000000));
    b.setSize (0, 0);
    b.setState (1, true);
    sktest::Raster r (4, 4);
    // Twelve frames outlast the nine that the click animation takes, so its first and last steps
    // are both painted.
    for (int i = 0; i < 12; ++i)
        frame (b, r);
    EXPECT_EQ (b.getPainter()->data.read().pulseAmount, 0.0f);
}

TEST_F (ButtonTest, StatesAreClampedAndPublishTheirLook)
{
    TKVTextButton b (7, 3);
    EXPECT_EQ (b.getNumStates(), 3u);
    EXPECT_EQ (TKVTextButton (0, 0).getNumStates(), 1u) << "no states means one";

    // Only state 1 gets a text, so state 0 stays without content. State 5 does not exist in a
    // button of three, and setting its text must neither fail nor add a state.
    b.setStateText (1, "one", TKVFontSpec());
    b.setStateText (5, "out of range", TKVFontSpec());
    EXPECT_EQ (b.getPainter()->getContent(), nullptr) << "state 0 has no content yet";

    b.setState (1, false);
    EXPECT_EQ (b.getState(), 1u);
    ASSERT_NE (b.getPainter()->getContent(), nullptr);
    EXPECT_EQ (b.getPainter()->getContent()->text->getText(), "one");
    EXPECT_TRUE (b.getPainter()->data.read().toggled);
    EXPECT_EQ (b.getPainter()->data.read().fade, 1.0f);

    // The states are 0 to 2, so 3 is the first one past the end.
    b.setState (3, false);
    EXPECT_EQ (b.getState(), 1u) << "a state past the end is ignored";
    b.setState (0, false);
    EXPECT_FALSE (b.getPainter()->data.read().toggled);

    // Unlike setStateText this fills all the states, also replacing the "one" set above.
    b.setText ("all", TKVFontSpec());
    for (unsigned s = 0; s < 3; ++s)
    {
        b.setState (s, false);
        EXPECT_EQ (b.getPainter()->getContent()->text->getText(), "all");
    }
}

TEST_F (ButtonTest, LocalColoursDependOnTheNumberOfStates)
{
    struct Case
    {
        unsigned states;
        uint32_t colours[6];
    };
    // With one state the ids 2 and 3 stay clear, because such a button never looks on. The alphas
    // 0x66 = 102 and 0x1A = 26 come back in the fill test at the end.
    const Case cases[] = {
        { 1, { 0, 0, 0, 0, 0x1A000000, 0 } },
        { 2, { 0, 0, 0x66000000, 0x40000000, 0x1A000000, 0 } },
        { 5, { 0, 0, 0x66000000, 0x40000000, 0x1A000000, 0 } },
    };
    for (const Case& c : cases)
    {
        TKVTextButton b (0, c.states);
        for (int id = 0; id < 6; ++id)
            EXPECT_EQ (b.findColour (id), c.colours[id]) << c.states << " states, colour " << id;
    }
    TKVTextButton b (0, 2);
    // Hover colour 1 is read back under id 5, next to the hover colour of state 0 under id 4.
    b.setHoverColour (1, 0x80FF0000);
    EXPECT_EQ (b.findColour (5), 0x80FF0000u);
}

TEST_F (ButtonTest, TheClickEasesTheToggleBlendOver125Milliseconds)
{
    TKVTextButton b (0, 2);
    b.setSize (30, 20);
    sktest::Raster r (30, 20);
    frame (b, r); // the construction's jump of the click animation ends here
    frame (b, r);
    EXPECT_EQ (b.getPainter()->getToggleBlend(), 0.0f);

    b.setState (1, true);
    float last = 0.0f;
    int frames = 0;
    // The limit of 100 turns an animation that never ends into a failed count and not a test that
    // hangs.
    while (b.getPainter()->animations[0].running.load() && frames < 100)
    {
        frame (b, r);
        const float m = b.getPainter()->getToggleBlend();
        // The blend may rest between two frames but must not go back.
        EXPECT_GE (m, last);
        last = m;
        ++frames;
    }
    // 125 ms are 7.5 frames of 1/60 second, so the eighth reaches the end and the ninth stops the
    // animation.
    EXPECT_EQ (frames, 9) << "125 ms at 60 frames per second, plus the frame that ends it";
    EXPECT_EQ (b.getPainter()->getToggleBlend(), 1.0f);

    b.setState (0, false);
    frame (b, r);
    EXPECT_EQ (b.getPainter()->getToggleBlend(), 0.0f) << "without the click animation the blend jumps";
}

TEST_F (ButtonTest, ThePulseDimsTheContentAndSignalsItsEnd)
{
    TKVTextButton b (42, 1);
    b.setSize (30, 20);
    Recorder recorder;
    b.pulseFinished.connect (&recorder, &Recorder::pulse);
    sktest::Raster r (30, 20);
    // These frames use up the redraws left from construction. They must not signal, as no pulse
    // has been triggered yet.
    for (int i = 0; i < 3; ++i)
        frame (b, r);
    EXPECT_TRUE (recorder.ids.empty());
    EXPECT_FALSE (b.updateFrame (false)) << "nothing to redraw while idle";

    b.triggerPulse();
    float lowest = 1.0f;
    int frames = 0;
    // Runs until the signal itself arrives, so the frame count measures the pulse from its trigger
    // to its end.
    while (recorder.ids.empty() && frames < 100)
    {
        frame (b, r);
        lowest = std::min (lowest, b.getPainter()->data.read().brightness);
        ++frames;
    }
    EXPECT_EQ (recorder.ids, std::vector<unsigned> { 42 });
    // The brightness is sampled once a frame, so the lowest sample can lie slightly beside the
    // true middle. The tolerance allows for that.
    EXPECT_NEAR (lowest, 0.35f, 0.01f) << "the dip at the middle of the pulse";
    EXPECT_GE (frames, 30) << "500 ms at 60 frames per second";
    EXPECT_LE (frames, 33);
    EXPECT_EQ (b.getPainter()->data.read().brightness, 1.0f) << "back to full at the end";

    for (int i = 0; i < 3; ++i)
        frame (b, r);
    EXPECT_EQ (recorder.ids.size(), 1u) << "once per pulse";
}

TEST_F (ButtonTest, FinishAnimationsEndsThemAtOnceAndClearsHover)
{
    TKVTextButton b (0, 2);
    b.setSize (30, 20);
    // Both the pulse and the click animation are started, so there is something running for each
    // to be cut short.
    b.triggerPulse();
    b.setState (1, true);
    b.finishAnimations();
    for (const TKVAnimation& a : b.getPainter()->animations)
    {
        EXPECT_FALSE (a.running.load());
        EXPECT_EQ (a.progress.load(), 1.0f);
    }
    EXPECT_FALSE (b.getPainter()->data.read().hover);
    sktest::Raster r (30, 20);
    // The blend is worked out while painting, so one frame is needed before it shows the finished
    // progress of 1.
    frame (b, r);
    EXPECT_EQ (b.getPainter()->getToggleBlend(), 1.0f);
}

TEST_F (ButtonTest, SettersMarkTheNextFrameForARedraw)
{
    TKVTextButton b (0, 2);
    b.setSize (30, 20);
    sktest::Raster r (30, 20);
    // All of these act on the same button one after the other, so each has to change something
    // from what the earlier ones left.
    const std::function<void()> setters[] = {
        [&] { b.setOutlined (true); },
        [&] { b.setDropShadow (true); },
        [&] { b.setShape (3); },
        [&] { b.setHoverColour (0, 0xff00ff00); },
        [&] { b.setState (1, false); },
        [&] { b.setText ("x", TKVFontSpec()); },
        [&] { b.setCyclesOnClick (false); },
        [&] { b.setFirstStateNotClickable(); },
    };
    for (const auto& set : setters)
    {
        // Long enough for an animation started by the previous setter to end, so that the button
        // is idle again.
        for (int i = 0; i < 12; ++i)
            frame (b, r);
        // Without this check a redraw left over from before could pass for the setter's own.
        ASSERT_FALSE (b.updateFrame (false));
        set();
        EXPECT_TRUE (b.updateFrame (false));
    }
    // The last check in the loop used up the request, so this true comes from the force alone.
    EXPECT_TRUE (b.updateFrame (true)) << "force";
}

TEST_F (ButtonTest, CheckBoxGrowsWithTheHeightUpToItsLargestSide)
{
    struct Case
    {
        float height, side, top;
        Rectangle<float> tick;
    };
    // The side is 0.825 of the height, at most 16.5, and is centred: for 40, top = (40 - 16.5) / 2
    // = 11.75. The tick starts at x 4.5 and 5 below the top, and is 8 narrower and 10 lower than
    // the side, never below 0. Height 10 gives 8.25 - 8 = 0.25 wide and, as 8.25 - 10 is negative,
    // 0 high.
    const Case cases[] = {
        { 10, 8.25f, 0.875f, { 4.5f, 5.875f, 0.25f, 0.0f } },
        { 20, 16.5f, 1.75f, { 4.5f, 6.75f, 8.5f, 6.5f } },
        { 40, 16.5f, 11.75f, { 4.5f, 16.75f, 8.5f, 6.5f } },
        { 0, 0.0f, 0.0f, { 4.5f, 5.0f, 0.0f, 0.0f } },
    };
    for (const Case& c : cases)
    {
        const auto g = TKVTextButton::checkBoxGeometry (c.height);
        EXPECT_FLOAT_EQ (g.side, c.side) << c.height;
        EXPECT_FLOAT_EQ (g.top, c.top) << c.height;
        EXPECT_FLOAT_EQ (g.tick.getX(), c.tick.getX());
        EXPECT_FLOAT_EQ (g.tick.getY(), c.tick.getY());
        EXPECT_FLOAT_EQ (g.tick.getWidth(), c.tick.getWidth());
        EXPECT_FLOAT_EQ (g.tick.getHeight(), c.tick.getHeight());
    }
}

TEST_F (ButtonTest, TheTickKeepsItsProportionsAndIsCentred)
{
    // The outline is 10 high and lies evenly about x = 10, as (6.33815 + 13.66185) / 2 = 10. It
    // thus sits in the middle of a rectangle of 20 x 10.
    const auto outline = TKVHelpers::makeTickOutline().getBounds();
    EXPECT_NEAR (outline.getX(), 6.33815f, 1e-4f);
    EXPECT_NEAR (outline.getRight(), 13.66185f, 1e-4f);
    EXPECT_NEAR (outline.getY(), 0.0f, 1e-4f);
    EXPECT_NEAR (outline.getBottom(), 10.0f, 1e-4f);
    EXPECT_TRUE (TKVHelpers::makeTickOutline().isUsingNonZeroWinding());

    struct Case
    {
        float size, x, y, w, h;
    };
    // Position and size both scale with size / 10: at 5 the left edge is 6.3382 / 2 = 3.1691 and
    // the width 7.3237 / 2 = 3.6618.
    const Case cases[] = {
        { 10, 6.3382f, 0, 7.3237f, 10 }, // its own size, centred in 20 x 10
        { 5, 3.1691f, 0, 3.6618f, 5 },
        { 20, 12.6763f, 0, 14.6474f, 20 },
    };
    for (const Case& c : cases)
    {
        const auto b = TKVHelpers::makeTickPath (c.size).getBounds();
        EXPECT_NEAR (b.getX(), c.x, 1e-3f) << c.size;
        EXPECT_NEAR (b.getY(), c.y, 1e-3f) << c.size;
        EXPECT_NEAR (b.getWidth(), c.w, 1e-3f) << c.size;
        EXPECT_NEAR (b.getHeight(), c.h, 1e-3f) << c.size;
        EXPECT_NEAR (b.getCentreX(), c.size, 1e-3f) << "centred in the 2s-wide rectangle";
    }
}

TEST_F (ButtonTest, RowPlacesTwoTwoStateButtons)
{
    struct Case
    {
        int w, h, gap, margin;
        Rectangle<int> row, second;
    };
    // The row is 2w + gap wide and h + 2 x margin high, so the first case gives 170 x 32. The
    // margin applies above and below but not at the sides: the second button starts at w + gap =
    // 90 and y = 4.
    const Case cases[] = {
        { 80, 24, 10, 4, { 0, 0, 170, 32 }, { 90, 4, 80, 24 } },
        { 50, 20, 0, 0, { 0, 0, 100, 20 }, { 50, 0, 50, 20 } },
        { 30, 10, 5, 12, { 0, 0, 65, 34 }, { 35, 12, 30, 10 } },
    };
    for (const Case& c : cases)
    {
        TKVTextButtonRow row (c.w, c.h, c.gap, c.margin);
        EXPECT_EQ (row.getBounds(), c.row);
        ASSERT_EQ (row.getButtons().size(), 2u);
        EXPECT_EQ (row.getButton (0)->getBounds(), Rectangle<int> (0, c.margin, c.w, c.h));
        EXPECT_EQ (row.getButton (1)->getBounds(), c.second);
        for (unsigned i = 0; i < 2; ++i)
        {
            EXPECT_EQ (row.getButton (i)->getId(), i);
            EXPECT_EQ (row.getButton (i)->getNumStates(), 2u);
            EXPECT_TRUE (row.getButton (i)->isVisible());
            EXPECT_EQ (row.getButton (i)->getParentComponent(), &row);
        }
        // An index past the end gives null, so callers have to check what they get.
        EXPECT_EQ (row.getButton (2), nullptr);
    }
}

TEST_F (ButtonTest, TheRowForwardsTheFrameUpdate)
{
    TKVTextButtonRow row (40, 20, 4, 2);
    sktest::Raster r (40, 20);
    for (int i = 0; i < 12; ++i)
    {
        row.updateFrame (false);
        // The row is in no window and its unforced update skips the buttons, so each is run
        // directly to use up its first redraws.
        for (auto& b : row.getButtons())
            frame (*b, r);
    }
    // For the row, force means reaching the buttons although it is not showing. It is not handed
    // on as their own force, which would make an idle button return true.
    EXPECT_FALSE (row.updateFrame (true));
    row.getButton (1)->setState (1, false);
    EXPECT_FALSE (row.updateFrame (false)) << "a row that is not showing skips its buttons";
    EXPECT_TRUE (row.updateFrame (true)) << "forced, it reaches them, and the change is still there";
    EXPECT_FALSE (row.updateFrame (true));
}

TEST_F (ButtonTest, TheTooltipSwitchReachesEveryButtonOfASet)
{
    auto a = std::make_shared<TKVTextButton> (0, 1), b = std::make_shared<TKVTextButton> (1, 1);
    EXPECT_TRUE (a->getTooltipOnHover());
    // A null in the set is skipped, and the button after it is still reached.
    TKVTextButton::setTooltipsEnabled ({ a, nullptr, b }, false);
    EXPECT_FALSE (a->getTooltipOnHover());
    EXPECT_FALSE (b->getTooltipOnHover());
    // The second form takes plain pointers. Only b is in this set, so a keeps its tooltips off.
    TKVTextButton::setTooltipsEnabled (std::vector<TKVTextButton*> { b.get() }, true);
    EXPECT_TRUE (b->getTooltipOnHover());
    EXPECT_FALSE (a->getTooltipOnHover());
}

TEST_F (ButtonTest, HoverAndFocusOverlayTheFillAsJuceOverlaysColours)
{
    struct Case
    {
        const char* name;
        unsigned states, state;
        bool hover, focus;
        unsigned alpha; // of the fill at the button's centre
    };
    // The on fill has alpha 102 and the overlay 26. Their transparencies are 255 - 102 = 153 and
    // 255 - 26 = 229, and 153 x 229 = 35037, which shifted by 8 is 136, so the result is 255 - 136
    // = 119. Focus adds the same overlay as hover.
    const Case cases[] = {
        { "off", 2, 0, false, false, 0 },
        { "off, hovered: the overlay alone", 2, 0, true, false, 26 },
        { "on", 2, 1, false, false, 102 },
        { "on, hovered: 255 - (153 x 229 >> 8)", 2, 1, true, false, 119 },
        { "on, focused", 2, 1, false, true, 119 },
        { "one state never looks on", 1, 0, false, false, 0 },
        { "one state, hovered", 1, 0, true, false, 26 },
    };
    for (const Case& c : cases)
    {
        TKVTextButton b (0, c.states);
        b.setSize (20, 10);
        b.setShape (TKVTextButton::rectangle);
        // Set without the click animation, so that the single paint below already shows the final
        // fill.
        b.setState (c.state, false);
        if (c.hover)
        {
            const auto source = Desktop::getInstance().getMainMouseSource();
            // The button is in no window, so the entry is passed to it directly.
            b.mouseEnter (MouseEvent (source, {}, {}, 0, 0, 0, 0, 0, &b, &b, Time(), {}, Time(), 0, false));
        }
        // A button outside a window cannot hold real focus, so the state is written where the
        // painter reads it.
        b.getScaffold()->geometry.focusState = c.focus ? 1 : 0;
        sktest::Raster r (20, 10);
        b.getScaffold()->geometry.bounds = b.getLocalBounds();
        b.getPainter()->paint (r.canvas());
        // The centre pixel is away from edges and their smoothing, and the tolerance of 1 allows
        // for rounding in the blend.
        EXPECT_NEAR (double (sktest::Raster::a (r.at (10, 5))), double (c.alpha), 1.0) << c.name;
    }
}
