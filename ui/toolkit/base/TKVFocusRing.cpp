/*
 * Creates, fills and compares focus-ring records. The member setRing hands the static one to
 * changeRing, which applies it to a copy and uses the comparison here to decide whether to publish
 * that copy.
 */
#include "ui/toolkit/base/TKVFocusRing.h"

#include <algorithm>

namespace juce
{

// Compares every field exactly, without tolerance. A new field of Data must be added here too, or
// a change to it alone would count as equal and never be published.
bool TKVFocusRing::Data::operator== (const Data& o) const noexcept
{
    return owner == o.owner && std::equal (std::begin (colour), std::end (colour), std::begin (o.colour))
        && dashOn == o.dashOn && dashOff == o.dashOff && outset == o.outset && shown == o.shown && x == o.x && y == o.y
        && cornerRadius == o.cornerRadius && width == o.width && height == o.height && strokeWidth == o.strokeWidth
        && shape == o.shape && std::equal (std::begin (transform), std::end (transform), std::begin (o.transform));
}

std::shared_ptr<TKVFocusRing::Data> TKVFocusRing::createData (int owner)
{
    auto data = std::make_shared<Data>();
    data->owner = owner;
    return data;
}

void TKVFocusRing::setRing (Data& ring, float x, float y, float width, float height, float cornerRadius,
                            uint32_t argb) noexcept
{
    ring.x = x;
    // Reads the record's shape, so the shape must be set first. With shape 3 and y 10 the stored
    // top is 9; the height stays the same.
    ring.y = (ring.shape != 0 && ring.shape != 2) ? y - 1.0f : y;
    ring.width = width;
    ring.height = height;
    ring.cornerRadius = cornerRadius;
    // For example, 0x80ff0000 gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.5.
    ring.colour[0] = float ((argb >> 16) & 0xff) / 255.0f;
    ring.colour[1] = float ((argb >> 8) & 0xff) / 255.0f;
    ring.colour[2] = float (argb & 0xff) / 255.0f;
    ring.colour[3] = float (argb >> 24) / 255.0f;
    ring.shown = true;
}

TKVFocusRing::TKVFocusRing (int owner) : mRingData (createData (owner))
{
}

void TKVFocusRing::setRing (Rectangle<float> r, float cornerRadius, uint32_t argb)
{
    changeRing (
        [&] (Data& ring) { setRing (ring, r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerRadius, argb); });
}

} // namespace juce
