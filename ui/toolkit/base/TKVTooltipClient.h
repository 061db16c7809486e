#pragma once

#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace juce
{

// A tooltip text that any thread may set. The text is kept in an atomically
// swapped shared record; JUCE's tooltip string, which the tooltip window
// reads, is written only on the message thread.
//
// Threads: setTooltipText, getKeptText, armed and shown on any thread;
// showTooltip, hideTooltip, the rest of SettableTooltipClient (setTooltip,
// getTooltip) and destruction on the message thread.
class TKVTooltipClient : public SettableTooltipClient
{
public:
    TKVTooltipClient();
    ~TKVTooltipClient() override;

    // Keeps a text that differs from the kept one. While the client is armed
    // and shown, JUCE's string follows at once on the message thread, or
    // through the message queue from any other thread, so a tooltip on
    // screen changes in place.
    void setTooltipText (const String& text);

    // The kept text.
    String getKeptText() const;

    // Message thread. While armed and not shown yet, hands the kept text to JUCE's string and
    // marks it shown: once per hover.
    void showTooltip();
    // Message thread: notes the pointer outside (disarms) and withdraws a shown text.
    void hideTooltip();

    std::atomic<bool> armed { false }; // the pointer is over the client
    std::atomic<bool> shown { false }; // its text is JUCE's tooltip string

private:
    // Message thread: hands the kept text to JUCE's string while armed and shown.
    void handOver();

    TKVAtomicSharedPtr<const String> mKeptText;
    // Lets a queued hand-over find out that the client is gone.
    std::shared_ptr<TKVTooltipClient*> mAlive;
};

} // namespace juce
