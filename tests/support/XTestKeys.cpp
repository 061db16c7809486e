#include "support/XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace xtestkeys
{
namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}
} // namespace

Keyboard::Keyboard() : display (XOpenDisplay (nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    extension = display != nullptr && XTestQueryExtension (asDisplay (display), &event, &error, &major, &minor);
}

Keyboard::~Keyboard()
{
    if (display == nullptr)
        return;
    if (extension)
    {
        for (auto sym : std::vector<unsigned long> (heldKeys))
            send (sym, false);
        for (auto b : std::vector<unsigned int> (heldButtons))
            button (b, false);
    }
    XCloseDisplay (asDisplay (display));
}

bool Keyboard::available() const
{
    return extension;
}

void Keyboard::focus (void* nativeWindow)
{
    XSetInputFocus (asDisplay (display), (::Window) nativeWindow, RevertToParent, CurrentTime);
    XSync (asDisplay (display), False);
}

void Keyboard::send (unsigned long keySym, bool down)
{
    heldKeys.erase (std::remove (heldKeys.begin(), heldKeys.end(), keySym), heldKeys.end());
    if (down)
        heldKeys.push_back (keySym);
    XTestFakeKeyEvent (asDisplay (display), XKeysymToKeycode (asDisplay (display), keySym), down ? True : False,
                       CurrentTime);
    XSync (asDisplay (display), False);
}

void Keyboard::pointer (int x, int y)
{
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    XSync (asDisplay (display), False);
}

void Keyboard::button (unsigned int b, bool down)
{
    heldButtons.erase (std::remove (heldButtons.begin(), heldButtons.end(), b), heldButtons.end());
    if (down)
        heldButtons.push_back (b);
    XTestFakeButtonEvent (asDisplay (display), b, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
}
} // namespace xtestkeys
