#pragma once

#include "ui/editor/TKVToolbar.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <memory>

namespace juce
{

// The toolbar under the main area: undo, redo, previous preset, the preset
// name, next preset and A/B. The displayed name turns italic 300 ms after the
// preset became modified. Message thread.
class TKVMainToolbar : public TKVToolbar, public std::enable_shared_from_this<TKVMainToolbar>
{
public:
    static constexpr int modifiedDelayMs = 300;

    TKVMainToolbar();
    ~TKVMainToolbar() override;

    void lookAndFeelChanged() override;

    void setABState (bool bActive);
    void setPresetName (const String& name, bool animate);
    void setModified (bool modified);
    void setUndoRedoState (bool canUndo, bool canRedo);
    void updatePresetDisplay (bool animate);

    const String& getDisplayedName() const noexcept { return mDisplayedName; }
    bool getDisplayedModified() const noexcept { return mDisplayedModified; }
    bool isDisplayed() const noexcept { return mDisplayed; }
    bool isDisplayPending() const noexcept { return mDelayedUpdate.isTimerRunning(); }
    // Runs a pending delayed display at once (tests stand in for the timer).
    void runPendingDisplay();

private:
    String mPresetName;
    bool mHasName = false;
    bool mModified = false;
    bool mHasModified = false;
    String mDisplayedName;
    bool mDisplayedModified = false;
    bool mDisplayed = false;
    TKVHelpers::AsyncFunction mDelayedUpdate;
};

} // namespace juce
