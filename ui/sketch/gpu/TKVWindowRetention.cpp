/*
 * Reads small parts of a framebuffer back to learn whether the window keeps its picture between
 * frames. beforeDraw() picks a part and reads it, afterDraw() reads it again and keeps it if the
 * drawing changed it, and the next startFrame() compares that copy with framebuffer 0. A mismatch
 * sets `refused`, which holds until reset() or trust(). No check runs until windowCopiedCache()
 * has marked the window as current.
 */
#include "ui/sketch/gpu/TKVWindowRetention.h"

#include <utility>

namespace juce
{
using namespace juce::gl;

void TKVWindowRetention::read (GLuint framebuffer, Rectangle<int> r, std::vector<uint8_t>& into)
{
    GLint previous = 0;
    glGetIntegerv (GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer (GL_READ_FRAMEBUFFER, framebuffer);
    into.resize (size_t (r.getWidth()) * size_t (r.getHeight()) * 4u);
    // Rows of 4-byte pixels need no padding at this alignment, so the buffer's size is exact.
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (r.getX(), r.getY(), r.getWidth(), r.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, into.data());
    glBindFramebuffer (GL_READ_FRAMEBUFFER, GLuint (previous));
}

Rectangle<int> TKVWindowRetention::glArea() const
{
    // In a window 600 high, a part from y 100 to 164 starts at GL row 600 - 164 = 436.
    return { picked.getX(), height - picked.getBottom(), picked.getWidth(), picked.getHeight() };
}

void TKVWindowRetention::startFrame (int w, int h)
{
    if (w != width || h != height)
    {
        reset();
        width = w;
        height = h;
        return;
    }
    if (! pending || ! windowCurrent)
        return;
    read (0, glArea(), window);
    ++checks;
    if (window != after || std::exchange (spoiled, false))
    {
        refused = true;
        pending = false;
        return;
    }
    // Only a new pick adds to the trust; a kept one goes on being checked while trusted.
    if (fresh)
        ++found;
    fresh = false;
    // Before trust a pick serves one check; afterwards it stays pending, so frames that draw
    // nothing over it are checked too.
    pending = isTrusted();
}

void TKVWindowRetention::beforeDraw (GLuint framebuffer, const std::vector<Rectangle<int>>& areas)
{
    if (refused || areas.empty())
        return;
    // The last pick stays good while no area of this frame meets it.
    keepLast = pending;
    // One area touching the old part is enough to drop it, as its saved pixels may no longer
    // match.
    for (const auto& a : areas)
        keepLast = keepLast && ! a.intersects (picked);
    lastPicked = picked;
    std::swap (lastAfter, after);
    pending = false;
    picked = {};
    // The middle of the largest area, where a meter's change most likely is.
    const Rectangle<int> bounds (0, 0, width, height);
    Rectangle<int> largest;
    for (const auto& a : areas)
        if (int64_t (a.getWidth()) * a.getHeight() > int64_t (largest.getWidth()) * largest.getHeight())
            largest = a;
    largest = largest.getIntersection (bounds);
    if (largest.isEmpty())
        return;
    // An area of 200 x 30 gives a part of 64 x 30, so the pick stays inside the area.
    picked = largest.withSizeKeepingCentre (std::min (checkSide, largest.getWidth()),
                                            std::min (checkSide, largest.getHeight()));
    read (framebuffer, glArea(), before);
}

void TKVWindowRetention::afterDraw (GLuint framebuffer)
{
    if (refused)
        return;
    if (! picked.isEmpty())
    {
        read (framebuffer, glArea(), after);
        // A part the frame left as it was cannot tell the last picture from an older one.
        if (after != before)
        {
            pending = fresh = true;
            return;
        }
    }
    if (keepLast && isTrusted())
    {
        // Undoes the swap made in beforeDraw(), so the next check compares against this part's own
        // pixels.
        picked = lastPicked;
        std::swap (after, lastAfter);
        pending = true;
    }
}

void TKVWindowRetention::windowCopiedCache()
{
    windowCurrent = true;
    cacheIsCurrent = true;
}

void TKVWindowRetention::windowDrawnDirectly()
{
    cacheIsCurrent = false;
}

void TKVWindowRetention::windowOverwritten()
{
    windowCurrent = false;
    pending = false;
}

void TKVWindowRetention::spoilNextCheck()
{
    spoiled = true;
}

void TKVWindowRetention::trust()
{
    found = framesToTrust;
    refused = false;
    windowOverwritten();
}

void TKVWindowRetention::reset()
{
    width = height = 0;
    found = 0;
    checks = 0;
    refused = false;
    windowCurrent = false;
    cacheIsCurrent = false;
    pending = fresh = keepLast = spoiled = false;
    picked = lastPicked = {};
}
} // namespace juce
