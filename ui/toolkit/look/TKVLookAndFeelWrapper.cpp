/*
 * Ties the look and feel's lifetime to its role as JUCE's default, with uninstall owning it so
 * that it dies only after the reset.
 */
#include "ui/toolkit/look/TKVLookAndFeelWrapper.h"

namespace juce
{
namespace
{
void uninstall (std::unique_ptr<TKVLookAndFeel> lookAndFeel, bool installed)
{
    // A default that someone else has set since is left in place.
    if (installed && &LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace

TKVLookAndFeelWrapper::TKVLookAndFeelWrapper() : mLookAndFeel (std::make_unique<TKVLookAndFeel>())
{
}

TKVLookAndFeelWrapper::~TKVLookAndFeelWrapper()
{
    auto* const manager = MessageManager::getInstanceWithoutCreating();
    // If it was never installed, JUCE holds no pointer to it from here, so any thread may destroy
    // it.
    if (! mInstalled || manager == nullptr || manager->isThisTheMessageThread())
    {
        uninstall (std::move (mLookAndFeel), mInstalled);
        return;
    }

    // Not on the message thread: the reset and the destruction go there.
    auto* const orphan = mLookAndFeel.release();
    MessageManager::callAsync ([orphan] { uninstall (std::unique_ptr<TKVLookAndFeel> (orphan), true); });
}

void TKVLookAndFeelWrapper::install()
{
    LookAndFeel::setDefaultLookAndFeel (mLookAndFeel.get());
    mInstalled = true;
}

} // namespace juce
