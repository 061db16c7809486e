// Inputs at a size no corpus entry reaches, built from a short one: the first
// byte chooses the reader (0: the user preset file, 1: the plug-in state,
// 2: a store key), the next two a repeat count, the rest one unit that is
// repeated (many presets, many entities in an attribute, a deep key file).
//
// Invariants: the preset lists stay consistent and a save onto a file that
// parses and takes it lists the new preset; a state chunk over the bound leaves the state
// as it was and any other leaves the 12 values in range; a store write onto
// any key file succeeds and reads back.

#include "FuzzSupport.h"
#include "ParameterChecks.h"
#include "ProcessorHarness.h"

#include "core/PresetTestSupport.h"
#include "core/TKVPresetController.h"
#include "core/TKVPresetFileIO.h"
#include "platform/registry/QMRRegistryStore.h"
#include "product/range/TKVParameterRange.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace juce;

namespace
{
struct Harness : fuzz::ProcessorHarness
{
    presettest::Folders folders;
};

std::string repeated (const std::string& unit, size_t count, const char* separator)
{
    std::string out;
    out.reserve ((unit.size() + 1) * count);
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            out += separator;
        out += unit;
    }
    return out;
}

void presets (Harness& h, const std::string& unit, size_t count)
{
    h.folders.writeUser (R"({"MXK7": {"sections": [{"section": "S", "presets": [)" + repeated (unit, count, ",")
                         + "]}]}}");
    presettest::Processor host;
    TKVPresetController controller (&host);
    h.folders.attach (controller);
    controller.initialisePresetFiles();
    for (const auto& s : controller.getSections())
        QMR_FUZZ_CHECK (s.firstIndex >= 0 && s.endIndex == s.firstIndex + s.count
                        && (size_t) s.endIndex <= controller.getPresets().size());

    bool parses = true;
    try
    {
        (void) TKVPresetFileIO::readDocumentFile (h.folders.userFile());
    }
    catch (const std::exception&)
    {
        parses = false;
    }
    TKVPresetController::Values values {};
    for (uint32_t i = 0; i < 12; ++i)
        values[i] = getParameterDefault (i);
    try
    {
        const auto uuid = controller.saveNewPreset ("Sized", {}, {}, values);
        QMR_FUZZ_CHECK (! parses || controller.findPresetIndex (uuid).isValid());
    }
    catch (const std::exception&)
    {
        // A file of the wrong shape (presets that are not objects) refuses the save.
    }
}

void state (Harness& h, const std::string& unit, size_t count)
{
    auto& p = *h.processor;
    h.restoreInitialState();
    const std::string text =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<MYPLUGINSETTINGS _1="0.5"><PluginState LastPresetRecorded="sized" ParameterLockStates=")"
        + repeated (unit, count, "") + R"("/></MYPLUGINSETTINGS>)";
    MemoryBlock chunk;
    AudioProcessor::copyXmlToBinary (XmlElement ("x"), chunk); // the header's layout
    chunk.setSize (8);
    static_cast<uint32*> (chunk.getData())[1] = ByteOrder::swapIfBigEndian ((uint32) text.size());
    chunk.append (text.data(), text.size());

    MemoryBlock before;
    p.getStateInformation (before);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    fuzz::checkProductParameters (p.getParameters());
    if (chunk.getSize() > (size_t) TKVAudioProcessor::maxStateChunkBytes)
    {
        MemoryBlock after;
        p.getStateInformation (after);
        QMR_FUZZ_CHECK (after == before);
    }
}

void store (Harness& h, const std::string& unit, size_t count)
{
    QMRRegistryStore registry (h.home.root().getChildFile ("store"));
    const std::string key = "SOFTWARE\\Quillmoor";
    const auto file = registry.getKeyFile (key);
    fuzz::writeBytes (file,
                      R"({"values": {"A": {"type": "dword", "data": 1}}, "x": )" + std::string (count, '[') + unit
                          + std::string (count, ']') + "}");
    std::uint32_t n = 0;
    (void) registry.readDword (QMRRegistryStore::Root::currentUser, key, "A", n);
    QMR_FUZZ_CHECK (registry.writeDword (QMRRegistryStore::Root::currentUser, key, "B", 2));
    QMR_FUZZ_CHECK (registry.readDword (QMRRegistryStore::Root::currentUser, key, "B", n) && n == 2);
    registry.getRootFolder().deleteRecursively();
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    auto& h = fuzz::harness<Harness>();
    const std::string unit (reinterpret_cast<const char*> (data + 3), std::min<size_t> (size - 3, 256));
    // Up to about 2 million repeats of a unit.
    const size_t count = 1 + ((size_t) data[1] | (size_t) data[2] << 8) * 32;
    switch (data[0] % 3)
    {
        case 0: presets (h, unit.empty() ? std::string ("{}") : unit, std::min<size_t> (count, 100000)); break;
        case 1:
            state (h, unit, std::min<size_t> (count, (size_t) (2u << 20) / std::max<size_t> (unit.size(), 1)));
            break;
        default: store (h, unit, count); break;
    }
    return 0;
}
