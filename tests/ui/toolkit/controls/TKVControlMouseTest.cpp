// Real mouse sequences through a desktop window's peer: a control's hover
// and its tooltip, shown once per hover over the active area.
#include "support/DesktopFixture.h"
#include "tests/ui/toolkit/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Hosts one control in a desktop window and drives it through the window's peer, so that enter,
// move and exit come from JUCE's own mouse handling. Test points are in control coordinates: the
// control is 56 wide, so x = 80 lies outside it but still inside the 120 wide window.
class ControlMouse : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        parameter = controltest::makeParameter (3);
        control = std::make_unique<TKVBlankControl> (*parameter, 3u); // 56 x 315, active 0, 97, 46, 204
        window.addAndMakeVisible (*control);
        control->setBounds (10, 5, 56, 315);
        control->setDisplaySettings ({ TKVLanguage::English, 0, true });
        peer = showOnDesktop (window, { 100, 100, 120, 330 });
        ASSERT_NE (peer, nullptr);
        control->updateFrame (true);
    }

    void TearDown() override
    {
        // The window leaves the desktop first, which destroys its peer, and the control goes while
        // the window that holds it as a child still exists.
        window.removeFromDesktop();
        control.reset();
    }

    // A move to a point in control coordinates.
    void moveTo (Point<float> p, ModifierKeys mods = {})
    {
        // Every event gets a later timestamp than the one before, 20 ms apart.
        time += 20;
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p + Point<float> (10.0f, 5.0f), mods, 0.0f,
                                0.0f, time);
    }

    void press (Point<float> p)
    {
        // A press is two events at one point: left button down, then no buttons, which the peer
        // takes as the release.
        moveTo (p, ModifierKeys::leftButtonModifier);
        moveTo (p);
    }

    bool hovered() const { return control->getPainter()->stagingData().hovered; }

    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<TKVBlankControl> control;
    Component window;
    ComponentPeer* peer = nullptr;
    int64 time = 1000;
};
} // namespace

TEST_F (ControlMouse, EnterMoveAndExitShowTheTooltipOncePerHover)
{
    moveTo ({ 80.0f, 50.0f }); // beside the control
    EXPECT_FALSE (hovered());

    moveTo ({ 20.0f, 50.0f }); // on the control, above its active area
    EXPECT_TRUE (hovered());
    EXPECT_TRUE (control->armed.load());
    EXPECT_TRUE (control->getTooltip().isEmpty()) << "not over the active area";
    EXPECT_TRUE (control->getPainter()->animations[TKVControl::hoverAnimation].running.load());

    moveTo ({ 20.0f, 150.0f }); // over the active area
    EXPECT_EQ (control->getTooltip(), "Clip");
    // A foreign text acts as a probe: if the moves below showed the tooltip again, they would
    // overwrite it with "Clip".
    control->setTooltip ("changed elsewhere");
    moveTo ({ 22.0f, 160.0f });
    moveTo ({ 24.0f, 170.0f });
    EXPECT_EQ (control->getTooltip(), "changed elsewhere") << "shown once, not again on every move";

    moveTo ({ 20.0f, 50.0f }); // off the active area: withdrawn
    EXPECT_TRUE (control->getTooltip().isEmpty());
    moveTo ({ 20.0f, 150.0f });
    EXPECT_EQ (control->getTooltip(), "Clip");

    moveTo ({ 80.0f, 150.0f }); // out
    EXPECT_FALSE (hovered());
    EXPECT_FALSE (control->armed.load());
    EXPECT_TRUE (control->getTooltip().isEmpty());
}

TEST_F (ControlMouse, APressWithdrawsTheTooltipForTheRestOfTheHover)
{
    moveTo ({ 20.0f, 150.0f });
    EXPECT_EQ (control->getTooltip(), "Clip");
    press ({ 20.0f, 150.0f });
    EXPECT_TRUE (control->getTooltip().isEmpty());
    moveTo ({ 22.0f, 160.0f });
    EXPECT_TRUE (control->getTooltip().isEmpty()) << "disarmed until the next hover";

    // Leaving and coming back arms the tooltip again, which moving on inside the control did not
    // do after the press.
    moveTo ({ 80.0f, 150.0f });
    moveTo ({ 20.0f, 150.0f });
    EXPECT_EQ (control->getTooltip(), "Clip");
}

TEST_F (ControlMouse, NoHoverWithoutHoverMarkersAndNoTooltipWithoutTheSetting)
{
    // Two separate switches: the third display setting turns the hover state off, and
    // tooltipsEnabled turns off the text.
    control->setDisplaySettings ({ TKVLanguage::English, 0, false });
    control->tooltipsEnabled = false;
    moveTo ({ 20.0f, 150.0f });
    EXPECT_FALSE (hovered());
    EXPECT_TRUE (control->getTooltip().isEmpty());
    moveTo ({ 80.0f, 150.0f });
    EXPECT_FALSE (hovered());
}
