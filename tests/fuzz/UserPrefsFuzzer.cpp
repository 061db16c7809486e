// The preferences reader on damaged store files: the maker's key and the
// product's key as a power cut or a hand edit left them. The first two
// bytes of an input give the length of the maker's key file (little-endian);
// the rest is the product's.
//
// Invariants: every choice reads as one of its values, the language as a
// language and the window size as a zoom step; the repairs written back are
// stable (a second reader finds the same values and writes nothing); a value
// valid in the files is kept.

#include "FuzzSupport.h"

#include "platform/registry/QMRRegistryStore.h"
#include "ui/editor/TKVUserPrefs.h"
#include "ui/sketch/gpu/GPUInfo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

using namespace juce;
using Prefs = TKVUserPrefs::Prefs;

// The reader is compiled here without the drawing library, whose GPU query
// the default constructor asks; the target passes the flag itself.
bool juce::supportsFullGPUAcceleration()
{
    return false;
}

namespace
{
struct Harness
{
    Harness()
    {
        QMRRegistryStore::getInstance().setRootFolder (home.root().getChildFile ("store"));
        makerFile = QMRRegistryStore::getInstance().getKeyFile ("SOFTWARE\\Quillmoor");
        productFile = QMRRegistryStore::getInstance().getKeyFile ("SOFTWARE\\Quillmoor\\0712");
    }

    fuzz::ScratchHome home;
    File makerFile;
    File productFile;
};

const std::vector<Prefs> choices { Prefs::AlwaysOpenAdvPane,   Prefs::DarkMode,    Prefs::Metering,
                                   Prefs::DoubleClickKeyEntry, Prefs::Scrolling,   Prefs::Tooltips,
                                   Prefs::HoverMarkers,        Prefs::Granularity, Prefs::GPUAcceleration };

std::vector<std::string> valuesOf (const TKVUserPrefs& prefs)
{
    std::vector<std::string> names;
    for (const auto id : choices)
        names.push_back (prefs.getPrefCurrentValueName (id));
    names.push_back (std::to_string (prefs.uiScale.value));
    names.push_back (std::to_string ((int) prefs.language.value));
    return names;
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    auto& h = fuzz::harness<Harness>();
    const size_t makerSize = std::min<size_t> (data[0] | (size_t) data[1] << 8, size - 2);
    const std::string maker (reinterpret_cast<const char*> (data + 2), makerSize);
    const std::string product (reinterpret_cast<const char*> (data + 2 + makerSize), size - 2 - makerSize);
    h.makerFile.deleteFile();
    h.productFile.deleteFile();
    fuzz::removeDamagedCopies (h.makerFile);
    fuzz::removeDamagedCopies (h.productFile);
    fuzz::writeBytes (h.makerFile, maker);
    fuzz::writeBytes (h.productFile, product);

    const TKVUserPrefs first (false);
    for (const auto id : choices)
        QMR_FUZZ_CHECK (! first.getPrefCurrentValueName (id).empty());
    QMR_FUZZ_CHECK (first.language.value >= TKVLanguage::English && first.language.value <= TKVLanguage::None);
    QMR_FUZZ_CHECK (std::find (std::begin (TKVUserPrefs::UIScalePref::steps),
                               std::end (TKVUserPrefs::UIScalePref::steps), first.uiScale.value)
                    != std::end (TKVUserPrefs::UIScalePref::steps));

    const std::string makerAfter = fuzz::readBytes (h.makerFile);
    const std::string productAfter = fuzz::readBytes (h.productFile);
    const TKVUserPrefs second (false);
    QMR_FUZZ_CHECK (valuesOf (second) == valuesOf (first));
    QMR_FUZZ_CHECK (fuzz::readBytes (h.makerFile) == makerAfter);
    QMR_FUZZ_CHECK (fuzz::readBytes (h.productFile) == productAfter);
    return 0;
}
