// Indexed controls: Master On/Off and VU Meter Mode through a desktop window's peer, the popup
// list as a real JUCE menu, arrow zones and columns, the on-amount, momentary spring-back and
// the press ending that runs when the handling throws.
#include "tests/ui/toolkit/ControlMouseSupport.h"
#include "tests/ui/toolkit/MessagePump.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace juce;

namespace
{
// Records the step hooks the presses choose, then steps as the base does.
struct Recording : TKVIndexedControl
{
    using TKVIndexedControl::TKVIndexedControl;
    // The step is recorded before the throw, so it shows in steps although the base never gets to
    // handle it.
    void stepUp (const int& m) override
    {
        steps.push_back (+1);
        if (throwOnStep)
            throw std::runtime_error ("step");
        TKVIndexedControl::stepUp (m);
    }
    void stepDown (const int& m) override
    {
        steps.push_back (-1);
        TKVIndexedControl::stepDown (m);
    }
    std::vector<int> steps;
    bool throwOnStep = false;
};

// Counts the presses that arrive here, which tells a test whether a child passed its own press on.
struct Parent : Component
{
    int presses = 0;
    void mouseDown (const MouseEvent&) override { ++presses; }
};

// VU Meter Mode's row with arrows and a box wide enough for a middle.
TKVControlDescription wideRow (TKVControlKind kind)
{
    // Starts from entry 7, so the parameter stays the same and only kind and geometry change. The
    // box spans x from 2 to 92.
    auto row = TKVControlDescription::forIndex (7);
    row.controlKind = kind;
    row.bounds.setWidth (100);
    row.activeRect = { 2, 2, 90, 18 };
    return row;
}

class IndexedMouse : public controltest::ControlMouse
{
protected:
    // Replaces the control under test. The old one leaves the window and is destroyed before its
    // parameter is replaced, because it was built on a reference to that parameter. The parameter
    // follows row.index, so a test may alter the other fields of the row freely.
    Recording& make (const TKVControlDescription& row)
    {
        if (indexed != nullptr)
            window.removeChildComponent (indexed.get());
        indexed.reset();
        control = nullptr;
        parameter = bind (static_cast<unsigned> (row.index));
        indexed = std::make_unique<Recording> (*parameter, row);
        place (*indexed);
        return *indexed;
    }
    // Menus are dismissed and messages pumped first, so that late menu callbacks still find the
    // control alive. The gestures are compared last, so one ended by the control's destruction
    // counts too.
    void TearDown() override
    {
        PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        ControlMouse::TearDown();
        indexed.reset();
        EXPECT_EQ (recorder.begins, recorder.ends) << "host gestures balance";
    }

    // Declared before the control so that it is destroyed after it.
    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<Recording> indexed;
};
} // namespace

TEST_F (IndexedMouse, ZonesAndColumnsByKind)
{
    struct Case
    {
        TKVControlKind kind;
        float leftZoneWidth, rightZoneX;
        float leftColumn, rightColumn;
    };
    // VU Meter Mode's row widened: box (2, 2, 90, 18).
    const Case cases[] = { { TKVControlKind::arrowList, 2 + 12, 92 - 12, 2 - 10, 92 + 6 },
                           { TKVControlKind::list, 2 + 22, 92 - 22, 2 + 4, 92 - 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (int (c.kind));
        // A fresh control for each case, so steps starts empty.
        auto& x = make (wideRow (c.kind));
        // For arrowList the left zone is 14 wide and the right one starts at 80, with the arrow
        // columns outside the box at -8 and 98. For list they are 24 and 70, with the columns
        // inside at 6 and 84.
        EXPECT_FLOAT_EQ (x.getLeftZone().getWidth(), c.leftZoneWidth);
        EXPECT_FLOAT_EQ (x.getRightZone().getX(), c.rightZoneX);
        const auto columns = TKVIndexedControl::ControlPainter::arrowColumns (c.kind, x.getBox());
        EXPECT_FLOAT_EQ (columns[0], c.leftColumn);
        EXPECT_FLOAT_EQ (columns[1], c.rightColumn);

        // Right zone up, left zone down, the middle opens the list.
        click (at (x.getRightZone().getCentreX(), 10));
        // x = 1 is left of the box, which starts at 2, and still counts as the left zone.
        click (at (1, 10));
        EXPECT_EQ (x.steps, (std::vector<int> { +1, -1 }));
        click (at (x.getBox().getCentreX(), 10));
        EXPECT_TRUE (x.popupOpen);
        PopupMenu::dismissAllActiveMenus();
        // The dismissal is completed through the message loop, so wait for it before the next case
        // destroys this control.
        EXPECT_TRUE (messagepump::pumpUntil ([&x] { return ! x.popupOpen; }));
        // The arrow hover follows the pointer.
        send (at (1, 10), 0, false);
        EXPECT_EQ (x.getArrowHover(), 1);
        send (at (x.getRightZone().getCentreX(), 10), 0, false);
        EXPECT_EQ (x.getArrowHover(), 2);
    }
}

TEST_F (IndexedMouse, OnAmountByKind)
{
    struct Case
    {
        bool momentary;
        int entry;
        float progress, expected;
    };
    // Without momentary the progress is ignored and any non-zero entry tested is fully on: entry 2
    // at 0.3 gives 1. With momentary the amount is not the progress itself: entry 1 is at 0.5
    // after a quarter, and entry 0 is still at 0.5 after three quarters.
    const Case cases[] = { { false, 0, 1, 0 },       { false, 2, 0.3f, 1 }, { true, 1, 0.25f, 0.5f },
                           { true, 0, 0.75f, 0.5f }, { true, 1, 1, 1 },     { true, 0, 1, 0 } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TKVIndexedControl::ControlPainter::onAmount (c.momentary, c.entry, c.progress), c.expected);
}

TEST_F (IndexedMouse, MasterStepsBySideOfTheBoxCentre)
{
    auto& m = make (TKVControlDescription::forIndex (0));
    EXPECT_FLOAT_EQ (m.getRingData()->outset, 0.0f); // box style 5
    // This kind has no arrow zones to hit: x = 40 is right of the centre and steps up, x = 10 is
    // left of it and steps down.
    click (at (40, 26));
    click (at (10, 26));
    EXPECT_EQ (m.steps, (std::vector<int> { +1, -1 }));
    EXPECT_FALSE (m.holdsMouseGesture());
}

TEST_F (IndexedMouse, VUModeStepsUpAnywhereAndReturnOpensTheList)
{
    auto& v = make (TKVControlDescription::forIndex (7));
    // x = 5 would be a step down on a control that splits by side, but here both presses step up.
    click (at (5, 5));
    click (at (40, 18));
    EXPECT_EQ (v.steps, (std::vector<int> { +1, +1 }));

    std::vector<bool> signals;
    // A local listener, gone before the control, which the fixture keeps until TearDown.
    struct Listener : TKVSignals::Trackable
    {
        std::vector<bool>* out;
        void heard (bool open) { out->push_back (open); }
    } listener;
    listener.out = &signals;
    v.popupSignal.connect (&listener, &Listener::heard);

    // Return is only delivered as a key press to a control that has the focus.
    v.grabKeyboardFocus();
    ASSERT_TRUE (v.hasKeyboardFocus (false));
    EXPECT_TRUE (key (v, KeyPress::returnKey));
    ASSERT_TRUE (v.popupOpen);
    // Choosing "GR".
    v.handlePopupResult (2);
    EXPECT_FLOAT_EQ (real(), 1.0f);
    PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (messagepump::pumpUntil ([&v] { return ! v.popupOpen; }));
    // One opening and one closing are heard, even though the result was handed over directly and
    // the menu was dismissed afterwards.
    EXPECT_EQ (signals, (std::vector<bool> { true, false }));
    EXPECT_EQ (v.openPopups, 0);
}

TEST_F (IndexedMouse, ListItemsAreTickedAndNamedByValue)
{
    auto& v = make (TKVControlDescription::forIndex (7));
    parameter->setValueNotifyingHost (convertTo0to1 (7, 2.0f));
    frame();
    const auto menu = v.buildPopupMenu();
    std::vector<String> names;
    int ticked = 0;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        names.push_back (it.getItem().text);
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (names.size(), 3u);
    // Value 2 has ID 3. A ticked count of 0 would mean that no item had a tick.
    EXPECT_EQ (ticked, 3);
}

TEST_F (IndexedMouse, DismissSoonAfterAPressResetsToTheDefault)
{
    auto& v = make (wideRow (TKVControlKind::list));
    parameter->setValueNotifyingHost (convertTo0to1 (7, 2.0f));
    frame();
    // Called directly with the current time as the event time, so the dismissal below follows at
    // once. x = 47 is the middle of the box, which opens the list instead of stepping.
    v.mouseDown (MouseEvent (Desktop::getInstance().getMainMouseSource(), { 47, 10 }, ModifierKeys(), 0, 0, 0, 0, 0, &v,
                             &v, Time::getCurrentTime(), { 47, 10 }, Time::getCurrentTime(), 1, false));
    ASSERT_TRUE (v.popupOpen);
    // 0 is the result of a menu closed without a choice. The value was 2, so reaching the default
    // is a real change.
    v.handlePopupResult (0);
    EXPECT_FLOAT_EQ (real(), 0.0f) << "the default";
}

TEST_F (IndexedMouse, MomentarySpringsBackOnRelease)
{
    auto row = TKVControlDescription::forIndex (0);
    row.momentary = 1;
    auto& m = make (row);
    // Starts from 0 so that the press has something to switch. The gesture stays open while the
    // button is held, and the release restores the default.
    parameter->setValueNotifyingHost (0.0f);
    frame();
    press (at (40, 26));
    EXPECT_TRUE (m.holdsMouseGesture());
    release (at (40, 26));
    EXPECT_FLOAT_EQ (real(), getParameterDefault (0));
    EXPECT_FALSE (m.holdsMouseGesture());
}

TEST_F (IndexedMouse, GroupedPressReachesTheParentWhenTheHandlingThrows)
{
    Parent parent;
    auto row = TKVControlDescription::forIndex (7);
    row.elementFlags[0] = 1;
    parameter = bind (7);
    // Built outside the fixture's window, as a child of the local parent. It is declared after the
    // parent and so destroyed before it.
    Recording v (*parameter, row);
    parent.addAndMakeVisible (v);
    v.throwOnStep = true;
    // The modifiers are global state besides those in the event, so they are cleared again below
    // to keep Shift out of later tests.
    ModifierKeys::currentModifiers = ModifierKeys (ModifierKeys::shiftModifier);
    const MouseEvent e (Desktop::getInstance().getMainMouseSource(), { 5, 5 },
                        ModifierKeys (ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0,
                        &v, &v, Time::getCurrentTime(), { 5, 5 }, Time::getCurrentTime(), 1, false);
    EXPECT_THROW (v.mouseDown (e), std::runtime_error);
    ModifierKeys::currentModifiers = ModifierKeys();
    // The parent gets the press exactly once, although the exception cut the handling short.
    EXPECT_EQ (parent.presses, 1);
    // Finishes the press that the exception interrupted, before TearDown compares the gestures.
    v.mouseUp (e);
}
