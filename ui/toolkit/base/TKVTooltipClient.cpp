/*
 * Copies a kept text into JUCE's tooltip string only for the length of a hover. setTooltipText
 * swaps the kept record, then refreshes a text already on screen; showTooltip and hideTooltip open
 * and close that period through the armed and shown flags.
 */
#include "ui/toolkit/base/TKVTooltipClient.h"

namespace juce
{

TKVTooltipClient::TKVTooltipClient()
    : mKeptText (std::make_shared<const String>()),
      mAlive (std::make_shared<TKVTooltipClient*> (this))
{
}

TKVTooltipClient::~TKVTooltipClient() = default;

void TKVTooltipClient::setTooltipText (const String& text)
{
    if (*mKeptText.load() == text)
        return;
    mKeptText.exchange (std::make_shared<const String> (text));

    if (! (armed.load() && shown.load()))
        return;
    if (MessageManager::existsAndIsCurrentThread())
    {
        handOver();
        return;
    }
    // The weak pointer turns the queued call into nothing once the client is destroyed; handOver
    // tests both flags again because the hover may end first.
    MessageManager::callAsync ([alive = std::weak_ptr<TKVTooltipClient*> (mAlive)] {
        if (const auto client = alive.lock())
            (*client)->handOver();
    });
}

String TKVTooltipClient::getKeptText() const
{
    return *mKeptText.load();
}

void TKVTooltipClient::showTooltip()
{
    if (armed.load() && ! shown.load())
    {
        setTooltip (getKeptText());
        shown.store (true);
    }
}

void TKVTooltipClient::hideTooltip()
{
    armed.store (false);
    if (shown.exchange (false))
        setTooltip ({});
}

void TKVTooltipClient::handOver()
{
    if (armed.load() && shown.load())
        setTooltip (getKeptText());
}

} // namespace juce
