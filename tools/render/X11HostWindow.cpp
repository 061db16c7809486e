#include "tools/render/X11HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <stdexcept>

namespace qmr::render
{

namespace
{
// What a host's handler does with an error about a window that went away meanwhile (a closed
// editor's, which the plug-in's own connection destroyed between two requests about it): the
// request fails and the host goes on. Printed, so that none goes unseen.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "qmr-render: X error %d on request %d.%d for resource 0x%lx, ignored\n",
                  int (event->error_code), int (event->request_code), int (event->minor_code),
                  static_cast<unsigned long> (event->resourceid));
    return 0;
}

// The window (a child of the root: a top-level one, or a window manager's frame) that holds
// `window`, or 0 when it is gone.
Window topLevelOf (Display* display, Window window)
{
    const Window rootWindow = DefaultRootWindow (display);
    while (window != 0 && window != rootWindow)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        if (parent == rootWindow)
            return window;
        window = parent;
    }
    return 0;
}

// Whether a shown window above `top` in the screen's stacking order (another program's) overlaps
// `area`, in root coordinates.
bool coveredAbove (Display* display, Window top, juce::Rectangle<int> area)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return false;
    bool above = false, covered = false;
    // Bottom to top.
    for (unsigned int i = 0; i < count && ! covered; ++i)
    {
        if (children[i] == top)
        {
            above = true;
            continue;
        }
        XWindowAttributes a {};
        if (above && XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
            covered = area.intersects (
                juce::Rectangle<int> { a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width });
    }
    if (children != nullptr)
        XFree (children);
    return covered;
}

// The host's one connection, opened on first use and kept.
Display* viewDisplay()
{
    static Display* display = [] {
        X11HostWindow::handleXErrors();
        return XOpenDisplay (nullptr);
    }();
    return display;
}
} // namespace

void X11HostWindow::handleXErrors()
{
    static const bool installed = [] {
        XSetErrorHandler (&reportXError);
        return true;
    }();
    (void) installed;
}

unsigned long X11HostWindow::firstChild (Display* display, unsigned long window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    const Window first = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree (children);
    return first;
}

X11HostWindow::X11HostWindow (int width, int height)
{
    mDisplay = viewDisplay();
    if (mDisplay == nullptr)
        throw std::runtime_error ("cannot open the X display for the editor window");
    const int screen = DefaultScreen (mDisplay);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = BlackPixel (mDisplay, screen);
    attributes.event_mask = StructureNotifyMask | SubstructureNotifyMask;
    mWindow = XCreateWindow (mDisplay, RootWindow (mDisplay, screen), left, top, (unsigned) std::max (1, width),
                             (unsigned) std::max (1, height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attributes);
    XStoreName (mDisplay, mWindow, "qmr-render");
    XMapWindow (mDisplay, mWindow);
    XSync (mDisplay, False);
}

X11HostWindow::~X11HostWindow()
{
    XDestroyWindow (mDisplay, mWindow);
    XSync (mDisplay, False);
}

void X11HostWindow::setSize (int width, int height)
{
    XResizeWindow (mDisplay, mWindow, (unsigned) std::max (1, width), (unsigned) std::max (1, height));
    XFlush (mDisplay);
}

void X11HostWindow::dispatchEvents()
{
    // Nothing here needs an answer: the plug-in handles its own window.
    while (XPending (mDisplay) > 0)
    {
        XEvent event;
        XNextEvent (mDisplay, &event);
    }
}

bool X11HostWindow::createWindowManagerAtoms()
{
    Display* display = viewDisplay();
    if (display == nullptr)
        return false;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR" })
        XInternAtom (display, name, False);
    XSync (display, False);
    return true;
}

juce::Rectangle<int> X11HostWindow::getEditorBounds (unsigned long window)
{
    Display* display = viewDisplay();
    if (display == nullptr || window == 0)
        return {};
    // The editor is the lowest child that is shown; a closed editor's window may still be listed
    // until the plug-in's connection destroys it, and may be gone by the time it is asked about
    // (the question then fails).
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return {};
    juce::Rectangle<int> bounds;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
        {
            bounds = { a.x, a.y, a.width, a.height };
            break;
        }
    }
    if (children != nullptr)
        XFree (children);
    return bounds;
}

juce::Image X11HostWindow::captureEditor (unsigned long window)
{
    Display* display = viewDisplay();
    const auto bounds = getEditorBounds (window);
    if (display == nullptr || bounds.isEmpty())
        return {};
    // The screen holds what every window of whatever depth shows, so the picture is taken there.
    const Window root = DefaultRootWindow (display);
    int x = 0, y = 0;
    Window unused = 0;
    XTranslateCoordinates (display, window, root, bounds.getX(), bounds.getY(), &x, &y, &unused);
    const int sw = DisplayWidth (display, DefaultScreen (display));
    const int sh = DisplayHeight (display, DefaultScreen (display));
    if (x < 0 || y < 0 || x + bounds.getWidth() > sw || y + bounds.getHeight() > sh)
        return {};
    // Another program's window over the editor is in the screen's pixels: the host's window is
    // raised, and the picture is taken once the editor has drawn again. A window that stays above
    // it (a desktop's panel, a compositor's overlay) is in the picture after a few raises.
    const juce::Rectangle<int> area { x, y, bounds.getWidth(), bounds.getHeight() };
    const Window top = topLevelOf (display, window);
    if (top == 0)
        return {};
    static Window raised = 0;
    static int raises = 0;
    if (top != raised)
    {
        raised = top;
        raises = 0;
    }
    constexpr int maximumRaises = 3;
    const bool checked = raises < maximumRaises;
    if (checked && coveredAbove (display, top, area))
    {
        ++raises;
        XRaiseWindow (display, top);
        XSync (display, False);
        return {};
    }
    XImage* image = XGetImage (display, root, x, y, (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(),
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    if (checked && coveredAbove (display, top, area))
    {
        XDestroyImage (image);
        return {};
    }
    juce::Image out (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);
    {
        const juce::Image::BitmapData data (out, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < bounds.getHeight(); ++row)
            for (int col = 0; col < bounds.getWidth(); ++col)
            {
                const unsigned long p = XGetPixel (image, col, row);
                const auto channel = [p] (unsigned long mask) {
                    int shift = 0;
                    while (mask != 0 && (mask & 1) == 0)
                    {
                        mask >>= 1;
                        ++shift;
                    }
                    return (juce::uint8) ((p >> shift) & mask);
                };
                data.setPixelColour (
                    col, row,
                    juce::Colour (channel (image->red_mask), channel (image->green_mask), channel (image->blue_mask)));
            }
    }
    XDestroyImage (image);
    return out;
}

} // namespace qmr::render
