#pragma once
// Desktop windows in tests under Xvfb: compile DesktopTestSupport.cpp into the test and link x11.

namespace desktoptest
{
// Without a window manager the window-manager atoms do not exist, and JUCE would send requests
// naming atom 0, which end the process: this creates them on a connection kept open (so the
// server keeps them). Call it before JUCE opens the display.
void createWindowManagerAtoms();
} // namespace desktoptest
