// The preset files as the controller reads them: the user file and the
// factory file on a temporary folder, with the legacy-key migration, the
// selection of the recorded or default preset, and the loading of presets.
//
// The first byte of an input chooses what is fuzzed (bit 0: the user file,
// else the factory file; bits 1-2: the bus channel counts; bit 3: record the
// uuid of a listed preset; bit 4: restore that selection as modified; bit 5:
// try a save; bits 6-7: the pieces the single pass is handed the text in);
// the other bytes are the file's bytes. The other file is a valid one.
//
// Invariants: a file that does not parse is never written, and neither is
// one that needs no migration; a migrated file reads as it did before; the
// lists are consistent; a loaded preset leaves the 12 values finite and in
// range; a save onto a user file that does not parse throws and leaves it;
// the single pass over the text either leaves it to the document reader or
// gives exactly its lists.

#include "FuzzSupport.h"
#include "ParameterChecks.h"

#include "core/PresetTestSupport.h"
#include "core/TKVPresetController.h"
#include "core/TKVPresetFileIO.h"
#include "product/range/TKVParameterRange.h"
#include "support/TreePaths.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace juce;

namespace
{
constexpr const char* validUserFile = R"({
    "MXK7": {
        "favorite": "",
        "sections": [
            {
                "presets": [
                    { "name": "Mine", "note": "", "url": "", "uuid": "11111111-2222-4333-8444-555555555555",
                      "values": { "0": 1, "1": -6, "2": 3, "3": 0.5 } }
                ],
                "section": "User"
            }
        ]
    }
})";

struct Host : presettest::Processor
{
    Host() : presettest::Processor (true) {}
    int getPresetInputChannels() const override { return channels.first; }
    int getPresetOutputChannels() const override { return channels.second; }
    std::pair<int, int> channels { 2, 2 };
};

struct Harness
{
    fuzz::ScratchHome home;
    ScopedJuceInitialiser_GUI juce;
    presettest::Folders folders;
    std::string factoryBytes = fuzz::readBytes (
        File (String (qmrtest::sourceDir()) + "/resources/presets/TKPresets.json"));
};

enum class Parsed
{
    empty,
    broken,
    needsMigration,
    asItStands
};

// What the reader must make of a file's text, decided by the same text conversion.
Parsed classify (const File& file, std::string& legacy)
{
    const String text = file.loadFileAsString();
    if (text.isEmpty())
        return Parsed::empty;
    try
    {
        const auto root = TKVPresetFileIO::parse (text);
        if (root.is_object() && root.contains (TKVPresetFileIO::legacyKey)
            && ! root.contains (TKVPresetFileIO::productKey))
        {
            legacy = root.at (TKVPresetFileIO::legacyKey).dump();
            return Parsed::needsMigration;
        }
        return Parsed::asItStands;
    }
    catch (const std::exception&)
    {
        return Parsed::broken;
    }
}

struct Listed
{
    std::vector<std::string> presets; // kind, section, name and uuid of each
    std::vector<std::string> sections;
    bool operator== (const Listed& o) const { return presets == o.presets && sections == o.sections; }
};

Listed listOf (const TKVPresetController& c)
{
    Listed l;
    for (const auto& p : c.getPresets())
        l.presets.push_back (std::to_string (p.isUser) + "/" + std::to_string (p.section) + "/" + p.name.toStdString()
                             + "/" + p.uuid.toStdString());
    for (const auto& s : c.getSections())
        l.sections.push_back (s.name.toStdString() + "/" + std::to_string (s.firstIndex) + "/"
                              + std::to_string (s.count) + "/" + std::to_string (s.kind));
    return l;
}

void checkLists (const TKVPresetController& c)
{
    const auto& presets = c.getPresets();
    const auto& sections = c.getSections();
    int32_t expectedFirst = 0;
    for (const auto& s : sections)
    {
        QMR_FUZZ_CHECK (s.count > 0);
        QMR_FUZZ_CHECK (s.firstIndex == expectedFirst);
        QMR_FUZZ_CHECK (s.endIndex == s.firstIndex + s.count);
        expectedFirst = s.endIndex;
    }
    QMR_FUZZ_CHECK ((size_t) expectedFirst == presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        QMR_FUZZ_CHECK (p.section < sections.size());
        QMR_FUZZ_CHECK ((int32_t) i >= sections[p.section].firstIndex && (int32_t) i < sections[p.section].endIndex);
        QMR_FUZZ_CHECK (p.isUser == sections[p.section].kind);
        QMR_FUZZ_CHECK (p.values.size() == numProductParameters);
        QMR_FUZZ_CHECK (p.uuid.isNotEmpty());
    }
    if (presets.empty())
        QMR_FUZZ_CHECK (c.getDefaultIndex() == 0);
    else
        QMR_FUZZ_CHECK (c.getDefaultIndex() < presets.size());
    if (const auto current = c.getCurrentIndex(); current.isValid() && ! presets.empty())
        QMR_FUZZ_CHECK (current.get() < presets.size());
}

bool sameValues (const std::vector<QMRChecked<float>>& a, const std::vector<QMRChecked<float>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].isValid() != b[i].isValid()
            || (a[i].isValid() && std::memcmp (&a[i].get(), &b[i].get(), sizeof (float)) != 0))
            return false;
    return true;
}

bool sameLists (const TKVPresetFileIO::Lists& a, const TKVPresetFileIO::Lists& b)
{
    if (a.favourites != b.favourites || a.sections.size() != b.sections.size() || a.presets.size() != b.presets.size())
        return false;
    for (size_t i = 0; i < a.sections.size(); ++i)
    {
        const auto &x = a.sections[i], &y = b.sections[i];
        if (x.name != y.name || x.isOpen != y.isOpen || x.firstIndex != y.firstIndex || x.count != y.count
            || x.endIndex != y.endIndex || x.kind != y.kind)
            return false;
    }
    for (size_t i = 0; i < a.presets.size(); ++i)
    {
        const auto &x = a.presets[i], &y = b.presets[i];
        if (x.section != y.section || x.name != y.name || x.note != y.note || x.uuid != y.uuid || x.isUser != y.isUser
            || ! sameValues (x.values, y.values))
            return false;
    }
    return true;
}

// The single pass over a file's text, whole or in pieces, gives what the
// document reader gives, or leaves the file to it.
void checkSinglePass (const std::string& bytes, size_t piece)
{
    TKVPresetFileIO::Lists single;
    if (! TKVPresetFileIO::readText (bytes, 1, 2, 2, single, piece))
    {
        QMR_FUZZ_CHECK (single.favourites.empty() && single.sections.empty() && single.presets.empty());
        return;
    }
    TKVPresetFileIO::Lists document;
    bool parsed = true;
    try
    {
        const auto text = String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
        TKVPresetFileIO::readDocument (TKVPresetFileIO::parse (text), 1, 2, 2, document);
    }
    catch (const std::exception&)
    {
        parsed = false;
    }
    QMR_FUZZ_CHECK (parsed);
    QMR_FUZZ_CHECK (sameLists (single, document));
}

constexpr std::array<std::pair<int, int>, 4> layouts { { { 2, 2 }, { 1, 1 }, { 1, 2 }, { 6, 6 } } };
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto& h = fuzz::harness<Harness>();
    const uint8_t flags = data[0];
    const bool fuzzUser = (flags & 1) != 0;
    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);
    checkSinglePass (bytes, std::array<size_t, 4> { 0, 1, 7, 4096 }[flags >> 6]);

    const auto& f = h.folders;
    const File fuzzed = fuzzUser ? f.userFile() : f.factoryFile();
    f.userFile().deleteFile();
    f.factoryFile().deleteFile();
    fuzz::writeBytes (f.userFile(), fuzzUser ? bytes : std::string (validUserFile));
    fuzz::writeBytes (f.factoryFile(), fuzzUser ? h.factoryBytes : bytes);

    std::string legacy;
    const Parsed parsed = classify (fuzzed, legacy);

    Host host;
    host.channels = layouts[(flags >> 1) & 3];
    TKVPresetController controller (&host);
    f.attach (controller);
    controller.initialisePresetFiles();
    checkLists (controller);
    const Listed first = listOf (controller);

    // The file on disk now: unchanged, or migrated with the legacy value kept under both keys.
    const std::string after = fuzz::readBytes (fuzzed);
    if (parsed == Parsed::needsMigration && after != bytes)
    {
        const auto root = TKVPresetFileIO::parse (fuzzed.loadFileAsString());
        QMR_FUZZ_CHECK (root.is_object());
        QMR_FUZZ_CHECK (root.at (TKVPresetFileIO::productKey).dump() == legacy);
        QMR_FUZZ_CHECK (root.at (TKVPresetFileIO::legacyKey).dump() == legacy);
    }
    else
    {
        QMR_FUZZ_CHECK (after == bytes || (bytes.empty() && ! fuzzed.exists()));
    }

    // Reading again gives the same lists (a migrated file reads as before).
    controller.loadPresetFiles();
    checkLists (controller);
    QMR_FUZZ_CHECK (listOf (controller) == first);

    const auto& presets = controller.getPresets();
    const size_t count = std::min<size_t> (presets.size(), 64);
    for (size_t i = 0; i < count; ++i)
    {
        const auto uuid = presets[i].uuid;
        const auto index = controller.findPresetIndex (uuid);
        QMR_FUZZ_CHECK (index.isValid() && presets[index.get()].uuid == uuid);
        controller.loadPreset ((unsigned) i, (int) (i & 1), true);
        fuzz::checkProductParameters (host.getParameters());
        QMR_FUZZ_CHECK (controller.getCurrentIndex().isValid() && controller.getCurrentIndex().get() == i);
        (void) controller.getPresetName (uuid);
        (void) controller.getPresetNote (uuid);
    }

    // The selection a host's saved state brings back.
    if ((flags & 8) != 0 && ! presets.empty())
    {
        const size_t chosen = size > 1 ? data[1] % presets.size() : 0;
        host.recordUuid (presets[chosen].uuid);
        controller.loadPresetFiles();
        checkLists (controller);
        const auto current = controller.getCurrentIndex();
        QMR_FUZZ_CHECK (current.isValid() && controller.getPresets()[current.get()].uuid == host.mLastPresetRecorded);
        const bool modified = (flags & 16) != 0;
        controller.restorePresetSelection (host.mLastPresetRecorded, modified);
        QMR_FUZZ_CHECK (controller.isModified() == modified);
    }

    // A save never overwrites a user file that cannot be read.
    if ((flags & 32) != 0 && fuzzUser && parsed == Parsed::broken)
    {
        const std::string before = fuzz::readBytes (fuzzed);
        bool threw = false;
        try
        {
            controller.saveNewPreset ("New", "", "", TKVPresetController::Values {});
        }
        catch (const std::exception&)
        {
            threw = true;
        }
        QMR_FUZZ_CHECK (threw);
        QMR_FUZZ_CHECK (fuzz::readBytes (fuzzed) == before);
    }
    return 0;
}
