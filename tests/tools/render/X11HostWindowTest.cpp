#include "tools/render/X11HostWindow.h"

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>

using qmr::render::X11HostWindow;

namespace
{
// A connection of its own, as a plug-in's is: windows it makes and destroys are not the host's.
struct OtherConnection
{
    OtherConnection() : display (XOpenDisplay (nullptr)) {}
    ~OtherConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    OtherConnection (const OtherConnection&) = delete;
    OtherConnection& operator= (const OtherConnection&) = delete;

    Window child (unsigned long parent, int x, int y, int width, int height, bool mapped)
    {
        const Window w = XCreateSimpleWindow (display, parent, x, y, (unsigned) width, (unsigned) height, 0, 0, 0);
        if (mapped)
            XMapWindow (display, w);
        XSync (display, False);
        return w;
    }

    Display* display;
};
} // namespace

// The editor is the lowest shown child: a window not mapped (yet) is passed over, and a smaller
// one above the editor (a plug-in's helper window) is not taken for it.
TEST (X11HostWindow, TheEditorIsTheLowestShownChild)
{
    OtherConnection plugin;
    ASSERT_NE (plugin.display, nullptr);
    X11HostWindow host (200, 100);
    plugin.child (host.getHandle(), 0, 0, 60, 50, false);
    plugin.child (host.getHandle(), 5, 6, 120, 80, true);
    plugin.child (host.getHandle(), 0, 0, 1, 1, true);
    EXPECT_EQ (X11HostWindow::getEditorBounds (host.getHandle()), juce::Rectangle<int> (5, 6, 120, 80));
}

// A window that another connection destroyed before the host asked about it (a closed editor's,
// listed until then) fails the question instead of ending the process in Xlib's error handler.
TEST (X11HostWindow, AWindowGoneBeforeItIsAskedAboutHasNoEditor)
{
    OtherConnection plugin;
    ASSERT_NE (plugin.display, nullptr);
    X11HostWindow host (200, 100);
    const Window gone = plugin.child (host.getHandle(), 0, 0, 60, 50, true);
    XDestroyWindow (plugin.display, gone);
    XSync (plugin.display, False);
    EXPECT_TRUE (X11HostWindow::getEditorBounds (gone).isEmpty());
    EXPECT_TRUE (X11HostWindow::captureEditor (gone).isNull());
    EXPECT_TRUE (X11HostWindow::getEditorBounds (host.getHandle()).isEmpty());
}
