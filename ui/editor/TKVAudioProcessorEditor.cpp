#include "ui/editor/TKVAudioProcessorEditor.h"

#include "product/range/TKVParameterRange.h"
#include "ui/editor/TKVBannerToolbar.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVDiagnostic.h"
#include "ui/editor/TKVDiagnosticInfo.h"
#include "ui/editor/TKVMenuItemId.h"
#include "ui/editor/TKVPresetModal.h"
#include "ui/editor/TKVSettingsUrl.h"
#include "ui/editor/TKVTaskButtons.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"
#include "product/TKVProductStrings.h"
#include "ui/sketch/GPUInfo.h"
#include "ui/sketch/TKVGLContextSettings.h"
#include "ui/sketch/TKVRenderContext.h"
#include "ui/toolkit/TKDrawingJSON.h"
#include "ui/toolkit/TKVBrowserLauncher.h"
#include "ui/toolkit/TKVClipboard.h"
#include "ui/toolkit/TKVHelpers.h"
#include "ui/toolkit/TKVBlankControl.h"
#include "ui/toolkit/TKVIndexedControl.h"
#include "ui/toolkit/TKVNumberControl.h"
#include "ui/toolkit/TKVPopupMenu.h"
#include "ui/toolkit/TKVRangeControl.h"
#include "ui/toolkit/TKVSketchControl.h"
#include "ui/toolkit/TKVSlider.h"
#include "ui/toolkit/TKVToggle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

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
    std::vector<int> kept;
    for (int z : TKVUserPrefs::UIScalePref::steps)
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
    installHooks();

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
    const bool tooltips = mPrefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled;

    mContent.setBounds (0, 0, baseWidthClosed, baseHeight);
    mMainArea.setBounds (0, 0, 430, 430);
    mAdvancedPane.setBounds (baseWidthClosed, 0, 200, baseHeight);
    mSideStrip.setBounds (430, 0, 62, baseHeight);
    mContent.setInterceptsMouseClicks (false, true);
    mMainLayer.setBounds (0, 0, baseWidthOpen, baseHeight);
    mAdvancedLayer.setBounds (0, 0, baseWidthOpen, baseHeight);

    createControls();

    mSketch.setBounds (0, 0, baseWidthOpen, baseHeight);
    mContent.addChild (unowned (mSketch), true);
    mContent.addChild (unowned (mAdvancedPane), false);
    mContent.addChild (unowned (mMainArea), true);
    mContent.addChild (unowned (mSideStrip), true);
    addAndMakeVisible (mContent);

    mHUD = std::make_shared<TKVHUDControl> (productHUDLayout());
    mHUD->setBounds (productHUDLayout().bounds.toType<int>());
    mHUD->setLanguage (getLanguage());
    for (const auto& b : mHUD->getButtons())
        b->setTooltipOnHover (tooltips);
    mContent.addChild (mHUD, true);

    mBannerToolbar = std::make_shared<TKVBannerToolbar>();
    mBannerToolbar->setBounds (TKVToolbar::barBounds (2).toNearestInt());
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
    mPresetView->closeRequested.connect (
        this, static_cast<void (TKVAudioProcessorEditor::*)()> (&TKVAudioProcessorEditor::popModal));
    mPresetView->menuShown.connect (this, &TKVAudioProcessorEditor::setMenuOpen);
    mContent.addChild (mPresetView, false);

    mMainToolbar = std::make_shared<TKVMainToolbar>();
    mMainToolbar->setABState (mProcessor->mParameterManager.getABSlot() != 0);
    mMainToolbar->setBounds (TKVToolbar::barBounds (1).toNearestInt());
    mMainToolbar->setModified (mPresetController->isModified());
    mMainToolbar->setPresetName (presetName, false);
    mPresetController->mNameChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setPresetName);
    mPresetController->mModifiedChanged.connect (mMainToolbar.get(), &TKVMainToolbar::setModified);
    mContent.addChild (mMainToolbar, true);

    for (TKVToolbar* bar :
         { static_cast<TKVToolbar*> (mMainToolbar.get()), static_cast<TKVToolbar*> (mBannerToolbar.get()) })
        for (const auto& [id, row] : TKVToolbar::buttonTable())
            if (bar->hasButton (id))
            {
                auto& b = bar->getButton (id);
                b.setTooltipOnHover (tooltips);
                b.clicked.connect (this, &TKVAudioProcessorEditor::handleToolbarButton);
                b.altClicked.connect (this, &TKVAudioProcessorEditor::handleToolbarAltClick);
                b.ctrlClicked.connect (this, &TKVAudioProcessorEditor::handleToolbarCtrlClick);
            }

    if (const auto index = mPresetController->findPresetIndex (uuid); index.isValid())
    {
        mPresetController->loadPreset (index.get(), 0, false);
        bool modified = false;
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
    for (auto id : { currentSettingsButton, pluginOptionsButton, advancedControlsButton, preReleaseButton })
        if (mTaskButtons->hasButton (id))
            mTaskButtons->getButton (id).setTooltipOnHover (tooltips);
    mTaskButtons->clicked.connect (this, &TKVAudioProcessorEditor::handleTaskButton);
    mContent.addChild (mTaskButtons, true);

    mFocusRingParent->setBounds (0, 0, baseWidthOpen, baseHeight);
    mContent.addChild (mFocusRingParent, true);
    mModalViewer->setBounds (0, 0, baseWidthOpen, baseHeight);
    mContent.addChild (unowned (*mModalViewer), false);
    addAndMakeVisible (mContent);

    mModalViewer->dismissRequested.connect (
        this, static_cast<void (TKVAudioProcessorEditor::*)()> (&TKVAudioProcessorEditor::popModal));
}

//==============================================================================
// Modal state

namespace
{
bool sameSettings (const TKVModalViewer::ModalSettings& a, const TKVModalViewer::ModalSettings& b)
{
    return a.settings.size() == b.settings.size()
        && std::equal (a.settings.begin(), a.settings.end(), b.settings.begin(),
                       [] (const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; })
        && a.dismissable == b.dismissable;
}
} // namespace

void TKVAudioProcessorEditor::setModal (TKVModalState state, bool push, const TKVModalViewer::ModalSettings& settings)
{
    if (int32_t (state) == mModalState.load() && sameSettings (settings, mModalSettings))
        return;

    // A dialog covered by another comes back as it was left.
    TKVModalViewer::ModalSettings covered = mModalSettings;
    if (push && mModalState.load() == presetDialogModal)
        if (const auto shown = std::dynamic_pointer_cast<TKVPresetModal> (mModalViewer->getContent()))
            covered = shown->getRequestAsShown();

    switch (state)
    {
        case noModal:
            mPresetView->setVisible (false);
            closeModalContent();
            if (mMainToolbar->hasButton (presetsButton))
                mMainToolbar->getButton (presetsButton).setState (0, false);
            break;
        case presetBrowserModal:
            closeModalContent();
            mPresetView->setVisible (true);
            for (auto& control : mControls)
                if (control->description.container == 0)
                    control->setMidiLearnHighlight (true);
            break;
        case presetDialogModal:
        {
            mPresetView->setVisible (false);
            const auto values = TKVSettingsUrl::currentValues (*mProcessor);
            const String link = TKVSettingsUrl::makeSettingsUrl (values.data());
            auto dialog = createPresetModal (mPresetController, values, link, settings, mContent.getWidth());
            if (dialog != nullptr)
            {
                dialog->closeRequested.connect (this, &TKVAudioProcessorEditor::closeDialogLater);
                dialog->dialogRequested.connect (this, &TKVAudioProcessorEditor::requestDialog);
                showModalContent (dialog, 0.925f, settings);
            }
            else
            {
                closeModalContent();
            }
            break;
        }
    }

    if (push)
        mModalStack.push_back ({ mModalState.load(), std::move (covered) });
    mModalState.store (int32_t (state));
    mModalSettings = settings;
}

void TKVAudioProcessorEditor::popModal()
{
    if (mModalStack.empty())
    {
        setModal (noModal, false, {});
        return;
    }
    const ModalEntry entry = mModalStack.back();
    mModalStack.pop_back();
    setModal (TKVModalState (entry.state), false, entry.settings);
}

void TKVAudioProcessorEditor::popModal (unsigned count)
{
    // The levels in between are dropped unshown: only the last one is built.
    for (; count > 1 && ! mModalStack.empty(); --count)
        mModalStack.pop_back();
    for (; count > 0; --count)
        popModal();
}

void TKVAudioProcessorEditor::requestDialog (const TKVModalViewer::ModalSettings& settings)
{
    setModal (presetDialogModal, true, settings);
}

void TKVAudioProcessorEditor::closeDialogLater (unsigned count)
{
    // The dialog is still inside its own emission; it must outlive it.
    std::weak_ptr<Component> dialog = mModalViewer->getContent();
    MessageManager::callAsync ([editor = Component::SafePointer<TKVAudioProcessorEditor> (this), dialog, count] {
        if (editor == nullptr)
            return;
        const auto shown = dialog.lock();
        if (shown != nullptr && shown == editor->mModalViewer->getContent())
            editor->popModal (count);
    });
}

void TKVAudioProcessorEditor::closeModalContent()
{
    // Before hiding, so that the focus leaving the panel may come to the editor as before.
    mModalShown = false;
    mModalFocus = nullptr;
    updateWantsKeyboardFocus();
    mModalViewer->setVisible (false);
    mModalViewer->open.store (false);
    mModalViewer->closeContent();
    for (auto& control : mControls)
        control->setMidiLearnHighlight (false);
}

void TKVAudioProcessorEditor::showModalContent (std::shared_ptr<Component> content, float sizeFactor,
                                                TKVModalViewer::ModalSettings settings)
{
    mModalViewer->closeContent();
    mModalViewer->getPainter()->sizeFactor.store (sizeFactor);
    mModalViewer->markDirty();
    mModalViewer->setModalSettings (settings);
    mModalViewer->showContent (std::move (content));
    const int width = mAdvancedPaneOpen ? baseWidthOpen : baseWidthClosed;
    mModalViewer->setBounds (0, 0, width, baseHeight);
    mModalViewer->getDismissButton().setBounds (width - 32, 4, 28, 28);
    mModalViewer->setVisible (true);
    mModalViewer->open.store (true);
    mModalShown = true;
    mModalFocus = nullptr;
    updateWantsKeyboardFocus();
    // The panel's first focus entry takes the keys, so that typing and Tab stay inside it.
    if (auto* entry = modalFocusEntry())
        entry->grabKeyboardFocus();
    for (auto& control : mControls)
        control->setMidiLearnHighlight (true);
}

Component* TKVAudioProcessorEditor::modalFocusEntry() const
{
    if (! mModalShown || ! mModalViewer->isShowing())
        return nullptr;
    const auto& shown = mModalViewer->getContent();
    if (shown == nullptr)
        return mModalViewer.get();
    if (auto* last = mModalFocus.getComponent();
        last != nullptr && shown->isParentOf (last) && last->isShowing() && last->getWantsKeyboardFocus())
        return last;
    if (const auto traverser = shown->createKeyboardFocusTraverser())
        if (auto* first = traverser->getDefaultComponent (shown.get()); first != nullptr && first->isShowing())
            return first;
    return mModalViewer.get();
}

//==============================================================================
// Controls, HUD and preset view

HUDLayout TKVAudioProcessorEditor::productHUDLayout()
{
    return ::hudLayout;
}

namespace
{
AudioProcessorEditor* createProductEditor (TKVAudioProcessor& processor)
{
    return new TKVAudioProcessorEditor (processor);
}
} // namespace

void TKVAudioProcessorEditor::installHooks()
{
    static const bool installed = [] {
        auto& hooks = TKVAudioProcessor::editorHooks();
        hooks.create = &createProductEditor;
        hooks.tempo = [] (TKVAudioProcessorEditor* editor, double, double tempo) { editor->feedTempo (tempo); };
        hooks.sketchTransport = [] (TKVAudioProcessorEditor* editor, double ppq, double tempo) {
            editor->mSketch.transport.update (ppq, tempo);
        };
        hooks.sketchRedraw = [] (TKVAudioProcessorEditor* editor) {
            if (auto* sketch = editor->mSketch.getSketch())
                sketch->fullRefresh = true;
        };
        hooks.sketchReset = [] (TKVAudioProcessorEditor* editor) {
            if (auto* sketch = editor->mSketch.getSketch())
            {
                sketch->resetElements();
                editor->mSketch.applyAllSettings();
            }
        };
        return true;
    }();
    ignoreUnused (installed);
}

void TKVAudioProcessorEditor::createControls()
{
    std::map<int32_t, std::shared_ptr<Component>> byFocus;
    auto parameterAt = [this] (uint32_t i) -> TKVAudioParameter& {
        auto* p = mProcessor->mParameters.at (i);
        if (p == nullptr)
            throw std::logic_error ("TKVAudioProcessorEditor: a parameter is missing");
        return *p;
    };
    auto connect = [this] (TKVControl& c) {
        c.popupSignal.connect (this, &TKVAudioProcessorEditor::setMenuOpen);
        c.abSignal.connect (this, &TKVAudioProcessorEditor::handleABAction);
    };

    for (uint32_t w = 0; w < uint32_t (TKVAudioProcessor::numParameters); ++w)
    {
        const TKVControlDescription row = TKVControlDescription::forIndex (w);
        TKVAudioParameter& parameter = parameterAt (w);
        std::shared_ptr<TKVControl> control;
        switch (row.controlKind)
        {
            case 0:
                if (row.rangePartner >= 0 && w + 1 < uint32_t (TKVAudioProcessor::numParameters))
                {
                    auto range = std::make_shared<TKVRangeControl> (parameter, w, parameterAt (w + 1), w + 1);
                    range->setBounds (row.bounds.toType<int>());
                    for (TKVSlider* s : { &range->getLower(), &range->getUpper() })
                    {
                        connect (*s);
                        mControls.push_back (std::shared_ptr<TKVControl> (range, s));
                    }
                    byFocus[row.row.focusPosition] = range;
                    ++w;
                    continue;
                }
                control = std::make_shared<TKVSlider> (parameter, w, 0, row.thumbThickness);
                break;
            case 1:
            case 2:
            case 3:
            case 13: control = std::make_shared<TKVIndexedControl> (parameter, w); break;
            case 6: control = std::make_shared<TKVNumberControl> (parameter, w); break;
            case 7:
            case 8: control = std::make_shared<TKVToggle> (parameter, w, row.toggleBoxes); break;
            case 11: control = std::make_shared<TKVBlankControl> (parameter, w); break;
            case 12:
                control = std::make_shared<TKVSketchControl> (parameter, w, &mSketch);
                mSketch.sketchControls.push_back (control);
                break;
            default: continue;
        }
        control->setBounds (row.bounds.toType<int>());
        connect (*control);
        mControls.push_back (control);
        byFocus[row.row.focusPosition] = control;
    }

    for (auto& [position, component] : byFocus)
        placeControl (component);

    const int keyEntry = int (mPrefs.doubleClickKeyEntry.value);
    const bool scrolling = mPrefs.scrolling.value == TKVUserPrefs::Scrolling::Enabled;
    const bool tooltips = mPrefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled;
    const bool coarse = mPrefs.granularity.value == TKVUserPrefs::Granularity::Coarse;
    for (auto& control : mControls)
    {
        control->keyboardFocusMode = keyEntry;
        control->setMouseClickGrabsKeyboardFocus (keyEntry != 1);
        const int kind = control->description.controlKind;
        control->wheelEnabled.store (scrolling && (kind == 0 || kind == 6 || kind == 13));
        control->tooltipsEnabled.store (tooltips);
        control->coarseGranularity = coarse ? 1 : 0;
    }

    applyDisplaySettings();
}

void TKVAudioProcessorEditor::placeControl (std::shared_ptr<Component> component)
{
    const TKVControl* control = dynamic_cast<TKVControl*> (component.get());
    if (auto* range = dynamic_cast<TKVRangeControl*> (component.get()))
        control = &range->getLower();
    if (control == nullptr)
        return;

    TKVMetaComponent* container = nullptr;
    switch (control->description.container)
    {
        case 0: container = &mMainArea; break;
        case 1: container = &mSideStrip; break;
        case 2:
        case 3: container = &mAdvancedPane; break;
        default: return;
    }
    // The container's position within the editor: its own and its parents'.
    Point<int> origin;
    for (Component* c = container; c != nullptr && c != this; c = c->getParentComponent())
        origin += c->getPosition();
    component->setTopLeftPosition (component->getPosition() - origin);
    container->addChild (std::move (component), true);
}

void TKVAudioProcessorEditor::updateControl (int index, float value, float previous)
{
    if (index < 0 || size_t (index) >= mControls.size() || mControls[size_t (index)] == nullptr)
        return;
    TKVControl& control = *mControls[size_t (index)];

    bool changed = false;
    if (value != control.value.load())
    {
        changed = true;
        control.value.store (value);
        control.getPainter()->writeData()->value = value;
        triggerAnimation (control.getPainter()->animations, TKVControl::valueAnimation);
        control.valueChanged();
        control.markDirty();
        control.textDirty.store (true);
    }

    mSketch.writeParameterPair (index, value, previous);

    if (mHUD != nullptr)
    {
        const auto& rows = mHUD->getLayout().buttons;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            if (rows[r].parameterIndex != index)
                continue;
            float real = convertFrom0to1AndSnap (uint32_t (index), value);
            unsigned state = 0;
            if (rows[r].remember)
            {
                if (rows[r].items.size() > 1 && real == rows[r].items[1].value)
                    state = 1;
                else
                    mHUD->setRememberedValue (r, real);
            }
            else
            {
                state = unsigned (std::max (0, int (real)));
            }
            mHUD->getButtons()[r]->setState (state, false);
            mHUD->updateTooltip (int (state), int (r));
            break;
        }
    }

    updateValueVisibility (index, value);
    updateLinkedStates (index, value);
    mPresetController->updateModifiedState (QMRChecked<unsigned int> (unsigned (index)), QMRChecked<float> (value));

    const int container = control.description.container;
    if (! mAdvancedPaneOpen && changed && (container == 2 || container == 3) && mTaskButtons != nullptr
        && mTaskButtons->hasButton (advancedControlsButton))
        mTaskButtons->getButton (advancedControlsButton).triggerPulse();
}

void TKVAudioProcessorEditor::updateValueVisibility (int index, float value)
{
    const auto& row = mControls[size_t (index)]->description;
    if (row.showLists.empty() || row.hideLists.empty())
        return;
    const int n = int (convertFrom0to1AndSnap (uint32_t (index), value));
    if (n < 0 || size_t (n) >= row.showLists.size() || size_t (n) >= row.hideLists.size())
        return;
    auto setShown = [this] (const std::vector<int32_t>& list, bool shown) {
        for (const int32_t i : list)
            if (i >= 0 && size_t (i) < mControls.size())
                mControls[size_t (i)]->setVisible (shown);
    };
    setShown (row.hideLists[size_t (n)], false);
    setShown (row.showLists[size_t (n)], true);
}

void TKVAudioProcessorEditor::updateLinkedStates (int index, float value)
{
    const auto& row = mControls[size_t (index)]->description;
    const auto entryFor = [&] (const std::map<float, std::vector<int32_t>>& table) -> const std::vector<int32_t>* {
        const auto it = table.find (convertFrom0to1AndSnap (uint32_t (index), value));
        return it != table.end() ? &it->second : nullptr;
    };
    const auto lists = [] (const std::vector<int32_t>* entry, int32_t i) {
        return entry != nullptr && std::find (entry->begin(), entry->end(), i) != entry->end();
    };

    if (! row.deactivationTable.empty())
    {
        const auto* entry = entryFor (row.deactivationTable);
        for (const int32_t t : row.deactivationTargets)
        {
            if (t < 0 || size_t (t) >= mControls.size())
                continue;
            const bool deactivate = lists (entry, t);
            if (mControls[size_t (t)]->deactivatedBy[size_t (index)].exchange (deactivate) != deactivate)
                mControls[size_t (t)]->updateInactiveState();
        }
    }

    for (size_t i = 0; i < mControls.size(); ++i)
        for (const uint32_t b : mControls[i]->description.linkedIndices)
        {
            if (b >= mControls.size() || mControls[b]->description.inactiveThroughLinks != 1)
                continue;
            auto& links = mControls[b]->linkedParameters;
            const auto it = links.find (uint32_t (i));
            if (it == links.end())
                continue;
            const bool active = ! mControls[i]->inactive.load();
            if (it->second.exchange (active) != active)
                mControls[b]->updateInactiveState();
        }

    if (! row.highlightTable.empty())
    {
        const auto* entry = entryFor (row.highlightTable);
        TKVSketchPublic::Highlights map = mSketch.highlightMaps.staging();
        bool changed = false;
        for (const int32_t e : row.highlightTargets)
        {
            const bool highlighted = lists (entry, e);
            auto& sources = map[e];
            const auto it = sources.find (index);
            if (it == sources.end() || it->second != highlighted)
            {
                sources[index] = highlighted;
                changed = true;
            }
        }
        if (changed)
            mSketch.publishHighlights (std::move (map));
    }
}

void TKVAudioProcessorEditor::refreshAvailability()
{
    std::set<unsigned> hidden;
    for (auto& control : mControls)
    {
        control->refreshEnabled();
        control->setVisible (control->visibleSetting);
        if (control->parameter->mHidden.load())
            hidden.insert (control->index);
    }
    if (hidden == mHiddenParameters)
        return;
    mHiddenParameters = hidden;
    mMainLayer.setHiddenParameters (hidden);
    mAdvancedLayer.setHiddenParameters (hidden);
    layoutContentChanged();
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

void TKVAudioProcessorEditor::setMenuOpen (bool open)
{
    menuOpen = open || mEditorMenuOpen;
}

//==============================================================================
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
    if (mMidiLearnOverlay != nullptr)
        mMidiLearnOverlay->setBounds (0, 0, mContent.getWidth(), mContent.getHeight());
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
    layoutContentChanged();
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
// Timer and render callbacks

namespace
{
// The timer asks for a frame only when the last one began this long ago.
constexpr int64_t repaintIntervalNs = 4000000;
// Larger layout pictures are refused (the GL texture could not hold them).
constexpr int maximumLayoutSide = 16384;
// A frame redraws at most this many areas (each is one pass over the layers).
constexpr size_t maximumAreas = 6;

// Clips the areas to the window and joins those that overlap or nearly touch; while there are
// too many, joins the two whose union adds the least.
void mergeAreas (std::vector<Rectangle<int>>& areas, Rectangle<int> window)
{
    for (auto& a : areas)
        a = a.getIntersection (window);
    areas.erase (std::remove_if (areas.begin(), areas.end(), [] (const Rectangle<int>& a) { return a.isEmpty(); }),
                 areas.end());
    const auto size = [] (const Rectangle<int>& a) { return int64_t (a.getWidth()) * int64_t (a.getHeight()); };
    for (bool joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < areas.size() && ! joined; ++i)
            for (size_t j = i + 1; j < areas.size() && ! joined; ++j)
                if (areas[i].expanded (8).intersects (areas[j]))
                {
                    areas[i] = areas[i].getUnion (areas[j]);
                    areas.erase (areas.begin() + std::ptrdiff_t (j));
                    joined = true;
                }
        if (! joined && areas.size() > maximumAreas)
        {
            size_t bi = 0, bj = 1;
            int64_t least = std::numeric_limits<int64_t>::max();
            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j)
                {
                    const int64_t added = size (areas[i].getUnion (areas[j])) - size (areas[i]) - size (areas[j]);
                    if (added < least)
                    {
                        least = added;
                        bi = i;
                        bj = j;
                    }
                }
            areas[bi] = areas[bi].getUnion (areas[bj]);
            areas.erase (areas.begin() + std::ptrdiff_t (bj));
            joined = true;
        }
    }
}

// Appends the geometry and scaffold of every node, in tree order; true when a scaffold has
// content to repaint.
bool flattenNodes (const std::vector<TKVSkiaComponent::RenderNode>& nodes,
                   std::vector<TKVSkiaComponent::NodeGeometry>& geometry, std::vector<const void*>& scaffolds)
{
    bool dirty = false;
    for (const auto& node : nodes)
    {
        geometry.push_back (node.geometry);
        scaffolds.push_back (node.scaffold.get());
        dirty = (node.scaffold != nullptr && node.scaffold->dirty.load()) || dirty;
        dirty = flattenNodes (node.children, geometry, scaffolds) || dirty;
    }
    return dirty;
}

// Every field but the meter hub.
bool sameAudioParams (const TKVAudioProcessor::AudioParamsForUI& a,
                      const TKVAudioProcessor::AudioParamsForUI& b) noexcept
{
    return a.internalBlockSize == b.internalBlockSize && a.blockSize == b.blockSize
        && a.internalSampleRate == b.internalSampleRate && a.sampleRate == b.sampleRate
        && a.inputChannels == b.inputChannels && a.outputChannels == b.outputChannels && a.latency == b.latency
        && a.inputLayout == b.inputLayout && a.outputLayout == b.outputLayout;
}

// What the overlay draws when the frame's ring is not the overlay's.
const TKVFocusRing::Data& hiddenRing() noexcept
{
    static const TKVFocusRing::Data ring = [] {
        TKVFocusRing::Data r;
        r.owner = -1;
        r.dashOn = 4.0f;
        r.dashOff = 3.0f;
        r.cornerRadius = 3.0f;
        r.strokeWidth = 2.0f;
        return r;
    }();
    return ring;
}
} // namespace

bool TKVAudioProcessorEditor::isGLVersionSupported (const char* text) noexcept
{
    // Read by hand: strtod would follow the host's locale and stop at a decimal point.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    long major = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if ((major = major * 10 + (*text - '0')) > 3)
            return true;
    if (major < 3 || *text != '.')
        return false;
    // 3.f is at least 3.2 exactly when the fraction's first digit is 2 or more.
    const char first = text[1];
    return first >= '2' && first <= '9';
}

std::atomic<const char*>& TKVAudioProcessorEditor::glVersionOverride()
{
    static std::atomic<const char*> text { nullptr };
    return text;
}

void TKVAudioProcessorEditor::paintOverChildren (Graphics& g)
{
    if (mGLState.load() != 1)
        return;
    g.fillAll (Colour (0xff333333));
    g.setColour (Colours::white);
    g.setFont (Font (15.0f));
    g.drawFittedText ("This editor needs OpenGL 3.2.", getLocalBounds().reduced (8), Justification::centred, 1);
}

void TKVAudioProcessorEditor::timerCallback()
{
    auto& ring = mProcessor->mEditorTimerQueue;
    if (! ring.isOpen())
        ring.open();
    ring.drainCatching (this);

    takeAudioParams();

    bool dependency = false;
    for (int i = 0; i < TKVAudioProcessor::numParameters; ++i)
    {
        auto* view = mProcessor->mParametersUI[size_t (i)];
        float value = 0.0f, previous = 0.0f;
        if (view == nullptr || ! view->pollValueChange (value, previous))
            continue;
        updateControl (i, value, previous);
        const auto& control = size_t (i) < mControls.size() ? mControls[size_t (i)] : nullptr;
        dependency = dependency || (control != nullptr && ! control->description.dependants.empty());
    }

    if (mTempo.changed)
        for (auto& control : mControls)
            if (control != nullptr && control->tempoEntry)
            {
                control->tempo = mTempo.tempo;
                control->tempoValid = true;
            }

    if (dependency)
        refreshEnabledStates();

    mMainArea.updateFrame (false);
    mSideStrip.updateFrame (false);
    mAdvancedPane.updateFrame (false);

    auto* focused = Component::getCurrentlyFocusedComponent();
    const bool inside = focused != nullptr && (focused == this || isParentOf (focused));
    mFocusRingParent->setFocusedComponent (inside ? focused : nullptr);
    auto ringData = mFocusRingParent->getRing();

    mContent.updateFrame (false);
    mModalViewer->updateFrame (false);

    auto& frame = mFrames.write();
    frame.nodes.clear();
    TKVSkiaComponent::collectRenderNodes (frame.nodes, *this, {});
    frame.ringComponent = ringData != nullptr ? focused : nullptr;
    frame.ringData = std::move (ringData);
    frame.covered = mModalViewer->open;

    paintLayoutPicture();

    if (mGLState.load() == 1)
    {
        // From now on JUCE paints the editor, which then says why it is empty.
        if (mOpenGLContext.isAttached())
        {
            mOpenGLContext.detach();
            repaint();
        }
    }
    else
    {
        const bool change = frameMayChange (frame);
        mFrames.publish();
        if (change)
            mSettleTicks = 2;
        if (change || mSettleTicks > 0)
            mFrameWanted = true;
        if (! change && mSettleTicks > 0)
            --mSettleTicks;
        if (mFrameWanted && mOpenGLContext.isAttached()
            && steadyNanoseconds() - mLastRenderStart.load() >= repaintIntervalNs)
        {
            mFrameWanted = false;
            mFrameRequests.fetch_add (1);
            mOpenGLContext.triggerRepaint();
        }
    }
    mTicks.fetch_add (1);

    mTempo.changed = mTempo.increased = mTempo.decreased = false;
    mTempo.previous = mTempo.tempo;
}

bool TKVAudioProcessorEditor::frameMayChange (const Frame& frame)
{
    bool change = mRenderWantsFrame.exchange (false);
    change = mSketch.takeFrameRequest() || change;
    change = change || mProcessor->mEditorRenderQueue.size() > 0 || mProcessor->mAudioParamsForUI[1].hasNewRecord()
        || mGLState.load() != 2 || mLayoutImageDirty.load();

    const int paints = mLayoutPaints.load();
    change = change || paints != mLastLayoutPaints;
    mLastLayoutPaints = paints;
    if (const auto& hub = mLastAudioParams.params.meterMessaging)
    {
        const uint32_t pushes = hub->getPushCount();
        change = change || pushes != mLastMeterPushes;
        mLastMeterPushes = pushes;
    }

    const void* ring = frame.ringData.get();
    change = change || ring != mLastRing || frame.ringComponent != mLastRingComponent || frame.covered != mLastCovered;
    mLastRing = ring;
    mLastRingComponent = frame.ringComponent;
    mLastCovered = frame.covered;

    std::vector<TKVSkiaComponent::NodeGeometry> geometry;
    std::vector<const void*> scaffolds;
    geometry.reserve (mLastGeometry.size());
    scaffolds.reserve (mLastScaffolds.size());
    const bool dirty = flattenNodes (frame.nodes, geometry, scaffolds);
    change = change || dirty || geometry != mLastGeometry || scaffolds != mLastScaffolds;
    mLastGeometry = std::move (geometry);
    mLastScaffolds = std::move (scaffolds);
    return change;
}

void TKVAudioProcessorEditor::takeAudioParams()
{
    auto& buffer = mProcessor->mAudioParamsForUI[0];
    const bool fresh = buffer.hasNewRecord();
    const auto* record = buffer.read();
    if (record == nullptr || ! (fresh || ! mLastAudioParams.set))
        return;
    if (mLastAudioParams.set && sameAudioParams (*record, mLastAudioParams.params))
        return;
    mLastAudioParams.params = *record;
    mLastAudioParams.set = true;
    refreshAvailability();
}

void TKVAudioProcessorEditor::refreshEnabledStates()
{
    for (auto& control : mControls)
    {
        if (control == nullptr || control->parameter == nullptr)
            continue;
        const auto& p = *control->parameter;
        const bool on = p.mEnabled.load() && p.mLinkEnabled.load();
        if (on == control->enabled.load())
            continue;
        control->enabled.store (on);
        control->setEnabled (on);
        if (control->deactivatedBy[control->index].exchange (! on) != ! on)
            control->updateInactiveState();
    }
}

void TKVAudioProcessorEditor::layoutContentChanged()
{
    mLayoutContentChanges.fetch_add (1);
    mLayoutImageDirty.store (true);
}

bool TKVAudioProcessorEditor::picturePredicts (const LayoutPicture& picture, int width, int height, float scale) const
{
    return picture.predicted && picture.contentChanges == mLayoutContentChanges.load() && picture.image.isValid()
        && picture.image.getWidth() == width && picture.image.getHeight() == height && picture.scale == scale;
}

std::shared_ptr<TKVAudioProcessorEditor::LayoutPicture> TKVAudioProcessorEditor::paintPicture (int w, int h,
                                                                                               float scale)
{
    auto picture = std::make_shared<LayoutPicture>();
    picture->scale = scale;
    picture->contentChanges = mLayoutContentChanges.load();
    if (w > 0 && h > 0 && w <= maximumLayoutSide && h <= maximumLayoutSide)
    {
        Image image (Image::ARGB, w, h, true, SoftwareImageType());
        if (image.isValid())
        {
            Graphics g (image);
            g.addTransform (AffineTransform::scale (mUIScaleFactor.load() * scale));
            mAdvancedLayer.paintEntireComponent (g, false);
            mMainLayer.paintEntireComponent (g, false);
            picture->image = image;
        }
    }
    return picture;
}

void TKVAudioProcessorEditor::predictLayoutPicture()
{
    // Before the first frame asks, the picture is painted at the size the window will have, so
    // that the first frame can show it.
    auto* peer = getPeer();
    if (mLayoutPredicted || peer == nullptr || ! isShowing())
        return;
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (
        getTopLevelComponent()->getScreenBounds());
    if (display == nullptr)
        return;
    mLayoutPredicted = true;
    const auto area = peer->getComponent().getLocalArea (this, getLocalBounds()).withZeroOrigin() * display->scale;
    auto picture = paintPicture (area.getWidth(), area.getHeight(), float (display->scale) * mHostScaleFactor.load());
    picture->predicted = true;
    mLayoutPaints.fetch_add (1);
    mLayoutPicture.store (std::move (picture));
}

void TKVAudioProcessorEditor::paintLayoutPicture()
{
    const auto* request = mLayoutRequests.read();
    if (request == nullptr)
        return predictLayoutPicture();
    if (request->generation == mLayoutPainted)
        return;
    // A frame that met a host scale change half done (the new scale, the old
    // viewport) asks again at once: its request is not painted, unless it is
    // still the newest after two more frames began (frames run one after
    // another, so the first of them asked for what it saw).
    const auto frameStart = mLastRenderStart.load();
    if (request->generation != mLayoutSeen)
    {
        mLayoutSeen = request->generation;
        mLayoutFramesSeen = 0;
        mLayoutFrameStart = frameStart;
    }
    else if (frameStart != mLayoutFrameStart)
    {
        mLayoutFrameStart = frameStart;
        ++mLayoutFramesSeen;
    }
    if (! isLayoutRequestCurrent (*request) && mLayoutFramesSeen < 2)
        return;
    mLayoutPainted = request->generation;
    // The render thread takes a predicted picture that still fits.
    if (const auto current = mLayoutPicture.load();
        current != nullptr && picturePredicts (*current, request->width, request->height, request->scale))
        return;

    auto picture = paintPicture (request->width, request->height, request->scale);
    picture->generation = request->generation;
    mLayoutPaints.fetch_add (1);
    mLayoutPicture.store (std::move (picture));
}

bool TKVAudioProcessorEditor::isLayoutRequestCurrent (const LayoutRequest& request) const
{
    // The viewport is the editor's area on its window times the display
    // scale, and the request's scale the display scale times the host's.
    auto* peer = getPeer();
    const float host = mHostScaleFactor.load();
    if (peer == nullptr || ! (host > 0.0f))
        return true;
    const auto area = peer->getComponent().getLocalArea (this, getLocalBounds().toFloat());
    const float display = request.scale / host;
    return std::abs (float (request.width) - area.getWidth() * display) <= 1.5f
        && std::abs (float (request.height) - area.getHeight() * display) <= 1.5f;
}

void TKVAudioProcessorEditor::newOpenGLContextCreated()
{
    releaseGPUObjects();
    if (auto* sketch = mSketch.getSketch())
    {
        sketch->pixelScale = 0.0f;
        // The meters' listeners left the hub with the old context: a new
        // sketch of the same configuration registers them again.
        const auto params = mSketch.audioParams;
        const auto hub = mSketch.meterHub;
        mSketch.setAudioConfig ({}, {});
        mSketch.setAudioConfig (params, hub);
    }
    mGPUContext = std::make_unique<TKVGPUContext>();
    mGPUContext->setContentScale (mUIScaleFactor.load());
    mRedrawAll = true;
    mSketchScale = 0.0f;
    mLayoutImageDirty.store (true);
}

namespace
{
void clearTo (uint32_t argb)
{
    gl::glClearColor (float ((argb >> 16) & 0xFFu) / 255.0f, float ((argb >> 8) & 0xFFu) / 255.0f,
                      float (argb & 0xFFu) / 255.0f, 1.0f);
    gl::glClear (gl::GL_COLOR_BUFFER_BIT);
}
} // namespace

uint32_t TKVAudioProcessorEditor::windowClearColour() const
{
    if (OpenGLImageType::getFrameBufferFrom (mLayoutImage) == nullptr)
        return mLookAndFeel->palette.find (TKVColorPalette::backgroundColourId).first;
    return 0xFF333333u;
}

void TKVAudioProcessorEditor::renderOpenGL()
{
    using namespace gl;

    mLastRenderStart.store (steadyNanoseconds());
    CPUUsage* usage = mCPUUsage[1] != nullptr && mCPUUsage[1]->mEnabled.load() ? mCPUUsage[1].get() : nullptr;
    if (usage != nullptr)
        usage->beginMeasurement();

    // A frame that began before the destructor closed the ring does not open it again.
    auto& ring = mProcessor->mEditorRenderQueue;
    if (! ring.isOpen() && ! mClosing.load())
        ring.open();
    if (ring.isOpen())
        ring.drainCatching (this);

    takeSketchAudioParams();
    if (mSketch.getSketch() == nullptr)
    {
        if (++mFramesWithoutAudioParams > 6)
            mSketch.setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
    }
    else
        mFramesWithoutAudioParams = 0;

    mSketch.processMeterMessages();

    // A quad program that failed to compile or link would composite nothing: that is the
    // same as no OpenGL 3.2.
    if ((mGLState.load() != 2 && ! passesGLVersionTest()) || (mGPUContext != nullptr && ! mGPUContext->isUsable()))
    {
        mGLState.store (1);
        return;
    }

    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    mRenderUIScale = mUIScaleFactor.load();
    mRenderHostScale = mHostScaleFactor.load();
    const float renderingScale = float (mOpenGLContext.getRenderingScale());
    const float s = renderingScale * mRenderHostScale;
    if (mGPUContext != nullptr)
    {
        mGPUContext->setRenderScale (s);
        mGPUContext->setContentScale (mRenderUIScale);
    }

    if (mWindowTarget == nullptr)
        mWindowTarget = TKVRenderTarget::forWindow();
    mWindowTarget->x = 0.0f;
    mWindowTarget->y = 0.0f;
    mWindowTarget->width = float (w);
    mWindowTarget->height = float (h);
    if (mGPUContext != nullptr)
        mGPUContext->pushRenderTarget (mWindowTarget.get());
    const auto popTarget = [this] {
        if (mGPUContext != nullptr)
            mGPUContext->popRenderTarget();
    };

    glEnable (GL_MULTISAMPLE);
    // Until the first layout picture is uploaded the window shows its theme's background under the
    // controls, not the grey clear colour.
    const uint32_t clear = windowClearColour();
    const auto clearWindow = [clear] { clearTo (clear); };

    // The layout picture is asked for when the layers, the size or the scale
    // changed, and uploaded once the timer painted it; until then the last
    // one is drawn.
    bool dirty = mLayoutImageDirty.exchange (false);
    if (OpenGLImageType::getFrameBufferFrom (mLayoutImage) == nullptr && mLayoutUploaded == mLayoutGeneration)
        dirty = true;
    if (dirty || w != mLayoutImageSize.width || h != mLayoutImageSize.height || s != mRenderScale)
    {
        mLayoutImageSize = { w, h };
        mRenderScale = s;
        mLayoutRequests.write() = { w, h, s, ++mLayoutGeneration };
        mLayoutRequests.publish();
    }
    if (mLayoutUploaded != mLayoutGeneration)
        if (const auto picture = mLayoutPicture.load(); picture != nullptr
            && (picture->generation == mLayoutGeneration || picturePredicts (*picture, w, h, mRenderScale)))
        {
            mLayoutUploaded = mLayoutGeneration;
            if (updateLayoutImage (*picture) != 2)
            {
                mGLState.store (1);
                clearWindow();
                popTarget();
                return;
            }
            if (auto* sketch = mSketch.getSketch())
                sketch->fullRefresh = true;
            mRedrawAll = true;
        }

    const Frame* frame = mFrames.read();
    if (frame == nullptr || mGPUContext == nullptr)
    {
        clearWindow();
        popTarget();
        return;
    }

    const bool drawSketch = mGLState.load() == 2 && ! frame->covered;
    if (drawSketch)
    {
        if (auto* sketch = mSketch.getSketch())
        {
            // The sketch takes its pixel scale from these on set-up frames.
            sketch->interfaceScale = mRenderUIScale * mRenderHostScale;
            const float sketchScale = renderingScale * sketch->interfaceScale;
            if (sketchScale != mSketchScale)
            {
                mSketchScale = sketchScale;
                mSketch.needsGPUSetup = true;
            }
        }
        mSketch.applyPendingSettings (mOpenGLContext);
        mSketch.drawSketch();
    }

    const bool cached = ensureWindowCache (w, h);
    TKVRenderTarget& root = cached ? *mWindowCache : *mWindowTarget;
    drawDamagedAreas (*frame, root, drawSketch, w, h);
    if (drawSketch)
        mSketch.finishSketchFrame();

    if (cached && OpenGLImageType::getFrameBufferFrom (mLayoutImage) == nullptr)
    {
        // Until the layout picture is in, the window shows its background only: the editor
        // appears whole, not control by control.
        clearWindow();
    }
    else if (cached && mWindowCache->texture != nullptr)
    {
        // The window shows the cache as it is: copied, not blended.
        glDisable (GL_BLEND);
        mGPUContext->quad->draw (*mWindowCache->texture);
        glEnable (GL_BLEND);
    }
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mRenderWantsFrame.store (layersWantFrame (frame->nodes) || mLayoutUploaded != mLayoutGeneration
                             || mSketch.getSketch() == nullptr);
    popTarget();

    mGLState.store (2);
    mFramesRendered.fetch_add (1);
    if (frameComposited)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        frameComposited();
    }
    if (usage != nullptr)
        usage->endMeasurement (1, 60.0);
}

bool TKVAudioProcessorEditor::ensureWindowCache (int width, int height)
{
    if (mWindowCache != nullptr && mWindowCache->framebuffer != 0 && mWindowCache->texture != nullptr
        && mWindowCache->texture->name != 0 && int (mWindowCache->width) == width
        && int (mWindowCache->height) == height)
        return true;
    if (mWindowCache != nullptr)
        mWindowCache->releaseRequested.store (true);
    mWindowCache = std::make_shared<TKVRenderTarget> (0.0f, 0.0f, float (width), float (height));
    mGPUContext->addResource (mWindowCache);
    if (! mWindowCache->attachTexture())
    {
        mWindowCache->releaseRequested.store (true);
        mWindowCache.reset();
        return false;
    }
    // A new cache holds nothing yet.
    mTopLayers.clear();
    return true;
}

void TKVAudioProcessorEditor::drawDamagedAreas (const Frame& frame, TKVRenderTarget& root, bool drawSketch, int w,
                                                int h)
{
    using namespace gl;
    auto* gpu = mGPUContext.get();
    const Rectangle<int> window (0, 0, w, h);

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto overlayRing = mFocusRingParent->getRing();
    mFocusRingParent->updateRingData (overlayRing != nullptr && overlayRing == frame.ringData ? *frame.ringData
                                                                                              : hiddenRing());

    for (const auto& node : frame.nodes)
        if (node.scaffold != nullptr)
            node.scaffold->update (node);
    for (const auto& node : frame.nodes)
        if (node.scaffold != nullptr)
            node.scaffold->prepareTree (gpu);

    // What changed: the layers that were repainted, moved or restacked (where they were and
    // where they are), and the sketch elements drawn this frame.
    mDamage.clear();
    mNextLayerAreas.clear();
    collectDamage (frame.nodes, nullptr);
    std::swap (mLayerAreas, mNextLayerAreas);

    std::vector<const void*> top;
    top.reserve (frame.nodes.size());
    for (const auto& node : frame.nodes)
        top.push_back (node.scaffold.get());
    std::vector<const void*> shown;
    auto* sketch = drawSketch ? mSketch.getSketch() : nullptr;
    if (sketch != nullptr)
    {
        for (const auto& e : sketch->visibleElements)
            shown.push_back (e.get());
        for (const auto& area : sketch->drawnAreas)
            mDamage.push_back (area);
        mElementDraws.fetch_add (sketch->drawnAreas.size());
    }
    const bool everything = &root != mWindowCache.get() || top != mTopLayers || shown != mShownElements
        || sketch != mLastSketch || drawSketch != mLastSketchDrawn || mRedrawAll;
    mTopLayers = std::move (top);
    mShownElements = std::move (shown);
    mLastSketch = sketch;
    mLastSketchDrawn = drawSketch;
    mRedrawAll = false;
    if (everything)
        mDamage.assign (1, window);
    mergeAreas (mDamage, window);

    gpu->pushRenderTarget (&root);
    if (! mDamage.empty())
        mFramesDrawn.fetch_add (1);
    for (const auto& area : mDamage)
    {
        gpu->setClipArea (&area);
        clearTo (windowClearColour());
        drawLayoutImage (w, h);
        if (drawSketch)
        {
            mSketch.compositeSketch (&area);
            gpu->setClipArea (&area);
        }
        glEnable (GL_BLEND);
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const auto& node : frame.nodes)
            if (node.scaffold != nullptr)
                node.scaffold->composite (gpu);
    }
    gpu->setClipArea (nullptr);
    gpu->popRenderTarget();
    mLayerRepaints.store (gpu->repaints);
    // Every layer's change is on the screen now, also where no area met it.
    clearStructureChanged (frame.nodes);
}

void TKVAudioProcessorEditor::collectDamage (const std::vector<TKVSkiaComponent::RenderNode>& nodes,
                                             Rectangle<int>* treeArea)
{
    for (const auto& node : nodes)
    {
        auto* scaffold = node.scaffold.get();
        if (scaffold == nullptr)
            continue;
        LayerArea area;
        if (const auto tex = std::static_pointer_cast<TKVTexture> (scaffold->texture.lock()))
            area.own = Rectangle<float> (tex->x, tex->y, tex->drawWidth, tex->drawHeight).getSmallestIntegerContainer();
        area.tree = area.own;
        collectDamage (scaffold->children, &area.tree);
        if (scaffold->structureChanged)
        {
            const auto before = mLayerAreas.find (scaffold);
            const auto changed = before != mLayerAreas.end() ? before->second.tree.getUnion (area.tree) : area.tree;
            if (! changed.isEmpty())
                mDamage.push_back (changed);
        }
        mNextLayerAreas[scaffold] = area;
        if (treeArea != nullptr)
            *treeArea = treeArea->getUnion (area.tree);
    }
}

void TKVAudioProcessorEditor::clearStructureChanged (const std::vector<TKVSkiaComponent::RenderNode>& nodes)
{
    for (const auto& node : nodes)
        if (node.scaffold != nullptr)
        {
            node.scaffold->structureChanged = false;
            clearStructureChanged (node.scaffold->children);
        }
}

bool TKVAudioProcessorEditor::layersWantFrame (const std::vector<TKVSkiaComponent::RenderNode>& nodes) const
{
    for (const auto& node : nodes)
        if (const auto* scaffold = node.scaffold.get())
            if (scaffold->dirty.load() || (scaffold->framesSinceMove > 0) || layersWantFrame (scaffold->children))
                return true;
    return false;
}

void TKVAudioProcessorEditor::takeSketchAudioParams()
{
    auto& buffer = mProcessor->mAudioParamsForUI[1];
    const bool fresh = buffer.hasNewRecord();
    const auto* record = buffer.read();
    if (record == nullptr || ! (fresh || ! mSketchHasAudioParams))
        return;
    mSketchHasAudioParams = true;
    mSketch.setAudioConfig (TKSketchAudioParams::from (*record), record->meterMessaging);
}

bool TKVAudioProcessorEditor::passesGLVersionTest()
{
    // JUCE's cached image is private: an attached context stands for it.
    if (! isRenderContextCurrent (mOpenGLContext) || ! mOpenGLContext.isAttached())
        return false;
    const char* text = glVersionOverride().load();
    if (text == nullptr)
        text = reinterpret_cast<const char*> (gl::glGetString (gl::GL_VERSION));
    return isGLVersionSupported (text);
}

int TKVAudioProcessorEditor::updateLayoutImage (const LayoutPicture& picture)
{
    const int w = mLayoutImageSize.width, h = mLayoutImageSize.height;
    if (! picture.image.isValid() || picture.image.getWidth() != w || picture.image.getHeight() != h)
        return 1;
    auto* buffer = OpenGLImageType::getFrameBufferFrom (mLayoutImage);
    if (buffer == nullptr || mLayoutImage.getWidth() != w || mLayoutImage.getHeight() != h)
    {
        mLayoutImage = Image();
        mLayoutImage = Image (Image::ARGB, w, h, true, OpenGLImageType());
        buffer = OpenGLImageType::getFrameBufferFrom (mLayoutImage);
        if (buffer == nullptr)
            return 1;
    }
    const Image::BitmapData pixels (picture.image, Image::BitmapData::readOnly);
    if (pixels.lineStride != w * 4 || pixels.pixelStride != 4)
        return 1;
    const auto previousArray = bindLayoutCopyArray();
    const bool written = buffer->writePixels (reinterpret_cast<const PixelARGB*> (pixels.data), { 0, 0, w, h });
    gl::glBindVertexArray (previousArray);
    return written ? 2 : 1;
}

unsigned int TKVAudioProcessorEditor::bindLayoutCopyArray()
{
    using namespace gl;
    // JUCE's texture copies set the attribute of whatever vertex array is
    // bound: they get one of ours.
    if (mLayoutCopyArray == 0)
        glGenVertexArrays (1, &mLayoutCopyArray);
    GLint previous = 0;
    glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &previous);
    glBindVertexArray (mLayoutCopyArray);
    return GLuint (previous);
}

void TKVAudioProcessorEditor::drawLayoutImage (int width, int height)
{
    using namespace gl;
    auto* buffer = OpenGLImageType::getFrameBufferFrom (mLayoutImage);
    if (buffer == nullptr || buffer->getTextureID() == 0)
        return;
    const auto previousArray = bindLayoutCopyArray();
    glBindTexture (GL_TEXTURE_2D, buffer->getTextureID());
    mOpenGLContext.copyTexture ({ 0, 0, width, height }, { 0, 0, width, height }, width, height, false);
    glBindTexture (GL_TEXTURE_2D, 0);
    glBindVertexArray (previousArray);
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
    if (mSketch.meterHub != nullptr)
        mSketch.meterHub->clearListeners();
    if (mGPUContext != nullptr)
        mGPUContext->releaseResources();
    if (mLayoutCopyArray != 0)
        gl::glDeleteVertexArrays (1, &mLayoutCopyArray);
    mLayoutCopyArray = 0;
    mWindowTarget.reset();
    mWindowCache.reset();
    mRedrawAll = true;
}

//==============================================================================
// Context menu and menu actions

namespace
{
// Controls from the bottom of the stacking order to its top; a click finds the topmost first.
constexpr int32_t controlStackingOrder[] = { 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11 };

String quotedPresetName (const String& name)
{
    return String (CharPointer_UTF8 ("\xe2\x80\x9c")) + name + String (CharPointer_UTF8 ("\xe2\x80\x9d"));
}

void openAddress (const String& address)
{
    // Addresses come from our constants; one that a shell could misread is never launched.
    if (TKVAudioProcessorEditor::isLaunchableAddress (address))
        TKVBrowserLauncher::open (URL (address));
}
} // namespace

bool TKVAudioProcessorEditor::isPastable (const String& clipboardText)
{
    return containsProductSlug (clipboardText.toStdString());
}

String TKVAudioProcessorEditor::manualAddress (const String& anchor)
{
    return String (manualUrl) + "#" + anchor;
}

bool TKVAudioProcessorEditor::isLaunchableAddress (const String& address)
{
    // JUCE's launcher gives the address to the shell in double quotes, where the "&" between
    // query pairs stays literal.
    if (! address.startsWith ("https://") || address.containsAnyOf ("\"'`$\\ \t\r\n;|<>(){}"))
        return false;
    for (auto c : address)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

std::vector<int32_t> TKVAudioProcessorEditor::elementParameters (int32_t elementId)
{
    return { meterDescriptions.at (elementId).parameterIndex };
}

TKVAudioProcessorEditor::MenuTarget TKVAudioProcessorEditor::findMenuTarget (Point<int> point) const
{
    MenuTarget target;
    const auto parameterTarget = [&target] (int32_t index) {
        target.parameterIndex = index;
        target.hasParameter = true;
        target.name = String::fromUTF8 (getParameterDescription (uint32_t (index)).name);
    };
    for (auto it = std::rbegin (controlStackingOrder); it != std::rend (controlStackingOrder); ++it)
    {
        const auto i = size_t (*it);
        TKVControl* control = i < mControls.size() ? mControls[i].get() : nullptr;
        if (control == nullptr || ! control->isShowing())
            continue;
        const auto local = control->getLocalPoint (&mContent, point);
        const bool inside = control->getLocalBounds().contains (local);
        if (control->description.controlKind == 12)
        {
            if (control->hitTest (local.x, local.y))
            {
                parameterTarget (control->description.index);
                target.isElement = true;
                target.elementId = control->description.elementId;
            }
            else if (inside)
            {
                const auto& element = meterDescriptions.at (control->description.elementId);
                parameterTarget (element.parameterIndex);
                target.name = String::fromUTF8 (element.name);
                target.isElement = true;
                target.elementId = element.id;
            }
        }
        else if (inside)
            parameterTarget (control->description.index);
        if (target.hasParameter)
        {
            target.component = control;
            return target;
        }
    }
    if (mHUD != nullptr)
    {
        const auto p = point.toFloat();
        for (const auto& b : mHUD->getLayout().buttons)
            if (p.x >= b.x && p.y >= b.y && p.x < b.x + b.w && p.y < b.y + b.h)
            {
                parameterTarget (b.parameterIndex);
                return target;
            }
    }
    return target;
}

PopupMenu TKVAudioProcessorEditor::buildContextMenu (const MenuTarget& target, const String& clipboardText)
{
    PopupMenu menu;
    if (target.hasParameter)
    {
        const auto index = size_t (target.parameterIndex);
        const auto& row = TKVControlDescription::forIndex (uint32_t (index));
        TKVControl* control = index < mControls.size() ? mControls[index].get() : nullptr;
        const bool plural = target.isElement && elementParameters (target.elementId).size() > 1;
        TKVPopupMenu::addHeader (menu, target.name);
        menu.addItem (menuItemId (ShowInManual, 0), "Show in Plugin Manual");
        menu.addItem (menuItemId (ResetParameterToDefault, 0),
                      String ("Reset to Factory Default Value") + (plural ? "s" : ""),
                      control == nullptr || control->isEnabled());
        if (index != 0 && row.momentary != 1)
            menu.addItem (menuItemId (ToggleParameterLock, 0), "Lock When Switching Presets", true,
                          mProcessor->getParameterLockStates()[index]);
    }

    menu.addSeparator();
    TKVPopupMenu::addHeader (menu, "Plugin Settings");
    menu.addItem (menuItemId (CopySettingsUrl, 0), "Copy as URL to Clipboard");
    menu.addItem (menuItemId (PasteSettings, 0), "Paste From Clipboard", isPastable (clipboardText));
    menu.addItem (menuItemId (ResetAllToDefaults, 0), "Reset All to Defaults");

    String presetName;
    bool factory = false;
    if (mPresetController != nullptr)
    {
        if (const auto found = mPresetController->findPresetIndex (mPresetController->getLastPresetRecorded());
            found.isValid())
            presetName = mPresetController->getPresets()[found.get()].name;
        if (const auto current = mPresetController->getCurrentIndex(); current.isValid())
            factory = mPresetController->getPresets()[current.get()].isUser == 0;
    }
    const bool modified = mPresetController != nullptr && mPresetController->isModified();
    menu.addSeparator();
    TKVPopupMenu::addHeader (menu, "Presets");
    menu.addItem (menuItemId (ResetToPreset, 0), "Reset to " + quotedPresetName (presetName) + " Preset", modified);
    menu.addItem (menuItemId (UpdatePreset, 0), "Update " + quotedPresetName (presetName) + " Preset",
                  modified && ! factory);
    menu.addItem (menuItemId (CreatePreset, 0), "Create New Preset");

    if (! target.hasParameter)
    {
        menu.addSeparator();
        TKVPopupMenu::addHeader (menu, "General");
        if (const PopupMenu languages = buildLanguageMenu(); languages.getNumItems() >= 2)
            menu.addSubMenu (mPrefs.getPrefDisplayName (TKVUserPrefs::Prefs::Language), languages);
        menu.addSubMenu ("Preferences", buildSettingsMenu());
        menu.addSubMenu ("Diagnostics", buildDiagnosticsMenu());
        menu.addSubMenu ("MIDI Learn", buildMidiLearnMenu());
        menu.addSeparator();
        menu.addItem (menuItemId (OpenManual, 0), "Read " + String (productName) + " Manual");
    }
    return menu;
}

void TKVAudioProcessorEditor::showContextMenu (Point<int> point, Component* originComponent)
{
    MenuTarget target = findMenuTarget (point);
    if (target.component == nullptr)
        target.component = dynamic_cast<TKVComponent*> (originComponent);
    // One clipboard read per menu: on X11 it can wait for the selection's owner.
    PopupMenu menu = buildContextMenu (target, TKVClipboard::paste());
    launchMenu (std::move (menu), point, std::move (target), 30);
}

void TKVAudioProcessorEditor::showMenuAt (Point<int> point, Component*, const PopupMenu& menu)
{
    launchMenu (menu, point, MenuTarget(), 0);
}

void TKVAudioProcessorEditor::launchMenu (PopupMenu menu, Point<int> point, MenuTarget target, int minimumWidth)
{
    PopupMenu::dismissAllActiveMenus();
    menuOpen = mEditorMenuOpen = true;
    target.menuNumber = ++mMenusShown;
    const auto screen = mContent.localPointToGlobal (point);
    auto options = PopupMenu::Options()
                       .withTargetComponent (&mContent)
                       .withTargetScreenArea ({ screen.x, screen.y, 0, 0 })
                       .withItemThatMustBeVisible (0)
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (22);
    if (minimumWidth > 0)
        options = options.withMinimumWidth (minimumWidth);
    // A button or a right press asks on its press: the menu opens after the release.
    TKVPopupMenu::showWhenReleased (std::move (menu), options,
                                    ModalCallbackFunction::forComponent (handleMenuResult, this, target));
}

void TKVAudioProcessorEditor::handleMenuResult (int result, TKVAudioProcessorEditor* editor, MenuTarget target)
{
    if (editor == nullptr)
        return;
    // A menu that a newer one dismissed leaves the newer menu's state alone.
    if (target.menuNumber == editor->mMenusShown)
    {
        for (auto& usage : editor->mCPUUsage)
            if (usage != nullptr)
            {
                usage->mEnabled.store (false);
                usage->mUsage.store (-1.0f);
            }
        editor->menuOpen = editor->mEditorMenuOpen = false;
        if (editor->mBannerToolbar != nullptr)
            editor->mBannerToolbar->resetMenuButtons();
    }
    if (target.component != nullptr)
        target.component->resetHover();
    if (result <= 0)
        return;
    const auto [action, argument] = decodeMenuItemId (result);
    editor->performMenuAction (action, argument, target);
}

void TKVAudioProcessorEditor::performMenuAction (int action, int argument, const MenuTarget& target)
{
    const auto targetParameters = [&target]() -> std::vector<int32_t> {
        if (target.isElement)
            return elementParameters (target.elementId);
        if (target.hasParameter)
            return { target.parameterIndex };
        return {};
    };
    const bool tooltips = mPrefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled;

    switch (action)
    {
        case CopySettingsUrl: TKVSettingsUrl::copyToClipboard (*mProcessor); break;
        case PasteSettings: TKVSettingsUrl::pasteFromClipboard (*mProcessor); break;
        case ResetAllToDefaults:
        {
            // The locks go first, so that the default preset reaches every parameter.
            mProcessor->mPluginState.setParameterLockStates (std::array<bool, 12> {});
            applyLockStates (mProcessor->getParameterLockStates());
            if (mPresetController != nullptr)
                mPresetController->loadPreset (mPresetController->getDefaultIndex(), 1, true);
            break;
        }
        case ResetToPreset: resetToLastPreset(); break;
        case CreatePreset: setModal (presetDialogModal, true, makeDialogRequest (0)); break;
        case UpdatePreset:
        {
            auto request = makeDialogRequest (1);
            if (mPresetController != nullptr)
                request.settings[3] = mPresetController->getLastPresetRecorded();
            setModal (presetDialogModal, true, request);
            break;
        }
        case ResetParameterToDefault:
            // In a mouse gesture, so that a host writing automation takes the change.
            for (const auto i : targetParameters())
                if (auto* p = mProcessor->mParameters[size_t (i)])
                {
                    p->beginGesture (TKVControl::mouseSource);
                    const TKVAudioParameter::ScopedGesture gesture (*p, TKVControl::mouseSource);
                    p->setValueNotifyingHost (convertTo0to1 (uint32_t (i), getParameterDefault (uint32_t (i))));
                }
            break;
        case ShowInManual:
            if (target.isElement)
            {
                if (const char* anchor = meterDescriptions.at (target.elementId).label)
                    openAddress (manualAddress (String::fromUTF8 (anchor)));
            }
            else if (target.hasParameter)
                openAddress (manualAddress (
                    String::fromUTF8 (getParameterDescription (uint32_t (target.parameterIndex)).compactName)));
            break;
        case ToggleAlwaysOpenAdvancedPane:
            mPrefs.alwaysOpenAdvPane.set (mPrefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled
                                              ? TKVUserPrefs::AlwaysOpenAdvPane::Disabled
                                              : TKVUserPrefs::AlwaysOpenAdvPane::Enabled);
            break;
        case SetKeyboardFocusMode:
        {
            mPrefs.doubleClickKeyEntry.set (mPrefs.doubleClickKeyEntry.fromStored (argument));
            const int mode = int (mPrefs.doubleClickKeyEntry.value);
            updateWantsKeyboardFocus();
            if (mode == 1)
                if (auto* focused = Component::getCurrentlyFocusedComponent();
                    focused != nullptr && (focused == this || isParentOf (focused)))
                    focused->giveAwayKeyboardFocus();
            for (auto& control : mControls)
                if (control != nullptr)
                {
                    control->keyboardFocusMode = mode;
                    control->setMouseClickGrabsKeyboardFocus (mode != 1);
                }
            mSketch.pendingDoubleClickKeyEntry.set (mode);
            break;
        }
        case ToggleMetering:
        {
            const bool on = mPrefs.metering.value != TKVUserPrefs::Metering::Enabled;
            mPrefs.metering.set (on ? TKVUserPrefs::Metering::Enabled : TKVUserPrefs::Metering::Disabled);
            mSketch.pendingMetering.set (on);
            break;
        }
        case ToggleScrolling:
        {
            const bool on = mPrefs.scrolling.value != TKVUserPrefs::Scrolling::Enabled;
            mPrefs.scrolling.set (on ? TKVUserPrefs::Scrolling::Enabled : TKVUserPrefs::Scrolling::Disabled);
            for (auto& control : mControls)
                if (control != nullptr)
                {
                    const auto kind = control->description.controlKind;
                    control->wheelEnabled.store (on && (kind == 0 || kind == 6 || kind == 13));
                }
            break;
        }
        case ToggleTooltips:
        {
            const bool on = ! tooltips;
            mPrefs.tooltips.set (on ? TKVUserPrefs::Tooltips::Enabled : TKVUserPrefs::Tooltips::Disabled);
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
            mModalViewer->getDismissButton().setTooltipOnHover (on);
            break;
        }
        case SetGranularity:
            mPrefs.granularity.set (mPrefs.granularity.fromStored (argument));
            for (auto& control : mControls)
                if (control != nullptr)
                    control->coarseGranularity = argument == 1 ? 1 : 0;
            break;
        case ToggleHoverMarkers:
            mPrefs.hoverMarkers.set (mPrefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled
                                         ? TKVUserPrefs::HoverMarkers::Disabled
                                         : TKVUserPrefs::HoverMarkers::Enabled);
            applyDisplaySettings();
            break;
        case SetWindowSize80:
        case SetWindowSize100:
        case SetWindowSize120:
        case SetWindowSize140:
        case SetWindowSize200:
        {
            static constexpr float sizes[] = { 80.0f, 100.0f, 120.0f, 140.0f, 200.0f };
            setUIScale (sizes[action - SetWindowSize80]);
            break;
        }
        case SetLanguage:
        {
            // Only a language the language menu offers.
            bool offered = false;
            const PopupMenu languages = buildLanguageMenu();
            for (PopupMenu::MenuItemIterator it (languages); it.next();)
                offered = offered || it.getItem().itemID == menuItemId (SetLanguage, argument);
            if (! offered)
                break;
            const auto language = TKVLanguage::Language (argument);
            mPrefs.language.set (language);
            const auto effective = getLanguage();
            mSketch.pendingLanguage.set (int32_t (effective));
            mMainLayer.setLanguage (effective);
            mAdvancedLayer.setLanguage (effective);
            if (mHUD != nullptr)
                mHUD->setLanguage (effective);
            applyDisplaySettings();
            layoutContentChanged();
            break;
        }
        case ToggleParameterLock:
            for (const auto i : targetParameters())
                toggleParameterLock (i);
            break;
        case SetDarkMode: setDarkMode (argument); break;
        case OpenManual: openAddress (String (manualUrl)); break;
        case SetGpuAcceleration: mPrefs.gpuAcceleration.set (mPrefs.gpuAcceleration.fromStored (argument)); break;
        case ToggleMidiLearn: toggleMidiLearn(); break;
        default: break;
    }
}

//==============================================================================
// MIDI learn menu and map edits

String TKVAudioProcessorEditor::midiMappingLabel (const TKVAudioProcessor::MidiKey& key, int32_t parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= TKVAudioProcessor::numParameters)
        return {};
    // Pitch bend has no number (the state writes -1); controllers and notes have no negative ones.
    if (key.first != TKVAudioProcessor::pitchBend && key.second < 0)
        return {};
    static const char* const noteNames[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    String label;
    switch (key.first)
    {
        case TKVAudioProcessor::pitchBend: label = "Pitch Bend"; break;
        case TKVAudioProcessor::controller: label = "CC #" + String (key.second); break;
        case TKVAudioProcessor::note:
            label = "Note ";
            if (key.second <= 127)
                label << noteNames[key.second % 12] << String (key.second / 12 - 1);
            break;
        default: return {};
    }
    return label + ": " + String::fromUTF8 (getParameterDescription (uint32_t (parameterIndex)).name);
}

PopupMenu TKVAudioProcessorEditor::buildMidiLearnMenu()
{
    // Item actions reach the editor only while it lives.
    Component::SafePointer<TKVAudioProcessorEditor> self (this);
    PopupMenu mappings;
    int shown = 0;
    MidiKeys all;
    for (const auto& [key, index] : mMidiMap)
    {
        all.push_back (key);
        const String label = midiMappingLabel (key, index);
        if (label.isEmpty())
            continue;
        ++shown;
        PopupMenu::Item item (label);
        item.itemID = -1;
        item.setTicked (true).setAction ([self, key = key] {
            if (self != nullptr)
                self->midiClearMap ({ key });
        });
        mappings.addItem (std::move (item));
    }

    PopupMenu menu;
    if (shown > 0)
    {
        PopupMenu::Item clear ("Clear All");
        clear.itemID = -1;
        clear.setAction ([self, all] {
            if (self != nullptr)
                self->midiClearMap (all);
        });
        menu.addItem (std::move (clear));
    }
    menu.addSubMenu ("Mapped (" + String (shown) + ") ", mappings);
    menu.addSeparator();
    menu.addItem (menuItemId (ToggleMidiLearn, 0), String::fromUTF8 ("MIDI Learn\xe2\x80\xa6"), true, mMidiLearnActive);
    return menu;
}

void TKVAudioProcessorEditor::midiClearMap (MidiKeys keys)
{
    // From the state, so that a mapping learned while the menu was open survives.
    mMidiMap = mProcessor->mPluginState.getMidiMap();
    for (const auto& key : keys)
        mMidiMap.erase (key);
    mProcessor->mPluginState.setMidiMap (mMidiMap);
    // The audio thread's copy is built here; when the ring is full it keeps its old map.
    const auto table = TKVAudioProcessor::MidiTable::fromMap (mMidiMap);
    mProcessor->mAudioQueue.push ([table] (TKVAudioProcessor* processor) { processor->mMidiMap = table; });
}

void TKVAudioProcessorEditor::midiMapChanged()
{
    mMidiMap = mProcessor->mPluginState.getMidiMap();
}

TKVAudioProcessorEditor::MidiLearnOverlay::MidiLearnOverlay()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPainter (std::make_shared<Painter>());
}

TKVAudioProcessorEditor::MidiLearnOverlay::~MidiLearnOverlay() = default;

void TKVAudioProcessorEditor::MidiLearnOverlay::Painter::paint (SkCanvas* canvas)
{
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    if (sc == nullptr)
        return;
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (4.0f);
    paint.setColor (SkColorSetARGB (255, 255, 20, 147));
    paint.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (10.0f), true));
    canvas->drawRect (SkRect::MakeWH (float (sc->geometry.bounds.getWidth()), float (sc->geometry.bounds.getHeight())),
                      paint);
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

//==============================================================================
// ---- Keyboard focus, mouse and file drop ----

TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::TKVKeyboardFocusTraverser (
    TKVAudioProcessorEditor& editor, const std::vector<std::shared_ptr<TKVControl>>* controls, bool advancedPaneOpen)
    : mEditor (editor),
      mControls (controls),
      mAdvancedPaneOpen (advancedPaneOpen)
{
}

TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::~TKVKeyboardFocusTraverser() = default;

TKVControl* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::controlAt (int position) const
{
    if (mControls == nullptr || position < 0 || position >= int (focusOrder.size()))
        return nullptr;
    const auto index = size_t (focusOrder[size_t (position)]);
    return index < mControls->size() ? (*mControls)[index].get() : nullptr;
}

bool TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::isFocusable (int position) const
{
    const TKVControl* control = controlAt (position);
    if (control == nullptr)
        return false;
    const int container = control->description.container;
    if (! mAdvancedPaneOpen && (container == 2 || container == 3))
        return false;
    // The highlight also marks the controls a modal panel covers.
    return control->isEnabled() && control->isShowing() && control->getWantsKeyboardFocus()
        && ! control->getPainter()->stagingData().midiLearnHighlight;
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    if (auto* entry = mEditor.modalFocusEntry())
        return entry;
    return mEditor.getWantsKeyboardFocus() && mEditor.isEnabled() ? &mEditor : nullptr;
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::search (Component* current, int step)
{
    constexpr int count = int (focusOrder.size());
    const auto* control = dynamic_cast<const TKVControl*> (current);
    if (control == nullptr)
    {
        const int start = step > 0 ? 0 : count - 1;
        return isFocusable (start) ? controlAt (start) : nullptr;
    }
    const int own = ((control->description.row.focusPosition % count) + count) % count;
    for (int visited = 1; visited <= count; ++visited)
    {
        const int position = ((own + step * visited) % count + count) % count;
        if (isFocusable (position))
            return controlAt (position);
    }
    return nullptr;
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getNextComponent (Component* current)
{
    return search (current, 1);
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getPreviousComponent (Component* current)
{
    return search (current, -1);
}

std::vector<Component*> TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getAllComponents (Component*)
{
    std::vector<Component*> all;
    for (int position = 0; position < int (focusOrder.size()); ++position)
        if (isFocusable (position))
            all.push_back (controlAt (position));
    return all;
}

std::unique_ptr<ComponentTraverser> TKVAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<TKVKeyboardFocusTraverser> (*this, &mControls, mAdvancedPaneOpen);
}

void TKVAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    auto* focused = Component::getCurrentlyFocusedComponent();
    if (! mModalShown || focused == nullptr || ! (focused == this || isParentOf (focused)))
        return;
    if (focused == mModalViewer.get() || mModalViewer->isParentOf (focused))
        return;
    if (auto* entry = modalFocusEntry(); entry != nullptr && entry != focused)
        entry->grabKeyboardFocus();
}

void TKVAudioProcessorEditor::updateWantsKeyboardFocus()
{
    setWantsKeyboardFocus (mPrefs.doubleClickKeyEntry.value != TKVUserPrefs::DoubleClickKeyEntry::DoubleClick
                           && ! mModalShown);
}

void TKVAudioProcessorEditor::mouseDown (const MouseEvent& event)
{
    const MouseEvent inContent = event.getEventRelativeTo (&mContent);
    const ModifierKeys& mods = inContent.mods;
    if (mods.isRightButtonDown() && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        showContextMenu (inContent.position.toInt(), &mContent);
        return;
    }

    const ModifierKeys keys = ModifierKeys::getCurrentModifiers();
    if (keys.isShiftDown() || keys.isCtrlDown())
        if (const auto* pressed = dynamic_cast<const TKVControl*> (event.originalComponent);
            pressed != nullptr && isParentOf (pressed) && isGanged (pressed->description))
        {
            setGangedValue (*pressed, keys);
            return;
        }

    TKVHelpers::focusParentEditor (this);
}

bool TKVAudioProcessorEditor::hitTest (int x, int y)
{
    return ! menuOpen && Component::hitTest (x, y);
}

int TKVAudioProcessorEditor::getControlParameterIndex (Component& component)
{
    if (ModifierKeys::getCurrentModifiers().withoutMouseButtons() == ModifierKeys (ModifierKeys::altModifier))
        return -1;
    if (const auto* control = dynamic_cast<const TKVControl*> (&component))
        return int (control->index);
    return -1;
}

void TKVAudioProcessorEditor::setGangedValue (const TKVControl& pressed, ModifierKeys keys)
{
    const auto& own = pressed.description.elementFlags;
    const float value = pressed.parameter->getValue();
    const bool ctrl = keys.isCtrlDown();
    const bool shift = keys.isShiftDown();
    for (const auto& control : mControls)
    {
        if (control == nullptr || control->index == pressed.index || ! isGanged (control->description))
            continue;
        const auto& other = control->description.elementFlags;
        // Both fields must match, except that ctrl with shift asks only for the first.
        const bool matches = other[0] == own[0] && ((ctrl && shift) || other[1] == own[1]);
        if (! matches || control->index >= mProcessor->mParameters.size())
            continue;
        TKVAudioParameter* parameter = mProcessor->mParameters[control->index];
        if (parameter == nullptr)
            continue;
        parameter->beginGesture (TKVControl::mouseSource);
        const TKVAudioParameter::ScopedGesture gesture (*parameter, TKVControl::mouseSource);
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
}

bool TKVAudioProcessorEditor::isGanged (const TKVControlDescription& row) noexcept
{
    return (row.elementFlags[0] != 0 || row.elementFlags[1] != 0) && row.momentary != 1;
}

void TKVAudioProcessorEditor::globalFocusChanged (Component* focused)
{
    if (mModalShown && focused != nullptr && mModalViewer->isParentOf (focused))
        mModalFocus = focused;
    // Focus in another editor, or outside every editor, is no control of this one.
    int index = -1;
    if (focused != nullptr && (focused == this || isParentOf (focused)))
        if (const auto* ring = dynamic_cast<const TKVFocusRing*> (focused))
            index = ring->getRingData()->owner;
    mSketch.pendingIndex.set (index);
    mProcessor->mMidiLearnTarget.store (index);
}

bool TKVAudioProcessorEditor::isInterestedInFileDrag (const StringArray& files)
{
    // The sketch decides, under its mutex; without a sketch nothing is wanted.
    return files.size() == 1 && mSketch.isInterestedInFileDrag (files);
}

void TKVAudioProcessorEditor::filesDropped (const StringArray& files, int x, int y)
{
    if (! files.isEmpty())
        mSketch.filesDropped (files, x, y);
}

//==============================================================================
// ---- Commands and MIDI learn mode ----

std::optional<Point<int>> TKVAudioProcessorEditor::pointBelowButton (int id)
{
    const auto& table = TKVToolbar::buttonTable();
    const auto row = table.find (id);
    if (row == table.end())
        return std::nullopt;
    const auto& b = row->second.bounds;
    return Point<int> { int (b.getX()), int (b.getY() + b.getHeight()) };
}

String TKVAudioProcessorEditor::currentSettingsUrl() const
{
    return TKVSettingsUrl::makeSettingsUrl (TKVSettingsUrl::currentValues (*mProcessor).data());
}

void TKVAudioProcessorEditor::handleTaskButton (TKTaskButtonId id, int state)
{
    lastCommand = { 0, int (id), state };
    switch (id)
    {
        case advancedControlsButton: setAdvancedPaneOpen (state != 0, false); break;
        case pluginOptionsButton:
            if (const auto at = pointBelowButton (id))
                showContextMenu (*at, nullptr);
            break;
        case currentSettingsButton: openAddress (currentSettingsUrl()); break;
        case preReleaseButton: openAddress (String (prereleasePageUrl())); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarButton (unsigned state, unsigned id)
{
    lastCommand = { 1, int (id), int (state) };
    // A menu below its button; a button without a row in the table shows none.
    const auto menuBelow = [this, id] (PopupMenu menu) {
        if (const auto at = pointBelowButton (int (id)))
            showMenuAt (*at, nullptr, menu);
    };
    switch (id)
    {
        case undoButton: mProcessor->mUndoManager.undo(); break;
        case redoButton: mProcessor->mUndoManager.redo(); break;
        case previousPresetButton: stepPreset (-1); break;
        case nextPresetButton: stepPreset (1); break;
        case presetsButton:
            if (state == 1)
                setModal (presetBrowserModal, true, {});
            else
                popModal();
            break;
        case aButton:
        case bButton: switchAB (false); break;
        case abCopyButton: switchAB (true); break;
        case preferencesButton: menuBelow (buildSettingsMenu()); break;
        case diagnosticsButton: menuBelow (buildDiagnosticsMenu()); break;
        case manualButton: openAddress (String (manualUrl)); break;
        case languageButton: menuBelow (buildLanguageMenu()); break;
        case settingsUrlButton: openAddress (currentSettingsUrl()); break;
        case zoomInButton: stepZoom (true); break;
        case zoomOutButton: stepZoom (false); break;
        case midiLearnButton: menuBelow (buildMidiLearnMenu()); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarAltClick (unsigned id)
{
    lastCommand = { 2, int (id), -1 };
    switch (id)
    {
        case presetsButton: resetToLastPreset(); break;
        case zoomInButton:
        case zoomOutButton: setUIScale (100.0f); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarCtrlClick (unsigned id)
{
    lastCommand = { 3, int (id), -1 };
    switch (id)
    {
        case settingsUrlButton: TKVClipboard::copy (currentSettingsUrl()); break;
        case zoomInButton: setUIScale (200.0f); break;
        case zoomOutButton: setUIScale (80.0f); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleABAction (TKVControl::ABAction action)
{
    if (action.action == 0)
        handleToolbarButton (0, aButton);
    else if (action.action == 1)
        handleToolbarButton (0, abCopyButton);
}

void TKVAudioProcessorEditor::stepPreset (int direction)
{
    if (mPresetController == nullptr)
        return;
    const auto current = mPresetController->getCurrentIndex();
    const auto count = unsigned (mPresetController->getPresets().size());
    if (! current.isValid() || count == 0)
        return;
    const unsigned index = current.get();
    const unsigned next = direction < 0 ? (index == 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1);
    mPresetController->loadPreset (next, 1, true);
}

void TKVAudioProcessorEditor::switchAB (bool reset)
{
    const String label = mPresetController != nullptr ? mPresetController->getLastPresetRecorded() : String();
    const int32_t slot = mProcessor->mParameterManager.toggleAB (label, reset);
    if (mMainToolbar != nullptr)
        mMainToolbar->setABState (slot == 1);
}

void TKVAudioProcessorEditor::stepZoom (bool in)
{
    const auto steps = getZoomSteps (mPrefs.uiScale.value, unsigned (getMinimumWidth()),
                                     unsigned (mAdvancedPaneOpen ? baseWidthOpen : baseWidthClosed));
    setUIScale (in ? steps.larger : steps.smaller);
}

void TKVAudioProcessorEditor::resetToLastPreset()
{
    if (mPresetController == nullptr)
        return;
    const String uuid = mPresetController->getLastPresetRecorded();
    if (mPresetController->findPresetIndex (uuid).isValid())
        mPresetController->loadPresetByUuid (uuid.toStdString());
}

void TKVAudioProcessorEditor::toggleMidiLearn()
{
    mMidiLearnActive = ! mMidiLearnActive;
    const bool on = mMidiLearnActive;
    mProcessor->mMidiLearn.store (on);

    if (mBannerToolbar != nullptr && mBannerToolbar->hasButton (midiLearnButton))
    {
        auto& button = mBannerToolbar->getButton (midiLearnButton);
        if (on)
            button.triggerPulse();
        else
            // The pulse stops at the end of its round.
            button.getPainter()->animations.at (1).finishRequest.store (true);
    }

    for (auto& control : mControls)
        if (control != nullptr)
        {
            control->learnMode = on;
            control->setMouseClickGrabsKeyboardFocus (control->keyboardFocusMode != 1);
            control->updateMouseCursor();
        }

    mSketch.setMidiLearnActive (on);

    if (on && mMidiLearnOverlay == nullptr)
    {
        mMidiLearnOverlay = std::make_shared<MidiLearnOverlay>();
        mMidiLearnOverlay->setBounds (0, 0, mContent.getWidth(), mContent.getHeight());
        mContent.addChild (mMidiLearnOverlay, true);
    }
    else if (! on && mMidiLearnOverlay != nullptr)
    {
        mContent.removeChild (mMidiLearnOverlay.get());
        mMidiLearnOverlay.reset();
    }
}

} // namespace juce
