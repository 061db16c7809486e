// Real mouse sequences through a desktop window's peer, so that JUCE's own
// hit testing and dispatch decide who gets each press.
#include "support/DesktopFixture.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/drawing/TKVTempJuceSkiaComponent.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Checks who receives a mouse press when pointer events enter at a desktop window's peer, and how
// enablement, keyboard focus and the shared look and feel act on the same tree. The fixture nests
// recorders inside toolkit components; a click goes to the peer, JUCE picks the target, and the
// recorder whose mouseDown runs appends to the vector behind log. Comparing receiver with
// eventComponent then tells a direct hit (equal) from an event passed up by a child (different).
// The recorders write through log unchecked, so it must be set while events can arrive.
struct Press
{
    juce::Component* receiver;
    juce::Component* eventComponent;
    // Relative to eventComponent, not to the receiver, so a forwarded press keeps the coordinates
    // of the component that was hit.
    juce::Point<float> position;
    bool right;
};

std::vector<Press>* log = nullptr;

struct Recording : juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        log->push_back ({ this, e.eventComponent, e.position, e.mods.isRightButtonDown() });
    }
};

struct Counter : TKVSignals::Trackable
{
    int count = 0;
    void bump() { ++count; }
};

// window (300 x 200) -> container (0, 0, 300, 200) -> control (20, 20, 100, 100) -> inner (10, 10, 30, 30)
//                                                  -> layer (150, 20, 100, 100)   -> layerInner (10, 10, 30, 30)
class MouseFixture : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        log = &presses;
        window.addAndMakeVisible (container);
        container.setBounds (0, 0, 300, 200);
        // The container lets clicks through itself but not its children; otherwise a press that
        // hits no child would stop here and never reach the window's recorder.
        container.setInterceptsMouseClicks (false, true);
        container.addAndMakeVisible (control);
        control.setBounds (20, 20, 100, 100);
        control.addAndMakeVisible (inner);
        inner.setBounds (10, 10, 30, 30);
        container.addAndMakeVisible (layer);
        layer.setBounds (150, 20, 100, 100);
        layer.addAndMakeVisible (layerInner);
        layerInner.setBounds (10, 10, 30, 30);
        control.enablementChangedSignal.connect (&controlSignals, &Counter::bump);
        layer.enablementChangedSignal.connect (&layerSignals, &Counter::bump);
        peer = showOnDesktop (window, { 100, 100, 300, 200 });
        ASSERT_NE (peer, nullptr);
    }

    void TearDown() override
    {
        // The peer goes first, so no event can reach a recorder once log is null.
        window.removeFromDesktop();
        log = nullptr;
    }

    void click (juce::Point<float> p, bool right = false)
    {
        const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const auto none = juce::ModifierKeys();
        // Starts each click a second after the last, so that JUCE doesn't count two of them as a
        // double click.
        time += 1000;
        // A move without buttons puts the pointer over the target before the button goes down.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, none.withFlags (button), 0.5f, 0.0f,
                                time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time + 2);
    }

    std::vector<Press> presses;
    Recording window;
    juce::Component container;
    juce::TKVComponent control;
    Recording inner;
    juce::TKVTempJuceSkiaComponent layer;
    Recording layerInner;
    Counter controlSignals, layerSignals;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 1000;
};
} // namespace

TEST_F (MouseFixture, APressOnTheComponentReachesItsParentUnchanged)
{
    // Straight in the window, so that the forwarded press reaches a recorder.
    window.addAndMakeVisible (control);
    // The control sits at (20, 20), so this is (5, 85) inside it, below inner, which ends at y =
    // 40. The window's record must show that same local position.
    click ({ 25.0f, 105.0f }, true); // right press on the control, outside inner
    click ({ 35.0f, 35.0f }); // left press on inner
    ASSERT_EQ (presses.size(), 2u);
    EXPECT_EQ (presses[0].receiver, &window);
    EXPECT_EQ (presses[0].eventComponent, &control) << "the event is forwarded as it is";
    EXPECT_EQ (presses[0].position, juce::Point<float> (5.0f, 85.0f));
    EXPECT_TRUE (presses[0].right);
    EXPECT_EQ (presses[1].receiver, &inner);
}

TEST_F (MouseFixture, DisablingStopsClicksForTheComponentAndItsChildren)
{
    // Moving both out of the container keeps their window positions, because the container lies at
    // (0, 0).
    for (auto* c : std::initializer_list<juce::Component*> { &control, &layer })
        window.addAndMakeVisible (*c);

    control.setEnabled (false);
    layer.setEnabled (false);
    EXPECT_EQ (controlSignals.count, 1);
    EXPECT_EQ (layerSignals.count, 1);
    click ({ 35.0f, 35.0f }); // over inner
    click ({ 165.0f, 35.0f }); // over layerInner
    click ({ 25.0f, 105.0f }); // over the control
    ASSERT_EQ (presses.size(), 3u);
    for (const auto& p : presses)
    {
        EXPECT_EQ (p.receiver, &window);
        // Here eventComponent is the window itself: hit testing skipped the disabled components. A
        // forwarded press would name the control or the layer instead.
        EXPECT_EQ (p.eventComponent, &window) << "the presses pass through to the window";
    }

    presses.clear();
    control.setEnabled (true);
    layer.setEnabled (true);
    EXPECT_EQ (controlSignals.count, 2);
    click ({ 35.0f, 35.0f });
    click ({ 165.0f, 35.0f });
    // In the layer this is (10, 90), while layerInner ends at y = 40.
    click ({ 160.0f, 110.0f }); // on the layer outside its child: forwarded to the window
    ASSERT_EQ (presses.size(), 3u);
    EXPECT_EQ (presses[0].receiver, &inner);
    EXPECT_EQ (presses[1].receiver, &layerInner);
    EXPECT_EQ (presses[2].eventComponent, &layer);
}

TEST_F (MouseFixture, ADisabledParentDisablesByJucesRule)
{
    container.setEnabled (false);
    EXPECT_EQ (controlSignals.count, 1) << "the parent's change reaches the child";
    // Both start as true, so the false results below must come from the call.
    bool self = true, children = true;
    control.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    click ({ 35.0f, 35.0f });
    ASSERT_EQ (presses.size(), 1u);
    EXPECT_EQ (presses[0].receiver, &window);

    container.setEnabled (true);
    EXPECT_EQ (controlSignals.count, 2);
    presses.clear();
    click ({ 35.0f, 35.0f });
    ASSERT_EQ (presses.size(), 1u);
    EXPECT_EQ (presses[0].receiver, &inner);
}

TEST_F (MouseFixture, FocusStateMarksTheFocusedComponentAndItsAncestors)
{
    window.addAndMakeVisible (control);
    inner.setWantsKeyboardFocus (true);
    inner.grabKeyboardFocus();
    if (! inner.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";

    std::vector<juce::TKVSkiaComponent::RenderNode> nodes;
    juce::TKVSkiaComponent::collectRenderNodes (nodes, window, {});
    ASSERT_GE (nodes.size(), 1u);
    // The control was added to the window last, so its node comes last in the collected list.
    const auto& controlNode = nodes.back();
    EXPECT_EQ (controlNode.scaffold, control.getScaffold());
    EXPECT_EQ (controlNode.geometry.focusState, 2) << "an ancestor of the focused component";

    juce::TKVComponent focusable;
    focusable.setBounds (200, 150, 20, 20);
    focusable.setWantsKeyboardFocus (true);
    // A sibling of the control: once it takes the focus, the control is no longer an ancestor of
    // the focused component and its state falls from 2 to 0.
    window.addAndMakeVisible (focusable);
    focusable.grabKeyboardFocus();
    EXPECT_EQ (juce::TKVSkiaComponent::makeRenderNode (focusable, { 0, 0, 20, 20 }).geometry.focusState, 1);
    EXPECT_EQ (juce::TKVSkiaComponent::makeRenderNode (control, { 0, 0, 1, 1 }).geometry.focusState, 0);
}

TEST_F (MouseFixture, TheSharedLookAndFeelIsJucesDefaultWhileComponentsHoldIt)
{
    const auto shared = juce::TKVLookAndFeel::getShared();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared.get());
    EXPECT_EQ (control.getScaffold()->lookAndFeel, shared);
    EXPECT_EQ (window.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFFF2F2F2u)
        << "plain JUCE components see the palette through JUCE's colour table";
}
