#pragma once

#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace juce
{

// Mixin of the components that can hold the keyboard focus: where and how the
// focus-ring overlay draws the ring around the component.
//
// Every change publishes a fresh record; a published record is never written
// again, so the render thread may read one while the message thread replaces
// it.
//
// Threads: setRing and changeRing on the message thread; getRingData on any
// thread.
class TKVFocusRing
{
public:
    struct Data
    {
        int owner = -1; // parameter index of the owning control, -1 for none
        float colour[4] {}; // red, green, blue, alpha, 0..1
        float dashOn = 4.0f;
        float dashOff = 3.0f;
        float outset = 3.0f; // how far the ring lies outside the rectangle
        bool shown = false; // nothing is drawn while false
        float x = 0.0f, y = 0.0f; // rectangle in the component's coordinates
        float cornerRadius = 0.0f;
        float width = 0.0f, height = 0.0f;
        float strokeWidth = 2.0f;
        // 0 rounded rectangle, 2 right-hand bracket, 3 lines above and below,
        // any other value the diagonal
        int shape = 0;
        float transform[6] { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f }; // sx, kx, tx, ky, sy, ty

        bool operator== (const Data& other) const noexcept;
        bool operator!= (const Data& other) const noexcept { return ! (*this == other); }
    };

    // A new record with the defaults and the owner.
    static std::shared_ptr<Data> createData (int owner);

    // Fills the record's rectangle, radius and colour and shows it. Shapes
    // other than 0 and 2 move the rectangle's top edge up by one pixel.
    static void setRing (Data& ring, float x, float y, float width, float height, float cornerRadius,
                         uint32_t argb) noexcept;

    explicit TKVFocusRing (int owner = -1);

    // Message thread: publishes a copy of the current record with the ring
    // set as the static setRing does.
    void setRing (Rectangle<float> rectangle, float cornerRadius, uint32_t argb);

    // Message thread: publishes a copy of the current record changed by the
    // function (shape, outset, transform, shown); a change to equal values
    // keeps the current record.
    template <typename Change>
    void changeRing (Change&& change)
    {
        const auto current = mRingData.load();
        auto next = std::make_shared<Data> (*current);
        change (*next);
        if (*next != *current)
            mRingData.store (std::move (next));
    }

    // Any thread: the current record; never empty.
    std::shared_ptr<const Data> getRingData() const noexcept { return mRingData.load(); }

private:
    TKVAtomicSharedPtr<const Data> mRingData;
};

} // namespace juce
