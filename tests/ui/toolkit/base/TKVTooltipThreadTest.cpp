// Tooltip texts set from a worker thread while the message thread shows them.
#include "ui/toolkit/base/TKVTooltipClient.h"

#include "tests/ui/toolkit/MessagePump.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;

TEST (TooltipThreads, AWorkerSetsTextsWhileTheMessageThreadReadsAndArmsTheClient)
{
    // Makes this thread the message thread. Declared first, it outlives the client.
    ScopedJuceInitialiser_GUI gui;
    struct Client : TKVTooltipClient
    {
    };
    auto client = std::make_unique<Client>();
    client->armed = true;
    client->shown = true;

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        // Neighbouring texts differ because of i % 7, so none is skipped as a repeat of the one
        // before.
        for (int i = 0; i < 2000; ++i)
            client->setTooltipText (String ("value ") + String (i % 7));
        client->setTooltipText ("last");
        done = true;
    });

    int reads = 0;
    while (! done.load() || client->getTooltip() != "last")
    {
        messagepump::pump (1);
        const String shown = client->getTooltip();
        EXPECT_TRUE (shown.isEmpty() || shown == "last" || shown.startsWith ("value ")) << shown;
        // Every third pass plays a control that is not shown and copies the kept text by hand. If
        // "last" arrives during such a gap it stays in the kept text, and a later third pass picks
        // it up, so the loop still ends.
        client->shown = (++reads % 3) != 0;
        if (! client->shown.load())
            client->setTooltip (client->getKeptText());
        client->shown = true;
    }
    worker.join();
    EXPECT_EQ (client->getKeptText(), "last");

    // Hand-overs still queued when the client goes find it gone.
    std::thread ([&] {
        for (int i = 0; i < 50; ++i)
            client->setTooltipText (String (i));
    }).join();
    // The worker was joined above, so nothing but the queue can still refer to the client.
    client.reset();
    messagepump::pump (100);
}
