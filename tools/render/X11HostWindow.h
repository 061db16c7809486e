#pragma once

#include <juce_graphics/juce_graphics.h>

// X11's own types, kept out of the callers.
struct _XDisplay;

namespace qmr::render
{

// A top-level X window of the render host, into which a plug-in opens its editor, and the
// X-level views of any window the host shows: its editor child and a picture of it. All use one
// display connection of the host's, apart from JUCE's. Message thread only.
class X11HostWindow
{
public:
    // Where the host shows its editor windows, in screen pixels: right of where other programs
    // put theirs (on a 1920 x 1080 screen) and clear of the far corner where tests park the pointer.
    static constexpr int left = 1424, top = 480;

    // Shows a window of this size at (left, top); throws std::runtime_error when there is no display.
    X11HostWindow (int width, int height);
    ~X11HostWindow();

    X11HostWindow (const X11HostWindow&) = delete;
    X11HostWindow& operator= (const X11HostWindow&) = delete;

    unsigned long getHandle() const { return mWindow; }
    void setSize (int width, int height);
    // Handles the window's pending events.
    void dispatchEvents();

    // Without a window manager the atoms JUCE names in its requests do not exist, and a
    // request naming atom 0 ends the process: creates them and keeps them alive. Call it
    // before JUCE opens the display; false when there is no display.
    static bool createWindowManagerAtoms();

    // Installs, once for the process, an X error handler that prints the error and goes on, as a
    // host's does: JUCE installs one only in a standalone application, and Xlib's default ends
    // the process at the first error (a request about a window another connection destroyed).
    // Every connection of the host and of its plug-ins uses it. Before other threads use X.
    static void handleXErrors();

    // The first child of a window on this display connection, or 0 (any thread that owns the
    // connection).
    static unsigned long firstChild (_XDisplay* display, unsigned long window);

    // The bounds of the window's lowest shown child (the plug-in's editor window) in the
    // window, or empty when it has none.
    static juce::Rectangle<int> getEditorBounds (unsigned long window);
    // The screen's pixels where the window's editor child shows (opaque ARGB), or a null image
    // when it has none, is off the screen or has another program's window over it (the window is
    // then raised for the next picture, up to three times a window).
    static juce::Image captureEditor (unsigned long window);

private:
    _XDisplay* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

} // namespace qmr::render
