#pragma once

#include "core/TKVAudioProcessor.h"
#include "core/TKVLanguage.h"
#include "core/base/TKVSignals.h"
#include "core/base/TKVTripleBuffer.h"
#include "ui/editor/TKVBannerToolbar.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVPresetView.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/editor/TKVToolbar.h"
#include "ui/editor/TKVUserPrefs.h"
#include "ui/sketch/gpu/TKVGPUContext.h"
#include "ui/sketch/gpu/TKVRenderTarget.h"
#include "ui/sketch/gpu/TKVWindowRetention.h"
#include "ui/sketch/meters/TKVSketchPublic.h"
#include "ui/toolkit/base/TKVFocusRing.h"
#include "ui/toolkit/base/TKVMetaComponent.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/controls/TKVControl.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/handover/TKVThreadCheck.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/look/TKVTooltipWindow.h"
#include "ui/toolkit/widgets/TKVFocusRingParent.h"
#include "ui/toolkit/widgets/TKVHUDControl.h"
#include "ui/toolkit/widgets/TKVLayoutComponent.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace juce
{

// Set while one of the editor's popup menus is open.
struct TKVPopupMenuHandler
{
    bool menuOpen = false;
};

// The plug-in window. The processor creates one each time the host opens the
// editor; the format wrapper deletes it.
//
// Threads: construction, destruction, the timer and every component and
// settings call run on the message thread. The render thread runs the three
// OpenGL callbacks and touches only the members marked "render thread", the
// atomics, mFrames through its triple buffer and mSketch through its own
// mutex and settings. Nothing here runs on the audio thread.
class TKVAudioProcessorEditor : public AudioProcessorEditor,
                                public TKVPopupMenuHandler,
                                public TKVSignals::Trackable,
                                public FileDragAndDropTarget,
                                public Timer,
                                public OpenGLRenderer,
                                public FocusChangeListener,
                                public DarkModeSettingListener
{
public:
    static constexpr int baseWidthClosed = 492;
    static constexpr int baseWidthOpen = 692;
    static constexpr int baseHeight = 482;
    static constexpr int minimumWidthAAX = 453;
    static constexpr int minimumWidthOther = 100;
    // A hand-edited Window Size is used within these bounds (the stored value is kept).
    static constexpr int minimumUIScale = 25;
    static constexpr int maximumUIScale = 400;

    struct ZoomSteps
    {
        bool canZoomIn = false;
        bool canZoomOut = false;
        float smaller = 100.0f;
        float larger = 100.0f;
    };

    // The window size for a scale (Window Size / 100), a host scale and a
    // minimum width; uiScale is the content scale that fits it.
    struct Size
    {
        int width = 0;
        int height = 0;
        float uiScale = 1.0f;
    };
    static Size computeSize (float scale, float hostScale, bool paneOpen, int minimumWidth) noexcept;
    static int clampUIScale (int percent) noexcept;

    static ZoomSteps getZoomSteps (int currentPercent, unsigned minimumWidth, unsigned baseWidth);

    // Test seams. The desktop's dark mode (JUCE's by default), and whether
    // new editors attach their OpenGL context (off in builds with
    // QMR_EDITOR_WITHOUT_GL).
    static std::function<bool()>& desktopDarkMode();
    static std::atomic<bool>& attachesGL();

    explicit TKVAudioProcessorEditor (TKVAudioProcessor& processor);
    ~TKVAudioProcessorEditor() override;

    // Component
    void resized() override;
    void parentHierarchyChanged() override;
    // AudioProcessorEditor: the host's content scale; the base is not called,
    // since it would transform the editor a second time.
    void setScaleFactor (float newScale) override;

    // FileDragAndDropTarget (the sketch decides)
    bool isInterestedInFileDrag (const StringArray& files) override;
    void filesDropped (const StringArray& files, int x, int y) override;

    // Timer
    void timerCallback() override;

    // OpenGLRenderer (render thread)
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // FocusChangeListener
    void globalFocusChanged (Component* focusedComponent) override;

    // DarkModeSettingListener
    void darkModeSettingChanged() override;

    // Size, zoom, pane and settings.
    void applySize (float scale, bool paneOpen);
    void setUIScale (float percent);
    void setAdvancedPaneOpen (bool open, bool force);
    void setDarkMode (int darkModePreference);
    int getTheme() const noexcept;
    TKVLanguage::Language getLanguage() const;
    void applyDisplaySettings();
    // The Tooltips preference into the controls, the HUD's, toolbars' and task buttons and the
    // dismiss button; construction and the menu's toggle both use it.
    void applyTooltipsPreference();
    // The Scrolling preference into the controls' wheel flags; only some kinds take the wheel.
    void applyScrollingPreference();
    static bool wheelMovesKind (TKVControlKind controlKind) noexcept;
    void applyLockStates (const std::array<bool, 12>& locks);
    void toggleParameterLock (int index);
    int getMinimumWidth() const noexcept;

    // Builds the containers, the controls, the HUD, the toolbars, the preset
    // view, the task buttons and the overlays, once, from the constructor.
    void createToolbars();

    // Modal state
    // The panel over the controls: none, the preset browser or a preset dialog.
    enum TKVModalState : int32_t
    {
        noModal = 0,
        presetBrowserModal = 1,
        presetDialogModal = 2
    };
    struct ModalEntry
    {
        int32_t state = noModal;
        TKVModalViewer::ModalSettings settings;
    };
    // Equal state and settings change nothing; push keeps the state left.
    void setModal (TKVModalState state, bool push, const TKVModalViewer::ModalSettings& settings);
    // Back to the state on top of the stack, or to none when it is empty.
    void popModal();
    void popModal (unsigned count);
    // A dialog asked for by the browser or by another dialog, stacked.
    void requestDialog (const TKVModalViewer::ModalSettings& settings);
    void closeModalContent();
    void showModalContent (std::shared_ptr<Component> content, float sizeFactor,
                           TKVModalViewer::ModalSettings settings);
    // Where the keys go while a panel shows: the entry of the panel that had them last, else
    // the panel's first focus entry, else the viewer; none with no panel shown.
    Component* modalFocusEntry() const;
    // A dialog's close request: the levels are closed from the message loop,
    // after the emission returned, and only while that dialog still shows.
    void closeDialogLater (unsigned count);
    // Any thread.
    TKVModalState getModalState() const noexcept { return TKVModalState (mModalState.load()); }
    const std::deque<ModalEntry>& getModalStack() const noexcept { return mModalStack; }

    // Controls, HUD and preset view
    // The heads-up strip: "Ordering" by its six values, and "VU Meter Mode"
    // switching to the output meter and back to the mode used before.
    static HUDLayout productHUDLayout();
    // The plug-in's editor factory and the processor's ring hooks; once per process.
    static void installHooks();
    void createControls();
    // Into the container its row names, in that container's coordinates.
    void placeControl (std::shared_ptr<Component> control);
    // Values normalised; message thread.
    void updateControl (int index, float value, float previous);
    void updateValueVisibility (int index, float value);
    void updateLinkedStates (int index, float value);
    // After new audio parameters: enabled flags, visibility, hidden set.
    void refreshAvailability();
    // The host hears the value without a gesture.
    void setParameterFromHUD (int index, float value);
    // Slot of the controls' and the browser's popup signals.
    void setMenuOpen (bool open);

    // Button handlers (task column, toolbar plain, alt and ctrl clicks); the commands are below.
    void handleTaskButton (TKTaskButtonId id, int state);
    void handleToolbarButton (unsigned state, unsigned id);
    void handleToolbarAltClick (unsigned id);
    void handleToolbarCtrlClick (unsigned id);
    // The last handled click: kind 0 task, 1 plain, 2 alt, 3 ctrl; -1 none.
    struct LastCommand
    {
        int kind = -1;
        int id = -1;
        int state = -1;
    };
    LastCommand lastCommand;

    // Settings, language and diagnostics menus
    // Built on demand as values; building one changes no setting. Item ids are menuItemId pairs
    // of an action code and an argument. Message thread.
    PopupMenu buildSettingsMenu();
    PopupMenu buildLanguageMenu();
    PopupMenu buildDiagnosticsMenu();
    // Top-level items in natural, case-insensitive text order; submenus keep theirs.
    static void sortMenuItems (PopupMenu& menu);
    // Test seam: whether the desktop has a dark-mode setting of its own (three-way dark-mode
    // submenu) or not (one toggle item). True on this platform.
    static std::function<bool()>& systemHasDarkModeSetting();
    // The diagnostic facts (TKVDiagnosticInfo); the brief form is the panel's. Runs the store test.
    std::map<std::string, String> getDiagnosticInfo (bool brief);
    // The full report as plain text onto the clipboard (TKVClipboard, JUCE's by default).
    void copyDiagnosticsToClipboard();

    // Tempo from the host, through ring 1.
    void feedTempo (double tempo) noexcept;

    struct Tempo
    {
        double tempo = 0.0;
        double previous = 0.0;
        bool changed = true;
        bool first = true;
        bool increased = false;
        bool decreased = false;
    };

    // One frame handed from the timer to the render thread.
    struct Frame
    {
        std::vector<TKVSkiaComponent::RenderNode> nodes;
        Component* ringComponent = nullptr;
        std::shared_ptr<const TKVFocusRing::Data> ringData;
        bool covered = false; // a modal panel covers the editor: no sketch
    };

    // The frame triple buffer: the timer fills the write slot and publishes
    // it; the render thread takes the newest. The middle slot's index and its
    // fresh flag share one atomic word, so neither side ever races the other.
    using FrameBuffer = TKVTripleBuffer<Frame>;

    // Context menu and menu actions
    //
    // Message thread. Every editor menu names its items by menuItemId (action, argument) and
    // reports to handleMenuResult, which JUCE calls with a null editor once the editor is gone.
    enum MenuAction : int
    {
        CopySettingsUrl = 1,
        PasteSettings = 2,
        ResetAllToDefaults = 3,
        ResetToPreset = 5,
        CreatePreset = 6,
        UpdatePreset = 7,
        ResetParameterToDefault = 8,
        ShowInManual = 9,
        ToggleAlwaysOpenAdvancedPane = 11,
        SetKeyboardFocusMode = 12,
        ToggleMetering = 13,
        ToggleScrolling = 14,
        ToggleTooltips = 15,
        SetGranularity = 16,
        ToggleHoverMarkers = 17,
        SetWindowSize80 = 18,
        SetWindowSize100 = 19,
        SetWindowSize120 = 20,
        SetWindowSize140 = 21,
        SetWindowSize200 = 22,
        SetLanguage = 23,
        ToggleParameterLock = 24,
        SetDarkMode = 25,
        Diagnostics = 26,
        OpenManual = 27,
        SetGpuAcceleration = 28,
        ToggleMidiLearn = 29
    };

    // What a shown menu acts on; menus of the toolbars carry an empty target. menuNumber is the
    // count of menus shown when this one opened: only the newest menu's callback clears the
    // editor's menu state.
    struct MenuTarget
    {
        Component::SafePointer<TKVComponent> component;
        int32_t parameterIndex = 0;
        bool hasParameter = false;
        int32_t elementId = 0;
        bool isElement = false;
        String name;
        uint32_t menuNumber = 0;
    };

    // The paste markers: clipboard text holding one of them can be pasted.
    static bool isPastable (const String& clipboardText);
    // The manual's address with an anchor ("" for its start).
    static String manualAddress (const String& anchor);
    // True for addresses that the browser launcher may be given: nothing a shell would read as
    // quoting, expansion or escaping.
    static bool isLaunchableAddress (const String& address);

    // The target under a point of mContent: the controls from the top of the stacking order
    // down, then the HUD's buttons; an empty target when nothing is hit.
    MenuTarget findMenuTarget (Point<int> point) const;
    // The context menu for a target, with Paste enabled by the clipboard text given.
    PopupMenu buildContextMenu (const MenuTarget& target, const String& clipboardText);
    // The context menu at a point of mContent (the clipboard is read once here).
    void showContextMenu (Point<int> point, Component* originComponent);
    // A built menu at a point of mContent, with an empty target.
    void showMenuAt (Point<int> point, Component* originComponent, const PopupMenu& menu);
    // Dismisses open menus, marks the editor's menu open and shows the menu at a point of mContent.
    void launchMenu (PopupMenu menu, Point<int> point, MenuTarget target, int minimumWidth);
    static void handleMenuResult (int result, TKVAudioProcessorEditor* editor, MenuTarget target);
    // One decoded item: the action with its argument on the target.
    void performMenuAction (int action, int argument, const MenuTarget& target);
    // The parameters an element stands for.
    static std::vector<int32_t> elementParameters (int32_t elementId);

    uint32_t mMenusShown = 0;
    // One of the editor's own menus is open: a control's list that it closed does not clear
    // menuOpen.
    bool mEditorMenuOpen = false;

    // MIDI learn menu and map edits
    //
    // Message thread, except the map copy that midiClearMap hands to the audio thread.
    using MidiKeys = std::vector<TKVAudioProcessor::MidiKey>;

    // The menu item text of one mapping; empty for an entry no menu shows (a parameter index
    // outside 0 to 11, a negative number).
    static String midiMappingLabel (const TKVAudioProcessor::MidiKey& key, int32_t parameterIndex);
    PopupMenu buildMidiLearnMenu();
    // Removes the mappings from the plug-in state and from the audio thread's map.
    void midiClearMap (MidiKeys keys);
    // Slot of the processor's map-changed signal.
    void midiMapChanged();

    // The glowing frame over the content while MIDI learn is on; it takes no input.
    class MidiLearnOverlay : public TKVSkiaComponent
    {
    public:
        MidiLearnOverlay();
        ~MidiLearnOverlay() override;

        // Render thread: a blurred deep-pink frame along the component's edges.
        class Painter : public PainterBase
        {
        public:
            void paint (SkCanvas* canvas) override;
        };
    };

    // Commands and MIDI learn mode
    //
    // Message thread. Web pages open through TKVBrowserLauncher, and only addresses that
    // isLaunchableAddress accepts.
    //
    // Slot of every control's abSignal: action 0 runs the A/B command (9), 1 the copy (10).
    void handleABAction (TKVControl::ABAction action);
    // Learn mode on or off: the processor's flag, the MIDI learn button's pulse, the controls,
    // the sketch and the overlay over the content.
    void toggleMidiLearn();
    // Reloads the preset recorded last; a uuid that names no listed preset loads nothing.
    void resetToLastPreset();
    // The settings address of the current values, each snapped to a legal value.
    String currentSettingsUrl() const;
    // The bottom-left corner of a button's row in the button table, in mContent's coordinates;
    // empty for an id without a row.
    static std::optional<Point<int>> pointBelowButton (int id);
    // Previous (-1) or next (+1) preset, wrapping; nothing without a current preset.
    void stepPreset (int direction);
    // Toggles the A/B slot (reset: copies into the other slot) and shows the new one.
    void switchAB (bool reset);
    // One zoom step in or out from the Window Size.
    void stepZoom (bool in);

    // Members in declaration order.
    TKVAudioProcessor::MidiMap mMidiMap;
    bool mSystemDarkMode = false;
    TKVAudioProcessor* mProcessor = nullptr;
    TKVUserPrefs mPrefs;
    int mGPUAcceleration = 0;
    std::shared_ptr<TKVLookAndFeel> mLookAndFeel;
    Tempo mTempo;
    std::array<std::shared_ptr<CPUUsage>, 2> mCPUUsage;
    OpenGLContext mOpenGLContext;
    float mRenderUIScale = 1.0f, mRenderHostScale = 1.0f; // render thread
    // Render thread: the layout picture's texture (held by the GPU context too), null until a
    // picture is uploaded.
    std::shared_ptr<TKVTexture> mLayoutImage;
    TKVSketchPublic mSketch;
    bool mSketchHasAudioParams = false; // render thread
    TKVMetaComponent mAdvancedPane;
    TKVMetaComponent mContent;
    TKVMetaComponent mMainArea;
    TKVMetaComponent mSideStrip;
    TKVLayoutComponent mMainLayer;
    TKVLayoutComponent mAdvancedLayer;
    std::shared_ptr<TKVHUDControl> mHUD;
    // Created with the controls and bound to the modal state.
    std::shared_ptr<TKVPresetView> mPresetView;
    std::shared_ptr<TKVTaskButtons> mTaskButtons;
    std::shared_ptr<TKVMainToolbar> mMainToolbar;
    std::shared_ptr<TKVBannerToolbar> mBannerToolbar;
    std::vector<std::shared_ptr<TKVToolbar>> mToolbars;
    std::unique_ptr<TKVModalViewer> mModalViewer;
    bool mModalShown = false; // between showModalContent and closeModalContent
    SafePointer<Component> mModalFocus; // the shown panel's entry that had the keys last
    TKVTooltipWindow mTooltipWindow;
    std::vector<std::shared_ptr<TKVControl>> mControls;
    std::set<unsigned> mHiddenParameters;
    struct
    {
        int width = 0, height = 0;
    } mLayoutImageSize; // render thread
    std::shared_ptr<TKVPresetController> mPresetController;
    bool mAdvancedPaneOpen = false;
    // Modal state: the panel shown (any thread reads it), its settings, the states to return to.
    std::atomic<int32_t> mModalState { noModal };
    TKVModalViewer::ModalSettings mModalSettings;
    std::deque<ModalEntry> mModalStack;
    // The GL drawing: not yet tried, failed (the next tick detaches the context), running.
    enum class GLState : int
    {
        notTried = 0,
        failed = 1,
        running = 2
    };
    std::atomic<GLState> mGLState { GLState::notTried };
    std::atomic<bool> mLayoutImageDirty { true };
    float mRenderScale = 0.0f; // render thread
    std::atomic<float> mUIScaleFactor { 1.0f };
    std::atomic<float> mHostScaleFactor { 1.0f };
    struct
    {
        int width = 0, height = 0;
    } mTargetSize;
    int mFramesWithoutAudioParams = 0; // render thread
    struct
    {
        TKVAudioProcessor::AudioParamsForUI params;
        bool set = false;
    } mLastAudioParams;
    std::unique_ptr<TKVGPUContext> mGPUContext; // render thread
    std::shared_ptr<TKVFocusRingParent> mFocusRingParent;
    FrameBuffer mFrames;
    std::atomic<int64_t> mLastRenderStart { 0 };
    bool mMidiLearnActive = false;
    std::shared_ptr<MidiLearnOverlay> mMidiLearnOverlay;
    std::atomic<bool> mClosing { false }; // set by the destructor before it closes the rings
#if QMR_THREAD_CHECKS
    TKVThreadCheck::ThreadRecord mRenderThread; // recorded when a GL context is created
#endif

    // Timer and render callbacks
    // Whether a GL_VERSION text passes: the text up to its first space, read
    // as a decimal number in any locale, is at least 3.2. Null, or a text
    // that does not begin with a number, fails.
    static bool isGLVersionSupported (const char* versionText) noexcept;
    // Test seam: a GL_VERSION text the render thread uses in place of the
    // driver's (null: the driver's).
    static std::atomic<const char*>& glVersionOverride();

    // Once GPU drawing has failed, JUCE paints the editor: one line saying why.
    void paintOverChildren (Graphics& g) override;

    // The layout layers are painted on the message thread, where they live,
    // and uploaded on the render thread. The render thread asks for a
    // picture of a size and pixel scale; the timer paints it.
    struct LayoutRequest
    {
        int width = 0, height = 0;
        float scale = 0.0f; // device pixels per design unit, without the UI scale
        uint32_t generation = 0;
    };
    struct LayoutPicture
    {
        Image image; // software ARGB, invalid when painting failed
        uint32_t generation = 0;
        float scale = 0.0f;
        // Painted before any frame asked, at the size the window was expected to have.
        bool predicted = false;
        uint32_t contentChanges = 0; // mLayoutContentChanges when it was painted
    };
    // Message thread: the layers' content changed (their picture is painted again).
    void layoutContentChanged();
    // Any thread: whether a predicted picture is the one a frame of that size and scale needs.
    bool picturePredicts (const LayoutPicture& picture, int width, int height, float scale) const;
    // Message thread.
    std::shared_ptr<LayoutPicture> paintPicture (int width, int height, float scale);
    void predictLayoutPicture();
    std::atomic<uint32_t> mLayoutContentChanges { 0 };
    TKVTripleBuffer<LayoutRequest> mLayoutRequests; // render thread writes, timer reads
    TKVAtomicSharedPtr<const LayoutPicture> mLayoutPicture; // timer writes, render thread reads
    uint32_t mLayoutGeneration = 0, mLayoutUploaded = 0; // render thread
    uint32_t mLayoutSeen = 0, mLayoutPainted = 0; // message thread
    int mLayoutFramesSeen = 0; // message thread
    int64_t mLayoutFrameStart = 0; // message thread
    std::atomic<int> mLayoutPaints { 0 }; // pictures painted, for tests and diagnostics
    std::shared_ptr<TKVRenderTarget> mWindowTarget; // render thread
    float mSketchScale = 0.0f; // render thread: the sketch's last pixel scale
    // Render thread: runs after each frame that composited, the window still
    // bound. Tests read the window back here; set it before the editor is
    // shown, or later through ring 2.
    std::function<void()> frameComposited;
    // Render thread, part of a frame: draws the layout image over the GPU context's target.
    void drawLayoutImage();

    // A frame draws only what changed: the window's picture is kept in a cache target, each
    // frame redraws the areas (window pixels, y down) whose layers changed and copies the cache
    // to the window. A frame with no change only copies; the timer asks for a frame only when
    // something may have changed (input, values, meter data, animations, layers). Once the
    // frames showed that the window keeps its picture, the areas go straight into the window
    // and nothing is copied.
    std::shared_ptr<TKVRenderTarget> mWindowCache; // render thread
    TKVWindowRetention mWindowRetention; // render thread
    // The window has sample buffers: no blit may write into it. Render thread.
    bool mWindowMultisampled = false;
    struct LayerArea
    {
        Rectangle<int> own, tree;
    };
    std::unordered_map<const void*, LayerArea> mLayerAreas, mNextLayerAreas; // render thread, by scaffold
    std::vector<const void*> mTopLayers; // render thread: the last frame's top-level scaffolds
    std::vector<const void*> mShownElements; // render thread: the sketch elements shown last frame
    const void* mLastSketch = nullptr; // render thread
    bool mLastSketchDrawn = false; // render thread
    bool mRedrawAll = true; // render thread: the next frame redraws the whole window
    std::vector<Rectangle<int>> mDamage; // render thread: the areas the last frame redrew
    std::atomic<bool> mRenderWantsFrame { true }; // the last frame left work for the next one
    std::atomic<uint64_t> mFramesRendered { 0 }; // frames that reached the window
    std::atomic<uint64_t> mFramesDrawn { 0 }; // frames that redrew any area
    std::atomic<uint64_t> mElementDraws { 0 }; // sketch elements drawn
    std::atomic<uint64_t> mLayerRepaints { 0 }; // layer pictures repainted by the current GPU context
    std::atomic<uint64_t> mFrameRequests { 0 }; // repaints the timer asked for
    std::atomic<uint64_t> mTicks { 0 }; // timer ticks
    // Message thread: what the last tick saw, to tell a change.
    std::vector<TKVSkiaComponent::NodeGeometry> mLastGeometry;
    std::vector<const void*> mLastScaffolds;
    uint32_t mLastMeterPushes = 0;
    int mLastLayoutPaints = 0;
    const void* mLastRing = nullptr;
    Component* mLastRingComponent = nullptr;
    bool mLastCovered = false;
    bool mFrameWanted = true;
    int mSettleTicks = 0;
    // Message thread: whether anything the next frame would show may have changed.
    bool frameMayChange (const Frame& frame);
    // Render thread: the areas whose layers changed since the last frame (after prepareTree).
    void collectDamage (const std::vector<TKVSkiaComponent::RenderNode>& nodes, Rectangle<int>* treeArea);
    bool ensureWindowCache (int width, int height);
    // Render thread: the colour under the layout picture (the theme's background until it is in).
    uint32_t windowClearColour() const;
    void drawDamagedAreas (const Frame& frame, TKVRenderTarget& root, bool drawSketch, int width, int height);
    bool layersWantFrame (const std::vector<TKVSkiaComponent::RenderNode>& nodes) const;
    static void clearStructureChanged (const std::vector<TKVSkiaComponent::RenderNode>& nodes);

    // Keyboard focus, mouse and file drop
    //
    // Message thread.

    // The parameter indices by focus position; each row's focus position is its place here.
    static constexpr std::array<int, 12> focusOrder { 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11 };

    // Tab and shift-Tab over the controls in the focus order, wrapping, skipping the controls
    // that cannot take the focus. Made for one focus move; the pane state is the one it was
    // made with.
    class TKVKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        TKVKeyboardFocusTraverser (TKVAudioProcessorEditor& editor,
                                   const std::vector<std::shared_ptr<TKVControl>>* controls, bool advancedPaneOpen);
        ~TKVKeyboardFocusTraverser() override;

        // The editor when it wants the focus and is enabled, else none.
        Component* getDefaultComponent (Component* parent) override;
        // From a control the next focusable position after its own, each position once; from
        // anything else position 0 (11 backwards) or none.
        Component* getNextComponent (Component* current) override;
        Component* getPreviousComponent (Component* current) override;
        // The focusable controls in focus order: what JUCE falls back on when a search found
        // none, so that it never focuses a control the rule skips.
        std::vector<Component*> getAllComponents (Component* parent) override;

        // The pane copy allows it, enabled, showing, wanting the focus, not highlighted.
        bool isFocusable (int position) const;

    private:
        TKVControl* controlAt (int position) const;
        Component* search (Component* current, int step);

        TKVAudioProcessorEditor& mEditor;
        const std::vector<std::shared_ptr<TKVControl>>* mControls;
        const bool mAdvancedPaneOpen;
    };

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    // While a panel shows, the focus landing anywhere else in the editor (JUCE's focus gain for
    // the window when it regains the X focus) is handed back to the panel's entry.
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    // The editor takes the keys itself in single-click entry and only while no panel shows, so
    // that the window's focus gain leaves them in the panel.
    void updateWantsKeyboardFocus();

    // Presses on the background and presses the controls pass up: a plain right press opens
    // the context menu; shift or ctrl on a control of a meter element gives the matching
    // controls its value; anything else focuses the editor.
    void mouseDown (const MouseEvent& event) override;
    // No mouse input while a menu is open.
    bool hitTest (int x, int y) override;
    // The host's parameter for a component: -1 while exactly alt is held.
    int getControlParameterIndex (Component& component) override;
    // The pressed control's normalised value to every other control that matches it, each in
    // a mouse gesture of its own.
    void setGangedValue (const TKVControl& pressed, ModifierKeys keys);
    // A control of a meter element (an element field set) that is not momentary.
    static bool isGanged (const TKVControlDescription& row) noexcept;

private:
    // Timer and render callbacks
    void takeAudioParams();
    void refreshEnabledStates();
    void paintLayoutPicture();
    bool isLayoutRequestCurrent (const LayoutRequest& request) const;
    void publishFrame();
    void takeSketchAudioParams();
    bool passesGLVersionTest();
    // Render thread: the newest picture into the layout texture; running on success, failed
    // on failure.
    GLState updateLayoutImage (const LayoutPicture& picture);

    void releaseGPUObjects();
    void copyMidiMap();
    std::shared_ptr<Component> unowned (Component& c);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TKVAudioProcessorEditor)
};

} // namespace juce
