/*
 * Builds and tears down the plug-in window and keeps its size, zoom, advanced pane, theme and
 * parameter locks in step with the user preferences and the processor's state. Everything is laid
 * out in fixed design units inside mContent; a size change goes through computeSize and applySize,
 * and resized then scales mContent with one transform. A settings change is written to the
 * preference first and then passed on to the sketch, the layers, the look and feel and the
 * controls. The window methods run on the message thread, and the scale factors reach the render
 * thread through atomics.
 */
#include "ui/editor/TKVAudioProcessorEditor.h"

#include "ui/editor/TKVBannerToolbar.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/sketch/gpu/GPUInfo.h"
#include "ui/sketch/gpu/TKVGLContextSettings.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace juce
{

namespace
{
// The drawing description, once per processor; a failure of the one-time
// primitive ends the process.
TKVAudioProcessor& initialiseDrawingDescription (TKVAudioProcessor& processor)
{
    // Called from the base-class initialiser, so the description exists before any member of the
    // editor is constructed. The flag is stored after the pointer, so a reader that sees true also
    // finds the pointer set. An exception other than std::system_error leaves the once-flag unset
    // and passes out of the editor's constructor, and the next editor tries again.
    try
    {
        std::call_once (processor.mDrawingDescriptionOnce, [&processor] {
            processor.mDrawingDescription = std::shared_ptr<void> (TKDrawingJSON::get());
            processor.mDrawingDescriptionInitialised.store (true);
        });
    }
    catch (const std::system_error&)
    {
        std::terminate();
    }
    return processor;
}

// Gives 1 for dark and 0 for light. The system's setting counts only while the preference is Auto;
// On and Off override it.
int resolvedTheme (const TKVUserPrefs& prefs, bool systemDark) noexcept
{
    const auto pref = prefs.darkMode.value;
    if (pref == TKVUserPrefs::DarkMode::Auto)
        return systemDark ? 1 : 0;
    return pref == TKVUserPrefs::DarkMode::On ? 1 : 0;
}

// The GPUAcceleration preference after the support check (Enabled falls to
// Reduced where the hardware lacks full support).
int checkedGPUAcceleration (TKVUserPrefs& prefs)
{
    // The lowered value is written back into the preference, so later readers of mPrefs see
    // Reduced too. The constructor calls this while initialising mGPUAcceleration, which works
    // only because mPrefs is declared before it.
    if (! supportsFullGPUAcceleration() && prefs.gpuAcceleration.value == TKVUserPrefs::GPUAcceleration::Enabled)
        prefs.gpuAcceleration.set (TKVUserPrefs::GPUAcceleration::Reduced);
    return int (prefs.gpuAcceleration.value);
}

TKVLanguage::Language languageOf (const TKVUserPrefs& prefs)
{
    // The product's interface is in English only.
    static const TKVLanguage::Language supported[] = { TKVLanguage::English };
    // A preferred language that is not in the table gives English, so with this single entry the
    // result is English whatever the preference holds.
    const auto wanted = prefs.language.value;
    for (auto l : supported)
        if (l == wanted)
            return l;
    return TKVLanguage::English;
}

void clearRing (FunctionQueue<TKVAudioProcessorEditor>& ring) noexcept
{
    // Opening discards what is queued; the first tick or frame opens it again.
    const bool wasOpen = ring.isOpen();
    // A ring that was open stays open, now empty; one that was closed is closed again, so the
    // caller sees no change of state.
    ring.open();
    if (! wasOpen)
        ring.close();
}
} // namespace

//==============================================================================
std::function<bool()>& TKVAudioProcessorEditor::desktopDarkMode()
{
    // The reference is to one function object for the whole process, so a replacement affects
    // every later query, both in new editors and in darkModeSettingChanged. It must not be left
    // empty, because calling an empty std::function throws.
    static std::function<bool()> query = [] { return Desktop::getInstance().isDarkModeActive(); };
    return query;
}

std::atomic<bool>& TKVAudioProcessorEditor::attachesGL()
{
#if QMR_EDITOR_WITHOUT_GL
    static std::atomic<bool> attaches { false };
#else
    // Read once by each constructor, so changing it has no effect on an editor that already
    // exists.
    static std::atomic<bool> attaches { true };
#endif
    return attaches;
}

int TKVAudioProcessorEditor::clampUIScale (int percent) noexcept
{
    return std::clamp (percent, minimumUIScale, maximumUIScale);
}

TKVAudioProcessorEditor::Size TKVAudioProcessorEditor::computeSize (float scale, float hostScale, bool paneOpen,
                                                                    int minimumWidth) noexcept
{
    // The scale is bounded to 0.25 to 4 and a host scale that is not finite and positive counts as
    // 1. With scale 0.8, host scale 2 and the pane closed, the width is floor(1.6 * 492) = 787,
    // the height floor(787 / 492 * 482) = 771 and uiScale 787 / 492 / 2, about 0.7998.
    const double base = paneOpen ? baseWidthOpen : baseWidthClosed;
    double s = std::isfinite (scale) ? double (scale) : 1.0;
    s = std::clamp (s, minimumUIScale / 100.0, maximumUIScale / 100.0);
    const double host = std::isfinite (hostScale) && hostScale > 0.0f ? double (hostScale) : 1.0;
    // Bounded before the conversion, so no host scale overflows the width.
    const double w = std::min (std::floor (std::max (0.0, host * s) * base), 65536.0);
    Size size;
    // The minimum is applied to the width, and the height and uiScale are derived from the result,
    // so the proportions hold. At scale 0.8 and host scale 1 the closed width would be 393; with
    // the AAX minimum it becomes 453, the height 443 and uiScale about 0.921. Dividing the host
    // scale out means that host scale times uiScale is exactly the factor that fits the content to
    // the width.
    size.width = std::max (minimumWidth, int (w));
    size.height = int (std::floor (double (size.width) / base * baseHeight));
    size.uiScale = float (double (size.width) / base / host);
    return size;
}

TKVAudioProcessorEditor::ZoomSteps TKVAudioProcessorEditor::getZoomSteps (int current, unsigned minimumWidth,
                                                                          unsigned baseWidth)
{
    // Keeps the steps at which the window would be at least the minimum width. The first and last
    // kept entries serve as the smallest and largest zoom, so the step table has to be in
    // ascending order.
    std::vector<int> kept;
    for (int z : TKVUserPrefs::UIScalePref::steps)
        if (float (z) / 100.0f * float (baseWidth) >= float (minimumWidth))
            kept.push_back (z);

    ZoomSteps steps;
    // With no usable step both zoom directions stay disabled and both targets keep their default
    // of 100.
    if (kept.empty())
        return steps;
    steps.canZoomIn = current < kept.back();
    steps.canZoomOut = current > kept.front();
    // The current value need not be a step itself, so the neighbours are taken around the nearest
    // one. The strict comparison gives a tie to the lower step: with 80, 100 and 120 kept and a
    // current value of 110, the nearest is 100, smaller is 80 and larger is 120. At either end the
    // target stays on the end step.
    size_t nearest = 0;
    for (size_t i = 1; i < kept.size(); ++i)
        if (std::abs (kept[i] - current) < std::abs (kept[nearest] - current))
            nearest = i;
    steps.smaller = float (kept[nearest == 0 ? 0 : nearest - 1]);
    steps.larger = float (kept[nearest + 1 < kept.size() ? nearest + 1 : nearest]);
    return steps;
}

//==============================================================================
TKVAudioProcessorEditor::TKVAudioProcessorEditor (TKVAudioProcessor& processor)
    : AudioProcessorEditor (initialiseDrawingDescription (processor)),
      mSystemDarkMode (desktopDarkMode()()),
      mProcessor (&processor),
      mGPUAcceleration (checkedGPUAcceleration (mPrefs)),
      mLookAndFeel (TKVLookAndFeel::getShared()),
      mCPUUsage { processor.mAudioCPUUsage, processor.mRenderCPUUsage },
      mSketch (processor, mGPUAcceleration == 1),
      mMainLayer (languageOf (mPrefs), resolvedTheme (mPrefs, mSystemDarkMode), false),
      mAdvancedLayer (languageOf (mPrefs), resolvedTheme (mPrefs, mSystemDarkMode), true),
      mPresetController (processor.mPresetController),
      mFocusRingParent (std::make_shared<TKVFocusRingParent>())
{
    // The initialiser list relies on the declaration order in the header: the system dark mode and
    // the preferences come before the layers, whose theme and language are worked out from them.
    // Moving those members would make the layers read uninitialised values.
    QMR_CHECK_MESSAGE_THREAD();
    // The containers take no clicks themselves but let their children have them, so a press on an
    // empty part falls through to whatever lies behind.
    for (auto* c : { &mAdvancedPane, &mContent, &mMainArea, &mSideStrip })
        c->setInterceptsMouseClicks (false, true);

    // Theme and scale into the shared look and feel.
    mLookAndFeel->setTheme (getTheme());
    mLookAndFeel->uiScale.store (mPrefs.uiScale.value);
    mTooltipWindow.setOpaque (false);

    auto& desktop = Desktop::getInstance();
    desktop.addFocusChangeListener (this);
    desktop.addDarkModeSettingListener (this);

    // Has to exist before createToolbars, which adds it to the content and connects its dismiss
    // signal.
    mModalViewer = std::make_unique<TKVModalViewer>();

    processor.midiMapChanged.connect (this, &TKVAudioProcessorEditor::copyMidiMap);
    installHooks();

    // The pane, undo, HUD, lock and parameter steps below use the controls and toolbars made here.
    createToolbars();

    mSketch.pendingLanguage.set (int32_t (getLanguage()));
    mSketch.pendingDarkMode.set (getTheme());
    mSketch.pendingMetering.set (mPrefs.metering.value == TKVUserPrefs::Metering::Enabled);
    mSketch.pendingDoubleClickKeyEntry.set (int32_t (mPrefs.doubleClickKeyEntry.value));
    mSketch.pendingIndex.set (-1);

    const bool open = mPrefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled
        || processor.mPluginState.mXml.getBoolAttribute ("AdvancedPaneIsOpen", false);
    // Forced because mAdvancedPaneOpen starts as false: an unforced call for a closed pane would
    // return at once, and the window would never get its first size.
    setAdvancedPaneOpen (open, true);

    processor.mUndoManager.mUndoRedoStateChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setUndoRedoState);
    // Sent after connecting, so that the toolbar receives the current undo and redo state and does
    // not wait for the next edit.
    processor.mUndoManager.sendUndoRedoState();

    for (int i = 0; i < TKVAudioProcessor::numParameters; ++i)
        if (auto* p = processor.mParameters[size_t (i)])
        {
            // The controls start at the current values: a change from before the editor
            // opened is not polled again by its first tick.
            float polled = 0.0f, previous = 0.0f;
            p->pollValueChange (polled, previous);
            updateControl (i, p->getValue(), p->getValue());
        }

    if (mHUD != nullptr)
        mHUD->valueSelected.connect (this, &TKVAudioProcessorEditor::setParameterFromHUD);

    const bool doubleClick = mPrefs.doubleClickKeyEntry.value == TKVUserPrefs::DoubleClickKeyEntry::DoubleClick;
    updateWantsKeyboardFocus();
    // In double-click entry a click leaves the keyboard focus where it is; in single-click entry
    // it takes the focus.
    setMouseClickGrabsKeyboardFocus (! doubleClick);

    applyLockStates (processor.getParameterLockStates());
    copyMidiMap();

    feedTempo (120.0);

    // JUCE needs the context's settings and its renderer in place before it is attached, since
    // attaching is what lets the render thread start calling this object.
    TKVGLContextSettings::apply (mOpenGLContext);
    mOpenGLContext.setRenderer (this);
    if (attachesGL().load())
        mOpenGLContext.attachTo (*this);

    clearRing (processor.mEditorTimerQueue);
    clearRing (processor.mEditorRenderQueue);

    // The first tick runs here directly, after everything it may use has been built. The integer
    // division gives an interval of 16 ms.
    timerCallback();
    startTimer (1000 / 60);
}

TKVAudioProcessorEditor::~TKVAudioProcessorEditor()
{
    QMR_CHECK_MESSAGE_THREAD();
    // No tick may run from here on, as it could open the timer ring again after it is closed
    // below.
    stopTimer();
    mClosing.store (true);
    mProcessor->mEditorTimerQueue.close();
    mProcessor->mEditorRenderQueue.close();

    auto& desktop = Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeDarkModeSettingListener (this);

    // Detaching ends the render callbacks while the members they use are still alive. The ring is
    // closed once more afterwards, so it ends up closed even if a last frame opened it in between.
    // The children go only after that, while they too still exist.
    mOpenGLContext.detach();
    mProcessor->mEditorRenderQueue.close();
    removeAllChildren();

    // Learn mode ends with the editor: no later MIDI message rewrites the map.
    mProcessor->mMidiLearn.store (false);
    mProcessor->mMidiLearnTarget.store (-1);
}

//==============================================================================
std::shared_ptr<Component> TKVAudioProcessorEditor::unowned (Component& c)
{
    // The editor owns these by value; the container keeps a reference only.
    return std::shared_ptr<Component> (std::shared_ptr<Component>(), &c);
}

void TKVAudioProcessorEditor::createToolbars()
{
    QMR_CHECK_MESSAGE_THREAD();
    // Bounds inside mContent are design units, whatever the window's scale. The main area (430)
    // and the side strip (62) fill the closed width of 492, and the pane's 200 units start at 492
    // and reach the open width of 692, so the closed content's bounds leave the pane outside.
    mContent.setBounds (0, 0, baseWidthClosed, baseHeight);
    mMainArea.setBounds (0, 0, 430, 430);
    mAdvancedPane.setBounds (baseWidthClosed, 0, 200, baseHeight);
    mSideStrip.setBounds (430, 0, 62, baseHeight);
    mContent.setInterceptsMouseClicks (false, true);
    mMainLayer.setBounds (0, 0, baseWidthOpen, baseHeight);
    mAdvancedLayer.setBounds (0, 0, baseWidthOpen, baseHeight);

    createControls();

    mSketch.setBounds (0, 0, baseWidthOpen, baseHeight);
    // The order in which children are added is their stacking order, from the sketch at the back
    // to the modal viewer in front. unowned wraps a component in a shared_ptr without a control
    // block, so releasing it deletes nothing; the component must therefore outlive its place in
    // the container.
    mContent.addChild (unowned (mSketch), true);
    mContent.addChild (unowned (mAdvancedPane), false);
    mContent.addChild (unowned (mMainArea), true);
    mContent.addChild (unowned (mSideStrip), true);
    addAndMakeVisible (mContent);

    mHUD = std::make_shared<TKVHUDControl> (productHUDLayout());
    mHUD->setBounds (productHUDLayout().bounds.toType<int>());
    mHUD->setLanguage (getLanguage());
    mContent.addChild (mHUD, true);

    mBannerToolbar = std::make_shared<TKVBannerToolbar>();
    mBannerToolbar->setBounds (TKVToolbar::barBounds (2).toNearestInt());
    // Holds the banner bar alone. applySize updates the zoom buttons through this list, while the
    // main toolbar is created, placed and connected separately below.
    mToolbars = { mBannerToolbar };
    for (auto& bar : mToolbars)
        mContent.addChild (bar, true);

    // A uuid that names no listed preset shows as "None".
    const String uuid = mPresetController->getLastPresetRecorded();
    const auto checkedName = mPresetController->getPresetName (uuid);
    const String presetName = checkedName.isValid() ? checkedName.get() : String ("None");

    mPresetView = std::make_shared<TKVPresetView> (mPresetController);
    mPresetView->setBounds (0, 0, 430, 430);
    mPresetView->setWantsKeyboardFocus (false);
    mPresetView->dialogRequested.connect (this, &TKVAudioProcessorEditor::requestDialog);
    // popModal is overloaded with a version taking a count, so the cast picks the one without
    // arguments.
    mPresetView->closeRequested.connect (
        this, static_cast<void (TKVAudioProcessorEditor::*)()> (&TKVAudioProcessorEditor::popModal));
    mPresetView->menuShown.connect (this, &TKVAudioProcessorEditor::setMenuOpen);
    mContent.addChild (mPresetView, false);

    mMainToolbar = std::make_shared<TKVMainToolbar>();
    mMainToolbar->setABState (mProcessor->mParameterManager.getABSlot() != 0);
    mMainToolbar->setBounds (TKVToolbar::barBounds (1).toNearestInt());
    mMainToolbar->setModified (mPresetController->isModified());
    mMainToolbar->setPresetName (presetName, false);
    // Connected before the preset is loaded further down, so a name or modified state signalled
    // there reaches the toolbar.
    mPresetController->mNameChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setPresetName);
    mPresetController->mModifiedChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setModified);
    mContent.addChild (mMainToolbar, true);

    // The button table has rows for more than one bar, so each bar is asked whether it has the
    // button before it is fetched.
    for (TKVToolbar* bar :
         { static_cast<TKVToolbar*> (mMainToolbar.get()), static_cast<TKVToolbar*> (mBannerToolbar.get()) })
        for (const auto& [id, row] : TKVToolbar::buttonTable())
            if (bar->hasButton (id))
            {
                auto& b = bar->getButton (id);
                b.clicked.connect (this, &TKVAudioProcessorEditor::handleToolbarButton);
                b.altClicked.connect (this, &TKVAudioProcessorEditor::handleToolbarAltClick);
                b.ctrlClicked.connect (this, &TKVAudioProcessorEditor::handleToolbarCtrlClick);
            }

    if (const auto index = mPresetController->findPresetIndex (uuid); index.isValid())
    {
        mPresetController->loadPreset (index.get(), 0, false);
        bool modified = false;
        // The modified mark is worked out afresh from the current parameter values. The call
        // stands to the left of the ||, so it runs for every parameter even after one has been
        // found modified.
        for (int i = 0; i < TKVAudioProcessor::numParameters; ++i)
            if (auto* p = mProcessor->mParameters[size_t (i)])
                modified = mPresetController->isParameterModified (unsigned (i), p->getValue()) || modified;
        mPresetController->setModified (modified);
    }

    mTaskButtons = std::make_shared<TKVTaskButtons>();
    for (auto id : { currentSettingsButton, pluginOptionsButton, advancedControlsButton, preReleaseButton })
        mTaskButtons->addTaskButton (id);
    mTaskButtons->setInterceptsMouseClicks (false, true);
    mTaskButtons->setBounds (430, 0, 62, baseHeight);
    mTaskButtons->clicked.connect (this, &TKVAudioProcessorEditor::handleTaskButton);
    mContent.addChild (mTaskButtons, true);

    // Added last so that the focus ring lies over the controls and the modal viewer over
    // everything else in the content.
    mFocusRingParent->setBounds (0, 0, baseWidthOpen, baseHeight);
    mContent.addChild (mFocusRingParent, true);
    mModalViewer->setBounds (0, 0, baseWidthOpen, baseHeight);
    mContent.addChild (unowned (*mModalViewer), false);
    addAndMakeVisible (mContent);

    mModalViewer->dismissRequested.connect (
        this, static_cast<void (TKVAudioProcessorEditor::*)()> (&TKVAudioProcessorEditor::popModal));

    // Runs at the end because it goes through the buttons of the HUD, both toolbars, the task
    // column and the modal viewer.
    applyTooltipsPreference();
}

//==============================================================================
int TKVAudioProcessorEditor::getMinimumWidth() const noexcept
{
    return mProcessor->wrapperType == AudioProcessor::wrapperType_AAX ? minimumWidthAAX : minimumWidthOther;
}

void TKVAudioProcessorEditor::applySize (float scale, bool paneOpen)
{
    QMR_CHECK_MESSAGE_THREAD();
    const int minimum = getMinimumWidth();
    const auto size = computeSize (scale, mHostScaleFactor.load(), paneOpen, minimum);
    // The render thread copies the scale into its GPU context every frame.
    mUIScaleFactor.store (size.uiScale);
    mTargetSize = { size.width, size.height };
    setBounds (getX(), getY(), size.width, size.height);
    for (auto& bar : mToolbars)
        bar->updateZoomButtons (mPrefs.uiScale.value, minimum, paneOpen ? baseWidthOpen : baseWidthClosed);
}

void TKVAudioProcessorEditor::resized()
{
    QMR_CHECK_MESSAGE_THREAD();
    // The window keeps the size that applySize chose: when a host sets another one, it is set back
    // here. setSize enters this method again, and that inner call finds the sizes equal, so the
    // recursion ends.
    if (getWidth() != mTargetSize.width || getHeight() != mTargetSize.height)
        setSize (mTargetSize.width, mTargetSize.height);
    // The product equals the window width over the base width, for example 787 / 492, so the
    // design units fill the window exactly.
    const float s = mHostScaleFactor.load() * mUIScaleFactor.load();
    mContent.setTransform (AffineTransform::scale (s));
    if (mMidiLearnOverlay != nullptr)
        mMidiLearnOverlay->setBounds (0, 0, mContent.getWidth(), mContent.getHeight());
    predictLayoutPicture();
}

void TKVAudioProcessorEditor::parentHierarchyChanged()
{
    QMR_CHECK_MESSAGE_THREAD();
    // On a window now: the picture ahead, before JUCE's render thread makes its context (it holds
    // the display meanwhile, and so stalls this thread's window-system calls).
    predictLayoutPicture();
}

void TKVAudioProcessorEditor::setScaleFactor (float newScale)
{
    QMR_CHECK_MESSAGE_THREAD();
    // An unchanged scale is dropped along with values that are not finite or not positive, so a
    // host that repeats its scale causes no new layout.
    if (! std::isfinite (newScale) || newScale <= 0.0f || newScale == mHostScaleFactor.load())
        return;
    mHostScaleFactor.store (newScale);
    applySize (float (mPrefs.uiScale.value) / 100.0f, mAdvancedPaneOpen);
}

void TKVAudioProcessorEditor::setUIScale (float percent)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Bounded before rounding so that the result fits an int; NaN and infinities count as 100. The
    // usable range is not applied here: 438 goes to the preference as 438, and computeSize then
    // works with 400.
    const int v = int (std::lround (std::isfinite (percent) ? std::clamp (percent, -1.0e6f, 1.0e6f) : 100.0f));
    mPrefs.uiScale.set (v);
    mLookAndFeel->uiScale.store (v);
    applySize (float (v) * 0.01f, mAdvancedPaneOpen);
}

void TKVAudioProcessorEditor::setAdvancedPaneOpen (bool open, bool force)
{
    QMR_CHECK_MESSAGE_THREAD();
    // force carries out all the steps even when the state is unchanged, and it also sets the task
    // button to match. An unforced call leaves the button's state to its caller.
    if (! force && open == mAdvancedPaneOpen)
        return;
    mSketch.pendingAdvancedPane.set (open);
    const float scale = float (mPrefs.uiScale.value) / 100.0f;
    if (open)
    {
        // The pane's controls are marked to skip their animations and to update before the pane is
        // made visible.
        for (auto& control : mControls)
            if (control != nullptr && control->description.inAdvancedPane())
            {
                for (auto& a : control->getPainter()->animations)
                    a.skip.store (true);
                control->needsUpdate.store (true);
            }
        mAdvancedPane.setVisible (true);
        if (force && mTaskButtons != nullptr)
            mTaskButtons->getButton (advancedControlsButton).setState (1, false);
        // The content's bounds change before applySize, because resized takes the size of the MIDI
        // learn overlay from them. The closing path below keeps the same order.
        mContent.setBounds (0, 0, baseWidthOpen, baseHeight);
        applySize (scale, true);
        mProcessor->mPluginState.setAdvancedPaneIsOpen (true);
        mAdvancedPaneOpen = true;
        return;
    }
    // Taken before hiding, which would drop the focus on its own.
    Component::SafePointer<Component> focused (Component::getCurrentlyFocusedComponent());
    const bool focusInPane = focused != nullptr && mAdvancedPane.isParentOf (focused);
    if (force && mTaskButtons != nullptr)
        mTaskButtons->getButton (advancedControlsButton).setState (0, false);
    mContent.setBounds (0, 0, baseWidthClosed, baseHeight);
    applySize (scale, false);
    mAdvancedPane.setVisible (false);
    mProcessor->mPluginState.setAdvancedPaneIsOpen (false);
    mAdvancedPaneOpen = false;

    // When the focus was inside the hidden pane, the editor takes it if it accepts keys; otherwise
    // it is given up, so that no key goes to a control that cannot be seen. The pointer is tested
    // again because it turns null if the component was deleted in the meantime.
    if (focusInPane)
    {
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else if (focused != nullptr)
            focused->giveAwayKeyboardFocus();
    }
}

int TKVAudioProcessorEditor::getTheme() const noexcept
{
    return resolvedTheme (mPrefs, mSystemDarkMode);
}

void TKVAudioProcessorEditor::setDarkMode (int pref)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Stored first, since getTheme works the theme out from the preference.
    mPrefs.darkMode.set (mPrefs.darkMode.fromStored (pref));
    const int theme = getTheme();
    mSketch.pendingDarkMode.set (theme);
    mMainLayer.setTheme (theme);
    mAdvancedLayer.setTheme (theme);
    mLookAndFeel->setTheme (theme);
    sendLookAndFeelChange();
    applyDisplaySettings();
    // Comes after the layers have their new theme, because the layout picture is painted from
    // them.
    layoutContentChanged();
}

void TKVAudioProcessorEditor::darkModeSettingChanged()
{
    QMR_CHECK_MESSAGE_THREAD();
    // The system value is refreshed and the unchanged preference applied again. With the
    // preference On or Off this gives the same theme as before; only Auto follows the system.
    mSystemDarkMode = desktopDarkMode()();
    setDarkMode (int (mPrefs.darkMode.value));
}

TKVLanguage::Language TKVAudioProcessorEditor::getLanguage() const
{
    return languageOf (mPrefs);
}

void TKVAudioProcessorEditor::applyDisplaySettings()
{
    QMR_CHECK_MESSAGE_THREAD();
    TKVControl::DisplaySettings settings;
    settings.language = int32_t (getLanguage());
    settings.theme = getTheme();
    settings.hoverMarkers = mPrefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled;
    // mControls may hold empty entries, so the loops over it test each one.
    for (auto& control : mControls)
        if (control != nullptr)
            control->setDisplaySettings (settings);
}

void TKVAudioProcessorEditor::applyTooltipsPreference()
{
    QMR_CHECK_MESSAGE_THREAD();
    const bool on = mPrefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled;
    for (auto& control : mControls)
        if (control != nullptr)
            control->tooltipsEnabled.store (on);
    if (mHUD != nullptr)
        for (auto& button : mHUD->getButtons())
            button->setTooltipOnHover (on);
    for (TKVToolbar* bar :
         { static_cast<TKVToolbar*> (mMainToolbar.get()), static_cast<TKVToolbar*> (mBannerToolbar.get()) })
        if (bar != nullptr)
            for (const auto& entry : TKVToolbar::buttonTable())
                if (bar->hasButton (entry.first))
                    bar->getButton (entry.first).setTooltipOnHover (on);
    if (mTaskButtons != nullptr)
        for (auto id : { advancedControlsButton, pluginOptionsButton, currentSettingsButton, preReleaseButton })
            if (mTaskButtons->hasButton (id))
                mTaskButtons->getButton (id).setTooltipOnHover (on);
    if (mModalViewer != nullptr)
        mModalViewer->getDismissButton().setTooltipOnHover (on);
}

bool TKVAudioProcessorEditor::wheelMovesKind (TKVControlKind controlKind) noexcept
{
    using Kind = TKVControlKind;
    return controlKind == Kind::slider || controlKind == Kind::number || controlKind == Kind::list;
}

void TKVAudioProcessorEditor::applyScrollingPreference()
{
    QMR_CHECK_MESSAGE_THREAD();
    const bool on = mPrefs.scrolling.value == TKVUserPrefs::Scrolling::Enabled;
    // Both conditions must hold: turning the preference on does not give the wheel to kinds that
    // wheelMovesKind rejects.
    for (auto& control : mControls)
        if (control != nullptr)
            control->wheelEnabled.store (on && wheelMovesKind (control->description.controlKind));
}

void TKVAudioProcessorEditor::applyLockStates (const std::array<bool, 12>& locks)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Collects the lock states actually in effect. Parameter 0 cannot be locked, so a request for
    // it is ignored. A parameter without a control keeps the requested state, and one with a
    // control reports what its painter holds after the change.
    std::array<bool, 12> shown {};
    for (size_t i = 0; i < locks.size(); ++i)
    {
        const bool lockable = i != 0;
        TKVControl* control = i < mControls.size() ? mControls[i].get() : nullptr;
        if (control == nullptr)
        {
            shown[i] = lockable && locks[i];
            continue;
        }
        if (lockable && locks[i] != control->getPainter()->stagingData().locked)
        {
            control->setLocked (locks[i]);
            control->needsUpdate.store (true);
        }
        shown[i] = control->getPainter()->stagingData().locked;
    }
    // Writes the effective states back when they differ from the request. If entry 0 is requested
    // as locked while its control is unlocked, shown[0] is false and the stored state is corrected
    // to match.
    if (shown != locks)
        mProcessor->mPluginState.setParameterLockStates (shown);
}

void TKVAudioProcessorEditor::toggleParameterLock (int index)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Index 0 is refused here as well, in line with applyLockStates, and the upper bound protects
    // the array access below.
    if (index <= 0 || index >= TKVAudioProcessor::numParameters)
        return;
    // A disabled control keeps its lock state. A parameter without a control can still be toggled.
    if (size_t (index) < mControls.size() && mControls[size_t (index)] != nullptr
        && ! mControls[size_t (index)]->enabled.load())
        return;
    auto locks = mProcessor->getParameterLockStates();
    locks[size_t (index)] = ! locks[size_t (index)];
    // The new states are stored before they are shown, so that a correction made by
    // applyLockStates is the last write.
    mProcessor->mPluginState.setParameterLockStates (locks);
    applyLockStates (locks);
}

} // namespace juce
