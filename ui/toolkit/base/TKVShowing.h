#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace juce
{

// Whether a component shows, as JUCE's Component::isShowing says (its visible flag and its
// parents' set and, at the top, its window not minimised), asking each window at most once a
// frame: on X11 JUCE asks the server whether the window is minimised at every isShowing, a round
// trip that also waits while the render thread holds the display (as it does while it makes its
// context and at every swap). Message thread.
class TKVShowing
{
public:
    // While a frame is open, each window's minimised state is asked once and kept. Frames nest;
    // the outermost one forgets the states as it closes.
    class Frame
    {
    public:
        Frame();
        ~Frame();
        Frame (const Frame&) = delete;
        Frame& operator= (const Frame&) = delete;
    };

    static bool isShowing (const Component& component);

    // Without asking the window system: the visible flags up to a top-level component that is on
    // a window (a minimised window counts).
    static bool isOnWindow (const Component& component);

private:
    // The top-level component when every visible flag up to it is set, else null.
    static const Component* visibleTop (const Component& component);

    struct State
    {
        int frames = 0;
        std::vector<std::pair<const ComponentPeer*, bool>> minimised;
    };
    static State& state();
};

} // namespace juce
