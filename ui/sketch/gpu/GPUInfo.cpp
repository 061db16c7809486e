/*
 * Identifies the graphics adapter and judges whether it suits full acceleration. Information comes
 * in two ways: parseAdapterName reads a display string, while detectGPU reads a PCI vendor id from
 * sysfs and sets only the vendor. getGPUInfo keeps one shared result of the second way. The
 * adapter table judges whatever info it is given, and supportsFullGPUAcceleration does not consult
 * it.
 */
#include "ui/sketch/gpu/GPUInfo.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <vector>

namespace juce
{
void parseAdapterName (GPUInfo& info, const std::string& adapterName)
{
    info.adapterName = adapterName;

    static const std::regex digits ("\\d+", std::regex::ECMAScript);
    std::smatch m;
    // Only the first run of digits counts: "Intel UHD Graphics 630" gives 630. A name without
    // digits keeps the previous model.
    if (std::regex_search (adapterName, m, digits))
    {
        try
        {
            // The adapter string's number is an unsigned 32-bit value where it comes from.
            const unsigned long long v = std::stoull (m.str(), nullptr, 10);
            // stoull rejects only what overflows 64 bits, so 4294967296 needs this check. Values
            // above the int32_t range wrap: 4294967295 is stored as -1.
            if (v > std::numeric_limits<uint32_t>::max())
                throw std::out_of_range ("adapter model");
            info.model = static_cast<int32_t> (static_cast<uint32_t> (v));
        }
        catch (const std::exception&)
        {
            // An unconvertible number leaves the model as it was.
        }
    }

    std::string upper = adapterName;
    // The cast to unsigned char matters because toupper is undefined for negative char values,
    // which non-ASCII bytes can be.
    std::transform (upper.begin(), upper.end(), upper.begin(),
                    [] (unsigned char c) { return char (std::toupper (c)); });
    if (upper.find ("NVIDIA") != std::string::npos)
        info.vendor = GPUInfo::nvidia;
    else if (upper.find ("AMD") != std::string::npos)
        info.vendor = GPUInfo::amd;
    else if (upper.find ("INTEL") != std::string::npos)
        info.vendor = GPUInfo::intel;
    else
        info.vendor = GPUInfo::other;
}

int32_t vendorFromPciId (uint32_t pciVendorId)
{
    switch (pciVendorId)
    {
        case 0x10de: return GPUInfo::nvidia;
        case 0x1002: return GPUInfo::amd;
        case 0x8086: return GPUInfo::intel;
        default: return GPUInfo::other;
    }
}

void detectGPU (GPUInfo& info, const std::string& drmRoot)
{
    namespace fs = std::filesystem;
    // With an error code the iterator reports a missing or unreadable directory by ending the loop
    // instead of throwing.
    std::error_code ec;
    std::vector<std::pair<long, fs::path>> cards;
    for (fs::directory_iterator it (drmRoot, ec), end; ! ec && it != end; it.increment (ec))
    {
        const std::string name = it->path().filename().string();
        // "card0", not the connectors "card0-HDMI-A-1".
        if (name.size() <= 4 || name.compare (0, 4, "card") != 0)
            continue;
        if (! std::all_of (name.begin() + 4, name.end(), [] (unsigned char c) { return std::isdigit (c) != 0; }))
            continue;
        cards.emplace_back (std::strtol (name.c_str() + 4, nullptr, 10), it->path());
    }
    // Sorts by number first, so card2 comes before card10, which a sort by name would reverse.
    // Only the lowest card is read; if its vendor file cannot be read, no other card is tried.
    std::sort (cards.begin(), cards.end());
    if (cards.empty())
        return;

    std::ifstream in (cards.front().second / "device" / "vendor");
    std::string text;
    if (! (in >> text))
        return;
    char* endp = nullptr;
    // Base 16 accepts the text with or without a 0x prefix. An end pointer still at the start
    // means no hex digit was found, and info stays as it was.
    const unsigned long id = std::strtoul (text.c_str(), &endp, 16);
    if (endp == text.c_str())
        return;
    info.vendor = vendorFromPciId (static_cast<uint32_t> (id));
}

GPUInfo& getGPUInfo()
{
    // Concurrent first calls still run the detection once. The reference is to the shared object
    // itself, so a change made through it is seen by later callers.
    static GPUInfo info = [] {
        GPUInfo i;
        detectGPU (i);
        return i;
    }();
    return info;
}

bool isAdapterFitForFullAcceleration (const GPUInfo& info)
{
    // This match is case-sensitive, unlike the vendor search in parseAdapterName.
    if (info.vendor == GPUInfo::intel && info.adapterName.find ("UHD") != std::string::npos)
        return false;
    struct Pair
    {
        int32_t model, vendor;
    };
    static constexpr Pair unfit[] = { { 5450, GPUInfo::amd },
                                      { 620, GPUInfo::intel },
                                      { 630, GPUInfo::intel },
                                      { 770, GPUInfo::intel },
                                      { 3000, GPUInfo::intel } };
    // Both numbers must match: model 770 is refused for Intel but passes for NVIDIA.
    for (const Pair& p : unfit)
        if (p.model == info.model && p.vendor == info.vendor)
            return false;
    return true;
}

bool supportsFullGPUAcceleration()
{
    static const bool supported = false;
    return supported;
}

namespace
{
const bool loadTimeFullAcceleration = supportsFullGPUAcceleration();
}

bool fullGPUAccelerationAtLoad()
{
    return loadTimeFullAcceleration;
}

bool setGraphicsDllDirectory()
{
    static std::once_flag once;
    std::call_once (once, [] {});
    return true;
}
} // namespace juce
