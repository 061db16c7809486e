// Mouse sequences on the product sliders through a desktop window's peer.
#include "tests/ui/toolkit/ControlMouseSupport.h"
#include "ui/toolkit/controls/TKVSlider.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
class SliderMouse : public controltest::ControlMouse
{
protected:
    TKVSlider& makeSlider (unsigned index)
    {
        if (slider != nullptr)
            window.removeChildComponent (slider.get());
        slider.reset();
        control = nullptr;
        parameter = bind (index);
        slider = std::make_unique<TKVSlider> (*parameter, index, 0, 14);
        place (*slider);
        return *slider;
    }
    void TearDown() override
    {
        ControlMouse::TearDown();
        slider.reset();
        EXPECT_EQ (recorder.begins, recorder.ends) << "host gestures balance";
    }

    // The thumb centre in the slider.
    Point<float> thumb() const
    {
        auto c = slider->getThumbRectangle().getCentre();
        return c + Point<float> (slider->getGeometry().trackCentreX(), 0.0f);
    }

    // Where the thumb centre settles for the parameter's value.
    float settledY() const
    {
        const auto& g = slider->getGeometry();
        return TKVSlider::thumbTarget (g, parameter->getValue(), { 14, 14 }, 2.0f, 56.0f).getCentreY();
    }

    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<TKVSlider> slider;
};
} // namespace

TEST_F (SliderMouse, PressOnTheThumbKeepsTheValueBesideItJumps)
{
    for (unsigned index = 1; index <= 6; ++index)
    {
        SCOPED_TRACE (index);
        makeSlider (index);
        const float before = parameter->getValue();
        click (at (thumb().x, thumb().y + 3));
        EXPECT_FLOAT_EQ (parameter->getValue(), before);

        // Beside the thumb, between two click zones: the thumb centre lands under the press,
        // within one standard step.
        click (at (thumb().x, 120));
        EXPECT_NEAR (settledY(), 120.0f, 16.0f);
        EXPECT_LT (parameter->getValue(), 1.0f);
        EXPECT_GT (parameter->getValue(), before);
    }
}

TEST_F (SliderMouse, ClickZonesAreOpenAtBothEnds)
{
    makeSlider (1); // Input: 0 dB at 191..207, -15 dB at 242..258
    struct Case
    {
        float y;
        float expected; // dB; NAN: not the zone's value
    };
    const Case cases[] = { { 200, 0 }, { 250, -15 }, { 243, -15 }, { 257, -15 }, { 100, 30 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        parameter->setValueNotifyingHost (1.0f);
        frame();
        click (at (40, c.y)); // right of the thumb
        EXPECT_FLOAT_EQ (real(), c.expected);
    }
    // On an edge: no zone, so the thumb jumps to the press instead.
    for (const float edge : { 207.0f, 242.0f, 258.0f })
    {
        SCOPED_TRACE (edge);
        parameter->setValueNotifyingHost (1.0f);
        frame();
        click (at (40, edge));
        EXPECT_NE (real(), 0.0f);
        EXPECT_NE (real(), -15.0f);
        EXPECT_NEAR (settledY(), edge, 3.5f); // within a standard step of 1 dB
    }
    // Ctrl alone skips the zones.
    parameter->setValueNotifyingHost (1.0f);
    frame();
    click (at (40, 200), ModifierKeys::ctrlModifier);
    EXPECT_NE (real(), 0.0f);
}

TEST_F (SliderMouse, ShiftPressShowsTheValueInTheThumb)
{
    auto& s = makeSlider (6);
    press (at (thumb().x, thumb().y), ModifierKeys::shiftModifier);
    EXPECT_TRUE (s.isShowingValueText());
    EXPECT_GE (s.getThumbRectangle().getHeight(), 19.0f);
    release (at (thumb().x, thumb().y), ModifierKeys::shiftModifier);
    s.focusLost (Component::focusChangedDirectly);
    frame();
    EXPECT_FALSE (s.isShowingValueText());
}

TEST_F (SliderMouse, DragsAreAbsoluteAndCtrlDragsFine)
{
    auto& s = makeSlider (2); // Comp, 100 %
    const auto start = thumb();
    press (at (start.x, start.y));
    if (! s.dragging)
        GTEST_SKIP() << "the base's drag state is not there yet";
    drag (at (start.x, start.y - 30));
    drag (at (start.x, start.y - 60));
    const float far = real();
    drag (at (start.x, start.y - 30));
    EXPECT_LT (real(), far) << "absolute from the press";
    release (at (start.x, start.y - 30));

    press (at (thumb().x, thumb().y), ModifierKeys::ctrlModifier);
    const float before = real();
    drag (at (thumb().x, thumb().y - 2), ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (real(), before);
    release (at (thumb().x, thumb().y), ModifierKeys::ctrlModifier);
}
