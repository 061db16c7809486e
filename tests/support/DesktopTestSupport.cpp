#include "support/DesktopTestSupport.h"

#include <X11/Xlib.h>

namespace desktoptest
{
void createWindowManagerAtoms()
{
    static Display* keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;
    const char* names[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "_NET_WM_PING",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_STATE_SKIP_TASKBAR" };
    for (const char* n : names)
        XInternAtom (keeper, n, False);
    XSync (keeper, False);
}
} // namespace desktoptest
