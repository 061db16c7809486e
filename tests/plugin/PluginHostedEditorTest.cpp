// The render host opens the editor of both deliverables in a window of its own while audio runs:
// it draws what the editor draws in process, keeps its size when the host resizes its window,
// opens and closes a hundred times, shows what an earlier process stored (preferences, a saved
// user preset) and opens with defaults over damaged files. Each run of the host has a home
// folder of its own, with the test's preset files.
#include "core/PresetTestSupport.h"
#include "platform/registry/QMRRegistryStore.h"
#include "support/GoldenImage.h"
#include "support/PluginFiles.h"
#include "tests/tools/render/RenderHostRun.h"
#include "ui/editor/PresetBrowserTestSupport.h"
#include "ui/editor/TKVUserPrefs.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qmrtest::Deliverable;

struct HostRun
{
    int exitCode;
    std::string output;
};

// A home folder: the installed factory presets, and the user's presets and store.
class Home
{
public:
    // The in-process goldens are drawn without the installed text fonts (in the fallback face),
    // so the home holds none either.
    Home() : root (juce::File::createTempFile ("hosted-editor"))
    {
        factoryFile().getParentDirectory().createDirectory();
        factoryFile().replaceWithText (presetbrowsertest::factoryText);
    }
    ~Home() { root.deleteRecursively(); }

    juce::File data() const { return root.getChildFile (".local/share/Quillmoor"); }
    juce::File factoryFile() const { return data().getChildFile ("MXK7/TKPresets.json"); }
    juce::File userFile() const { return root.getChildFile ("Documents/Quillmoor/QmrUserPresets.json"); }
    juce::File storeRoot() const { return root.getChildFile (".config/Quillmoor"); }
    juce::File productKeyFile() const { return storeRoot().getChildFile ("SOFTWARE/Quillmoor/0712.json"); }
    juce::File makerKeyFile() const { return storeRoot().getChildFile ("SOFTWARE/Quillmoor.json"); }
    juce::File screenshot() const { return root.getChildFile ("editor.png"); }

    // The user's presets as the test's user file, with the first one ("Vocal Lift") as the default.
    void writeUserPresetsWithDefault() const
    {
        userFile().getParentDirectory().createDirectory();
        userFile().replaceWithText (
            juce::String (presetbrowsertest::userText).replace ("{\"sections\"", "{\"favorite\": \"u1\", \"sections\""));
    }

    // Runs the render host on the deliverable with this home folder.
    HostRun runHost (const Deliverable& d, const juce::StringArray& args, int timeoutMs = 600000) const
    {
        juce::StringArray all { d.path };
        all.addArray (args);
        const auto run = qmr::render::runHost (all, { "HOME=" + root.getFullPathName() }, timeoutMs);
        return { run.exitCode, run.output.toStdString() };
    }

    // A picture of the editor at rest with silence playing.
    HostRun runScreenshot (const Deliverable& d) const
    {
        screenshot().deleteFile();
        return runHost (d,
                        { "--seconds", "0", "--editor", "2", "--editor-screenshot", screenshot().getFullPathName() });
    }

    juce::File root;
};

// The undo button, whose state differs, not its drawing: the golden's preset was loaded by an
// undoable action, the host's is the one the plug-in starts with.
const juce::Rectangle<int> undoButton { 5, 430, 25, 30 };

// The host's picture against the in-process golden: equal size, every channel within 3 outside
// the undo button.
testing::AssertionResult matchesEditorGolden (const juce::File& picture, const std::string& golden)
{
    std::vector<uint32_t> got, want;
    int gw = 0, gh = 0, ww = 0, wh = 0;
    if (! golden::loadPng (picture.getFullPathName().toStdString(), got, gw, gh))
        return testing::AssertionFailure() << "no picture at " << picture.getFullPathName();
    const std::string path = std::string (qmrtest::sourceDir()) + "/tests/ui/editor/golden/" + golden + ".png";
    if (! golden::loadPng (path, want, ww, wh))
        return testing::AssertionFailure() << "missing golden " << path;
    const auto keep = [&] {
        const auto kept = juce::File (qmrtest::binaryDir()).getChildFile ("hosted_" + golden + ".actual.png");
        picture.copyFileTo (kept);
        return kept.getFullPathName();
    };
    if (gw != ww || gh != wh)
        return testing::AssertionFailure()
            << "size " << gw << " x " << gh << ", golden " << ww << " x " << wh << " (see " << keep() << ")";
    for (int y = undoButton.getY(); y < undoButton.getBottom(); ++y)
        for (int x = undoButton.getX(); x < undoButton.getRight(); ++x)
            got[size_t (y * gw + x)] = want[size_t (y * gw + x)];
    const auto d = golden::compare (want, got, 3);
    if (d.bad != 0)
        return testing::AssertionFailure()
            << d.bad << " channels off " << golden << ", worst difference " << d.worst << " (see " << keep() << ")";
    return testing::AssertionSuccess();
}

bool says (const HostRun& run, const std::string& line)
{
    return run.output.find (line + "\n") != std::string::npos;
}

class HostedEditor : public testing::TestWithParam<Deliverable>
{
};
} // namespace

TEST_P (HostedEditor, DrawsAsInProcess)
{
    Home home;
    home.writeUserPresetsWithDefault();
    const auto run = home.runScreenshot (GetParam());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (says (run, "editor size: 492x482")) << run.output;
    EXPECT_TRUE (matchesEditorGolden (home.screenshot(), "editor_closed_en_light_x1"));
}

// Resizing the host's window leaves the editor at its own size.
TEST_P (HostedEditor, KeepsItsSizeWhenTheHostResizes)
{
    Home home;
    for (const char* size : { "800x300", "300x700" })
    {
        const auto run = home.runHost (GetParam(), { "--seconds", "0", "--editor", "0.2", "--editor-resize", size });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (says (run, std::string ("editor size after the host asked for ") + size + ": 492x482"))
            << run.output;
    }
}

// A hundred openings while the test signal plays; under AddressSanitizer the host's exit also
// checks for leaks.
TEST_P (HostedEditor, OpensAndClosesAHundredTimesWithAudioRunning)
{
    Home home;
    const auto run = home.runHost (GetParam(), { "--seconds", "2", "--editor", "0", "--editor-cycles", "100" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (says (run, "editor size: 492x482")) << run.output;
    EXPECT_NE (run.output.find ("editor cycles: 100,"), std::string::npos) << run.output;
    EXPECT_EQ (run.output.find ("editor audio: 0 blocks"), std::string::npos) << run.output;
}

// What this system stores in one process (the dark theme, the window size, a saved user preset
// made the default) is what the plug-in shows in the next host process, and again in the one
// after that.
TEST_P (HostedEditor, ShowsWhatAnEarlierProcessStored)
{
    Home home;
    QMRRegistryStore::getInstance().setRootFolder (home.storeRoot());
    {
        juce::TKVUserPrefs prefs (false);
        prefs.darkMode.set (juce::TKVUserPrefs::DarkMode::On);
    }
    {
        presettest::Processor host;
        juce::TKVPresetController presets (&host);
        const auto docs = home.root.getChildFile ("Documents").getFullPathName();
        const auto factory = home.factoryFile().getParentDirectory().getFullPathName();
        presets.setFolderProviders ([docs] { return docs; }, [factory] { return factory; });
        presets.initialisePresetFiles();
        juce::TKVPresetController::Values values {};
        for (uint32_t i = 0; i < values.size(); ++i)
            values[i] = getParameterDefault (i);
        values[1] = 6.0f;
        const auto uuid = presets.saveNewPreset ("Vocal Lift", "airy top", "", values);
        presets.updateDefaultPreset (uuid, true);
    }
    for (int restart = 0; restart < 2; ++restart)
    {
        const auto run = home.runScreenshot (GetParam());
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (matchesEditorGolden (home.screenshot(), "editor_closed_en_dark_x1")) << "run " << restart + 1;
    }

    {
        juce::TKVUserPrefs prefs (false);
        prefs.uiScale.set (120);
    }
    for (int restart = 0; restart < 2; ++restart)
    {
        const auto run = home.runHost (GetParam(), { "--seconds", "0", "--editor", "0.2" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (says (run, "editor size: 590x578")) << "run " << restart + 1 << "\n" << run.output;
    }
    QMRRegistryStore::getInstance().setRootFolder (QMRRegistryStore::getDefaultRootFolder());
}

namespace
{
struct Damage
{
    const char* name;
    const char* text;
};

void PrintTo (const Damage& d, std::ostream* os)
{
    *os << d.name;
}

constexpr Damage damages[] = {
    { "Truncated", "{\"values\": {\"UIScale\": {\"type\": \"dword\", \"da" },
    { "NotJson", "\x89PNG\r\n\x1a\n garbage" },
    { "WrongTypes", "{\"values\": {\"UIScale\": {\"type\": \"string\", \"data\": 7}, \"DarkMode\": [1, 2]}}" },
    { "Empty", "" },
};

class HostedEditorDamage : public testing::TestWithParam<std::tuple<Deliverable, Damage>>
{
};
} // namespace

// Damaged preference and preset files: the editor opens at the defaults (light, 100 %), and the
// damaged preset file is left as it was for the user to mend.
TEST_P (HostedEditorDamage, OpensWithDefaults)
{
    const auto [deliverable, damage] = GetParam();
    Home home;
    const juce::MemoryBlock bytes (damage.text, std::strlen (damage.text));
    for (const auto& file : { home.productKeyFile(), home.makerKeyFile(), home.userFile() })
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
    const auto run = home.runHost (deliverable, { "--seconds", "0", "--editor", "0.2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (says (run, "editor size: 492x482")) << run.output;
    juce::MemoryBlock after;
    home.userFile().loadFileAsData (after);
    EXPECT_EQ (after, bytes);

    // The defaults were written back: the next run reads them.
    const auto again = home.runHost (deliverable, { "--seconds", "0", "--editor", "0" });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (says (again, "editor size: 492x482")) << again.output;
}

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedEditor, testing::ValuesIn (qmrtest::deliverables),
                          [] (const testing::TestParamInfo<Deliverable>& i) { return std::string (i.param.label); });

INSTANTIATE_TEST_SUITE_P (Files, HostedEditorDamage,
                          testing::Combine (testing::ValuesIn (qmrtest::deliverables), testing::ValuesIn (damages)),
                          [] (const testing::TestParamInfo<std::tuple<Deliverable, Damage>>& i) {
                              return std::string (std::get<0> (i.param).label) + "_" + std::get<1> (i.param).name;
                          });
