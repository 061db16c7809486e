/*
 * Keeps the toolbar's preset name, A/B and undo/redo buttons in step with values pushed in from
 * outside. Name and modified flag are stored first, and updatePresetDisplay turns them into a
 * paragraph once both have been set. What was last displayed is remembered separately, so repeated
 * calls cost nothing.
 */
#include "ui/editor/TKVMainToolbar.h"

#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVTypefaces.h"

namespace juce
{

TKVMainToolbar::TKVMainToolbar() : TKVToolbar (mainKind)
{
    mDelayedUpdate.function = [this] { updatePresetDisplay (false); };
}

TKVMainToolbar::~TKVMainToolbar() = default;

void TKVMainToolbar::lookAndFeelChanged()
{
    rebuildButtons();
    setABState (getButton (aButton).getState() != 1);
    // The text colour is built into the paragraph. With mDisplayed left true, the unchanged name
    // and flag would make updatePresetDisplay return early and keep the old colour.
    mDisplayed = false;
    updatePresetDisplay (false);
}

void TKVMainToolbar::setABState (bool bActive)
{
    auto& copy = getButton (abCopyButton);
    copy.setText (String::charToString (bActive ? 0xE208 : 0xE207).toStdString(),
                  TKVFontSpec (kSymbols, 17.0f, textColour(), 1, 0xff111111, 0.0f));
    getButton (aButton).setState (bActive ? 0u : 1u, false);
    getButton (bButton).setState (bActive ? 1u : 0u, false);
    copy.setTooltipText (bActive ? "Copy B to A" : "Copy A to B");
}

void TKVMainToolbar::setUndoRedoState (bool canUndo, bool canRedo)
{
    getButton (undoButton).setState (canUndo ? 1u : 0u, false);
    getButton (redoButton).setState (canRedo ? 1u : 0u, false);
}

void TKVMainToolbar::setPresetName (const String& name, bool animate)
{
    if (mHasName && name == mPresetName)
        return;
    mPresetName = name;
    mHasName = true;
    updatePresetDisplay (animate);
}

void TKVMainToolbar::setModified (bool modified)
{
    if (mHasModified && modified == mModified)
        return;
    mModified = modified;
    mHasModified = true;
    if (! mHasName)
        return;
    // Only the turn to modified waits. A running timer is not restarted, so the delay counts from
    // the first change. Going back to unmodified displays at once, and a timer still pending then
    // finds nothing new to show.
    if (modified && mDisplayed)
    {
        if (! mDelayedUpdate.isTimerRunning())
            mDelayedUpdate.startTimer (modifiedDelayMs);
        return;
    }
    updatePresetDisplay (false);
}

void TKVMainToolbar::runPendingDisplay()
{
    if (mDelayedUpdate.isTimerRunning())
        mDelayedUpdate.runNow();
}

void TKVMainToolbar::updatePresetDisplay (bool animate)
{
    if (! mHasName || ! mHasModified)
        return;
    // An animated call goes through even when name and flag are unchanged.
    if (mDisplayed && mDisplayedName == mPresetName && mDisplayedModified == mModified && ! animate)
        return;
    mDisplayedName = mPresetName;
    mDisplayedModified = mModified;
    mDisplayed = true;

    auto& button = getButton (presetsButton);
    auto paragraph = std::make_shared<TKVParagraph>();
    paragraph->reset (true);
    paragraph->addText (mPresetName.toStdString(),
                        TKVFontSpec (mModified ? kTextItalic : kTextRegular, 14.0f, textColour(), 1, 0xff111111, 0.0f));
    const auto width = buttonTable().at (presetsButton).bounds.getWidth();
    paragraph->layout (width - 20.0f);
    button.setParagraph (std::move (paragraph), animate);
}

} // namespace juce
