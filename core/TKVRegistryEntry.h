#pragma once

#include <string>

namespace juce
{

// Names one per-user preference value: its name and the path of the key
// that holds it. found is set by the readers to whether the value was
// present with the expected type.
struct TKVRegistryEntry
{
    // Note the order: the key path comes first.
    TKVRegistryEntry (std::string keyPath, std::string valueName);
    TKVRegistryEntry (const char* keyPath, const char* valueName);

    std::string valueName;
    std::string keyPath;
    bool found = false;
};

} // namespace juce
