#pragma once

#include "platform/skia/SkPath.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/base/TKVFocusRing.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"

#include <memory>

class SkCanvas;

namespace juce
{

// The editor's overlay that draws the keyboard-focus ring: a dashed outline
// that crawls slowly round the focused component, from that component's ring
// record. It lies above all controls, takes no clicks and no focus.
//
// Threads:
// - message thread: construction, setFocusedComponent, updateFrame;
// - render thread: updateRingData, Painter::paint;
// - any thread: getRing, noRing, makeRingPath, fitDash, drawRing.
class TKVFocusRingParent : public TKVComponent
{
public:
    // Margin between the overlay's bounds and the focused component's.
    static constexpr int margin = 8;

    class Painter : public PainterBase
    {
    public:
        // Render thread: advances the phase and draws the ring while shown.
        void paint (SkCanvas* canvas) override;
        bool paintsNothing() const override { return ! ring.shown; }

        float phase = 0.0f; // render thread
        TKVFocusRing::Data ring = noRing(); // render thread
    };

    // The dash fitted to a whole number of periods along a path.
    struct DashFit
    {
        bool dashed = false; // false: the ring is drawn solid
        int periods = 0;
        float on = 0.0f, off = 0.0f;
    };

    TKVFocusRingParent();
    ~TKVFocusRingParent() override;

    // The record drawn when no ring component has the focus (owner -1, shown false).
    static const TKVFocusRing::Data& noRing() noexcept;

    // Message thread, once per editor tick: takes the ring of the component
    // that has the keyboard focus inside the editor (none for null or a
    // component without a ring). When the ring changed, the next frame
    // repaints, and a new ring component moves the overlay round it.
    void setFocusedComponent (Component* focused);

    // Message thread: marks the overlay dirty and answers true while a ring
    // exists, after a change of ring, or when forced.
    bool updateFrame (bool force) override;

    // Render thread, once per frame before compositing: hands a changed
    // record to the painter and marks the overlay dirty; an equal one does nothing.
    void updateRingData (const TKVFocusRing::Data& ring);

    // Any thread: the ring taken by the last setFocusedComponent, or empty.
    std::shared_ptr<const TKVFocusRing::Data> getRing() const noexcept { return mRing.load(); }

    const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }

    // The ring's outline in the focused component's coordinates, by its shape.
    static SkPath makeRingPath (const TKVFocusRing::Data& ring);

    // Scales the dash so that a whole number of periods (at least one) fits
    // the length. A length under half a period, or a dash that cannot be
    // fitted, is drawn solid.
    static DashFit fitDash (float length, float on, float off) noexcept;

    // Strokes the ring, dashed at the phase (0..1 of a period, either sign),
    // through its transform.
    static void drawRing (SkCanvas* canvas, const TKVFocusRing::Data& ring, float phase);

private:
    bool mFocusChanged = false; // message thread
    TKVAtomicSharedPtr<const TKVFocusRing::Data> mRing;
    TKVFocusRing::Data mPaintedRing = noRing(); // render thread
    std::shared_ptr<Painter> mPainter;
};

} // namespace juce
