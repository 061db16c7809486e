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

    Window child (unsigned long parent, int x, int y, int width, int height, bool mapped, unsigned long background = 0)
    {
        const Window w = XCreateSimpleWindow (display, parent, x, y, (unsigned) width, (unsigned) height, 0, 0,
                                              background);
        if (mapped)
            XMapWindow (display, w);
        XSync (display, False);
        return w;
    }

    // A black top-level window over part of the host window's editor (as another program's
    // menu would be), not yet shown.
    Window cover()
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
        return XCreateWindow (display, DefaultRootWindow (display), X11HostWindow::left + 40, X11HostWindow::top + 20,
                              50, 50, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                              &attributes);
    }

    void raise (Window w)
    {
        XMapRaised (display, w);
        XSync (display, False);
    }

    Display* display;
};

// A white editor of 120 x 80 on the host's window, and another program's window over part of
// it, made but not shown.
class CoveredEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (plugin.display, nullptr);
        ASSERT_NE (other.display, nullptr);
        plugin.child (host.getHandle(), 0, 0, 120, 80, true,
                      WhitePixel (plugin.display, DefaultScreen (plugin.display)));
        over = other.cover();
    }
    void TearDown() override
    {
        if (over != 0)
        {
            XDestroyWindow (other.display, over);
            XSync (other.display, False);
        }
    }

    OtherConnection plugin, other;
    X11HostWindow host { 200, 100 };
    Window over = 0;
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

// An error on any other connection of the process (a plug-in's JUCE connection asking about a
// window that went away) fails that request; the host goes on instead of ending in Xlib's default
// handler.
TEST (X11HostWindow, AnErrorOnAPluginsConnectionFailsItsRequestAndTheHostGoesOn)
{
    X11HostWindow host (200, 100);
    OtherConnection plugin;
    ASSERT_NE (plugin.display, nullptr);
    const Window gone = plugin.child (host.getHandle(), 0, 0, 60, 50, true);
    OtherConnection destroyer;
    XDestroyWindow (destroyer.display, gone);
    XSync (destroyer.display, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (XQueryTree (plugin.display, gone, &root, &parent, &children, &count), 0);
    XWindowAttributes a {};
    EXPECT_EQ (XGetWindowAttributes (plugin.display, gone, &a), 0);
}

// Another program's window over the editor would be in the screen's pixels: the picture is not
// taken, the host's window is raised, and the next picture is the editor's.
TEST_F (CoveredEditor, AnotherProgramsWindowOverTheEditorIsNotInItsPicture)
{
    other.raise (over);

    EXPECT_TRUE (X11HostWindow::captureEditor (host.getHandle()).isNull());
    const auto picture = X11HostWindow::captureEditor (host.getHandle());
    ASSERT_FALSE (picture.isNull());
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 120, 80));
    EXPECT_EQ (picture.getPixelAt (60, 40), juce::Colours::white);
}

// A window that stays above the host's however often it is raised (a desktop's panel) does not
// keep the editor from being pictured: after three raises the picture is taken as the screen is.
TEST_F (CoveredEditor, AWindowThatStaysAboveIsInThePictureAfterThreeRaises)
{
    for (int i = 0; i < 3; ++i)
    {
        other.raise (over);
        EXPECT_TRUE (X11HostWindow::captureEditor (host.getHandle()).isNull()) << i;
    }
    other.raise (over);
    const auto picture = X11HostWindow::captureEditor (host.getHandle());
    ASSERT_FALSE (picture.isNull());
    EXPECT_EQ (picture.getPixelAt (60, 40), juce::Colours::black);
    EXPECT_EQ (picture.getPixelAt (10, 10), juce::Colours::white);
}
