/*
 * Checks how a graphics adapter is judged from its name and from PCI vendor ids in a directory of
 * cards. Parsing a name fills in the name, model and vendor of a GPUInfo, and fitness for full
 * acceleration is decided from these; reading the directory sets the vendor alone. Input that
 * cannot be read leaves fields as they were, so the defaults matter throughout.
 */
#include "ui/sketch/gpu/GPUInfo.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

using namespace juce;

namespace
{
struct AdapterCase
{
    const char* name;
    int32_t model, vendor;
    bool fit;
};

// A model of 1 is the default, meaning that no number was taken from the name. The vendor matters
// to the decision too: 5450 is unfit with AMD in the name but fit without a vendor word.
const AdapterCase adapterCases[] = {
    { "Intel(R) UHD Graphics 770", 770, GPUInfo::intel, false },
    { "Intel(R) HD Graphics 530", 530, GPUInfo::intel, true },
    { "AMD Radeon HD 5450", 5450, GPUInfo::amd, false },
    { "NVIDIA GeForce GTX 1060 6GB", 1060, GPUInfo::nvidia, true },
    { "Microsoft Basic Render Driver", 1, GPUInfo::other, true },
    // Vendor words in any case; "UHD" only in capitals.
    { "intel(r) hd graphics 630", 630, GPUInfo::intel, false },
    { "Intel(R) uhd Graphics 750", 750, GPUInfo::intel, true },
    { "Intel(R) UHD Graphics", 1, GPUInfo::intel, false },
    { "nVidia Quadro P620", 620, GPUInfo::nvidia, true },
    { "Amd Radeon RX 580", 580, GPUInfo::amd, true },
    // The first run of digits wins.
    { "Intel(R) Iris(R) Xe 12th Gen 96EU", 12, GPUInfo::intel, true },
    { "Intel 4th Gen HD 3000", 4, GPUInfo::intel, true },
    { "Intel HD Graphics 3000", 3000, GPUInfo::intel, false },
    // NVIDIA is tested before AMD and Intel.
    { "NVIDIA on AMD board, INTEL bridge 620", 620, GPUInfo::nvidia, true },
    { "Radeon 5450 (no vendor word)", 5450, GPUInfo::other, true },
    // Too long for the model: it stays as it was.
    { "GPU 99999999999999999999999999 AMD", 1, GPUInfo::amd, true },
    { "GPU 4294967296", 1, GPUInfo::other, true },
};
} // namespace

class AdapterDecision : public testing::TestWithParam<AdapterCase>
{
};

TEST_P (AdapterDecision, ModelVendorAndFitness)
{
    const AdapterCase c = GetParam();
    GPUInfo info;
    // A run of digits may be too large for the model, as 4294967296 (2 to the power 32) is for 32
    // bits; that must not surface as an exception.
    ASSERT_NO_THROW (parseAdapterName (info, c.name));
    EXPECT_EQ (info.adapterName, c.name);
    EXPECT_EQ (info.model, c.model);
    EXPECT_EQ (info.vendor, c.vendor);
    EXPECT_EQ (isAdapterFitForFullAcceleration (info), c.fit);
    EXPECT_EQ (info.driverVersion, "1.0");
}

INSTANTIATE_TEST_SUITE_P (Table, AdapterDecision, testing::ValuesIn (adapterCases));

// Does not clash with the parameterised cases, which googletest lists under Table/AdapterDecision.
TEST (AdapterDecision, DefaultsCountAsFit)
{
    const GPUInfo info;
    EXPECT_EQ (info.adapterName, "");
    EXPECT_EQ (info.driverVersion, "1.0");
    EXPECT_EQ (info.model, 1);
    EXPECT_EQ (info.vendor, 4);
    EXPECT_TRUE (isAdapterFitForFullAcceleration (info));
}

TEST (AdapterDecision, ModelKeptWhenNameHasNoUsableNumber)
{
    GPUInfo info;
    // Differs from the default 1, so a model that was kept can be told from one that was reset.
    info.model = 42;
    parseAdapterName (info, "Adapter 123456789012345678901234567890");
    EXPECT_EQ (info.model, 42);
    parseAdapterName (info, "Adapter without digits");
    EXPECT_EQ (info.model, 42);
}

TEST (GPUChoice, NoFullAccelerationWithoutGPURasteriser)
{
    EXPECT_FALSE (supportsFullGPUAcceleration());
    EXPECT_EQ (fullGPUAccelerationAtLoad(), supportsFullGPUAcceleration());
    EXPECT_TRUE (setGraphicsDllDirectory());
    EXPECT_TRUE (setGraphicsDllDirectory());
}

class DetectGPU : public testing::Test
{
protected:
    // The process id keeps test programs running at the same time out of each other's directories.
    std::filesystem::path root = std::filesystem::path (testing::TempDir()) / ("drm-" + std::to_string (::getpid()));
    void TearDown() override { std::filesystem::remove_all (root); }
    void card (const std::string& name, const char* vendorText)
    {
        std::filesystem::create_directories (root / name / "device");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // detectGPU reads it. Writing again replaces the old text.
        if (vendorText)
            std::ofstream (root / name / "device" / "vendor") << vendorText;
    }
};

TEST_F (DetectGPU, VendorFromFirstCardPciId)
{
    // Sorted as text, card1-HDMI-A-1 and card10 would come before card2. Names that are not card
    // plus a number are passed over, and the rest go by number, so 2 wins over 10.
    card ("card10", "0x8086\n");
    card ("card1-HDMI-A-1", "0x1002\n");
    card ("card2", "0x10de\n");
    card ("renderD128", "0x1002\n");
    GPUInfo info;
    detectGPU (info, root.string());
    EXPECT_EQ (info.vendor, GPUInfo::nvidia); // card2 comes before card10
    EXPECT_EQ (info.adapterName, "");
    EXPECT_EQ (info.driverVersion, "1.0");
    EXPECT_EQ (info.model, 1);
}

TEST_F (DetectGPU, VendorTable)
{
    EXPECT_EQ (vendorFromPciId (0x10de), GPUInfo::nvidia);
    EXPECT_EQ (vendorFromPciId (0x1002), GPUInfo::amd);
    EXPECT_EQ (vendorFromPciId (0x8086), GPUInfo::intel);
    EXPECT_EQ (vendorFromPciId (0x1af4), GPUInfo::other); // virtio
}

TEST_F (DetectGPU, NothingToReadLeavesDefaults)
{
    GPUInfo info;
    detectGPU (info, (root / "missing").string());
    EXPECT_EQ (info.vendor, 4);
    // A card without a vendor file; further down the same card gets a file that holds no number.
    // Neither may change the vendor.
    card ("card0", nullptr);
    detectGPU (info, root.string());
    EXPECT_EQ (info.vendor, 4);
    card ("card0", "garbage");
    detectGPU (info, root.string());
    EXPECT_EQ (info.vendor, 4);
}

TEST (GPUInfoShared, DetectedOnceAndStable)
{
    GPUInfo& a = getGPUInfo();
    GPUInfo& b = getGPUInfo();
    // Equal addresses show that both calls return one shared object, not equal copies.
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (a.driverVersion, "1.0");
}
