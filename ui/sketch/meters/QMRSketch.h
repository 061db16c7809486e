#pragma once

#include "dsp/vector/QMRArray.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkSamplingOptions.h"
#include "platform/skia/SkSurface.h"
#include "ui/sketch/meters/QMRSketchElementDescription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace juce
{
class KeyPress;
class MouseEvent;
class TKVComponent;
class TKVSketchControl;
} // namespace juce

class SkiaCanvasWithBackingTexture;

// One independently drawn piece of the meter display, drawn as a stack of
// cached layers: each layer keeps its own surface and redraws only when it is
// marked, and every render composites the layers in index order.
//
// Render thread only (built, drawn and destroyed there); no locks, no atomics.
class QMRSketch
{
public:
    enum RedrawState : int
    {
        clean = 0,
        redrawPending = 1, // at the next full refresh, or the next frame unless lazy
        redrawNow = 2
    };

    struct ConstructionFlags
    {
        bool unused = false;
        bool lazyRedraw = false; // per-frame redraws only for layers in redrawNow
    };

    // What the host draws as the focus ring: element-local pixels.
    struct FocusBounds
    {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        float cornerRadius = 0.0f;
        uint32_t colour = 0;
    };

    struct ParameterChange
    {
        int32_t parameterIndex = 0;
        float value = 0.0f; // normalised
    };

    using CanvasDrawFunction = std::function<void (SkCanvas*, SkPaint*, SkSamplingOptions)>;

    // An offscreen surface at the size of the canvas it is drawn onto, and the
    // callback that draws it. Copies own their pixels: a copy gets a surface
    // over its own copy of the pixels and callbacks bound to itself.
    class SkiaDrawLayer
    {
    public:
        SkiaDrawLayer();
        SkiaDrawLayer (const SkiaDrawLayer& other);
        SkiaDrawLayer (SkiaDrawLayer&& other) noexcept;
        SkiaDrawLayer& operator= (const SkiaDrawLayer& other);
        SkiaDrawLayer& operator= (SkiaDrawLayer&& other) noexcept;
        ~SkiaDrawLayer() = default;

        // Gives the layer a surface matching target (same device size, same
        // transform, cleared) unless it has one. Throws std::bad_alloc when
        // the pixels cannot be allocated.
        void ensureSurface (SkCanvas* target);
        // Drops the surface and its pixels; the next render recreates them.
        void releaseSurface() noexcept;
        SkCanvas* getCanvas() const noexcept { return surface != nullptr ? surface->getCanvas() : nullptr; }

        int surfaceKind = 0; // 0 may be a GPU render target, 2 always raster
        sk_sp<SkSurface> surface;
        QMRArray<uint8_t> pixels;
        uint32_t pixelBytes = 0;
        // Draws the layer's content; gets no canvas when the element is
        // rendered without one.
        std::function<void (SkCanvas*)> draw;
        int redrawState = clean;
        std::function<bool()> animates;
        SkSamplingOptions sampling;
        SkPaint paint;
        bool usePaint = false;
        bool meteringOnly = false;
        bool hidden = false;
        std::function<void (SkCanvas*, CanvasDrawFunction&)> composite;
        CanvasDrawFunction blit;
        // Where the layer's last redraw may have changed pixels (element pixels: what it drew
        // before and what it drew now); without it a redraw may change the whole element.
        std::function<SkRect()> changedArea;

    private:
        void bindCallbacks();
        void copyPixelsFrom (const SkiaDrawLayer& other);
    };

    QMRSketch (int elementId, ConstructionFlags flags);
    // An element of a row outside the table; the row must outlive the element.
    QMRSketch (const QMRSketchElementDescription& row, ConstructionFlags flags);
    virtual ~QMRSketch();

    QMRSketch (const QMRSketch&) = delete;
    QMRSketch& operator= (const QMRSketch&) = delete;

    virtual void advance (float dt);
    virtual void releaseGPUResources();
    virtual FocusBounds getFocusBounds();
    virtual bool handleMouseEvent (int type, const juce::MouseEvent& event, std::vector<ParameterChange>& changes);
    virtual bool handleKeyDown (const juce::KeyPress& key);
    virtual bool handleKeyUp (const juce::KeyPress& key);
    // Redraws the layers that are due and composites them onto canvas
    // (nothing is composited without a canvas).
    virtual void render (SkCanvas* canvas, bool fullRefresh);
    virtual void reset();
    virtual void visibilityChanged();
    virtual void themeChanged();
    virtual void setIndex (int newIndex);
    virtual void meteringChanged();
    virtual void setHighlighted (bool shouldBeHighlighted);
    // Element-local point inside the closed rectangle [0, w] x [0, h].
    virtual bool hitTest (float x, float y) const;
    // Keeps the sketch controls bound to the element's parameter list.
    virtual void setSketchControls (std::vector<std::shared_ptr<juce::TKVComponent>> controls);
    // Hides or shows every layer and asks for a full redraw.
    virtual void setLayerFlag (bool hide);

    // Recomputes dimmed from both highlight sources; a change asks for a
    // composite.
    void updateDimmed() noexcept;
    // What the redraws since the last call changed, in element pixels: false when it may be
    // anywhere in the element, else true with area (empty when nothing was redrawn).
    bool takeChangedArea (SkRect& area) noexcept;

    const int elementId;
    const bool lazyRedraw;
    const QMRSketchElementDescription* const description;
    const bool keepsLightStyle;
    std::vector<std::shared_ptr<juce::TKVSketchControl>> sketchControls;
    const float renderTimeDecay;
    bool needsFullRedraw = false;
    bool needsComposite = false;
    int drawGroup = 0;
    int language = 12;
    bool darkMode = false;
    bool meteringEnabled = true;
    bool doubleClickKeyEntry = false;
    int index = -1;
    bool visible = false;
    bool highlighted = false;
    bool externallyHighlighted = false;
    bool dimmed = false;
    std::shared_ptr<SkiaCanvasWithBackingTexture> backingCanvas;
    std::vector<SkiaDrawLayer> layers;
    float renderTimeAverage = 0.0f;
    // Draws left out because the smoothed drawing time was over its budget.
    uint32_t budgetSkips = 0;

    // The dimmed element's opacity, 0.4.
    static constexpr uint8_t dimmedAlpha = 102;
    // Whether a rectangle lies inside x 430..492, y 0..482.
    static bool isInLightStyleBand (const QMRSketchElementDescription& d) noexcept;

protected:
    void defineSkiaDrawLayer (unsigned layer, std::function<void (SkCanvas*)> draw);
    void defineSkiaDrawLayerAnimates (unsigned layer, std::function<bool()> predicate);
    void defineSkiaDrawLayerAnimatesContinuously (unsigned layer);

private:
    SkRect changed = SkRect::MakeEmpty();
    bool changedAnywhere = false;

    bool isDue (const SkiaDrawLayer& layer, bool fullRefresh) const noexcept;
    void redraw (SkiaDrawLayer& layer, SkCanvas* target);
    void compositeLayers (SkCanvas* target);
};
