/*
 * Polls the screen until a window of the wanted width shows more than one colour. The constructor
 * starts a thread that runs the whole loop on its own display connection and reports through
 * atomics: the last width, then the flag that publishes the time. The first picture seen or the
 * destructor's stop flag ends the loop.
 */
#include "tools/render/X11PictureWatch.h"

#include "tools/render/X11HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

namespace qmr::render
{

namespace
{
// Whether the screen's row at (x, y) of this width holds a pixel other than `first`, which the
// first row's first pixel sets.
bool rowDiffers (Display* display, int x, int y, int width, bool& haveFirst, unsigned long& first)
{
    // One row is fetched at a time, which keeps each look cheap; a failed fetch counts as no
    // difference, so the next look tries again.
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool differs = false;
    for (int i = 0; i < width && ! differs; ++i)
    {
        const unsigned long p = XGetPixel (image, i, 0);
        if (! haveFirst)
        {
            first = p;
            haveFirst = true;
        }
        differs = p != first;
    }
    XDestroyImage (image);
    return differs;
}
} // namespace

X11PictureWatch::X11PictureWatch (unsigned long hostWindow, int width, Watched watched)
    : mThread ([this, hostWindow, width, watched] { watch (hostWindow, width, watched); })
{
}

X11PictureWatch::~X11PictureWatch()
{
    mStop.store (true);
    mThread.join();
}

void X11PictureWatch::watch (unsigned long hostWindow, int width, Watched watched)
{
    X11HostWindow::handleXErrors();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const int screenWidth = DisplayWidth (display, DefaultScreen (display));
    const int screenHeight = DisplayHeight (display, DefaultScreen (display));
    while (! mStop.load())
    {
        const Window child = watched == Watched::window ? Window (hostWindow)
                                                        : X11HostWindow::firstChild (display, hostWindow);
        XWindowAttributes a {};
        if (child != 0 && XGetWindowAttributes (display, child, &a) != 0)
        {
            int x = 0, y = 0;
            Window unused = 0;
            XTranslateCoordinates (display, child, DefaultRootWindow (display), 0, 0, &x, &y, &unused);
            // XGetImage fails for an area that reaches past the root window, so such a window is
            // not read at all.
            const bool onScreen = x >= 0 && y >= 0 && x + a.width <= screenWidth && y + a.height <= screenHeight;
            mLastWidth.store (onScreen ? a.width : -1);
            if (onScreen && a.width == width && a.height > 0)
            {
                // The reference pixel is shared by the three rows, so rows that are each plain but
                // differ from one another count as a picture. At height 400 they lie 100, 200 and
                // 300 pixels down.
                bool haveFirst = false;
                unsigned long first = 0;
                bool shown = false;
                for (const int quarter : { 1, 2, 3 })
                    shown = shown || rowDiffers (display, x, y + a.height * quarter / 4, a.width, haveFirst, first);
                if (shown)
                {
                    // The time itself is not atomic: a caller may read it once it has seen the
                    // flag, which is stored after it.
                    mSeenAt = Clock::now();
                    mSeen.store (true);
                    break;
                }
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    XCloseDisplay (display);
}

} // namespace qmr::render
