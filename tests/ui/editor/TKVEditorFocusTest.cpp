// Keyboard focus, presses and file drops in the editor: the focus order as a table of traverser
// cases; Tab and shift-Tab, right presses and modifier presses through a host window's peer while
// audio plays; the host's parameter for a component under alt; the MIDI learn target following the
// focus, in one editor and across two; file drags refused before the sketch is asked.
#include "EditorHostHarness.h"
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using Editor = juce::TKVAudioProcessorEditor;
using Event = editortest::HostListener::Event;

namespace
{
// The sentinels are negative so that they cannot be mistaken for a parameter index, which starts
// at 0.
constexpr int none = -1;
constexpr int theEditor = -2;
constexpr int somethingElse = -3;

// The parameter index of a control, theEditor, none for null, somethingElse otherwise.
int indexOf (const Editor& editor, const juce::Component* c)
{
    // A null pointer would pass through the cast below as null and come back as somethingElse, so
    // it is told apart first.
    if (c == nullptr)
        return none;
    if (c == &editor)
        return theEditor;
    // No table here expects somethingElse, so a focus that lands on, say, the content component
    // shows up as -3 in the failure instead of passing as none.
    if (const auto* control = dynamic_cast<const juce::TKVControl*> (c))
        return int (control->index);
    return somethingElse;
}

// Used to take controls out of the focus order. Nothing switches the highlight off again, because
// each editor it is applied to is thrown away after its case.
void highlight (Editor& e, std::initializer_list<int> indices)
{
    for (int i : indices)
        qmrtest::EditorFixture::controlAt (e, size_t (i)).setMidiLearnHighlight (true);
}

// Editors without an OpenGL context on the desktop, so that their controls are showing.
class FocusOrder : public editortest::EditorWithoutGLTest
{
protected:
    // The caller owns the editor, which is built on p, so p has to outlive it. The tests get this
    // by declaring the processor first, as locals are destroyed in reverse order.
    std::unique_ptr<Editor> onDesktop (juce::TKVAudioProcessor& p)
    {
        auto e = std::make_unique<Editor> (p);
        e->setTopLeftPosition (100, 100);
        e->addToDesktop (0);
        e->setVisible (true);
        return e;
    }
};

// One search from one component. The two hooks default to empty functions, so a row may end after
// expected, and they are tested before they are called.
struct TraverserCase
{
    const char* name;
    bool paneOpen;
    int from; // a parameter index or theEditor
    bool forwards;
    int expected; // a parameter index or none
    std::function<void (Editor&)> before = {}; // before the traverser is made
    std::function<void (Editor&)> after = {}; // after it was made
};
} // namespace

// Checks that focusOrder, which maps a position to a parameter index, and focusPosition, which
// maps the index back, are inverses over the twelve positions. A control moved in one table only
// fails here.
TEST_F (FocusOrder, EveryRowsFocusPositionIsItsPlaceInTheOrder)
{
    for (int position = 0; position < 12; ++position)
        EXPECT_EQ (getParameterDescription (uint32_t (Editor::focusOrder[size_t (position)])).focusPosition, position);
}

TEST_F (FocusOrder, TheTraverserWalksTheOrderAndSkipsWhatCannotTakeTheFocus)
{
    // The rows describe the circle 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11, with 9 to 11 reachable
    // only while the pane is open. The preset browser takes out 1 to 6: with the pane closed, Tab
    // from 0 passes 9, 10, 11 and then 1 to 6 and stops at 8, and shift-Tab from 8 goes the same
    // way back to 0.
    const TraverserCase cases[] = {
        { "Tab from the editor goes to Input", false, theEditor, true, 1 },
        { "shift-Tab from the editor asks for the last position only", false, theEditor, false, none },
        { "shift-Tab from the editor, pane open", true, theEditor, false, 11 },
        { "Tab from the editor with Input covered finds none", false, theEditor, true, none,
          [] (Editor& e) { highlight (e, { 1 }); } },
        { "Tab from Input", false, 1, true, 2 },
        { "Tab from Output goes to Speed Limit", false, 6, true, 8 },
        { "Tab from Speed Limit goes to VU Meter Mode", false, 8, true, 7 },
        { "Tab from Postprocess Output Gain wraps to Input", true, 11, true, 1 },
        { "Tab from Master On/Off, pane closed, skips the pane", false, 0, true, 1 },
        { "Tab from Master On/Off, pane open, goes to Ordering", true, 0, true, 9 },
        { "shift-Tab from Input, pane closed, goes to Master On/Off", false, 1, false, 0 },
        { "shift-Tab from Input, pane open, wraps to Postprocess Output Gain", true, 1, false, 11 },
        { "a control highlighted for MIDI learn is skipped", false, 1, true, 3,
          [] (Editor& e) { highlight (e, { 2 }); } },
        { "a disabled control is skipped", false, 1, true, 3, [] (Editor& e) { controlAt (e, 2).setEnabled (false); } },
        { "a hidden control is skipped", false, 1, true, 3, [] (Editor& e) { controlAt (e, 2).setVisible (false); } },
        { "a control that wants no focus is skipped", false, 1, true, 3,
          [] (Editor& e) { controlAt (e, 2).setWantsKeyboardFocus (false); } },
        { "the preset browser covers the main area: Tab from Master On/Off", false, 0, true, 8,
          [] (Editor& e) { e.setModal (Editor::presetBrowserModal, true, {}); } },
        { "the preset browser covers the main area: shift-Tab from Speed Limit", false, 8, false, 0,
          [] (Editor& e) { e.setModal (Editor::presetBrowserModal, true, {}); } },
        { "the only focusable control is the current one", false, 4, true, 4,
          [] (Editor& e) {
              // With the pane closed and every other control outside it highlighted, the search
              // goes once round the circle and may answer with its own starting point, 4.
              highlight (e, { 0, 1, 2, 3, 5, 6, 7, 8 });
          } },
        { "no focusable control", true, 4, false, none,
          [] (Editor& e) {
              // The starting control is highlighted too and the pane is open, so all twelve
              // positions are refused. The search has to stop after one round and return null.
              highlight (e, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
          } },
        { "the pane state is the one the traverser was made with",
          false,
          0,
          true,
          1,
          {},
          [] (Editor& e) { e.setAdvancedPaneOpen (true, true); } },
    };
    for (const auto& c : cases)
    {
        // Puts the row's name into every failure below, as the assertions are shared by all rows.
        SCOPED_TRACE (c.name);
        proctest::ProductProcessor processor;
        auto editor = onDesktop (processor);
        editor->setAdvancedPaneOpen (c.paneOpen, true);
        if (c.before)
            c.before (*editor);
        // The order of steps matters: the pane and the before hook are set up first, the after
        // hook runs on a finished traverser. In the last row the pane opens only then, and Tab
        // from 0 still gives 1, where a traverser made with the pane open gives 9.
        auto traverser = editor->createKeyboardFocusTraverser();
        // Makes sure that the editor's own traverser is under test and not a stock one from JUCE.
        ASSERT_NE (dynamic_cast<Editor::TKVKeyboardFocusTraverser*> (traverser.get()), nullptr);
        if (c.after)
            c.after (*editor);
        juce::Component* from = c.from == theEditor ? static_cast<juce::Component*> (editor.get())
                                                    : controlsOf (*editor)[size_t (c.from)].get();
        auto* found = c.forwards ? traverser->getNextComponent (from) : traverser->getPreviousComponent (from);
        EXPECT_EQ (indexOf (*editor, found), c.expected);
    }
}

// With the preference at 0 the default component is the editor itself, with 1 there is none. In
// both cases the list of all components has to respect the same exclusions as the single steps.
TEST_F (FocusOrder, TheDefaultIsTheEditorWhenItTakesTheFocus)
{
    for (const int doubleClick : { 0, 1 })
    {
        // Set before the processor and the editor are made, so that both start out with the
        // preference in place.
        putPref (maker, "DoubleClickKeyEntry", doubleClick);
        proctest::ProductProcessor processor;
        auto editor = onDesktop (processor);
        auto traverser = editor->createKeyboardFocusTraverser();
        EXPECT_EQ (indexOf (*editor, traverser->getDefaultComponent (&contentOf (*editor))),
                   doubleClick == 0 ? theEditor : none)
            << doubleClick;
        // JUCE's fallback after a failed search offers only what the order allows.
        highlight (*editor, { 0, 1, 2, 3, 4, 5, 6, 7 });
        // Only 0 to 7 are highlighted. 9, 10 and 11 must be absent as well, because the pane is
        // not opened in this test, which leaves 8 alone.
        const auto all = traverser->getAllComponents (editor.get());
        // Fatal on a mismatch, since front() on an empty list would be undefined.
        ASSERT_EQ (all.size(), 1u);
        EXPECT_EQ (indexOf (*editor, all.front()), 8);
    }
}

TEST_F (FocusOrder, TheHostIsToldNoParameterWhileExactlyAltIsHeld)
{
    using M = juce::ModifierKeys;
    const struct
    {
        // A held mouse button does not count against "exactly alt", but another key does: alt with
        // the left button still gives -1, alt with shift gives the index 3 again.
        int flags;
        int expected;
    } cases[] = {
        { 0, 3 },
        { M::altModifier, -1 },
        { M::altModifier | M::leftButtonModifier, -1 },
        { M::altModifier | M::shiftModifier, 3 },
        { M::ctrlModifier, 3 },
    };
    proctest::ProductProcessor processor;
    auto editor = onDesktop (processor);
    for (const auto& c : cases)
    {
        // The modifiers are a global of JUCE, set here directly in place of real keys.
        M::currentModifiers = M (c.flags);
        EXPECT_EQ (editor->getControlParameterIndex (controlAt (*editor, 3)), c.expected) << c.flags;
        // The content component is not a parameter's control, so its answer is -1 under every
        // combination.
        EXPECT_EQ (editor->getControlParameterIndex (contentOf (*editor)), -1) << c.flags;
    }
    // The last row leaves ctrl set, and the global would carry it into whatever test runs next in
    // this process.
    M::currentModifiers = M();
}

namespace
{
// A sketch that records the drags it is asked about and the drops it gets.
struct DropSketch : TKVSketchAbstract
{
    explicit DropSketch (Settings s) : TKVSketchAbstract (s) {}
    bool isInterestedInFileDrag (const juce::StringArray& files) override
    {
        // Accepts every drag, so a refusal seen by the test can only have come from the editor.
        // The recorded calls show whether the sketch was asked at all.
        asked.push_back (files);
        return true;
    }
    void filesDropped (const juce::StringArray& files, int x, int y, std::vector<ParameterChange>&) override
    {
        dropped.push_back (files);
        at = { x, y };
    }
    std::vector<juce::StringArray> asked, dropped;
    juce::Point<int> at;
};
} // namespace

TEST_F (FocusOrder, AFileDragIsForTheSketchOnlyWithExactlyOneFile)
{
    proctest::ProductProcessor processor;
    auto editor = std::make_unique<Editor> (processor);
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "a.wav" })) << "no sketch yet";

    // The factory has to be in place before setAudioConfig, after which getSketch is expected to
    // return the sketch it built.
    sketchOf (*editor).factory = [] (const TKVSketchAbstract::Settings& s, const TKSketchAudioParams&,
                                     const std::shared_ptr<MeterMessaging>&) {
        return std::make_unique<DropSketch> (s);
    };
    sketchOf (*editor).setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
    // A borrowed pointer, used to read the records; the test must not delete it.
    auto* sketch = dynamic_cast<DropSketch*> (sketchOf (*editor).getSketch());
    ASSERT_NE (sketch, nullptr);

    const struct
    {
        juce::StringArray files;
        bool wanted;
        // How often the sketch is asked. 0 for no file and for two files means that the editor
        // refused by itself.
        size_t asked;
    } cases[] = {
        { {}, false, 0 },
        { { "a.wav", "b.wav" }, false, 0 },
        { { "a.wav" }, true, 1 },
    };
    for (const auto& c : cases)
    {
        // The record grows with every question, so it is emptied to count this row's alone.
        sketch->asked.clear();
        EXPECT_EQ (editor->isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (",");
        EXPECT_EQ (sketch->asked.size(), c.asked) << c.files.joinIntoString (",");
    }

    // An empty drop must not reach the sketch, while the single file below arrives with its
    // position unchanged.
    editor->filesDropped ({}, 1, 2);
    EXPECT_TRUE (sketch->dropped.empty());
    editor->filesDropped ({ "a.wav" }, 30, 40);
    ASSERT_EQ (sketch->dropped.size(), 1u);
    EXPECT_EQ (sketch->dropped.front(), juce::StringArray ({ "a.wav" }));
    EXPECT_EQ (sketch->at, juce::Point<int> (30, 40));
}

//==============================================================================
// Through a host's window with audio playing.
namespace
{
class HostFocus : public editortest::EditorTest
{
protected:
    void TearDown() override
    {
        // Runs after a failed assertion or a skip as well, so modifiers and menus left by a test
        // that stopped halfway do not reach the next one. The pump lets the dismissed menus finish
        // closing before the base class takes down the rest.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (20);
        EditorTest::TearDown();
    }

    // The editor in a host window, frames drawn, the window in front and the real pointer away
    // from where menus open. Null when the X server gives the window no keyboard focus.
    Editor* open (editortest::EditorHost& host, int x = 40)
    {
        // Has to be set before host.open, which creates the editor.
        host.inWindow = true;
        host.startAudio();
        auto& editor = host.open (x, 40);
        juce::Desktop::setMousePosition ({ 1900, 1060 });
        if (! host.waitForFrames (3))
            return nullptr;
        // The window is raised before the focus is asked for, and the messages are pumped before
        // the result is read, because the X server answers asynchronously.
        host.window->toFront (true);
        editor.grabKeyboardFocus();
        messagepump::pump (20);
        // The false leaves out child components: the editor itself must hold the focus, not one of
        // its controls.
        return editor.hasKeyboardFocus (false) ? &editor : nullptr;
    }

    // What JUCE's X11 layer does for a key: the state change, then the press.
    static void key (juce::ComponentPeer& peer, const juce::KeyPress& k)
    {
        peer.handleKeyUpOrDown (true);
        peer.handleKeyPress (k);
        peer.handleKeyUpOrDown (false);
    }
    // When no component uses the key itself, JUCE's peer moves the focus forwards on a plain Tab
    // and backwards on shift-Tab, which brings the editor's traverser into play.
    static void tab (juce::ComponentPeer& peer, bool backwards)
    {
        key (peer,
             juce::KeyPress (juce::KeyPress::tabKey,
                             backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::noModifiers, 0));
    }

    // A press and release of a button at a point of the window with keys held, the keyboard
    // state set first as the X11 layer sets it.
    void click (juce::ComponentPeer& peer, juce::Point<float> p, int button, int keys = 0)
    {
        using M = juce::ModifierKeys;
        // Sends one mouse event 10 ms after the previous one. The held keys are part of every
        // event and of the global state, so code that reads either sees the same modifiers.
        const auto send = [&] (int flags, float pressure) {
            M::currentModifiers = M (keys | flags);
            time += 10;
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, M (keys | flags), pressure, 0.0f,
                                   time);
        };
        // A move without buttons comes first, so the pointer is already over the control when the
        // press arrives.
        send (0, 0.0f);
        send (button, 0.5f);
        send (0, 0.0f);
        M::currentModifiers = M();
    }

    // The result is in the editor's coordinates but is handed to the peer as a window position, so
    // this relies on the editor filling the window from its top left corner.
    static juce::Point<float> centreOf (Editor& editor, juce::Component& c)
    {
        return editor.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // JUCE keeps one focused component for the whole process, and indexOf does not ask which
    // editor a control belongs to. With two editors open, a control of the other one is reported
    // by its index too.
    static int focused (const Editor& editor)
    {
        return indexOf (editor, juce::Component::getCurrentlyFocusedComponent());
    }

    // A member rather than a local, so that time keeps rising over several clicks in a test: the
    // first click uses 500010, 500020 and 500030.
    juce::int64 time = 500000;
};

// One walk by keys. Its expected list holds the focus after each press, without the start, and its
// length sets the number of presses.
struct Walk
{
    const char* name;
    bool paneOpen;
    bool browser;
    int start; // a parameter index, or theEditor
    bool backwards;
    std::vector<int> expected;
};
} // namespace

TEST_F (HostFocus, TabAndShiftTabWalkTheFocusOrder)
{
    // Several lists run on past a full circle to show the wrap. In the last row the traverser
    // alone answers none, as its table above says, but JUCE's fallback takes the last control on
    // offer, 0, and the walk goes on from there to 7 and 8.
    const Walk walks[] = {
        { "Tab, pane closed", false, false, theEditor, false, { 1, 2, 3, 4, 5, 6, 8, 7, 0, 1 } },
        { "shift-Tab, pane closed", false, false, 1, true, { 0, 7, 8, 6, 5, 4, 3, 2, 1, 0 } },
        { "Tab, pane open", true, false, theEditor, false, { 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11, 1 } },
        { "shift-Tab, pane open", true, false, 1, true, { 11, 10, 9, 0, 7, 8, 6, 5, 4, 3, 2, 1 } },
        { "Tab, covered by the preset browser", false, true, 8, false, { 7, 0, 8, 7 } },
        { "shift-Tab, covered by the preset browser", false, true, 8, true, { 0, 7, 8 } },
        { "Tab, pane open, covered by the preset browser", true, true, 0, false, { 9, 10, 11, 8, 7, 0 } },
        // The traverser finds nothing from the editor here; JUCE then takes the first or the last
        // control the traverser offers.
        { "Tab from the editor, covered by the preset browser", false, true, theEditor, false, { 8, 7, 0 } },
        { "shift-Tab from the editor, pane closed", false, false, theEditor, true, { 0, 7, 8 } },
    };
    for (const auto& w : walks)
    {
        SCOPED_TRACE (w.name);
        editortest::EditorHost host;
        auto* editor = open (host);
        if (editor == nullptr)
            GTEST_SKIP() << "the X server gave the window no keyboard focus";
        auto& peer = *host.peer();
        editor->setAdvancedPaneOpen (w.paneOpen, true);
        if (w.browser)
            editor->setModal (Editor::presetBrowserModal, true, {});
        ASSERT_TRUE (host.waitForFrames (2));

        if (w.start == theEditor)
            editor->grabKeyboardFocus();
        else
            controlAt (*editor, size_t (w.start)).grabKeyboardFocus();
        // A walk from the wrong start would make every later entry meaningless, so it ends here.
        ASSERT_EQ (focused (*editor), w.start);

        std::vector<int> walked;
        for (size_t i = 0; i < w.expected.size(); ++i)
        {
            tab (peer, w.backwards);
            walked.push_back (focused (*editor));
            // Lets a frame be drawn between presses, so the walk takes place while the editor is
            // really running.
            ASSERT_TRUE (host.waitForFrames (1));
        }
        // Compared as a whole, so a failure prints the entire path and not just the first wrong
        // step.
        EXPECT_EQ (walked, w.expected);
    }
}

TEST_F (HostFocus, WithDoubleClickKeyEntryAPressTakesNoFocusButTabStillWalks)
{
    putPref (maker, "DoubleClickKeyEntry", 1);
    editortest::EditorHost host;
    // The host is set up by hand because open() returns null unless the editor itself takes the
    // focus. Here a control is asked for it instead.
    host.inWindow = true;
    host.startAudio();
    auto& editor = host.open();
    ASSERT_TRUE (host.waitForFrames (3));
    host.window->toFront (true);
    auto& peer = *host.peer();
    auto& comp = controlAt (editor, 2);
    comp.grabKeyboardFocus();
    if (! comp.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the window no keyboard focus";

    // A press on another control leaves the focus alone, or gives it away.
    click (peer, centreOf (editor, controlAt (editor, 8)), juce::ModifierKeys::leftButtonModifier);
    // Only the pressed control is ruled out; the focus may still be on 2 or be gone.
    EXPECT_NE (focused (editor), 8);
    // Since the press may have given the focus away, it is put back on 2, so that Tab leads to 3
    // and shift-Tab back to 2.
    comp.grabKeyboardFocus();
    tab (peer, false);
    EXPECT_EQ (focused (editor), 3);
    tab (peer, true);
    EXPECT_EQ (focused (editor), 2);
}

TEST_F (HostFocus, ARightPressOnASliderOpensItsMenuAndResetTellsTheHostInOneGesture)
{
    editortest::EditorHost host;
    auto* editor = open (host);
    if (editor == nullptr)
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    constexpr int input = 1;
    auto& parameter = *host.processor.mParameters[input];
    const float reset = convertTo0to1 (input, getParameterDefault (input));

    bool chosen = false;
    // Opening a menu depends on the window system, so the whole sequence gets up to three tries,
    // each from a cleared state.
    for (int attempt = 0; attempt < 3 && ! chosen; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        host.window->toFront (true);
        // Moves the value off its default first. Otherwise the comparison with reset at the end of
        // the loop could succeed without the menu item having done anything.
        parameter.setValueNotifyingHost (convertTo0to1 (input, 12.0f));
        // Throws away the events of the line above, which would otherwise be counted as part of
        // the reset gesture.
        host.host.take();
        auto* menu = menutest::menuWindowOpenedBy ([&] {
            click (*host.peer(), centreOf (*editor, controlAt (*editor, input)),
                   juce::ModifierKeys::rightButtonModifier);
        });
        if (menu == nullptr)
            continue;
        EXPECT_TRUE (editor->menuOpen);
        EXPECT_FALSE (editor->hitTest (10, 10)) << "no mouse input while the menu is open";
        // The header, "Show in Plugin Manual", then the reset item.
        for (int k : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        {
            // The keys go to the menu's own window. Return comes last because it closes the menu,
            // and the pointer is not used after that.
            menu->getPeer()->handleKeyPress (juce::KeyPress (k));
            messagepump::pump (20);
        }
        // Waits up to two seconds for the menu to report its closing, and only then reads the
        // value.
        chosen = messagepump::pumpUntil ([&] { return ! editor->menuOpen; }, 2000) && parameter.getValue() == reset;
    }
    ASSERT_TRUE (chosen);
    EXPECT_TRUE (editor->hitTest (10, 10));

    const auto events = host.host.take();
    std::vector<Event::Kind> kinds;
    for (const auto& e : events)
    {
        EXPECT_EQ (e.index, input);
        kinds.push_back (e.kind);
    }
    EXPECT_EQ (kinds, (std::vector<Event::Kind> { Event::begin, Event::value, Event::end }));
    // Guards the access to events[1] below.
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[1].v, reset);
}

TEST_F (HostFocus, ACtrlRightPressOpensNoMenuAndFocusesTheEditor)
{
    editortest::EditorHost host;
    auto* editor = open (host);
    if (editor == nullptr)
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    auto& slider = controlAt (*editor, 2);
    // Starts with the focus on the slider, so that finding it on the editor afterwards proves that
    // the press moved it.
    slider.grabKeyboardFocus();
    auto& desktop = juce::Desktop::getInstance();
    // A popup menu is a desktop component of its own, so an unchanged count after 300 ms means
    // that none opened, not even late.
    const int windows = desktop.getNumComponents();
    host.host.take();

    click (*host.peer(), centreOf (*editor, slider), juce::ModifierKeys::rightButtonModifier,
           juce::ModifierKeys::ctrlModifier);
    messagepump::pump (300);
    EXPECT_EQ (desktop.getNumComponents(), windows);
    EXPECT_FALSE (editor->menuOpen);
    EXPECT_EQ (focused (*editor), theEditor);
    EXPECT_TRUE (host.host.take().empty());
}

TEST_F (HostFocus, AShiftOrCtrlPressOnAMeterElementsControlGivesItsValueToTheMatchingOnes)
{
    using M = juce::ModifierKeys;
    // The element fields: Comp and Clip alike; Tape shares only the first field, Tone only the
    // second; Input alike but momentary; Output has none.
    const struct
    {
        // Control 2 is pressed with fields 1 and 1. Control 3 matches in both and is set by either
        // key. Control 4 matches in the first only and joins when both keys are held. Control 5,
        // which matches in the second only, and the momentary 1 are left alone in every row.
        int keys;
        std::vector<int> set;
    } cases[] = {
        { M::shiftModifier, { 3 } },
        { M::ctrlModifier, { 3 } },
        { M::ctrlModifier | M::shiftModifier, { 3, 4 } },
    };
    editortest::EditorHost host;
    auto* editor = open (host);
    if (editor == nullptr)
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    // Writes into the live controls' descriptions, so the result does not depend on the fields the
    // product gives to 1 to 5. Control 6 keeps its own.
    const auto fields = [&] (int i, int first, int second) {
        controlAt (*editor, size_t (i)).description.elementFlags[0] = first;
        controlAt (*editor, size_t (i)).description.elementFlags[1] = second;
    };
    fields (2, 1, 1);
    fields (3, 1, 1);
    fields (4, 1, 2);
    fields (5, 2, 1);
    fields (1, 1, 1);
    controlAt (*editor, 1).description.momentary = 1;
    auto& processor = host.processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        // Seven slots so that the parameter indices 1 to 6 can be used directly; slot 0 stays
        // unused.
        std::array<float, 7> before {};
        for (int i = 1; i <= 6; ++i)
        {
            processor.mParameters[size_t (i)]->setValueNotifyingHost (0.25f);
            // Read back instead of assuming 0.25, in case the parameter does not store exactly
            // what it was given.
            before[size_t (i)] = processor.mParameters[size_t (i)]->getValue();
        }
        const float pressed = convertTo0to1 (2, 170.0f);
        processor.mParameters[2]->setValueNotifyingHost (pressed);
        ASSERT_TRUE (host.waitForFrames (1));
        // Drops the events caused by the setup, leaving only those of the press.
        host.host.take();

        click (*host.peer(), centreOf (*editor, controlAt (*editor, 2)), M::rightButtonModifier, c.keys);
        messagepump::pump (50);
        EXPECT_FALSE (editor->menuOpen);

        // One begin, value and end per matching parameter, in turn, with the pressed value.
        const float v = processor.mParameters[2]->getValue();
        std::vector<std::pair<int, Event::Kind>> expected, told;
        for (int i : c.set)
            for (auto kind : { Event::begin, Event::value, Event::end })
                expected.push_back ({ i, kind });
        for (const auto& e : host.host.take())
        {
            told.push_back ({ e.index, e.kind });
            if (e.kind == Event::value)
            {
                EXPECT_EQ (e.v, v);
            }
        }
        // Compares the sequence too: with both keys, all three events of 3 come before those of 4.
        // Any event for the pressed parameter 2 would also fail here.
        EXPECT_EQ (told, expected);
        for (int i = 1; i <= 6; ++i)
        {
            const bool set = std::find (c.set.begin(), c.set.end(), i) != c.set.end();
            // The pressed control and the matching ones must hold the pressed value, and the
            // others what they held before the press.
            EXPECT_NEAR (processor.mParameters[size_t (i)]->getValue(), set || i == 2 ? v : before[size_t (i)], 1.0e-5f)
                << i;
        }
    }

    // A control without element fields: no values, the editor takes the focus.
    host.host.take();
    click (*host.peer(), centreOf (*editor, controlAt (*editor, 6)), M::rightButtonModifier, M::shiftModifier);
    EXPECT_TRUE (host.host.take().empty());
    EXPECT_EQ (focused (*editor), theEditor);
}

TEST_F (HostFocus, TheMidiLearnTargetFollowsTheFocusOfThisEditorOnly)
{
    editortest::EditorHost first, second;
    auto* a = open (first, 40);
    auto* b = open (second, 760);
    if (a == nullptr || b == nullptr)
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    // Polls until the processor's target and the sketch's pending index agree in both instances at
    // the same moment, for at most two seconds. -1 stands for no target.
    const auto targets = [&] (int inFirst, int inSecond) {
        return messagepump::pumpUntil (
            [&] {
                return first.processor.mMidiLearnTarget.load() == inFirst
                    && second.processor.mMidiLearnTarget.load() == inSecond
                    && sketchOf (*a).pendingIndex.value.load() == inFirst
                    && sketchOf (*b).pendingIndex.value.load() == inSecond;
            },
            2000);
    };

    // Opening the second host moved the focus to its editor, so the first window is raised again
    // before its control asks for the focus.
    first.window->toFront (true);
    controlAt (*a, 3).grabKeyboardFocus();
    EXPECT_TRUE (targets (3, -1)) << first.processor.mMidiLearnTarget.load();
    tab (*first.peer(), false);
    EXPECT_TRUE (targets (4, -1)) << first.processor.mMidiLearnTarget.load();

    // A control of the other instance's editor is no target of this one.
    second.window->toFront (true);
    // The focus leaving for the other window must clear the first target, so the expected pair
    // turns from 4 and -1 into -1 and 5.
    controlAt (*b, 5).grabKeyboardFocus();
    EXPECT_TRUE (targets (-1, 5)) << first.processor.mMidiLearnTarget.load() << " "
                                  << second.processor.mMidiLearnTarget.load();

    // The editor itself stands for no parameter, so focusing it clears the second target as well.
    b->grabKeyboardFocus();
    EXPECT_TRUE (targets (-1, -1));
}
