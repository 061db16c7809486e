#pragma once
// Whether the window's framebuffer still holds the last frame's picture when the next frame
// starts, so that a frame can draw only what changed straight into it instead of copying a whole
// cached picture. GLX offers no buffer age here and the chosen configuration's swap method is
// undefined, so the frames themselves tell: a frame picks a part of an area its drawing changed
// and keeps what it drew there, and the next frame, before it draws, reads that part back from
// the window. Once `framesToTrust` frames drawn into the cache in a row found the last picture
// there, the window is trusted; the frames drawn straight into it go on checking, and the first
// one that finds anything else ends the trust, so that frame goes through the cache. A new size or
// context starts over. Render thread, context current.
#include <juce_opengl/juce_opengl.h>
#include <cstdint>
#include <vector>

namespace juce
{
class TKVWindowRetention
{
public:
    static constexpr int framesToTrust = 3;
    // Side of the largest square a check reads back.
    static constexpr int checkSide = 64;

    // Start of a frame of a window of this size, before anything is drawn into it
    // (framebuffer 0): checks the part the last frame picked. A new size forgets everything.
    void startFrame (int width, int height);
    // Around the drawing of a frame's areas (window pixels, y down) into this framebuffer (the
    // cache's, or the window's while trusted). A frame with no area keeps the last pick.
    void beforeDraw (GLuint framebuffer, const std::vector<Rectangle<int>>& areas);
    void afterDraw (GLuint framebuffer);
    // The window was given the cache's whole picture.
    void windowCopiedCache();
    // The frame drew its areas straight into the window: the cache missed them.
    void windowDrawnDirectly();
    // The window was given anything else (a clear, nothing after a failure).
    void windowOverwritten();
    // A new or lost context.
    void reset();

    // Whether the next frame can draw its areas straight into the window.
    bool drawsIntoWindow() const { return isTrusted() && windowCurrent; }
    // Whether the cache holds the picture the window shows.
    bool cacheCurrent() const { return cacheIsCurrent; }
    bool isTrusted() const { return found >= framesToTrust && ! refused; }
    // Checks made at frame starts since the last reset.
    uint64_t checksMade() const { return checks; }
    // Test hook: the next check finds another picture than the one kept.
    void spoilNextCheck();
    // Test hook: the window counts as trusted, as if enough frames had found their picture in it;
    // frames draw straight into it once one has copied the cache's whole picture there.
    void trust();

private:
    // GL rows (y up) of the part read back.
    Rectangle<int> glArea() const;
    static void read (GLuint framebuffer, Rectangle<int> glRect, std::vector<uint8_t>& into);

    int width = 0, height = 0;
    int found = 0;
    uint64_t checks = 0;
    bool refused = false;
    bool windowCurrent = false; // the window shows the last frame's whole picture
    bool cacheIsCurrent = true;
    // The part picked (window pixels, y down) and what the window should show there; `fresh`
    // until a check has used it. The last pick is kept while no drawing met it.
    Rectangle<int> picked, lastPicked;
    bool pending = false, fresh = false, keepLast = false, spoiled = false;
    std::vector<uint8_t> before, after, lastAfter, window;
};
} // namespace juce
