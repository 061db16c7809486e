/*
 * Reads and writes per-user values by passing a key path and value name straight to the registry
 * store singleton. A read or write replaces success with its own outcome, so a caller has to look
 * at it before the next call.
 */
#include "core/TKVRegistryEntry.h"

#include <cstdint>
#include <utility>

namespace juce
{

TKVRegistryEntry::TKVRegistryEntry (std::string keyPath_, std::string valueName_)
    : valueName (std::move (valueName_)),
      keyPath (std::move (keyPath_))
{
}

// A std::string must not be built from a null pointer, so null becomes an empty string.
TKVRegistryEntry::TKVRegistryEntry (const char* keyPath_, const char* valueName_)
    : TKVRegistryEntry (std::string (keyPath_ != nullptr ? keyPath_ : ""),
                        std::string (valueName_ != nullptr ? valueName_ : ""))
{
}

int TKVRegistryEntry::readInt()
{
    std::uint32_t value = 0;
    success = QMRRegistryStore::getInstance().readDword (QMRRegistryStore::Root::currentUser, keyPath, valueName,
                                                         value);
    // A stored 0 and a failed read both give 0; success tells them apart. A stored 0xFFFFFFFF
    // comes back as -1, which is how writeInt (-1) stores it.
    return success ? static_cast<int> (value) : 0;
}

void TKVRegistryEntry::writeInt (int value)
{
    success = QMRRegistryStore::getInstance().writeDword (QMRRegistryStore::Root::currentUser, keyPath, valueName,
                                                          static_cast<std::uint32_t> (value));
}

std::string TKVRegistryEntry::readString()
{
    // Stays empty when the read fails, as a failed read does not assign it.
    std::string value;
    success = readRegistryString (keyPath, valueName, value);
    return value;
}

void TKVRegistryEntry::writeString (std::string value)
{
    success = QMRRegistryStore::getInstance().writeString (QMRRegistryStore::Root::currentUser, keyPath, valueName,
                                                           value);
}

std::string getRegistryKeyPath (const std::string& subKey)
{
    std::string path = "SOFTWARE\\Quillmoor";
    // An empty sub-key adds no trailing backslash.
    if (! subKey.empty())
        path += "\\" + subKey;
    return path;
}

bool readRegistryString (const std::string& keyPath, const std::string& valueName, std::string& out,
                         QMRRegistryStore::Root root)
{
    return QMRRegistryStore::getInstance().readString (root, keyPath, valueName, out);
}

} // namespace juce
