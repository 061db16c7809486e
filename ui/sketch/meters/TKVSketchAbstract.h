#pragma once

#include "core/base/QMRChecked.h"
#include "core/base/TKVSignals.h"
#include "platform/skia/GrDirectContext.h"
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/toolkit/drawing/TKVAnimation.h"
#include "ui/toolkit/system/TKVKeyHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class SkiaCanvasWithBackingTexture;

namespace juce
{
class OpenGLContext;
class TKVGPUContext;
} // namespace juce

// A set of meter elements drawn on the render thread: the per-frame update,
// drawing with a per-element time budget, mouse and key dispatch, setters
// that reach every element, and a mirror of the 12 parameter values.
//
// Threads: built, rendered and destroyed on the render thread. Mouse and key
// handling run on the message thread under the host's recursive mutex, which
// the render thread also holds while it replaces the sketch. focusedElement,
// advancedPaneOpen and sidebarOffset are atomics for that reason.
class TKVSketchAbstract : public TKVSignals::Trackable, public juce::TKVKeyHandler
{
public:
    struct Settings
    {
        int32_t width = 692;
        int32_t height = 482;
        bool gpuMode = false;
    };

    using ParameterChange = QMRSketch::ParameterChange;

    struct GestureEvent
    {
        int32_t parameterIndex = 0;
        bool begin = false;
    };

    struct ParameterView
    {
        const float* value = nullptr;
        const bool* changed = nullptr;
        const bool* increased = nullptr;
        const bool* decreased = nullptr;
    };

    struct HostTransport
    {
        double ppqPosition = 0.0;
        double tempo = 120.0;
    };

    static constexpr int numParameters = 12;
    // Mouse event types.
    enum MouseType : int
    {
        mouseEnter = 0,
        mouseExit = 1,
        mouseDown = 2,
        mouseUp = 3,
        mouseMove = 4,
        mouseDrag = 5
    };

    // The smoothed drawing time at which an element is skipped: a quarter of
    // a 60 Hz frame, in ms.
    static constexpr float renderBudgetMs = 4.1666665f;
    static constexpr float frameTime = 1.0f / 60.0f;

    explicit TKVSketchAbstract (Settings settings);
    virtual ~TKVSketchAbstract();

    TKVSketchAbstract (const TKVSketchAbstract&) = delete;
    TKVSketchAbstract& operator= (const TKVSketchAbstract&) = delete;

    virtual void setSketchControls (std::vector<std::shared_ptr<juce::TKVComponent>> controls);
    virtual void parametersChanged (float dt);
    virtual void frameAdvanced (float dt);
    virtual void setHostTransport (const HostTransport& transport);
    virtual void tempoChanged (double tempo);
    virtual bool isInterestedInFileDrag (const juce::StringArray& files);
    virtual void filesDropped (const juce::StringArray& files, int x, int y, std::vector<ParameterChange>& changes);
    virtual void reset();
    virtual void themeChanged();
    virtual void advancedPaneChanged();

    // Render thread, once per frame: nothing unless the context is current
    // here. setupGPU recomputes the pixel scale from the context and
    // interfaceScale.
    void render (juce::OpenGLContext& context, bool setupGPU);
    // The frame without the context check; scale is device pixels per
    // layout pixel, read only when setupGPU is set.
    void renderFrame (float scale, bool setupGPU);

    // Draws the due visible elements of draw groups [minGroup, maxGroup];
    // an element whose drawing throws stays blank from then on.
    void renderToFramebuffer (int minGroup, int maxGroup);
    // The two halves of renderToFramebuffer. drawDueElements draws what is due without
    // compositing and appends each drawn element's texture rectangle (window pixels, y down)
    // to drawnAreas. compositeElements composites every shown element into the bound
    // framebuffer, only those whose texture meets area when one is given.
    void drawDueElements (int minGroup, int maxGroup);
    void compositeElements (int minGroup, int maxGroup, const juce::Rectangle<int>* area = nullptr);
    // Whether a frame with no new input would still draw: an element asks to be drawn, a layer
    // animates, or the mirror still eases.
    bool wantsFrame() const;
    // Draws one element within the time budget; draw does the drawing and
    // may throw. Returns whether it drew.
    static bool drawWithinBudget (QMRSketch& element, const std::function<void()>& draw);
    // drawWithinBudget; an exception puts the element into failedElements.
    bool drawElementGuarded (QMRSketch& element, const std::function<void()>& draw);

    // Message thread, under the host's mutex.
    bool handleMouseEvent (int type, const juce::MouseEvent& event, std::vector<ParameterChange>& changes,
                           std::vector<GestureEvent>& gestures);
    bool handleKeyDown (const juce::KeyPress& key);
    bool handleKeyUp (const juce::KeyPress& key);
    // TKVKeyHandler: the records go to the focused element.
    bool handleKeyDown (const KeyRecord& record) override { return handleKeyDown (record.key); }
    bool handleKeyUp (const KeyRecord& record) override { return handleKeyUp (record.key); }
    // True while an element has the keyboard focus.
    bool isKeyTarget (juce::Component*) override { return focusedElement.load() != -1; }
    // The listener the host adds to itself.
    juce::KeyListener* keyListener() noexcept { return this; }

    // Render thread.
    void resetElements();
    void setDarkMode (int mode);
    void setMeteringEnabled (bool on);
    void setIndex (int i);
    void applyHighlights (std::map<int, std::map<int, bool>> map);
    void syncParameters (bool parametersChanged, std::array<std::atomic<uint64_t>, numParameters>& pairs);
    // With the OpenGL context current.
    virtual void releaseGPUResources();

    bool isElementHidden (const QMRSketch& element) const;
    // Where an element's local (0, 0) lies in layout pixels: its table
    // corner, slid for kind 4.
    juce::Point<float> elementOrigin (const QMRSketch& element) const;

    // Two floats in one atomic word: the newest normalised value and the one
    // before it.
    static uint64_t packPair (float newest, float before) noexcept;
    static float pairNewest (uint64_t pair) noexcept;
    static float pairBefore (uint64_t pair) noexcept;

    const Settings settings;
    std::array<std::array<ParameterView, numParameters>, 2> parameterViews {};
    const bool gpuMode;
    std::vector<std::shared_ptr<QMRSketch>> elements;
    std::vector<std::shared_ptr<QMRSketch>> visibleElements;
    std::set<int32_t> failedElements;
    bool firstParameterSync = true;
    std::atomic<bool> advancedPaneOpen { false };
    std::atomic<float> sidebarOffset { 0.0f };
    QMRChecked<int32_t> mouseElement;
    int32_t mouseEventType = 0;
    int32_t index = -1;
    std::atomic<int32_t> focusedElement { -1 };
    std::vector<int32_t> openGestures;

    std::array<float, numParameters> normalisedValues {}, easedValues {};
    std::array<float, numParameters> plainValues {}, easedPlainValues {};
    std::array<bool, numParameters> changed {}, easedChanged {}, increased {}, increasedCopy {}, decreased {},
        decreasedCopy {};
    juce::TKVAnimation parameterAnimation;

    std::unique_ptr<juce::TKVGPUContext> gpuContext;
    sk_sp<GrDirectContext> grContext;
    float pixelScale = 0.0f;
    // The editor's interface and host scales, multiplied into the context's
    // rendering scale on set-up frames.
    float interfaceScale = 1.0f;
    std::chrono::steady_clock::time_point lastFullRefresh {};
    bool fullRefresh = true;
    // Render thread: what drawDueElements drew in its last call, and elements drawn so far.
    std::vector<juce::Rectangle<int>> drawnAreas;
    uint64_t elementDraws = 0;
    // Gives the keyboard focus back to the editor (Escape).
    std::function<void()> focusParentEditor;

private:
    // Set while render runs with the context current: GPU objects may be made.
    bool glCurrent = false;
    // Raster canvases in place of GPU ones when the GPU back end is missing.
    bool rasterFallback = false;

    bool isDue (QMRSketch& element, bool animate) const;
    // The window pixels an element-local rectangle of the canvas covers.
    static juce::Rectangle<int> changedWindowArea (const SkiaCanvasWithBackingTexture& canvas, const SkRect& local);
    bool isComposited (const QMRSketch& element, int minGroup, int maxGroup) const;
    bool dispatchMouseEvent (int i, int type, const juce::MouseEvent& event, std::vector<ParameterChange>& changes);
    void setMirrorValue (int i, float x);
};
