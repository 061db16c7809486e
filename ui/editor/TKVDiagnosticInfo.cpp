/*
 * Gathers the diagnostics report's facts into a map from key to display text, reading them from
 * the sources the caller passes in. The collect method fills the build, audio, scale and preset
 * entries first, then runs the store test, and a brief request returns at that point. The full
 * form goes on to the host, machine and preference entries. The system facts must already be in
 * the sources, filled for instance by fromJuce, because collect does not query JUCE for them
 * itself.
 */
#include "ui/editor/TKVDiagnosticInfo.h"

#include "core/TKVRegistryEntry.h"
#include "product/TKVProductStrings.h"

#include <algorithm>
#include <chrono>

namespace juce
{
namespace
{
constexpr const char* kStoreTestValue = "Diagnostic";

// The architecture this library was built for.
#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char* kArchitecture = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr const char* kArchitecture = "x86";
#else
constexpr const char* kArchitecture = "unknown";
#endif

String wrapperName (AudioProcessor::WrapperType type)
{
    // JUCE's names; a value outside its list has none.
    if (int (type) < int (AudioProcessor::wrapperType_Undefined) || int (type) > int (AudioProcessor::wrapperType_LV2))
        return {};
    return AudioProcessor::getWrapperTypeDescription (type);
}

std::int64_t systemMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The leading decimal digits as a number; 0 when there are none.
std::int64_t leadingNumber (const std::string& text)
{
    std::int64_t n = 0;
    for (char c : text)
    {
        // The limit is tested before the multiplication, so n * 10 plus a digit cannot overflow; a
        // longer run of digits is cut off there. "1234 s" gives 1234, and a leading sign or space
        // gives 0.
        if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10)
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

TKVDiagnosticInfo::System TKVDiagnosticInfo::System::fromJuce()
{
    System s;
    PluginHostType host;
    s.hostDescription = host.getHostDescription();
    s.hostPath = PluginHostType::getHostPath();
    s.deviceManufacturer = SystemStats::getDeviceManufacturer();
    s.deviceDescription = SystemStats::getDeviceDescription();
    s.operatingSystem = SystemStats::getOperatingSystemName();
    s.cpuModel = SystemStats::getCpuModel();
    s.physicalCpus = SystemStats::getNumPhysicalCpus();
    return s;
}

bool TKVDiagnosticInfo::runStoreTest (QMRRegistryStore& store, std::int64_t seconds)
{
    const auto key = getRegistryKeyPath ({});
    const bool written = store.writeString (QMRRegistryStore::Root::currentUser, key, kStoreTestValue,
                                            std::to_string (seconds));
    std::string back;
    const bool read = store.readString (QMRRegistryStore::Root::currentUser, key, kStoreTestValue, back);
    // A value left by an earlier test proves nothing when this write failed.
    return written && read && leadingNumber (back) == seconds;
}

String TKVDiagnosticInfo::preferenceLines (const TKVUserPrefs& prefs)
{
    std::vector<std::pair<std::string, const TKVUserPrefs::PrefBase*>> named;
    for (int i = 0; i <= int (TKVUserPrefs::Prefs::GPUAcceleration); ++i)
    {
        const auto it = prefs.prefMap.find (TKVUserPrefs::Prefs (i));
        const auto* pref = it != prefs.prefMap.end() ? it->second : nullptr;
        // A preference that is absent from the map, or mapped to null, still gets an entry with an
        // empty name; the output loop below drops it by its null pointer.
        named.emplace_back (pref != nullptr ? pref->getDisplayName() : std::string(), pref);
    }
    // Stable, so preferences with equal names keep their enum order. Names compare as std::string,
    // which puts ASCII capitals before small letters.
    std::stable_sort (named.begin(), named.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [name, pref] : named)
        if (pref != nullptr)
            text += name + ": " + pref->getCurrentValueName() + "\n";
    return String::fromUTF8 (text.c_str());
}

TKVDiagnosticInfo::Facts TKVDiagnosticInfo::collect (const Sources& s, bool brief)
{
    Facts facts;
    facts["architecture"] = kArchitecture;
    facts["version"] = String::fromUTF8 (productVersion.c_str());
    facts["format"] = wrapperName (s.wrapperType);
    // Without an audio set-up these keys are left out rather than set empty, which is what lets
    // the report show "?" for them.
    if (s.audio != nullptr)
    {
        // Hertz to kilohertz: 44100 becomes "44.1".
        facts["sampleRate"] = String (s.audio->sampleRate / 1000.0);
        facts["bufferSize"] = String (s.audio->blockSize);
        facts["channels"] = getChannelLayoutName (s.audio->inputLayout) + " -> "
            + getChannelLayoutName (s.audio->outputLayout);
        facts["latency"] = String (s.audio->latency);
    }
    // The two factors multiply to the scale in effect: 2.0 and 1.25 give "2.50", and a display
    // scale of 0 gives "0.00".
    facts["scale"] = String (double (s.displayScale) * double (s.hostScale), 2);

    int factory = 0, user = 0;
    if (s.presets != nullptr)
        for (const auto& preset : *s.presets)
        {
            // Tested against 0 and 1 separately, so a preset with another isUser value counts in
            // neither total.
            factory += preset.isUser == 0 ? 1 : 0;
            user += preset.isUser == 1 ? 1 : 0;
        }
    facts["numFactoryPresets"] = String (factory);
    facts["numUserPresets"] = String (user);

    // The integer division drops the milliseconds: 5999 becomes 5. The test compares this same
    // whole number after reading it back.
    const std::int64_t seconds = (s.now ? s.now() : systemMilliseconds()) / 1000;
    auto& store = s.store != nullptr ? *s.store : QMRRegistryStore::getInstance();
    facts["prefsTest"] = runStoreTest (store, seconds) ? "Passed" : "Failed";

    if (brief)
        return facts;

    String daw = s.system.hostDescription;
    if (s.system.hostPath.isNotEmpty())
    {
        const File host (s.system.hostPath);
        // The version is added only when the path names an existing file that reports one, as in
        // "Host (1.2)"; otherwise the description stands alone.
        if (host.existsAsFile())
            if (const auto version = host.getVersion(); version.isNotEmpty())
                daw << " (" << version << ")";
    }
    facts["daw"] = daw;
    facts["setting"] = s.settingsUrl;
    facts["model"] = s.system.deviceManufacturer + " " + s.system.deviceDescription;
    facts["os"] = s.system.operatingSystem;
    facts["processor"] = s.system.cpuModel;
    facts["cores"] = String (s.system.physicalCpus);
    facts["preferences"] = s.prefs != nullptr ? preferenceLines (*s.prefs) : String();
    return facts;
}

String getChannelLayoutName (int layoutIndex)
{
    return getChannelSetForLayoutIndex (layoutIndex)
        .getDescription()
        .replace ("Quadraphonic", "Quad")
        .replace (" Surround", "");
}
} // namespace juce
