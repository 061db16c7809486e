#pragma once
// The window manager's atoms for desktop windows under Xvfb (library qmr_test_desktop). Test
// suites use the desktop fixture (DesktopFixture.h), which creates them.
namespace desktoptest
{
// Without a window manager the window-manager atoms do not exist, and JUCE would send requests
// naming atom 0, which end the process: this creates them on a connection kept open (so the
// server keeps them). Call it before JUCE opens the display. It also installs, once, an X error
// handler that prints an error and goes on, as a host's does.
void createWindowManagerAtoms();
} // namespace desktoptest
