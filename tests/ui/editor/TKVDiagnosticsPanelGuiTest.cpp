// The diagnostics menu on the desktop: a real press on the panel through the menu window's peer
// copies the full report to JUCE's clipboard, shows the copied message and closes the menus
// 850 ms later; after the editor is gone a press copies nothing.
#include "EditorTestSupport.h"
#include "ui/editor/TKVDiagnostic.h"
#include "ui/editor/TextCaches.h"

#include <gtest/gtest.h>

namespace juce
{
// Declared here so that pump() can run the loop one message at a time. With true it returns at
// once when nothing is waiting, which lets the caller watch its own deadline.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's own loop step
}

using namespace juce;

namespace
{
// Searches depth first, the component itself before its children, and returns the first match.
// Null means that no panel sits anywhere below, so callers assert on it before use.
TextCaches* findPanel (Component& c)
{
    if (auto* panel = dynamic_cast<TextCaches*> (&c))
        return panel;
    for (auto* child : c.getChildren())
        if (auto* panel = findPanel (*child))
            return panel;
    return nullptr;
}

class PanelOnDesktop : public editortest::EditorWithoutGLTest
{
protected:
    void SetUp() override
    {
        EditorWithoutGLTest::SetUp();
        // Menus close when the process loses the foreground: a focused window of ours keeps it.
        host.setBounds (600, 400, 200, 100);
        host.setWantsKeyboardFocus (true);
        host.addToDesktop (0);
        host.setVisible (true);
        // Parks the pointer far from the menus, which open at (40, 40), so that it highlights
        // nothing in them before click() moves it there.
        Desktop::setMousePosition ({ 1900, 1060 });
    }
    void TearDown() override
    {
        // The menus go first, and the pump lets their closing run while the host window and the
        // base fixture still exist.
        PopupMenu::dismissAllActiveMenus();
        pump (50);
        host.removeFromDesktop();
        EditorWithoutGLTest::TearDown();
    }

    void pump (int ms)
    {
        const auto end = Time::getMillisecondCounter() + uint32 (ms);
        while (Time::getMillisecondCounter() < end)
        {
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (2);
            // Sticky: once the process has been in the background the flag stays set until open()
            // clears it, so a test can ask at its end whether anything disturbed the run.
            lostForeground = lostForeground || ! Process::isForegroundProcess();
        }
    }

    // Shows the editor's diagnostics menu; tries again when another window took the focus.
    Component* open (TKVAudioProcessorEditor& editor)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            host.toFront (true);
            host.grabKeyboardFocus();
            pump (50);
            // Cleared only after the focus has settled, so that a loss counts from the showing of
            // the menu onwards.
            lostForeground = false;
            // Taken with the host window already on the desktop, so whatever is added later
            // belongs to the menu.
            before = Desktop::getInstance().getNumComponents();
            editor.buildDiagnosticsMenu().showMenuAsync (PopupMenu::Options().withTargetScreenArea ({ 40, 40, 1, 1 }));
            pump (300);
            auto& desktop = Desktop::getInstance();
            // The newest desktop component is taken as the menu window, which holds only if the
            // count grew and no other window interfered.
            if (desktop.getNumComponents() > before && ! lostForeground)
                return desktop.getComponent (desktop.getNumComponents() - 1);
            PopupMenu::dismissAllActiveMenus();
            pump (50);
        }
        return nullptr;
    }

    // Counts against the figure from the last open(), so 0 means that the menus are gone and the
    // host window is still there.
    int menuWindows() const { return Desktop::getInstance().getNumComponents() - before; }

    // A press and release at a point of the window, through its peer (the X pointer moves too:
    // JUCE's menus poll it).
    void click (Component& window, Point<float> p)
    {
        auto* peer = window.getPeer();
        Desktop::setMousePosition (window.localPointToGlobal (p).roundToInt());
        // Event times must keep rising across clicks. Starting at 10000, the first click moves at
        // 10100, presses at 10101 and releases at 10102; the next one moves at 10202.
        time += 100;
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time);
        pump (100);
        const auto down = ModifierKeys().withFlags (ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, down, 0.5f, 0.0f, time + 1);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time + 2);
        time += 2;
    }

    Component host;
    bool lostForeground = false;
    int before = 0;
    int64 time = 10000;
};
} // namespace

TEST_F (PanelOnDesktop, AClickCopiesTheFullReportAndClosesTheMenusLater)
{
    proctest::ProductProcessor processor;
    auto editor = std::make_unique<TKVAudioProcessorEditor> (processor);
    bool done = false;
    for (int attempt = 0; attempt < 3 && ! done; ++attempt)
    {
        // A known text, so that an old report left on the clipboard by an earlier attempt cannot
        // pass for a new copy.
        SystemClipboard::copyTextToClipboard ("before");
        Component* const window = open (*editor);
        ASSERT_NE (window, nullptr) << "the menu opened";
        for (auto& meter : cpuUsageOf (*editor))
            EXPECT_TRUE (meter->mEnabled.load()) << "opening the panel switched its meter on";
        TextCaches* const panel = findPanel (*window);
        ASSERT_NE (panel, nullptr);
        // The peer takes window coordinates, so the panel's centre is converted from the panel's
        // own.
        click (*window, window->getLocalPoint (panel, panel->getLocalBounds().getCentre().toFloat()));
        const auto clicked = Time::getMillisecondCounter();
        pump (300);
        const bool copied = panel->isCopied();
        const auto text = SystemClipboard::getTextFromClipboard();
        // Read about 300 ms after the click, well inside the 850 ms delay, so the menu must still
        // be up.
        const int openAfterClick = menuWindows();
        // Polls until the menu closes, with a limit of 5 s so that a menu that stays open fails
        // the checks below and does not hang the test.
        while (menuWindows() > 0 && Time::getMillisecondCounter() - clicked < 5000)
            pump (10);
        const auto closedAfter = Time::getMillisecondCounter() - clicked;
        const int openLater = menuWindows();
        if (lostForeground)
            continue; // another test's window took the focus and closed the menu: again
        done = true;
        EXPECT_TRUE (copied) << "the panel shows the copied message";
        // The expected text is built from the live editor and its two meters, by the same
        // functions that make the report.
        const auto want = TKVDiagnostic::toPlainText (TKVDiagnostic::makeTextRuns (
            editor->getDiagnosticInfo (false), cpuUsageOf (*editor)[0], cpuUsageOf (*editor)[1], false));
        EXPECT_EQ (text, want);
        EXPECT_TRUE (text.startsWith ("# MX-704 Info\n"));
        EXPECT_TRUE (text.endsWith ("### Tests\nPrefs Test: Passed\n"));
        EXPECT_EQ (openAfterClick, 1) << "open until the delay is over";
        EXPECT_EQ (openLater, 0) << "closed after the delay";
        // The clock starts only after click() has returned, slightly later than the release, so 50
        // ms of slack is allowed: 850 ms gives a lower bound of 800.
        EXPECT_GE (closedAfter, uint32 (TKVDiagnostic::dismissDelayMs - 50)) << "not before the delay";
    }
    // Fails when the foreground was lost in all three attempts, so a disturbed run never counts as
    // a pass.
    EXPECT_TRUE (done);
}

TEST_F (PanelOnDesktop, AClickAfterTheEditorClosedCopiesNothing)
{
    bool done = false;
    for (int attempt = 0; attempt < 3 && ! done; ++attempt)
    {
        proctest::ProductProcessor processor;
        auto editor = std::make_unique<TKVAudioProcessorEditor> (processor);
        SystemClipboard::copyTextToClipboard ("before");
        Component* const window = open (*editor);
        ASSERT_NE (window, nullptr);
        TextCaches* const panel = findPanel (*window);
        ASSERT_NE (panel, nullptr);
        // The editor goes while its menu is still open. The window and panel pointers are used
        // after this, so the menu must not depend on the editor's lifetime.
        editor.reset();
        click (*window, window->getLocalPoint (panel, panel->getLocalBounds().getCentre().toFloat()));
        pump (300);
        const bool copied = panel->isCopied();
        // Together with the 300 ms above this makes 1100 ms, past the 850 ms delay, so the menu
        // must have closed even without an editor.
        pump (800);
        if (lostForeground)
            continue;
        done = true;
        EXPECT_TRUE (copied) << "the panel itself still answers";
        EXPECT_EQ (SystemClipboard::getTextFromClipboard(), "before");
        EXPECT_EQ (menuWindows(), 0);
    }
    EXPECT_TRUE (done);
}
