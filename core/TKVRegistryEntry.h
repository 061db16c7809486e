#pragma once

#include "platform/registry/QMRRegistryStore.h"

#include <string>

namespace juce
{

// One per-user preference value: its name, the path of the key that holds
// it below the root key, and whether the last read or write on it
// succeeded. The reads and writes go to the per-user store every time;
// nothing is cached. Message thread.
struct TKVRegistryEntry
{
    // Note the order: the key path comes first.
    TKVRegistryEntry (std::string keyPath, std::string valueName);
    TKVRegistryEntry (const char* keyPath, const char* valueName);

    // A 32-bit value; 0 when it is not there as one.
    int readInt();
    void writeInt (int value);

    // A text, up to its first NUL; empty when it is not there as one.
    std::string readString();
    void writeString (std::string value);

    std::string valueName;
    std::string keyPath;
    bool success = false;
};

// The preferences and the diagnostics name their values with this record.
using PrefType = TKVRegistryEntry;

// "SOFTWARE\Quillmoor", followed by a backslash and the sub-key when there is one.
std::string getRegistryKeyPath (const std::string& subKey);

// True, with out assigned, only when the value is there as a text; otherwise
// out is left as it was. Machine-wide values are never there.
bool readRegistryString (const std::string& keyPath, const std::string& valueName, std::string& out,
                         QMRRegistryStore::Root root = QMRRegistryStore::Root::currentUser);

} // namespace juce
