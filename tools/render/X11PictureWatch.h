#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace qmr::render
{

// Watches, from a thread and an X display connection of its own, the screen where a host
// window's first child (a plug-in's editor window), or a window itself, shows, until it shows a
// picture of a given width with more than one colour: the time a user first sees the editor, measured without
// taking the host's message thread. Three rows across the child are compared (a quarter, half
// and three quarters down), every 2 ms. Any thread.
class X11PictureWatch
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Watched
    {
        firstChild,
        window
    };

    // Starts watching at once.
    X11PictureWatch (unsigned long hostWindow, int width, Watched watched = Watched::firstChild);
    // Stops watching and waits for the thread.
    ~X11PictureWatch();
    X11PictureWatch (const X11PictureWatch&) = delete;
    X11PictureWatch& operator= (const X11PictureWatch&) = delete;

    // Whether the picture was seen, and when.
    bool hasSeen() const { return mSeen.load(); }
    Clock::time_point seenAt() const { return mSeenAt; }
    // The width of the watched window at the last look: 0 while there is none, -1 when it reaches past
    // the screen (its picture cannot be taken).
    int lastWidth() const { return mLastWidth.load(); }

private:
    void watch (unsigned long hostWindow, int width, Watched watched);

    std::atomic<bool> mStop { false }, mSeen { false };
    std::atomic<int> mLastWidth { 0 };
    Clock::time_point mSeenAt {}; // written before mSeen is set
    std::thread mThread;
};

} // namespace qmr::render
