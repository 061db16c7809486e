#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <string>

// Per-user store of typed values under backslash-separated key paths, in
// place of the registry. Each key is one JSON file below the store root:
// "SOFTWARE\Quillmoor\0712" lives in <root>/SOFTWARE/Quillmoor/0712.json.
// Writes replace the file atomically under an exclusive file lock, so
// concurrent writers in several processes lose no value; a write waits for
// the lock only briefly and then fails (and says so in the log), reads take
// no lock. A key file that is a link is written through to its target. One
// that cannot be read or parsed is moved aside ("<file>.damaged") before it
// is written anew; values nested deeper than any of ours are dropped, the
// others kept. No operation throws; the result says whether it succeeded.
class QMRRegistryStore
{
public:
    enum class Root
    {
        currentUser, // the per-user store
        localMachine // machine-wide values: nothing is stored there, every access fails
    };

    enum class ValueType
    {
        dword,
        string
    };

    // The store under the user's application data folder, in "Quillmoor".
    QMRRegistryStore();
    // A store under another folder (tests, tools).
    explicit QMRRegistryStore (const juce::File& rootFolder);

    // The process-wide store that the preference layer uses.
    static QMRRegistryStore& getInstance();
    // The default root: the user's application data folder followed by "Quillmoor".
    static juce::File getDefaultRootFolder();

    void setRootFolder (const juce::File& rootFolder);
    juce::File getRootFolder() const;

    // Reads succeed only when the value exists with the asked type (an empty
    // text included: it is stored with its NUL); on failure the output is left
    // untouched.
    bool readDword (Root root, const std::string& keyPath, const std::string& valueName,
                    std::uint32_t& out) const noexcept;
    bool readString (Root root, const std::string& keyPath, const std::string& valueName,
                     std::string& out) const noexcept;

    // Writes create the key when missing and replace value and type. A string
    // is stored up to its first NUL character.
    bool writeDword (Root root, const std::string& keyPath, const std::string& valueName, std::uint32_t value) noexcept;
    bool writeString (Root root, const std::string& keyPath, const std::string& valueName,
                      const std::string& value) noexcept;

    // The file that holds a key, or a default File when the path is not a valid key path.
    juce::File getKeyFile (const std::string& keyPath) const;

private:
    struct Value;
    bool writeValue (Root root, const std::string& keyPath, const std::string& valueName, const Value& value) noexcept;
    bool readValue (Root root, const std::string& keyPath, const std::string& valueName, Value& out) const noexcept;

    mutable std::mutex mRootMutex;
    juce::File mRootFolder;
};
