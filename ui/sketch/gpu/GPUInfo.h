#pragma once
// The graphics adapter and the decision whether it is trusted with full GPU acceleration.
// Thread-safe: getGPUInfo and supportsFullGPUAcceleration use function-local statics; the
// parsing and decision functions are pure.
#include <cstdint>
#include <string>

namespace juce
{
struct GPUInfo
{
    std::string adapterName; // display string; "" until detected
    std::string driverVersion = "1.0";
    int32_t model = 1; // first run of decimal digits in adapterName
    int32_t vendor = 4; // 0 NVIDIA, 1 AMD, 2 Intel, 4 any other

    enum Vendor : int32_t
    {
        nvidia = 0,
        amd = 1,
        intel = 2,
        other = 4
    };
};

// Fills name, model and vendor from an adapter display string. A digit run that does not
// fit a 32-bit unsigned number leaves model unchanged.
void parseAdapterName (GPUInfo& info, const std::string& adapterName);

// The vendor for a PCI vendor id (0x10de, 0x1002, 0x8086), else other.
int32_t vendorFromPciId (uint32_t pciVendorId);

// Fills info from the first DRM card under drmRoot (its device/vendor PCI id); leaves the name
// and driver version at their defaults and info unchanged when there is no card. Creates no
// graphics context.
void detectGPU (GPUInfo& info, const std::string& drmRoot = "/sys/class/drm");

// The process-wide adapter description, detected on first use.
GPUInfo& getGPUInfo();

// The adapter table: false for Intel "UHD" adapters and for the listed (model, vendor) pairs.
bool isAdapterFitForFullAcceleration (const GPUInfo& info);

// Whether the editor may draw with a GPU rasteriser. Always false here: the drawing layer has
// no GPU back end, so the sketch draws in raster memory whatever the adapter. Computed once.
bool supportsFullGPUAcceleration();

// The value of supportsFullGPUAcceleration taken when the library was loaded.
bool fullGPUAccelerationAtLoad();

// Puts the graphics libraries' folder on the library search path. The drawing layer is linked
// in, so nothing is loaded at run time: a one-time no-op that succeeds.
bool setGraphicsDllDirectory();
} // namespace juce
