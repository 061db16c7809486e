#include "ui/editor/TKVAudioProcessorEditor.h"

#include "ui/editor/TKVBannerToolbar.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVDiagnostic.h"
#include "ui/editor/TKVDiagnosticInfo.h"
#include "ui/editor/TKVMenuItemId.h"
#include "ui/editor/TKVSettingsUrl.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/sketch/GPUInfo.h"
#include "ui/sketch/TKVGLContextSettings.h"
#include "ui/toolkit/TKDrawingJSON.h"
#include "ui/toolkit/TKVClipboard.h"
#include "ui/toolkit/TKVHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace juce
{

namespace
{
// The drawing description, once per processor; a failure of the one-time
// primitive ends the process.
TKVAudioProcessor& initialiseDrawingDescription (TKVAudioProcessor& processor)
{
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
    if (! supportsFullGPUAcceleration() && prefs.gpuAcceleration.value == TKVUserPrefs::GPUAcceleration::Enabled)
        prefs.gpuAcceleration.set (TKVUserPrefs::GPUAcceleration::Reduced);
    return int (prefs.gpuAcceleration.value);
}

TKVLanguage::Language languageOf (const TKVUserPrefs& prefs)
{
    // The product's interface is in English only.
    static const TKVLanguage::Language supported[] = { TKVLanguage::English };
    const auto wanted = prefs.language.value;
    for (auto l : supported)
        if (l == wanted)
            return l;
    return TKVLanguage::English;
}

int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void clearRing (FunctionQueue<TKVAudioProcessorEditor>& ring) noexcept
{
    // Opening discards what is queued; the first tick or frame opens it again.
    const bool wasOpen = ring.isOpen();
    ring.open();
    if (! wasOpen)
        ring.close();
}
} // namespace

//==============================================================================
std::function<bool()>& TKVAudioProcessorEditor::desktopDarkMode()
{
    static std::function<bool()> query = [] { return Desktop::getInstance().isDarkModeActive(); };
    return query;
}

std::atomic<bool>& TKVAudioProcessorEditor::attachesGL()
{
#if QMR_EDITOR_WITHOUT_GL
    static std::atomic<bool> attaches { false };
#else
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
    const double base = paneOpen ? baseWidthOpen : baseWidthClosed;
    double s = std::isfinite (scale) ? double (scale) : 1.0;
    s = std::clamp (s, minimumUIScale / 100.0, maximumUIScale / 100.0);
    const double host = std::isfinite (hostScale) && hostScale > 0.0f ? double (hostScale) : 1.0;
    // Bounded before the conversion, so no host scale overflows the width.
    const double w = std::min (std::floor (std::max (0.0, host * s) * base), 65536.0);
    Size size;
    size.width = std::max (minimumWidth, int (w));
    size.height = int (std::floor (double (size.width) / base * baseHeight));
    size.uiScale = float (double (size.width) / base / host);
    return size;
}

TKVAudioProcessorEditor::ZoomSteps TKVAudioProcessorEditor::getZoomSteps (int current, unsigned minimumWidth,
                                                                          unsigned baseWidth)
{
    static constexpr int zooms[] = { 80, 100, 120, 140, 200 };
    std::vector<int> kept;
    for (int z : zooms)
        if (float (z) / 100.0f * float (baseWidth) >= float (minimumWidth))
            kept.push_back (z);

    ZoomSteps steps;
    if (kept.empty())
        return steps;
    steps.canZoomIn = current < kept.back();
    steps.canZoomOut = current > kept.front();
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
    for (auto* c : { &mAdvancedPane, &mContent, &mMainArea, &mSideStrip })
        c->setInterceptsMouseClicks (false, true);

    // Theme and scale into the shared look and feel.
    mLookAndFeel->setTheme (getTheme());
    mLookAndFeel->uiScale.store (mPrefs.uiScale.value);
    mTooltipWindow.setOpaque (false);

    auto& desktop = Desktop::getInstance();
    desktop.addFocusChangeListener (this);
    desktop.addDarkModeSettingListener (this);

    mModalViewer = std::make_unique<TKVModalViewer>();
    mModalViewer->getDismissButton().setTooltipOnHover (mPrefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled);

    processor.midiMapChanged.connect (this, &TKVAudioProcessorEditor::copyMidiMap);
    TKVAudioProcessor::editorHooks().tempo = [] (TKVAudioProcessorEditor* editor, double, double tempo) {
        editor->feedTempo (tempo);
    };

    createToolbars();

    mSketch.pendingLanguage.set (int32_t (getLanguage()));
    mSketch.pendingDarkMode.set (getTheme());
    mSketch.pendingMetering.set (mPrefs.metering.value == TKVUserPrefs::Metering::Enabled);
    mSketch.pendingDoubleClickKeyEntry.set (int32_t (mPrefs.doubleClickKeyEntry.value));
    mSketch.pendingIndex.set (-1);

    const bool open = mPrefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled
        || processor.mPluginState.mXml.getBoolAttribute ("AdvancedPaneIsOpen", false);
    setAdvancedPaneOpen (open, true);

    processor.mUndoManager.mUndoRedoStateChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setUndoRedoState);
    processor.mUndoManager.sendUndoRedoState();

    for (int i = 0; i < TKVAudioProcessor::numParameters; ++i)
        if (auto* p = processor.mParameters[size_t (i)])
            updateControl (i, p->getValue(), p->getValue());

    if (mHUD != nullptr)
        mHUD->valueSelected.connect (this, &TKVAudioProcessorEditor::setParameterFromHUD);

    const bool doubleClick = mPrefs.doubleClickKeyEntry.value == TKVUserPrefs::DoubleClickKeyEntry::DoubleClick;
    setWantsKeyboardFocus (! doubleClick);
    setMouseClickGrabsKeyboardFocus (! doubleClick);

    applyLockStates (processor.getParameterLockStates());
    copyMidiMap();

    feedTempo (120.0);

    TKVGLContextSettings::apply (mOpenGLContext);
    mOpenGLContext.setRenderer (this);
    if (attachesGL().load())
        mOpenGLContext.attachTo (*this);

    clearRing (processor.mEditorTimerQueue);
    clearRing (processor.mEditorRenderQueue);

    timerCallback();
    startTimer (1000 / 60);
}

TKVAudioProcessorEditor::~TKVAudioProcessorEditor()
{
    stopTimer();
    mClosing.store (true);
    mProcessor->mEditorTimerQueue.close();
    mProcessor->mEditorRenderQueue.close();

    auto& desktop = Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeDarkModeSettingListener (this);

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
    mContent.setBounds (0, 0, baseWidthClosed, baseHeight);
    mMainArea.setBounds (0, 0, 430, 430);
    mSideStrip.setBounds (430, 0, 62, baseHeight);
    mAdvancedPane.setBounds (baseWidthClosed, 0, 200, baseHeight);
    mSketch.setBounds (0, 0, baseWidthOpen, baseHeight);
    mMainLayer.setBounds (0, 0, baseWidthOpen, baseHeight);
    mAdvancedLayer.setBounds (0, 0, baseWidthOpen, baseHeight);

    mBannerToolbar = std::make_shared<TKVBannerToolbar>();
    mMainToolbar = std::make_shared<TKVMainToolbar>();
    mTaskButtons = std::make_shared<TKVTaskButtons>();
    mToolbars = { mBannerToolbar };
    mBannerToolbar->setBounds (TKVToolbar::barBounds (2).toNearestInt());
    mMainToolbar->setBounds (TKVToolbar::barBounds (1).toNearestInt());
    for (auto id : { currentSettingsButton, pluginOptionsButton, advancedControlsButton, preReleaseButton })
        mTaskButtons->addTaskButton (id);
    mTaskButtons->setBounds (430, 0, 62, baseHeight);
    mTaskButtons->clicked.connect (this, &TKVAudioProcessorEditor::handleTaskButton);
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
    mMainToolbar->setABState (false);
    mFocusRingParent->setBounds (0, 0, baseWidthOpen, baseHeight);
    mModalViewer->setBounds (0, 0, baseWidthOpen, baseHeight);

    mContent.addChild (unowned (mSketch), true);
    mContent.addChild (unowned (mAdvancedPane), false);
    mContent.addChild (unowned (mMainArea), true);
    mContent.addChild (unowned (mSideStrip), true);
    if (mHUD != nullptr)
        mContent.addChild (mHUD, true);
    mContent.addChild (mBannerToolbar, true);
    mContent.addChild (mMainToolbar, true);
    mContent.addChild (mTaskButtons, true);
    mContent.addChild (mFocusRingParent, true);
    mContent.addChild (unowned (*mModalViewer), false);
    addAndMakeVisible (mContent);
}

void TKVAudioProcessorEditor::updateControl (int index, float value, float)
{
    if (index < 0 || size_t (index) >= mControls.size() || mControls[size_t (index)] == nullptr)
        return;
    mSketch.writeParameterPair (index, value, value);
}

void TKVAudioProcessorEditor::setParameterFromHUD (int index, float value)
{
    if (index < 0 || index >= TKVAudioProcessor::numParameters)
        return;
    if (auto* p = mProcessor->mParameters[size_t (index)])
    {
        p->setValue (value);
        p->sendValueChangedMessageToListeners (value);
    }
}

void TKVAudioProcessorEditor::handleTaskButton (TKTaskButtonId id, int state)
{
    lastCommand = { 0, int (id), state };
}

void TKVAudioProcessorEditor::handleToolbarButton (unsigned state, unsigned id)
{
    lastCommand = { 1, int (id), int (state) };
}

void TKVAudioProcessorEditor::handleToolbarAltClick (unsigned id)
{
    lastCommand = { 2, int (id), -1 };
}

void TKVAudioProcessorEditor::handleToolbarCtrlClick (unsigned id)
{
    lastCommand = { 3, int (id), -1 };
}

void TKVAudioProcessorEditor::feedTempo (double tempo) noexcept
{
    if (mTempo.first)
    {
        mTempo.tempo = mTempo.previous = tempo;
        mTempo.first = false;
        mTempo.changed = true;
        return;
    }
    if (tempo == mTempo.tempo)
        return;
    mTempo.previous = mTempo.tempo;
    mTempo.tempo = tempo;
    (tempo > mTempo.previous ? mTempo.increased : mTempo.decreased) = true;
    mTempo.changed = true;
}

void TKVAudioProcessorEditor::copyMidiMap()
{
    mMidiMap = mProcessor->mPluginState.getMidiMap();
}

//==============================================================================
int TKVAudioProcessorEditor::getMinimumWidth() const noexcept
{
    return mProcessor->wrapperType == AudioProcessor::wrapperType_AAX ? minimumWidthAAX : minimumWidthOther;
}

void TKVAudioProcessorEditor::applySize (float scale, bool paneOpen)
{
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
    if (getWidth() != mTargetSize.width || getHeight() != mTargetSize.height)
        setSize (mTargetSize.width, mTargetSize.height);
    const float s = mHostScaleFactor.load() * mUIScaleFactor.load();
    mContent.setTransform (AffineTransform::scale (s));
}

void TKVAudioProcessorEditor::setScaleFactor (float newScale)
{
    if (! std::isfinite (newScale) || newScale <= 0.0f || newScale == mHostScaleFactor.load())
        return;
    mHostScaleFactor.store (newScale);
    applySize (float (mPrefs.uiScale.value) / 100.0f, mAdvancedPaneOpen);
}

void TKVAudioProcessorEditor::setUIScale (float percent)
{
    const int v = int (std::lround (std::isfinite (percent) ? std::clamp (percent, -1.0e6f, 1.0e6f) : 100.0f));
    mPrefs.uiScale.set (v);
    mLookAndFeel->uiScale.store (v);
    applySize (float (v) * 0.01f, mAdvancedPaneOpen);
}

void TKVAudioProcessorEditor::setAdvancedPaneOpen (bool open, bool force)
{
    if (! force && open == mAdvancedPaneOpen)
        return;
    mSketch.pendingAdvancedPane.set (open);
    const float scale = float (mPrefs.uiScale.value) / 100.0f;
    if (open)
    {
        for (auto& control : mControls)
            if (control != nullptr && (control->description.container == 2 || control->description.container == 3))
            {
                for (auto& a : control->getPainter()->animations)
                    a.skip.store (true);
                control->needsUpdate.store (true);
            }
        mAdvancedPane.setVisible (true);
        if (force && mTaskButtons != nullptr)
            mTaskButtons->getButton (advancedControlsButton).setState (1, false);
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
    mPrefs.darkMode.set (mPrefs.darkMode.fromStored (pref));
    const int theme = getTheme();
    mSketch.pendingDarkMode.set (theme);
    mMainLayer.setTheme (theme);
    mAdvancedLayer.setTheme (theme);
    mLookAndFeel->setTheme (theme);
    sendLookAndFeelChange();
    applyDisplaySettings();
    mLayoutImageDirty.store (true);
}

void TKVAudioProcessorEditor::darkModeSettingChanged()
{
    mSystemDarkMode = desktopDarkMode()();
    setDarkMode (int (mPrefs.darkMode.value));
}

TKVLanguage::Language TKVAudioProcessorEditor::getLanguage() const
{
    return languageOf (mPrefs);
}

void TKVAudioProcessorEditor::applyDisplaySettings()
{
    TKVControl::DisplaySettings settings;
    settings.language = int32_t (getLanguage());
    settings.theme = getTheme();
    settings.hoverMarkers = mPrefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled;
    for (auto& control : mControls)
        if (control != nullptr)
            control->setDisplaySettings (settings);
}

void TKVAudioProcessorEditor::applyLockStates (const std::array<bool, 12>& locks)
{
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
    if (shown != locks)
        mProcessor->mPluginState.setParameterLockStates (shown);
}

void TKVAudioProcessorEditor::toggleParameterLock (int index)
{
    if (index <= 0 || index >= TKVAudioProcessor::numParameters)
        return;
    if (size_t (index) < mControls.size() && mControls[size_t (index)] != nullptr
        && ! mControls[size_t (index)]->enabled.load())
        return;
    auto locks = mProcessor->getParameterLockStates();
    locks[size_t (index)] = ! locks[size_t (index)];
    mProcessor->mPluginState.setParameterLockStates (locks);
    applyLockStates (locks);
}

//==============================================================================
bool TKVAudioProcessorEditor::isInterestedInFileDrag (const StringArray& files)
{
    return files.size() == 1 && mSketch.isInterestedInFileDrag (files);
}

void TKVAudioProcessorEditor::filesDropped (const StringArray& files, int x, int y)
{
    if (files.size() == 1)
        mSketch.filesDropped (files, x, y);
}

void TKVAudioProcessorEditor::globalFocusChanged (Component*)
{
}

void TKVAudioProcessorEditor::timerCallback()
{
    auto& ring = mProcessor->mEditorTimerQueue;
    if (! ring.isOpen())
        ring.open();
    ring.drainCatching (this);

    mMainArea.updateFrame (false);
    mSideStrip.updateFrame (false);
    mAdvancedPane.updateFrame (false);
    mContent.updateFrame (false);
    mModalViewer->updateFrame (false);

    if (mGLState.load() == 1)
        mOpenGLContext.detach();
    else if (mOpenGLContext.isAttached() && steadyNanoseconds() - mLastRenderStart.load() >= 4000000)
        mOpenGLContext.triggerRepaint();

    mTempo.changed = mTempo.increased = mTempo.decreased = false;
    mTempo.previous = mTempo.tempo;
}

void TKVAudioProcessorEditor::newOpenGLContextCreated()
{
    releaseGPUObjects();
    mGPUContext = std::make_unique<TKVGPUContext>();
    mGPUContext->setContentScale (mUIScaleFactor.load());
    mLayoutImageDirty.store (true);
}

void TKVAudioProcessorEditor::renderOpenGL()
{
    mLastRenderStart.store (steadyNanoseconds());
    // A frame that began before the destructor closed the ring does not open it again.
    auto& ring = mProcessor->mEditorRenderQueue;
    if (! ring.isOpen() && ! mClosing.load())
        ring.open();
    if (ring.isOpen())
        ring.drainCatching (this);

    mRenderUIScale = mUIScaleFactor.load();
    mRenderHostScale = mHostScaleFactor.load();
    gl::glClearColor (0x33 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f, 1.0f);
    gl::glClear (gl::GL_COLOR_BUFFER_BIT);
    mGLState.store (2);
}

void TKVAudioProcessorEditor::openGLContextClosing()
{
    releaseGPUObjects();
}

void TKVAudioProcessorEditor::releaseGPUObjects()
{
    mLayoutImage = Image();
    if (auto* sketch = mSketch.getSketch())
        sketch->releaseGPUResources();
    if (mGPUContext != nullptr)
        mGPUContext->releaseResources();
}

//==============================================================================
// Settings, language and diagnostics menus

namespace
{
// The languages this product offers, in menu order.
constexpr TKVLanguage::Language productLanguages[] = { TKVLanguage::English };

// The window sizes of the size submenu, in percent; action codes follow from 18.
constexpr int windowSizes[] = { 80, 100, 120, 140, 200 };

String displayName (const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id)
{
    return String::fromUTF8 (prefs.getPrefDisplayName (id).c_str());
}

String valueName (const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id, int value)
{
    return String::fromUTF8 (prefs.getPrefValueName (id, value).c_str());
}

void addChoiceSubMenu (PopupMenu& menu, const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id, int action, int current)
{
    PopupMenu sub;
    for (int v : { 0, 1 })
        sub.addItem (menuItemId (action, v), valueName (prefs, id, v), true, current == v);
    menu.addSubMenu (displayName (prefs, id), sub);
}
} // namespace

std::function<bool()>& TKVAudioProcessorEditor::systemHasDarkModeSetting()
{
    // JUCE follows the desktop's colour scheme here, so Auto can be chosen.
    static std::function<bool()> query = [] { return true; };
    return query;
}

PopupMenu TKVAudioProcessorEditor::buildSettingsMenu()
{
    using P = TKVUserPrefs::Prefs;
    const auto& prefs = mPrefs;
    PopupMenu menu;

    menu.addItem (menuItemId (11, 0), displayName (prefs, P::AlwaysOpenAdvPane), true,
                  prefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled);
    addChoiceSubMenu (menu, prefs, P::Granularity, 16, int (prefs.granularity.value));
    addChoiceSubMenu (menu, prefs, P::DoubleClickKeyEntry, 12, int (prefs.doubleClickKeyEntry.value));

    const int darkMode = int (prefs.darkMode.value);
    if (systemHasDarkModeSetting()())
    {
        PopupMenu sub;
        const char* names[] = { "Off", "On", "Auto" };
        for (int v = 0; v < 3; ++v)
            sub.addItem (menuItemId (25, v), names[v], true, darkMode == v);
        menu.addSubMenu (displayName (prefs, P::DarkMode), sub);
    }
    else
    {
        menu.addItem (menuItemId (25, darkMode == 1 ? 0 : 1), "Enable " + displayName (prefs, P::DarkMode), true,
                      darkMode == 1);
    }

    const struct
    {
        P id;
        int action;
        bool on;
    } toggles[] = {
        { P::Metering, 13, prefs.metering.value == TKVUserPrefs::Metering::Enabled },
        { P::Scrolling, 14, prefs.scrolling.value == TKVUserPrefs::Scrolling::Enabled },
        { P::Tooltips, 15, prefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled },
        { P::HoverMarkers, 17, prefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled },
    };
    for (const auto& t : toggles)
        menu.addItem (menuItemId (t.action, 0), displayName (prefs, t.id), true, t.on);

    {
        // A stored mode other than the running one takes effect when the editor is opened next.
        const int stored = int (prefs.gpuAcceleration.value);
        PopupMenu sub;
        const char* names[] = { "Reduced", "Enabled" };
        for (int v = 0; v < 2; ++v)
        {
            String text (names[v]);
            if (v == stored && stored != mGPUAcceleration)
                text << " (Reopen to Update)";
            sub.addItem (menuItemId (28, v), text, v == 0 || supportsFullGPUAcceleration(), v == stored);
        }
        menu.addSubMenu (displayName (prefs, P::GPUAcceleration), sub);
    }

    {
        const int stored = prefs.uiScale.value;
        PopupMenu sub;
        bool anyTicked = false;
        for (size_t i = 0; i < std::size (windowSizes); ++i)
        {
            const bool ticked = stored == windowSizes[i];
            anyTicked = anyTicked || ticked;
            sub.addItem (menuItemId (18 + int (i), 0), valueName (prefs, P::UIScale, windowSizes[i]), true, ticked);
        }
        if (! anyTicked)
        {
            sub.addSeparator();
            sub.addItem (-1, valueName (prefs, P::UIScale, stored), false, true);
        }
        menu.addSubMenu (displayName (prefs, P::UIScale), sub);
    }

    sortMenuItems (menu);
    return menu;
}

void TKVAudioProcessorEditor::sortMenuItems (PopupMenu& menu)
{
    std::vector<PopupMenu::Item> items;
    for (PopupMenu::MenuItemIterator it (menu, false); it.next();)
        items.push_back (it.getItem());
    std::sort (items.begin(), items.end(), [] (const PopupMenu::Item& a, const PopupMenu::Item& b) {
        return a.text.compareNatural (b.text, false) < 0;
    });
    PopupMenu sorted;
    for (auto& item : items)
        sorted.addItem (std::move (item));
    menu = std::move (sorted);
}

PopupMenu TKVAudioProcessorEditor::buildLanguageMenu()
{
    PopupMenu menu;
    const auto current = getLanguage();
    for (auto language : productLanguages)
        menu.addItem (menuItemId (23, int (language)), String::fromUTF8 (TKVLanguage::getNativeName (language).c_str()),
                      true, language == current);
    return menu;
}

PopupMenu TKVAudioProcessorEditor::buildDiagnosticsMenu()
{
    // The menu may outlive the editor: a click after the host closed it copies nothing.
    Component::SafePointer<TKVAudioProcessorEditor> safe (this);
    auto panel = TKVDiagnostic::getPopupMenu (getDiagnosticInfo (true), mCPUUsage[0], mCPUUsage[1], getLookAndFeel(),
                                              [safe] {
                                                  if (auto* editor = safe.getComponent())
                                                      editor->copyDiagnosticsToClipboard();
                                              });
    PopupMenu menu;
    menu.addCustomItem (menuItemId (26, 0), std::move (panel));
    return menu;
}

std::map<std::string, String> TKVAudioProcessorEditor::getDiagnosticInfo (bool brief)
{
    TKVDiagnosticInfo::Sources sources;
    sources.wrapperType = mProcessor->wrapperType;
    if (mLastAudioParams.set)
        sources.audio = &mLastAudioParams.params;
    sources.displayScale = TKVHelpers::getDisplayScale (this);
    sources.hostScale = mHostScaleFactor.load();
    if (mPresetController != nullptr)
        sources.presets = &mPresetController->getPresets();
    sources.prefs = &mPrefs;
    if (! brief)
    {
        sources.system = TKVDiagnosticInfo::System::fromJuce();
        sources.settingsUrl = TKVSettingsUrl::makeSettingsUrl (TKVSettingsUrl::currentValues (*mProcessor).data());
    }
    return TKVDiagnosticInfo::collect (sources, brief);
}

void TKVAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    const auto facts = getDiagnosticInfo (false);
    const auto audio = mCPUUsage[0];
    const auto render = mCPUUsage[1];
    TKVClipboard::copy (TKVDiagnostic::toPlainText (TKVDiagnostic::makeTextRuns (facts, audio, render, false)));
}

} // namespace juce
