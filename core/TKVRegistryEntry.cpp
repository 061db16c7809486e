#include "core/TKVRegistryEntry.h"

#include <utility>

namespace juce
{

TKVRegistryEntry::TKVRegistryEntry (std::string keyPath_, std::string valueName_)
    : valueName (std::move (valueName_)), keyPath (std::move (keyPath_))
{
}

TKVRegistryEntry::TKVRegistryEntry (const char* keyPath_, const char* valueName_)
    : TKVRegistryEntry (std::string (keyPath_ != nullptr ? keyPath_ : ""),
                        std::string (valueName_ != nullptr ? valueName_ : ""))
{
}

} // namespace juce
