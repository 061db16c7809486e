// The editor window on the desktop with its OpenGL context (Mesa under Xvfb): construction and
// teardown while audio runs, the pane remembered with the project, the theme following the
// desktop, sizes under the host's scale and the AAX wrapper, learn mode ending with the editor.
#include "EditorTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using juce::TKVAudioProcessorEditor;

namespace
{
// The tests declare the processor before the editor that refers to it, so the editor is destroyed
// first.
class Editor : public editortest::EditorTest
{
protected:
    // With onDesktop false the editor gets no window; such tests call its methods, and even its
    // tick, by hand and check the state left behind.
    std::unique_ptr<TKVAudioProcessorEditor> open (juce::TKVAudioProcessor& p, bool onDesktop = true)
    {
        auto e = std::make_unique<TKVAudioProcessorEditor> (p);
        if (onDesktop)
        {
            e->addToDesktop (0);
            e->setVisible (true);
        }
        return e;
    }
    static void pump (int ms) { qmrtest::GLTestWindow::pump (ms); }
};
} // namespace

TEST_F (Editor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto audio = std::make_unique<proctest::AudioThread> (processor);

    int rendered = 0;
    for (int i = 0; i < 100; ++i)
    {
        // Learn mode is switched on anew before each opening, so the checks after the editor has
        // gone show that closing it cleared the mode and set the target from 3 back to -1, not
        // that they were unset all along.
        processor.mMidiLearn.store (true);
        processor.mMidiLearnTarget.store (3);
        auto editor = open (processor);
        EXPECT_TRUE (processor.mEditorTimerQueue.isOpen());
        // Now and then open until its context runs (a quarter to a whole second under the
        // sanitizers); otherwise closed mid-start.
        if (i % 10 == 0)
            EXPECT_TRUE (messagepump::pumpUntil ([&] {
                return editor->mGLState.load() == TKVAudioProcessorEditor::GLState::running;
            })) << "opening "
                << i;
        else
            pump (5);
        // Openings 0, 10, up to 90 wait for the running state; the other 90 get 5 ms and may count
        // or not. The test therefore asks only for a total above zero.
        rendered += editor->mGLState.load() == TKVAudioProcessorEditor::GLState::running ? 1 : 0;
        editor.reset();
        EXPECT_FALSE (processor.mEditorTimerQueue.isOpen());
        EXPECT_FALSE (processor.mEditorRenderQueue.isOpen());
        EXPECT_FALSE (processor.mMidiLearn.load());
        EXPECT_EQ (processor.mMidiLearnTarget.load(), -1);
    }
    audio.reset();
    EXPECT_GT (rendered, 0);

    // The desktop listeners left with the editors: a focus change and a theme notice reach no
    // dead editor.
    juce::Component other;
    // JUCE gives the focus only to a component that wants it and is showing, so all three calls
    // must come before the grab. The pump afterwards lets queued notices go out while the
    // component still exists.
    other.setWantsKeyboardFocus (true);
    other.addToDesktop (0);
    other.setVisible (true);
    other.grabKeyboardFocus();
    pump (20);
}

TEST_F (Editor, FunctionsQueuedBeforeTheEditorNeverRunInIt)
{
    proctest::ProductProcessor processor;
    std::atomic<int> runs { 0 };
    // Closed rings drop pushes; a ring left open by no editor is emptied before the first tick.
    processor.mEditorTimerQueue.open();
    // The ring is open at this moment, so the push is not dropped as it would be on a closed one.
    // This is the stale function that the editor must not run.
    processor.mEditorTimerQueue.push ([&] (TKVAudioProcessorEditor*) { runs.fetch_add (1); });
    processor.mEditorTimerQueue.close();
    auto editor = open (processor, false);
    EXPECT_EQ (runs.load(), 0);
    processor.mEditorTimerQueue.push ([&] (TKVAudioProcessorEditor*) { runs.fetch_add (1); });
    editor->timerCallback();
    // A count of 1 is the function pushed after opening; had the stale one survived, the same tick
    // would have made it 2.
    EXPECT_EQ (runs.load(), 1);
}

TEST_F (Editor, EditorsShareOneLookAndFeelWhileAnyLives)
{
    proctest::ProductProcessor a, b;
    auto first = open (a, false);
    auto second = open (b, false);
    EXPECT_EQ (first->mLookAndFeel.get(), second->mLookAndFeel.get());
    // A weak pointer does not keep the object alive, so it expires only if the two editors held
    // the last references.
    std::weak_ptr<juce::TKVLookAndFeel> old = first->mLookAndFeel;
    first.reset();
    second.reset();
    EXPECT_TRUE (old.expired());
    auto third = open (a, false);
    // Only presence is checked: a new object may get the address of the old one, so comparing
    // addresses would prove nothing.
    EXPECT_NE (third->mLookAndFeel, nullptr);
}

TEST_F (Editor, PaneStateTravelsWithTheProjectUnlessAlwaysOpen)
{
    juce::MemoryBlock saved;
    {
        proctest::ProductProcessor processor;
        auto editor = open (processor, false);
        EXPECT_FALSE (advancedPaneOpenOf (*editor));
        EXPECT_EQ (editor->getWidth(), 492);
        editor->setAdvancedPaneOpen (true, false);
        EXPECT_EQ (editor->getWidth(), 692);
        EXPECT_EQ (contentOf (*editor).getWidth(), 692);
        EXPECT_TRUE (advancedPaneOf (*editor).isVisible());
        // The editor goes before the state is saved, so the open pane has to be recorded in the
        // processor by then.
        editor.reset();
        processor.getStateInformation (saved);
    }
    {
        proctest::ProductProcessor processor;
        processor.setStateInformation (saved.getData(), int (saved.getSize()));
        auto editor = open (processor, false);
        EXPECT_TRUE (advancedPaneOpenOf (*editor));
        EXPECT_EQ (editor->mTaskButtons->getButton (juce::advancedControlsButton).getState(), 1u);
        EXPECT_EQ (editor->getWidth(), 692);
        editor->setAdvancedPaneOpen (false, false);
        EXPECT_FALSE (advancedPaneOf (*editor).isVisible());
        EXPECT_EQ (editor->getWidth(), 492);
        // The default is true, so a missing attribute fails here as well; only a stored false
        // passes.
        EXPECT_FALSE (processor.mPluginState.mXml.getBoolAttribute ("AdvancedPaneIsOpen", true));
    }
    putPref (product, "AlwaysOpenAdvPane", 1);
    {
        proctest::ProductProcessor processor;
        auto editor = open (processor, false);
        EXPECT_TRUE (advancedPaneOpenOf (*editor));
    }
}

TEST_F (Editor, ClosingThePaneTakesTheFocusOutOfIt)
{
    // Single-click key entry: the editor itself wants the focus.
    putPref (maker, "DoubleClickKeyEntry", 0);
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    ASSERT_TRUE (editor->getWantsKeyboardFocus());
    editor->setAdvancedPaneOpen (true, false);
    auto field = std::make_shared<juce::Component>();
    field->setWantsKeyboardFocus (true);
    field->setBounds (10, 10, 50, 20);
    advancedPaneOf (*editor).addChild (field, true);
    field->grabKeyboardFocus();
    // The argument false leaves children out of the question: the field itself must have the focus
    // first, and at the end the editor itself, not some control inside it.
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    editor->setAdvancedPaneOpen (false, false);
    EXPECT_FALSE (field->hasKeyboardFocus (false));
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
}

TEST_F (Editor, AutoThemeFollowsTheDesktop)
{
    proctest::ProductProcessor processor;
    putPref (maker, "DarkMode", 2);
    desktopDark = false;
    auto editor = open (processor, false);
    EXPECT_EQ (editor->getTheme(), 0);
    EXPECT_EQ (editor->mLookAndFeel->theme.load(), 0);
    // Opening the editor may already have raised these two flags. They are cleared so that the
    // checks below see only what the theme change raises.
    layoutImageDirtyOf (*editor).store (false);
    sketchOf (*editor).pendingDarkMode.take();

    desktopDark = true;
    editor->darkModeSettingChanged();
    EXPECT_EQ (editor->getTheme(), 1);
    EXPECT_EQ (editor->mLookAndFeel->theme.load(), 1);
    EXPECT_TRUE (layoutImageDirtyOf (*editor).exchange (false));
    EXPECT_TRUE (sketchOf (*editor).pendingDarkMode.take());
    EXPECT_EQ (sketchOf (*editor).pendingDarkMode.value.load(), 1);
    // The preference stays Auto although the theme in use is now 1; storing the resolved theme
    // would stop the editor following the desktop.
    EXPECT_EQ (prefsOf (*editor).darkMode.value, juce::TKVUserPrefs::DarkMode::Auto);

    // A fixed theme ignores the desktop.
    editor->setDarkMode (0);
    desktopDark = false;
    editor->darkModeSettingChanged();
    desktopDark = true;
    editor->darkModeSettingChanged();
    EXPECT_EQ (editor->getTheme(), 0);
    EXPECT_EQ (editor->mLookAndFeel->theme.load(), 0);
}

TEST_F (Editor, HostScaleAndWindowSizeSetTheWindowAndUndoHostResizes)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor, false);
    editor->setUIScale (140.0f);
    editor->setScaleFactor (1.5f);
    // 492 x 1.4 x 1.5 = 1033.2 and 482 x 2.1 = 1012.2, both cut to whole pixels.
    EXPECT_EQ (editor->getWidth(), 1033);
    EXPECT_EQ (editor->getHeight(), 1012);
    const auto t = contentOf (*editor).getTransform();
    // The content is scaled by the whole-pixel width, 1033 / 492 = 2.0996, not by the nominal 2.1;
    // the tolerance is small enough to tell them apart.
    EXPECT_NEAR (t.mat00, 1033.0f / 492.0f, 1.0e-4f);
    // Stands for a host resizing the window: the size goes back to the computed one and the stored
    // Window Size stays 140.
    editor->setSize (300, 300);
    EXPECT_EQ (editor->getWidth(), 1033);
    EXPECT_EQ (editor->getHeight(), 1012);
    EXPECT_EQ (prefsOf (*editor).uiScale.value, 140);

    // A hand-edited Window Size is kept in the store but used clamped.
    editor->setScaleFactor (1.0f);
    editor->setUIScale (100000.0f);
    EXPECT_EQ (prefsOf (*editor).uiScale.value, 100000);
    // 400 % is the most that is used: 492 x 4 = 1968.
    EXPECT_EQ (editor->getWidth(), 1968);
    auto& zoomIn = bannerToolbarOf (*editor).getButton (juce::zoomInButton);
    EXPECT_EQ (zoomIn.getState(), 0u);
    // With no larger step to offer, the button is off but its text still names the largest step,
    // 200 %.
    EXPECT_EQ (zoomIn.getKeptText(), "Zoom: 2.0x");
}

TEST_F (Editor, TheAAXWrapperKeepsItsMinimumWidth)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    proctest::ProductProcessor processor;
    // The type is a JUCE setting read when a processor is constructed, so it is put back at once
    // to keep later processors from becoming AAX ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_AAX);
    putPref (product, "UIScale", 80);
    auto editor = open (processor, false);
    // 80 % of 492 is 393, below the AAX minimum, so the width becomes 453 and the height follows:
    // 482 x 453 / 492 = 443.
    EXPECT_EQ (editor->getWidth(), 453);
    EXPECT_EQ (editor->getHeight(), 443);
    EXPECT_FLOAT_EQ (editor->mUIScaleFactor.load(), 453.0f / 492.0f);
    auto& zoomOut = bannerToolbarOf (*editor).getButton (juce::zoomOutButton);
    EXPECT_EQ (zoomOut.getState(), 0u);
    editor->setAdvancedPaneOpen (true, false);
    // Open, 80 % of 692 is 553, which clears the minimum, so the stored 80 applies unchanged.
    EXPECT_EQ (editor->getWidth(), 553);
    EXPECT_EQ (zoomOut.getState(), 0u); // 80 is the smallest step now, and the current one
    EXPECT_EQ (bannerToolbarOf (*editor).getButton (juce::zoomInButton).getState(), 1u);
}

TEST_F (Editor, LockStatesKeepTheFirstParameterUnlockedAndToggle)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor, false);
    std::array<bool, 12> locks {};
    locks[0] = true;
    locks[5] = true;
    editor->applyLockStates (locks);
    // This is a copy of the states, so it has to be read again after the toggles.
    auto stored = processor.getParameterLockStates();
    EXPECT_FALSE (stored[0]);
    EXPECT_TRUE (stored[5]);
    editor->toggleParameterLock (5);
    editor->toggleParameterLock (7);
    // Toggling the first parameter has no effect, while 5 goes from locked to unlocked and 7 the
    // other way.
    editor->toggleParameterLock (0);
    stored = processor.getParameterLockStates();
    EXPECT_FALSE (stored[5]);
    EXPECT_TRUE (stored[7]);
    EXPECT_FALSE (stored[0]);
}
