// Real mouse, wheel and key sequences through a desktop window's peer: JUCE's own dispatch,
// click counting, keyboard focus, popup menu and X clipboard decide what the editor and the
// viewport get.
#include "support/DesktopFixture.h"
#include "tests/ui/toolkit/MessagePump.h"
#include "tests/ui/toolkit/TKVTextEditorTestSupport.h"
#include "support/TKVTextTestSupport.h"
#include "support/XTestKeys.h"

#include "ui/toolkit/widgets/TKVViewport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace juce;
using namespace editortest;

namespace
{
// window (420 x 200) -> editor (20, 20, 200, 24)
//                    -> second (20, 60, 200, 24)
//                    -> viewport (240, 20, 120, 120) -> content (300 x 500)
class DesktopFixture : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        window.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (editor);
        editor.setBounds (20, 20, 200, 24);
        window.addAndMakeVisible (second);
        second.setBounds (20, 60, 200, 24);
        window.addAndMakeVisible (viewport);
        viewport.setBounds (240, 20, 120, 120);
        content->setSize (300, 500);
        viewport.setViewedComponent (content);
        // Away from where the other desktop tests put their windows: the menu
        // test clicks through the X server, where another test's window on top
        // would take the click.
        peer = showOnDesktop (window, { 1300, 700, 420, 200 });
        window.toFront (true);
        ASSERT_NE (peer, nullptr);
        messagepump::pump (50);
    }

    void TearDown() override
    {
        PopupMenu::dismissAllActiveMenus();
        // Long enough for the editor's delayed focus check after a menu to run.
        messagepump::pump (300);
        window.removeFromDesktop();
    }

    // JUCE asks the X server where the pointer is (hover), so the real pointer follows.
    void send (ComponentPeer* target, Point<float> p, ModifierKeys mods)
    {
        Desktop::setMousePosition (target->getComponent().localPointToGlobal (p).roundToInt());
        time += 5;
        target->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, mods,
                                  mods.isAnyMouseButtonDown() ? 0.5f : 0.0f, 0.0f, time);
    }

    // A press and release; presses close together in time and place count as one multi-click.
    void click (Point<float> p, int mods = 0, bool right = false)
    {
        // JUCE takes the keys' modifiers from its keyboard state, the buttons from the event.
        const auto button = right ? ModifierKeys::rightButtonModifier : ModifierKeys::leftButtonModifier;
        ModifierKeys::currentModifiers = ModifierKeys (mods);
        send (peer, p, ModifierKeys (mods));
        send (peer, p, ModifierKeys (mods | button));
        send (peer, p, ModifierKeys (mods));
        ModifierKeys::currentModifiers = ModifierKeys();
    }

    void drag (Point<float> from, Point<float> to)
    {
        send (peer, from, {});
        send (peer, from, ModifierKeys (ModifierKeys::leftButtonModifier));
        for (int i = 1; i <= 5; ++i)
            send (peer, from + (to - from) * (float (i) / 5.0f), ModifierKeys (ModifierKeys::leftButtonModifier));
        send (peer, to, {});
    }

    void type (const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            peer->handleKeyPress (typed (juce_wchar (*c)));
    }

    // In window coordinates: the point at fraction f across character k of an editor.
    Point<float> at (TKVTextEditor& e, int k, float f)
    {
        const auto boxes = e.getParagraph()->getParagraph()->getRectsForRange (
            unsigned (k), unsigned (k + 1), skia::textlayout::RectHeightStyle::kTight,
            skia::textlayout::RectWidthStyle::kTight);
        const SkRect r = boxes.at (0).rect.makeOffset (e.getTextX(), e.getTextY());
        return e.getPosition().toFloat() + Point<float> (r.fLeft + r.width() * f, r.centerY());
    }

    Component window;
    TKVTextEditor editor, second;
    TKVViewport viewport;
    std::shared_ptr<Component> content = std::make_shared<Component>();
    ComponentPeer* peer = nullptr;
    int64 time = 100000;
};
} // namespace

TEST_F (DesktopFixture, ClickTypeAndSelectByMouseAndKeys)
{
    FakeClipboard clipboard;
    click ({ 100, 32 });
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return editor.hasKeyboardFocus (false); }));
    type ("warm tape hiss");
    EXPECT_EQ (editor.getText(), "warm tape hiss");
    EXPECT_EQ (editor.getCaretPosition(), 14);

    // A press at 0.7 of a glyph puts the caret after it, at 0.3 before it.
    time += 1000;
    click (at (editor, 5, 0.7f));
    EXPECT_EQ (editor.getCaretPosition(), 6);
    time += 1000;
    click (at (editor, 5, 0.3f));
    EXPECT_EQ (editor.getCaretPosition(), 5);

    // Shift extends from there.
    time += 1000;
    click (at (editor, 8, 0.9f), ModifierKeys::shiftModifier);
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (5, 9));

    // Two presses select the word, three the whole text.
    time += 1000;
    click (at (editor, 11, 0.5f));
    click (at (editor, 11, 0.5f));
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (10, 14));
    EXPECT_EQ (editor.getCaretPosition(), 10);
    click (at (editor, 11, 0.5f));
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 14));

    // A drag selects what it passes over.
    time += 1000;
    drag (at (editor, 0, 0.2f), at (editor, 3, 0.8f));
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 4));
    EXPECT_EQ (editor.getCaretPosition(), 4);

    peer->handleKeyPress (key (KeyPress::rightKey, shift));
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 5));
    peer->handleKeyPress (key ('x', ctrl));
    EXPECT_EQ (editor.getText(), "tape hiss");
    EXPECT_EQ (clipboard.text, "warm ");
    peer->handleKeyPress (key (KeyPress::endKey));
    peer->handleKeyPress (key ('v', ctrl));
    EXPECT_EQ (editor.getText(), "tape hisswarm");
}

TEST_F (DesktopFixture, TheContextMenuIsARealMenuAndPasteWorks)
{
    FakeClipboard clipboard;
    clipboard.text = "  from the menu ";
    click ({ 100, 32 });
    type ("abc");

    // JUCE's menus poll the real pointer and its buttons: the press comes from the X server.
    xtestkeys::Keyboard x;
    ASSERT_TRUE (x.available());

    // The X server is shared with the other desktop tests: a window mapped over
    // the menu meanwhile takes the click. Such an attempt leaves the text as it
    // was, and the menu is opened again.
    bool pasted = false;
    for (int attempt = 0; attempt < 6 && ! pasted; ++attempt)
    {
        PopupMenu::dismissAllActiveMenus();
        messagepump::pump (100);
        window.toFront (true);
        // Another test's window may have taken the focus meanwhile (or the click of the last
        // attempt), and a focus lost to another window resets the caret, as it should: a click
        // puts the caret back at the end.
        time += 1000;
        click ({ 100, 32 });
        ASSERT_EQ (editor.getCaretPosition(), 3);
        const int before = Desktop::getInstance().getNumComponents();
        time += 1000;
        click ({ 150, 32 }, 0, true);
        ASSERT_TRUE (messagepump::pumpUntil ([&] { return Desktop::getInstance().getNumComponents() > before; }));
        messagepump::pump (200);
        // A menu closes when another process takes the focus: opened again.
        if (Desktop::getInstance().getNumComponents() <= before)
        {
            std::printf ("Menu attempt %d: the menu closed as another window took the focus, opened again\n",
                         attempt + 1);
            continue;
        }
        Component* menu = Desktop::getInstance().getComponent (Desktop::getInstance().getNumComponents() - 1);
        ASSERT_NE (menu, nullptr);
        ASSERT_NE (menu->getPeer(), nullptr);

        // The items, top to bottom: Cut, Copy, Paste, Delete, the separator, Select All.
        std::vector<Component*> items;
        for (auto* child : menu->getChildren())
            if (child->isVisible() && child->getHeight() > 0)
                items.push_back (child);
        std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_GE (items.size(), 5u);
        const Point<int> paste = menu->localPointToGlobal (items[2]->getBounds().getCentre());

        // The menu polls on a timer: the pointer rests on the item and the button
        // stays down long enough for a loaded machine's polls to see each.
        x.pointer (paste.x, paste.y);
        messagepump::pump (600);
        x.button (1, true);
        messagepump::pumpUntil ([] { return ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown(); });
        messagepump::pump (300);
        x.button (1, false);
        pasted = messagepump::pumpUntil ([&] { return editor.getText() != "abc"; }, 3000);
        if (! pasted)
        {
            ASSERT_EQ (editor.getText(), "abc");
            std::printf ("Menu attempt %d: the click did not reach the menu, opened again\n", attempt + 1);
        }
    }
    ASSERT_TRUE (pasted);
    EXPECT_EQ (editor.getText(), "abcfrom the menu") << "the menu taking the X focus kept the caret";
    EXPECT_EQ (editor.getCaretPosition(), 16);
}

TEST_F (DesktopFixture, OneRoundTripThroughTheXClipboard)
{
    click ({ 100, 32 });
    type ("round trip");
    peer->handleKeyPress (key (KeyPress::homeKey, shift));
    peer->handleKeyPress (key ('c', ctrl));
    EXPECT_EQ (SystemClipboard::getTextFromClipboard(), "round trip");

    time += 1000;
    click ({ 100, 72 });
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return second.hasKeyboardFocus (false); }));
    peer->handleKeyPress (key ('v', ctrl));
    EXPECT_EQ (second.getText(), "round trip");

    // A password field shows bullets and gives nothing to the clipboard.
    second.setPasswordMode (true);
    EXPECT_EQ (shown (second),
               "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"
               "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    SystemClipboard::copyTextToClipboard ("kept");
    peer->handleKeyPress (key ('a', ctrl));
    peer->handleKeyPress (key ('c', ctrl));
    EXPECT_EQ (SystemClipboard::getTextFromClipboard(), "kept");
}

TEST_F (DesktopFixture, FocusSelectsAllInSelectAllModeAndLeavingResetsTheCaret)
{
    second.setText ("preset name");
    second.setSelectAllMode (true);
    click ({ 100, 72 });
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return second.hasKeyboardFocus (false); }));
    EXPECT_EQ (second.getHighlightedRegion(), Range<int> (0, 11));
    EXPECT_EQ (second.getCaretPosition(), 11);
    time += 1000;
    click ({ 100, 32 });
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return editor.hasKeyboardFocus (false); }));
    EXPECT_EQ (second.getCaretPosition(), 0);
    EXPECT_EQ (second.getHighlightedRegion(), Range<int> (0, 0));
}

TEST_F (DesktopFixture, WheelAndBarDragScrollTheViewport)
{
    ASSERT_TRUE (viewport.getVerticalScrollBar().isVisible());
    MouseWheelDetails wheel {};
    wheel.deltaY = -50.0f / 256.0f; // one notch down, as X11 reports it
    time += 1000;
    peer->handleMouseWheel (MouseInputSource::InputSourceType::mouse, { 300, 80 }, time, wheel);
    EXPECT_EQ (content->getY(), -53);

    // Over the bar the bar takes the wheel: ten steps of 16 per calibrated notch.
    const Point<float> barPoint (240 + 112 + 4, 80);
    time += 1000;
    peer->handleMouseWheel (MouseInputSource::InputSourceType::mouse, barPoint, time, wheel);
    EXPECT_EQ (content->getY(), -53 - roundToInt (2.34375 * 16));

    // Dragging the thumb by 10 pixels moves the view by 10 x (500 - 112) / (112 - thumb).
    TKVScrollBar& bar = viewport.getVerticalScrollBar();
    const double startBefore = bar.getCurrentRange().getStart();
    const float thumbMiddle = 20.0f + float (bar.getThumbStart()) + float (bar.getThumbSize()) / 2.0f;
    time += 1000;
    drag ({ barPoint.x, thumbMiddle }, { barPoint.x, thumbMiddle + 10 });
    const double want = startBefore + 10.0 * (500 - 112) / (112 - bar.getThumbSize());
    // The bar follows the content, which sits at whole pixels.
    EXPECT_NEAR (bar.getCurrentRange().getStart(), want, 0.5);
    EXPECT_EQ (content->getY(), -roundToInt (want));

    // The pointer over the bar marks it hovered; leaving clears it.
    send (peer, barPoint, {});
    EXPECT_TRUE (bar.getPainter()->hovered.load());
    send (peer, { 10, 180 }, {});
    EXPECT_FALSE (bar.getPainter()->hovered.load());
}
