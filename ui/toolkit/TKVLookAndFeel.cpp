/*
 * Fills JUCE's colour table from a palette and hands out one shared look and feel. The constructor
 * joins the two default colour lists of theme 2 and copies them into the table. createShared gets
 * a wrapper from a weak cache, sees to its installation on the message thread and returns the look
 * and feel inside it; getShared does this with one static cache.
 */
#include "ui/toolkit/TKVLookAndFeel.h"

#include "ui/toolkit/TKVLookAndFeelWrapper.h"

namespace juce
{
namespace
{
std::vector<TKVColorPalette::Entry> defaultPalette (int theme)
{
    auto entries = TKVColorPalette::getDefaultColours (theme, false);
    const auto themed = TKVColorPalette::getDefaultColours (theme, true);
    entries.insert (entries.end(), themed.begin(), themed.end());
    return entries;
}
} // namespace

TKVLookAndFeel::TKVLookAndFeel() : palette (defaultPalette (2))
{
    applyPalette();
}

TKVLookAndFeel::~TKVLookAndFeel() = default;

void TKVLookAndFeel::applyPalette()
{
    for (const auto& entry : palette.list())
        setColour (entry.id, Colour (entry.colour));
}

std::shared_ptr<TKVLookAndFeel> TKVLookAndFeel::createShared (TKVWeakCache<TKVLookAndFeelWrapper>& cache)
{
    auto wrapper = cache.getOrCreate ([] {
        auto created = std::make_shared<TKVLookAndFeelWrapper>();
        auto* const manager = MessageManager::getInstanceWithoutCreating();
        if (manager == nullptr)
            return created; // no JUCE GUI: nothing to install into
        if (manager->isThisTheMessageThread())
        {
            created->install();
        }
        else
        {
            // The queued call holds the wrapper weakly: if the last holder lets go before it runs,
            // nothing is installed.
            std::weak_ptr<TKVLookAndFeelWrapper> weak = created;
            MessageManager::callAsync ([weak] {
                if (auto live = weak.lock())
                    live->install();
            });
        }
        return created;
    });
    // Shares the wrapper's ownership while pointing at its look and feel, so a holder of the
    // result keeps the wrapper alive.
    return std::shared_ptr<TKVLookAndFeel> (wrapper, &wrapper->get());
}

std::shared_ptr<TKVLookAndFeel> TKVLookAndFeel::getShared()
{
    static TKVWeakCache<TKVLookAndFeelWrapper> cache;
    return createShared (cache);
}

} // namespace juce
