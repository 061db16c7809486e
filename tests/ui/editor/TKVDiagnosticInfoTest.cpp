// The diagnostic facts from given sources: keys of both forms, the audio set-up, formats, scale,
// preset counts, the store test against a writable and a read-only store, the preference lines
// and the layout names.
#include "core/TKVRegistryEntry.h"
#include "platform/registry/QMRRegistryStore.h"
#include "ui/editor/TKVDiagnosticInfo.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>

using juce::String;
using juce::TKVDiagnosticInfo;

namespace
{
// The 123 ms past the whole second are deliberate: 1765800000123 / 1000 drops them and gives
// 1765800000, the text the store tests expect to read back.
constexpr std::int64_t kNow = 1765800000123; // milliseconds since 1970
// The tests read the value "Diagnostic" back under this key, so it has to stay the key that
// collect() writes to.
const std::string kMaker = "SOFTWARE\\Quillmoor";

// Keeps only the keys, so a test can compare the whole set at once: a missing fact fails and so
// does an extra one. The set sorts, so the order in which a test lists its keys does not matter.
std::set<std::string> keysOf (const TKVDiagnosticInfo::Facts& facts)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : facts)
        keys.insert (k);
    return keys;
}

// A fresh folder for the process-wide store (the preferences read it) and a store of the test's own.
class DiagnosticInfo : public testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's in place.
        char name[] = "/tmp/qmr-diagnostics-XXXXXX";
        ASSERT_NE (::mkdtemp (name), nullptr);
        folder = juce::File (name);
        // Read before the next line replaces it; the other way round, TearDown would put the
        // temporary folder back as the process-wide root.
        savedRoot = QMRRegistryStore::getInstance().getRootFolder();
        // Redirected before TKVUserPrefs is built, so the preferences come from an empty folder
        // and show defaults, not what the user running the tests has saved.
        QMRRegistryStore::getInstance().setRootFolder (folder.getChildFile ("prefs"));
        store = std::make_unique<QMRRegistryStore> (folder.getChildFile ("store"));
        prefs = std::make_unique<juce::TKVUserPrefs> (false);
        sources.now = [] { return kNow; };
        // Sources takes plain pointers here; the fixture's unique_ptrs keep ownership and outlive
        // every collect() call of the test body.
        sources.store = store.get();
        sources.prefs = prefs.get();
    }
    void TearDown() override
    {
        // The root goes back first, so the process-wide store is not left pointing into a folder
        // that the next line deletes.
        QMRRegistryStore::getInstance().setRootFolder (savedRoot);
        folder.deleteRecursively();
    }

    // Everything a test writes lies below folder ("prefs", "store", "blocked"), so deleting it
    // recursively is the whole clean-up.
    juce::File folder, savedRoot;
    std::unique_ptr<QMRRegistryStore> store;
    std::unique_ptr<juce::TKVUserPrefs> prefs;
    TKVDiagnosticInfo::Sources sources;
};

// Both layouts are stereo whatever the arguments, which is why each audio case expects "Stereo ->
// Stereo".
juce::TKVAudioProcessor::AudioParamsForUI audioAt (double rate, int block, int latency)
{
    juce::TKVAudioProcessor::AudioParamsForUI a;
    a.sampleRate = rate;
    a.blockSize = block;
    a.latency = latency;
    a.inputLayout = juce::getLayoutIndexForChannelSet (juce::AudioChannelSet::stereo());
    a.outputLayout = juce::getLayoutIndexForChannelSet (juce::AudioChannelSet::stereo());
    return a;
}
} // namespace

// With sources.audio not set, the sampleRate, bufferSize, latency and channels keys are absent
// altogether, not present with empty text. The report's "?" entries rely on that difference.
TEST_F (DiagnosticInfo, BriefFormBeforeAnyAudioSetUp)
{
    const auto facts = TKVDiagnosticInfo::collect (sources, true);
    const std::set<std::string> want = { "architecture",      "version",        "format",   "scale",
                                         "numFactoryPresets", "numUserPresets", "prefsTest" };
    EXPECT_EQ (keysOf (facts), want);
    EXPECT_EQ (facts.at ("architecture"), "x86_64");
    EXPECT_EQ (facts.at ("version"), "3.14.0");
    EXPECT_EQ (facts.at ("format"), "Undefined");
    EXPECT_EQ (facts.at ("scale"), "0.00") << "off any display";
    // No preset list was given either; that counts as zero presets and the key stays.
    EXPECT_EQ (facts.at ("numFactoryPresets"), "0");
    EXPECT_EQ (facts.at ("prefsTest"), "Passed");
}

TEST_F (DiagnosticInfo, AudioSetUp)
{
    // The rate is expected in kHz without trailing zeros: 48000 becomes "48", 44100 becomes "44.1"
    // and 22050 keeps both decimals as "22.05".
    struct Case
    {
        double rate;
        int block, latency;
        const char* sampleRate;
    };
    for (const Case& c :
         { Case { 44100.0, 512, 64, "44.1" }, Case { 48000.0, 256, 0, "48" }, Case { 88200.0, 1024, 32, "88.2" },
           Case { 96000.0, 64, 7, "96" }, Case { 22050.0, 32, 1, "22.05" } })
    {
        const auto audio = audioAt (c.rate, c.block, c.latency);
        // Only the address is stored, so collect() has to run inside this iteration, while audio
        // is alive.
        sources.audio = &audio;
        const auto facts = TKVDiagnosticInfo::collect (sources, true);
        EXPECT_EQ (facts.at ("sampleRate"), c.sampleRate) << c.rate;
        EXPECT_EQ (facts.at ("bufferSize"), String (c.block));
        EXPECT_EQ (facts.at ("latency"), String (c.latency));
        EXPECT_EQ (facts.at ("channels"), "Stereo -> Stereo");
    }
}

TEST_F (DiagnosticInfo, FormatScaleAndPresetCounts)
{
    using W = juce::AudioProcessor::WrapperType;
    // The last entry separates two cases: a type that JUCE does not name gives empty text, while
    // the fixture's untouched default gives "Undefined".
    const std::pair<W, const char*> formats[] = {
        { W::wrapperType_AAX, "AAX" },
        { W::wrapperType_VST3, "VST3" },
        { W::wrapperType_VST, "VST" },
        { W::wrapperType_Standalone, "Standalone" },
        { W::wrapperType_LV2, "LV2" },
        { W::wrapperType_AudioUnit, "AU" },
        { W (15), "" }, // a value JUCE does not name
    };
    for (const auto& [type, name] : formats)
    {
        sources.wrapperType = type;
        EXPECT_EQ (TKVDiagnosticInfo::collect (sources, true).at ("format"), name) << int (type);
    }

    // The scale is the product of display and host scale with two decimals: 1.5 x 2.0 gives
    // "3.00". The 2.0 x 1.0 and 1.5 x 2.0 rows together show that both factors count.
    const std::pair<std::pair<float, float>, const char*> scales[] = {
        { { 1.0f, 1.0f }, "1.00" },
        { { 2.0f, 1.0f }, "2.00" },
        { { 1.5f, 2.0f }, "3.00" },
        { { 1.25f, 1.0f }, "1.25" },
    };
    for (const auto& [s, text] : scales)
    {
        sources.displayScale = s.first;
        sources.hostScale = s.second;
        EXPECT_EQ (TKVDiagnosticInfo::collect (sources, true).at ("scale"), text);
    }

    // Presets 0 and 2 keep the default isUser and count as factory, 1 and 3 count as user, and 4
    // holds a value that is neither. The result is 2 and 2 out of 5, so the factory count cannot
    // be taken as the total less the user presets, which would be 3.
    std::vector<juce::TKVPreset> presets (5);
    presets[1].isUser = 1;
    presets[3].isUser = 1;
    presets[4].isUser = 7; // neither
    sources.presets = &presets;
    const auto facts = TKVDiagnosticInfo::collect (sources, true);
    EXPECT_EQ (facts.at ("numFactoryPresets"), "2");
    EXPECT_EQ (facts.at ("numUserPresets"), "2");
}

TEST_F (DiagnosticInfo, FullFormAddsHostSystemSettingsAndPreferences)
{
    sources.system.hostDescription = "REAPER";
    // A path inside the test's own folder that is never created, so no file version can be found
    // and "daw" stays the bare host description.
    sources.system.hostPath = folder.getChildFile ("no-such-host").getFullPathName();
    // Manufacturer and description are joined by a space, so two empty strings give " " and not an
    // empty text.
    sources.system.deviceManufacturer = "";
    sources.system.deviceDescription = "";
    sources.system.operatingSystem = "Linux";
    sources.system.cpuModel = "Some CPU";
    sources.system.physicalCpus = 6;
    sources.settingsUrl = "https://example/mx-704/3.14.0?x=1";
    // Both forms come from the same sources, so the difference between their keys is due to the
    // flag alone: the full form is the brief one plus the seven keys added below.
    const auto brief = TKVDiagnosticInfo::collect (sources, true);
    const auto full = TKVDiagnosticInfo::collect (sources, false);
    auto want = keysOf (brief);
    for (const char* k : { "daw", "setting", "model", "os", "processor", "cores", "preferences" })
        want.insert (k);
    EXPECT_EQ (keysOf (full), want);
    EXPECT_EQ (full.at ("daw"), "REAPER") << "no version without a readable file version";
    EXPECT_EQ (full.at ("model"), " ");
    EXPECT_EQ (full.at ("os"), "Linux");
    EXPECT_EQ (full.at ("processor"), "Some CPU");
    EXPECT_EQ (full.at ("cores"), "6");
    EXPECT_EQ (full.at ("setting"), sources.settingsUrl);
    // This platform's defaults: no full GPU acceleration.
    EXPECT_EQ (full.at ("preferences"),
               "Always Open Advanced Pane: Disabled\n"
               "Control Granularity: Standard\n"
               "Dark Mode: Auto\n"
               "Enable Hover Markers: Enabled\n"
               "Enable Metering: Enabled\n"
               "Enable Scroll Input: Enabled\n"
               "Enable Tooltips: Enabled\n"
               "GPU Acceleration: Reduced\n"
               "Keyboard Focus: Single-Click\n"
               "Language: None\n"
               "Window Size: Standard (1.0x)\n");
}

// These facts come from the real machine, so only what holds on any Linux host of the tests is
// checked, not exact texts.
TEST_F (DiagnosticInfo, JuceSystemFactsOnThisMachine)
{
    const auto s = TKVDiagnosticInfo::System::fromJuce();
    EXPECT_TRUE (s.operatingSystem.startsWith ("Linux")) << s.operatingSystem;
    EXPECT_GE (s.physicalCpus, 1);
    EXPECT_FALSE (s.hostDescription.isEmpty());
}

TEST_F (DiagnosticInfo, StoreTestWritesTheTimeInSeconds)
{
    // collect() is not a pure query: its store test leaves the current time in the store, and that
    // written value is what this test reads back.
    const auto facts = TKVDiagnosticInfo::collect (sources, true);
    EXPECT_EQ (facts.at ("prefsTest"), "Passed");
    std::string stored;
    ASSERT_TRUE (store->readString (QMRRegistryStore::Root::currentUser, kMaker, "Diagnostic", stored));
    EXPECT_EQ (stored, "1765800000");

    // Without a clock of its own the test takes the system's.
    sources.now = nullptr;
    // Only the verdict can be checked now, as the time written is no longer fixed. The full form
    // is asked for here, so the store test is shown to run in both.
    EXPECT_EQ (TKVDiagnosticInfo::collect (sources, false).at ("prefsTest"), "Passed");
}

TEST_F (DiagnosticInfo, StoreThatCannotBeWrittenFails)
{
    // A root that is a plain file: nothing can be written or read.
    const auto blocked = folder.getChildFile ("blocked");
    // Key folders cannot be created below a plain file, so the write fails for every user,
    // privileged or not.
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    QMRRegistryStore blockedStore (blocked);
    sources.store = &blockedStore;
    EXPECT_EQ (TKVDiagnosticInfo::collect (sources, true).at ("prefsTest"), "Failed");
}

TEST_F (DiagnosticInfo, ReadOnlyStoreFailsEvenWithTheSameTimeStoredBefore)
{
    // An earlier test in this very second left the value the new one would write.
    ASSERT_EQ (TKVDiagnosticInfo::collect (sources, true).at ("prefsTest"), "Passed");
    // The first collect() created this folder; its parent store stays writable, and only the
    // folder holding the key file is locked.
    const auto keyFolder = store->getKeyFile (kMaker).getParentDirectory();
    ASSERT_TRUE (keyFolder.isDirectory());

    // Read-only: the permission bits, and where they do not bind (a privileged user) the
    // folder made immutable.
    ASSERT_TRUE (keyFolder.setReadOnly (true, false));
    bool immutable = false;
    // Permission bits do not stop a privileged user, so the only sure test is to try: if the probe
    // can be created, the stronger lock is needed.
    if (keyFolder.getChildFile ("probe").create().wasOk())
    {
        // Removed before the folder becomes immutable; afterwards the probe could not be deleted.
        keyFolder.getChildFile ("probe").deleteFile();
        const int fd = ::open (keyFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The chain stops at the first failure, so flags are written only after they were read,
        // and the OR keeps the folder's other flags. The comma puts the new bit in before the
        // second ioctl uses it.
        immutable = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            ::close (fd);
        if (! immutable)
        {
            // GTEST_SKIP returns from the test at once and restore does not exist yet, so the
            // permissions are put back here.
            keyFolder.setReadOnly (false, false);
            GTEST_SKIP() << "this user can write any folder";
        }
    }
    // Undoes the lock in reverse order: an immutable folder refuses a change of its permission
    // bits, so that flag must go first. Without this, TearDown could not delete the folder.
    const auto restore = [&] {
        if (immutable)
        {
            const int fd = ::open (keyFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close (fd);
        }
        keyFolder.setReadOnly (false, false);
    };

    std::string stored;
    // Read while the folder is locked: the old value is still readable, so the "Failed" below can
    // only come from the write.
    const bool readable = store->readString (QMRRegistryStore::Root::currentUser, kMaker, "Diagnostic", stored);
    const auto facts = TKVDiagnosticInfo::collect (sources, true);
    // Runs before the expectations, which need only the local copies, so the folder is unlocked
    // whatever they find.
    restore();
    EXPECT_TRUE (readable);
    // The clock is fixed, so the second run would write this same text. Reading back and comparing
    // would match the old value; the verdict must therefore also depend on the write itself
    // succeeding.
    EXPECT_EQ (stored, "1765800000");
    EXPECT_EQ (facts.at ("prefsTest"), "Failed");
}

TEST (ChannelLayoutName, JuceDescriptionsShortened)
{
    using juce::AudioChannelSet;
    const std::pair<AudioChannelSet, const char*> cases[] = {
        { AudioChannelSet::mono(), "Mono" },
        { AudioChannelSet::stereo(), "Stereo" },
        { AudioChannelSet::create5point1(), "5.1" },
        { AudioChannelSet::quadraphonic(), "Quad" },
    };
    for (const auto& [set, name] : cases)
    {
        const int index = juce::getLayoutIndexForChannelSet (set);
        if (index < 0)
            continue; // a layout the product does not offer
        EXPECT_EQ (juce::getChannelLayoutName (index), name) << set.getDescription();
        EXPECT_FALSE (juce::getChannelLayoutName (index).contains ("Surround"));
    }
    // Sweeps the indices for long wording that the short table above would not reach, and prints
    // the index with any name that still has it.
    for (int i = 0; i < 25; ++i)
    {
        const auto name = juce::getChannelLayoutName (i);
        EXPECT_FALSE (name.contains (" Surround") || name.contains ("Quadraphonic")) << i << ": " << name;
    }
    // An index outside the list is valid input: -1 gives JUCE's description of an empty channel
    // set.
    EXPECT_EQ (juce::getChannelLayoutName (-1), juce::AudioChannelSet().getDescription());
}
