/*
 * Tells whether a component shows by following the visible flags to the top-level parent and then
 * asking that parent's window. While a Frame is open, isShowing stores each window's answer in one
 * static state and reuses it; with none open it asks every time. The state has no lock and relies
 * on the message thread.
 */
#include "ui/toolkit/base/TKVShowing.h"

#include "ui/toolkit/handover/TKVThreadCheck.h"

namespace juce
{

TKVShowing::State& TKVShowing::state()
{
    static State s;
    return s;
}

TKVShowing::Frame::Frame()
{
    QMR_CHECK_MESSAGE_THREAD();
    ++state().frames;
}

TKVShowing::Frame::~Frame()
{
    auto& s = state();
    // The windows are remembered by bare address, so the answers must not outlive the frame: a
    // later window could get the same address.
    if (--s.frames == 0)
        s.minimised.clear();
}

const Component* TKVShowing::visibleTop (const Component& component)
{
    const Component* c = &component;
    for (;;)
    {
        if (! c->isVisible())
            return nullptr;
        const Component* parent = c->getParentComponent();
        if (parent == nullptr)
            return c;
        c = parent;
    }
}

bool TKVShowing::isOnWindow (const Component& component)
{
    QMR_CHECK_MESSAGE_THREAD();
    const Component* top = visibleTop (component);
    return top != nullptr && top->getPeer() != nullptr;
}

bool TKVShowing::isShowing (const Component& component)
{
    QMR_CHECK_MESSAGE_THREAD();
    const Component* top = visibleTop (component);
    const ComponentPeer* peer = top != nullptr ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return false;
    auto& s = state();
    if (s.frames == 0)
        return ! peer->isMinimised();
    for (const auto& [known, minimised] : s.minimised)
        if (known == peer)
            return ! minimised;
    const bool minimised = peer->isMinimised();
    s.minimised.emplace_back (peer, minimised);
    return ! minimised;
}

} // namespace juce
