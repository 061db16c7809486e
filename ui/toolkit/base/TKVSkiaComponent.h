#pragma once

#include "core/base/QMRChecked.h"
#include "platform/skia/SkSurface.h"
#include "ui/toolkit/base/TKVGPUReleasable.h"
#include "ui/toolkit/drawing/TKVAnimation.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SkCanvas;

namespace juce
{

class TKVColorPalette;
class TKVGPUContext;
class TKVLookAndFeel;

// Base of every component the framework draws. JUCE never paints it: a
// painter draws it on the render thread from the component's scaffold, the
// render record that the component shares with the render nodes built from
// it (so the scaffold can outlive the component).
//
// Threads:
// - message thread: construction, setPainter, collectRenderNodes,
//   makeRenderNode, JUCE overrides, Scaffold::setColour;
// - any thread: markDirty, findColour, Scaffold::findColour, Scaffold::markDirty,
//   Scaffold::releaseTexture, destroying a scaffold;
// - render thread: Scaffold::update, PainterBase::paint, the GPU back end's
//   scaffold operations.
class TKVSkiaComponent : public Component
{
public:
    class Scaffold;

    // What a painter draws from; concrete painters derive from it.
    class PainterBase
    {
    public:
        PainterBase() = default;
        explicit PainterBase (size_t animationCount) : animations (animationCount) {}
        virtual ~PainterBase();
        PainterBase (const PainterBase&) = delete;
        PainterBase& operator= (const PainterBase&) = delete;

        // Render thread: draws in the component's local coordinates on a
        // canvas already scaled to physical pixels, cleared and clipped.
        virtual void paint (SkCanvas* canvas) = 0;

        // Render thread: whether paint would draw nothing now. A scaffold without a picture
        // makes none while this holds.
        virtual bool paintsNothing() const { return false; }

        // Any thread: the colour of the scaffold this painter was handed to
        // (setPainter), 0 when there is none.
        uint32_t findColour (int colourId) const;

        std::vector<TKVAnimation> animations;

        // The scaffold this painter draws for; weak, because the scaffold
        // holds the painter.
        std::weak_ptr<Scaffold> scaffold;
    };

    // What the message thread measures for one component in a frame.
    struct NodeGeometry
    {
        float opacity = 1.0f; // (255 - JUCE transparency byte) / 255
        bool visible = false;
        int focusState = 0; // 1 has the keyboard focus, 2 a descendant has it, 0 neither
        Rectangle<int> bounds; // relative to the JUCE parent
        Point<float> position; // in the enclosing editor, unscaled by ancestors' transforms
        Rectangle<float> clip; // visible part, in the component's own coordinates

        bool operator== (const NodeGeometry& other) const noexcept;
        bool operator!= (const NodeGeometry& other) const noexcept { return ! (*this == other); }
    };

    // One visible Skia component of a frame, with its Skia descendants.
    struct RenderNode
    {
        std::shared_ptr<Scaffold> scaffold;
        NodeGeometry geometry;
        std::vector<RenderNode> children;
    };

    class Scaffold
    {
    public:
        Scaffold();
        ~Scaffold();
        Scaffold (const Scaffold&) = delete;
        Scaffold& operator= (const Scaffold&) = delete;

        // Render thread: copies the node's geometry and children and updates
        // the children's scaffolds; a different child list (count, or another
        // scaffold at an index) raises structureChanged.
        void update (const RenderNode& node);

        // Any thread: asks the render thread to release the slot's GPU object
        // (when it still lives) and empties the slot.
        static void releaseTexture (std::weak_ptr<TKVGPUReleasable>& slot);

        // Any thread: the component palette's colour, else the shared look
        // and feel's, else 0 (transparent black).
        uint32_t findColour (int colourId) const;

        // Message thread: sets a component-local colour. An id the local
        // palette holds changes in place; otherwise a new palette with the id
        // is published, so readers never see a half-built one.
        void setColour (int colourId, uint32_t colour);

        // Any thread: the content must be repainted.
        void markDirty() noexcept { dirty.exchange (true); }

        // Render thread: structureChanged here or in any scaffold below.
        bool needsRedraw() const;

        // Render thread, with the GPU context: defined by the GPU back end.
        void prepareGPU (TKVGPUContext* context);
        void prepareTree (TKVGPUContext* context);
        void composite (TKVGPUContext* context);

        bool keepLayer = false; // composite through a render target even when opaque
        bool structureChanged = true; // the picture or the child list changed since compositing
        std::atomic<bool> dirty { true }; // the content must be repainted

        NodeGeometry geometry; // render thread
        std::vector<RenderNode> children; // render thread

        // Render-thread state of the GPU back end.
        HeapBlock<uint8_t> pixels;
        sk_sp<SkSurface> surface;
        int lastWidth = 0; // of the picture
        int lastHeight = 0;
        Point<int> pictureOrigin; // the picture's top left in the component
        float lastAlpha = 1.0f;
        float lastScale = 1.0f;
        QMRChecked<Point<float>> devicePosition;
        QMRChecked<Rectangle<float>> lastClip;
        QMRChecked<Point<float>> subpixelOffset;
        int framesSinceMove = 0;

        TKVAtomicSharedPtr<PainterBase> painter;
        std::weak_ptr<TKVGPUReleasable> texture;
        std::weak_ptr<TKVGPUReleasable> renderTarget;

        std::recursive_mutex colourLock; // serialises setColour
        TKVAtomicSharedPtr<TKVColorPalette> palette; // component-local colours, copy on write
        std::shared_ptr<TKVLookAndFeel> lookAndFeel; // fallback colours
    };

    TKVSkiaComponent();
    ~TKVSkiaComponent() override;

    // Message thread: hands the painter to the scaffold (and the scaffold to
    // the painter) and marks the content dirty. An empty pointer removes it.
    void setPainter (std::shared_ptr<PainterBase> newPainter);

    // Any thread.
    void markDirty() noexcept { mScaffold->markDirty(); }

    // Any thread: Scaffold::findColour. It hides JUCE's colour look-up,
    // which stays reachable as Component::findColour.
    uint32_t findColour (int colourId) const { return mScaffold->findColour (colourId); }

    const std::shared_ptr<Scaffold>& getScaffold() const noexcept { return mScaffold; }

    // Message thread: appends the nodes of the visible Skia descendants of
    // parent whose clipped area is not empty. An unset clip means the
    // parent's local bounds. Skia components below a plain JUCE component
    // become siblings at the level of the nearest Skia ancestor.
    static void collectRenderNodes (std::vector<RenderNode>& out, const Component& parent,
                                    QMRChecked<Rectangle<float>> clip);

    // Message thread: the node of one component with the clip found for it,
    // its children collected with the same clip.
    static RenderNode makeRenderNode (const TKVSkiaComponent& component, Rectangle<float> clip);

protected:
    void visibilityChanged() override;
    void alphaChanged() override;

private:
    std::shared_ptr<Scaffold> mScaffold;
};

} // namespace juce
