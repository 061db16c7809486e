// The per-user store reading a damaged key file: every value type read
// under the names the file holds and under names it lacks. A failed read
// leaves its output untouched, a value reads as one type only, and
// a write on top of the damaged file keeps every value that could be read
// before, or fails without touching the file.

#include "FuzzSupport.h"

#include "platform/registry/QMRRegistryStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
const std::string keyPath = "SOFTWARE\\Quillmoor\\0712";
constexpr std::uint32_t untouchedDword = 0xA5A5F00Du;
const std::string untouchedText = "untouched";

struct Harness
{
    fuzz::ScratchHome home;
    QMRRegistryStore store { home.root().getChildFile ("store") };
    juce::File keyFile = store.getKeyFile (keyPath);
};

struct Read
{
    std::optional<std::uint32_t> dword;
    std::optional<std::string> text;
    bool operator== (const Read& o) const { return dword == o.dword && text == o.text; }
};

Read readBoth (QMRRegistryStore& store, QMRRegistryStore::Root root, const std::string& name)
{
    Read r;
    std::uint32_t d = untouchedDword;
    if (store.readDword (root, keyPath, name, d))
        r.dword = d;
    else
        QMR_FUZZ_CHECK (d == untouchedDword);

    std::string t = untouchedText;
    if (store.readString (root, keyPath, name, t))
        r.text = t;
    else
        QMR_FUZZ_CHECK (t == untouchedText);

    // A value has one type.
    QMR_FUZZ_CHECK (! (r.dword && r.text));
    return r;
}

// The value names worth reading: a few fixed ones and those the file names.
std::vector<std::string> namesIn (const std::string& bytes)
{
    std::vector<std::string> names { "", "Scale", "Language", "a", "values" };
    const auto json = nlohmann::json::parse (bytes, nullptr, false);
    if (json.is_object())
        if (const auto values = json.find ("values"); values != json.end() && values->is_object())
            for (const auto& item : values->items())
                if (names.size() < 64)
                    names.push_back (item.key());
    return names;
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = fuzz::harness<Harness>();
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    h.keyFile.deleteFile();
    fuzz::removeDamagedCopies (h.keyFile);
    fuzz::writeBytes (h.keyFile, bytes);

    const auto names = namesIn (bytes);
    std::map<std::string, Read> before;
    for (const auto& name : names)
    {
        before[name] = readBoth (h.store, QMRRegistryStore::Root::currentUser, name);
        const auto machine = readBoth (h.store, QMRRegistryStore::Root::localMachine, name);
        QMR_FUZZ_CHECK (! machine.dword && ! machine.text);
    }
    QMR_FUZZ_CHECK (fuzz::readBytes (h.keyFile) == bytes);

    // A write of a new value, and of a text taken from the input, on top.
    const std::string newName = "fuzz-written";
    QMR_FUZZ_CHECK (h.store.writeDword (QMRRegistryStore::Root::currentUser, keyPath, newName, (std::uint32_t) size));
    for (const auto& [name, value] : before)
        if (name != newName && (value.dword || value.text))
            QMR_FUZZ_CHECK (readBoth (h.store, QMRRegistryStore::Root::currentUser, name) == value);
    QMR_FUZZ_CHECK (readBoth (h.store, QMRRegistryStore::Root::currentUser, newName).dword == (std::uint32_t) size);

    const std::string text = bytes.substr (0, 64);
    const std::string onDisk = fuzz::readBytes (h.keyFile);
    if (h.store.writeString (QMRRegistryStore::Root::currentUser, keyPath, newName, text))
    {
        const auto stored = text.substr (0, text.find ('\0'));
        const auto read = readBoth (h.store, QMRRegistryStore::Root::currentUser, newName);
        QMR_FUZZ_CHECK (read.text ? *read.text == stored : stored.empty());
    }
    else
    {
        QMR_FUZZ_CHECK (fuzz::readBytes (h.keyFile) == onDisk);
    }
    return 0;
}
