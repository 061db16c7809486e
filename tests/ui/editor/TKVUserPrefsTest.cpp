/*
 * Checks how user preferences are loaded, repaired, named and written, with the real registry
 * store working on a temporary folder. Building a TKVUserPrefs does the loading: it reads the
 * maker key and the product key, replaces unusable values with defaults and writes those defaults
 * back. Stored values therefore have to be in place before the object is built, and the results
 * are then read both from its members and from the store. The fixture's helpers prepare and
 * inspect the store through PrefType, or write a key's file directly when a test needs damaged
 * content. The store is a process-wide singleton, so the fixture swaps its root folder around each
 * test.
 */
#include "core/TKVRegistryEntry.h"
#include "ui/editor/TKVUserPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using juce::PrefType;
using juce::TKVUserPrefs;
using Prefs = TKVUserPrefs::Prefs;

namespace
{
// Preferences shared between products live under this key, those of one product under the key
// below it. The literals are spelled out rather than built with getRegistryKeyPath, so a change in
// that function shows up as a failure.
const std::string kMaker = "SOFTWARE\\Quillmoor";
const std::string kProduct = "SOFTWARE\\Quillmoor\\0712";

// Points the process-wide store at a fresh folder for one test.
class UserPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place with the name it created.
        char name[] = "/tmp/qmr-prefs-XXXXXX";
        ASSERT_NE (::mkdtemp (name), nullptr);
        mFolder = juce::File (name);
        // The old root has to be read before it is replaced, since TearDown puts it back for
        // whatever runs next in this process.
        mSavedRoot = QMRRegistryStore::getInstance().getRootFolder();
        QMRRegistryStore::getInstance().setRootFolder (mFolder);
    }
    void TearDown() override
    {
        // The store is pointed back first, so it does not refer to the folder while that is being
        // deleted.
        QMRRegistryStore::getInstance().setRootFolder (mSavedRoot);
        mFolder.deleteRecursively();
    }

    // Stores a number through the same PrefType the preferences use. A failed ASSERT returns from
    // this helper alone: the test is marked as failed, but its body goes on.
    static void putInt (const std::string& key, const std::string& name, int v)
    {
        PrefType e (key, name);
        e.writeInt (v);
        ASSERT_TRUE (e.success);
    }
    // Text counterpart of putInt, giving an entry of type "sz". It replaces an entry of the same
    // name whatever type that had.
    static void putString (const std::string& key, const std::string& name, const std::string& v)
    {
        PrefType e (key, name);
        e.writeString (v);
        ASSERT_TRUE (e.success);
    }
    // The stored value as text: "dword:N", "sz:text" or "missing".
    static std::string stored (const std::string& key, const std::string& name)
    {
        // The number is tried first, then the text; success reflects the latest read, so it is
        // tested right after each one. An entry that neither read accepts, such as a damaged one,
        // also comes out as "missing", so that answer does not prove the name is absent from the
        // file.
        PrefType e (key, name);
        const int v = e.readInt();
        if (e.success)
            return "dword:" + std::to_string (v);
        const auto s = e.readString();
        if (e.success)
            return "sz:" + s;
        return "missing";
    }
    // Path of the file that holds one key's values. Different keys have different files, which
    // lets tests delete or damage one key and leave another intact.
    juce::File keyFile (const std::string& key) const { return QMRRegistryStore::getInstance().getKeyFile (key); }
    void writeRawKey (const std::string& key, const std::string& text)
    {
        // Goes around the store, so the file can hold text the store itself would not write. In a
        // fresh root the key's folder may not exist yet, hence the createDirectory first.
        const auto f = keyFile (key);
        ASSERT_TRUE (f.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (f.replaceWithText (text));
    }

    juce::File mFolder;
    // Root the store had before this test, restored in TearDown.
    juce::File mSavedRoot;
};
} // namespace

//==============================================================================
TEST (RegistryKeyPath, MakerKeyAndSubKey)
{
    // An empty product id gives the maker key itself, with no trailing backslash.
    EXPECT_EQ (juce::getRegistryKeyPath (""), "SOFTWARE\\Quillmoor");
    EXPECT_EQ (juce::getRegistryKeyPath ("0712"), "SOFTWARE\\Quillmoor\\0712");
}

// What a hand-edited or damaged key file holds, against both reads.
TEST_F (UserPrefsTest, StoredFormsAgainstBothReads)
{
    // One stored form and what both reads make of it. The expected number also applies when
    // nothing is found: readInt then returns 0, so success is what separates a stored 0 from a
    // failure.
    struct Case
    {
        const char* entry; // JSON of the value's entry, or a whole file when it starts with '!'
        bool intFound;
        int intValue;
        bool stringFound;
        const char* stringValue;
    };
    // A dword has to be a whole number from 0 to 4294967295. The top value has all 32 bits set and
    // so reads as -1 in a signed int, while 4294967296 is one too many and is rejected, as are -1,
    // 2.5 and the text "12". Neither read converts between types, and an empty text counts as
    // found.
    const Case cases[] = {
        { R"({"type":"dword","data":300})", true, 300, false, "" },
        { R"({"type":"dword","data":0})", true, 0, false, "" },
        { R"({"type":"dword","data":4294967295})", true, -1, false, "" },
        { R"({"type":"dword","data":4294967296})", false, 0, false, "" },
        { R"({"type":"dword","data":-1})", false, 0, false, "" },
        { R"({"type":"dword","data":2.5})", false, 0, false, "" },
        { R"({"type":"dword","data":"12"})", false, 0, false, "" },
        { R"({"type":"dword"})", false, 0, false, "" },
        { R"({"type":"binary","data":1})", false, 0, false, "" },
        { R"({"type":"sz","data":"Korean"})", false, 0, true, "Korean" },
        { R"({"type":"sz","data":""})", false, 0, true, "" },
        { R"({"type":"sz","data":5})", false, 0, false, "" },
        { R"([1,2])", false, 0, false, "" },
        { "!", false, 0, false, "" },
        { "!{\"values\":", false, 0, false, "" },
        { "!not json", false, 0, false, "" },
        { "![]", false, 0, false, "" },
        { "!{\"values\":[]}", false, 0, false, "" },
    };

    for (const auto& c : cases)
    {
        const std::string entry = c.entry;
        // An entry is wrapped as value V of an otherwise valid file: {"type":"dword","data":0}
        // becomes {"values":{"V":{"type":"dword","data":0}}}. After a '!' the rest is the whole
        // file, so "!" alone gives an empty file.
        writeRawKey (kMaker, entry[0] == '!' ? entry.substr (1) : R"({"values":{"V":)" + entry + "}}");

        PrefType e (kMaker, "V");
        // The read comes before the check of success because it is the read that sets it.
        EXPECT_EQ (e.readInt(), c.intValue) << entry;
        EXPECT_EQ (e.success, c.intFound) << entry;

        // The marker text shows whether the output was written. A failed read has to leave it as
        // it was, while a stored empty text has to replace it with "".
        std::string out = "untouched";
        EXPECT_EQ (juce::readRegistryString (kMaker, "V", out), c.stringFound) << entry;
        EXPECT_EQ (out, c.stringFound ? c.stringValue : "untouched") << entry;
    }
}

TEST_F (UserPrefsTest, WritesCreateKeysAndReplaceType)
{
    // The product key does not exist in the fresh folder, so this write has to create it. The text
    // written next under the same name replaces the number instead of standing beside it.
    putInt (kProduct, "UIScale", 300);
    EXPECT_EQ (stored (kProduct, "UIScale"), "dword:300");
    putString (kProduct, "UIScale", "text");
    EXPECT_EQ (stored (kProduct, "UIScale"), "sz:text");

    std::string out = "x";
    // The same path under the other root is a separate place: the value written above is not found
    // there, and the output stays unchanged.
    EXPECT_FALSE (juce::readRegistryString (kProduct, "UIScale", out, QMRRegistryStore::Root::localMachine));
    EXPECT_EQ (out, "x");
}

//==============================================================================
TEST_F (UserPrefsTest, FirstRunWritesEveryDefault)
{
    // The argument tells whether full GPU acceleration is supported, which decides the default of
    // that preference. Construction alone has to fill the empty store; nothing is set here.
    const TKVUserPrefs prefs (false);

    EXPECT_EQ (stored (kMaker, "DarkMode"), "dword:2");
    EXPECT_EQ (stored (kMaker, "Metering"), "dword:1");
    EXPECT_EQ (stored (kMaker, "DoubleClickKeyEntry"), "dword:0");
    EXPECT_EQ (stored (kMaker, "Scrolling"), "dword:1");
    EXPECT_EQ (stored (kMaker, "Tooltips"), "dword:1");
    EXPECT_EQ (stored (kMaker, "Language"), "sz:None");
    EXPECT_EQ (stored (kMaker, "HoverMarkers"), "dword:1");
    EXPECT_EQ (stored (kMaker, "Granularity"), "dword:0");
    EXPECT_EQ (stored (kMaker, "GPUAcceleration"), "dword:0");
    EXPECT_EQ (stored (kProduct, "AlwaysOpenAdvPane"), "dword:0");
    EXPECT_EQ (stored (kProduct, "UIScale"), "dword:100");
    // Product values stay out of the maker key, and the other way round.
    EXPECT_EQ (stored (kMaker, "UIScale"), "missing");
    // "missing" is conclusive here, as both key files were just written by the store.
    EXPECT_EQ (stored (kProduct, "DarkMode"), "missing");

    EXPECT_EQ (prefs.darkMode.value, TKVUserPrefs::DarkMode::Auto);
    EXPECT_EQ (prefs.language.value, juce::TKVLanguage::None);
    EXPECT_EQ (prefs.uiScale.value, 100);
    EXPECT_EQ (prefs.gpuAcceleration.value, TKVUserPrefs::GPUAcceleration::Reduced);
    // Nine preferences kept in the maker key plus two in the product key. A new preference changes
    // this count and needs its own default check above.
    EXPECT_EQ (prefs.prefMap.size(), 11u);
}

TEST_F (UserPrefsTest, GPUDefaultFollowsFullAccelerationSupport)
{
    {
        // Linux has no full GPU acceleration: the editor's preferences start Reduced.
        const TKVUserPrefs prefs;
        EXPECT_EQ (prefs.gpuAcceleration.value, TKVUserPrefs::GPUAcceleration::Reduced);
    }
    // The first object has already stored Reduced, and a stored value beats the default. Without
    // an empty folder the next object would load that 0 and the default for true would go
    // untested.
    mFolder.deleteRecursively();
    ASSERT_TRUE (mFolder.createDirectory().wasOk());
    {
        const TKVUserPrefs prefs (true);
        EXPECT_EQ (prefs.gpuAcceleration.value, TKVUserPrefs::GPUAcceleration::Enabled);
        EXPECT_EQ (stored (kMaker, "GPUAcceleration"), "dword:1");
    }
    // A stored choice wins over the default.
    const TKVUserPrefs prefs (false);
    // The dword:1 written by the previous object is still there, so passing false does not lower
    // it to Reduced.
    EXPECT_EQ (prefs.gpuAcceleration.value, TKVUserPrefs::GPUAcceleration::Enabled);
}

// Stored before construction, then read in memory and in the store afterwards.
TEST_F (UserPrefsTest, RepairRules)
{
    // One value to put in the store beforehand. isText picks which of number and text is used; the
    // other is a filler.
    struct Stored
    {
        const std::string* key;
        const char* name;
        bool isText;
        int number;
        const char* text;
    };
    // A row may write one key and check another, which is how the fallback between the product and
    // maker keys is covered. expectedValue is the enum's number, or the percentage for UIScale.
    struct Case
    {
        const char* what;
        std::vector<Stored> before;
        Prefs id;
        int expectedValue;
        const std::string* checkKey;
        const char* checkName;
        const char* expectedStored;
    };
    // Unusable values become the default both in memory and in the store. UIScale accepts its
    // fixed steps, so 140 stays while 137 becomes 100 rather than the nearest step. Language names
    // must match exactly: "english" and "Korean " with a space both give None, number 12.
    // AlwaysOpenAdvPane is looked up in the product key first, then in the maker key. A valid
    // maker value of 1 is used without being copied, so the product key stays "missing"; an
    // invalid 3 gives 0, written to the product key, with the maker's 3 left as it was.
    const Case cases[] = {
        { "DarkMode out of range",
          { { &kMaker, "DarkMode", false, 7, "" } },
          Prefs::DarkMode,
          2,
          &kMaker,
          "DarkMode",
          "dword:2" },
        { "Granularity out of range",
          { { &kMaker, "Granularity", false, 2, "" } },
          Prefs::Granularity,
          0,
          &kMaker,
          "Granularity",
          "dword:0" },
        { "DarkMode valid",
          { { &kMaker, "DarkMode", false, 1, "" } },
          Prefs::DarkMode,
          1,
          &kMaker,
          "DarkMode",
          "dword:1" },
        { "UIScale zoom step kept",
          { { &kProduct, "UIScale", false, 140, "" } },
          Prefs::UIScale,
          140,
          &kProduct,
          "UIScale",
          "dword:140" },
        { "UIScale off the steps",
          { { &kProduct, "UIScale", false, 137, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "UIScale negative",
          { { &kProduct, "UIScale", false, -5, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "UIScale zero",
          { { &kProduct, "UIScale", false, 0, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "UIScale too small",
          { { &kProduct, "UIScale", false, 24, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "UIScale too large",
          { { &kProduct, "UIScale", false, 401, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "UIScale huge",
          { { &kProduct, "UIScale", false, 100000, "" } },
          Prefs::UIScale,
          100,
          &kProduct,
          "UIScale",
          "dword:100" },
        { "Language lower case",
          { { &kMaker, "Language", true, 0, "english" } },
          Prefs::Language,
          12,
          &kMaker,
          "Language",
          "sz:None" },
        { "Language known",
          { { &kMaker, "Language", true, 0, "Korean" } },
          Prefs::Language,
          1,
          &kMaker,
          "Language",
          "sz:Korean" },
        { "Language longer",
          { { &kMaker, "Language", true, 0, "Korean " } },
          Prefs::Language,
          12,
          &kMaker,
          "Language",
          "sz:None" },
        { "Language as a number",
          { { &kMaker, "Language", false, 1, "" } },
          Prefs::Language,
          12,
          &kMaker,
          "Language",
          "sz:None" },
        { "DarkMode as a text",
          { { &kMaker, "DarkMode", true, 0, "1" } },
          Prefs::DarkMode,
          2,
          &kMaker,
          "DarkMode",
          "dword:2" },
        { "AlwaysOpenAdvPane from the maker key",
          { { &kMaker, "AlwaysOpenAdvPane", false, 1, "" } },
          Prefs::AlwaysOpenAdvPane,
          1,
          &kProduct,
          "AlwaysOpenAdvPane",
          "missing" },
        { "AlwaysOpenAdvPane repaired from the maker key",
          { { &kMaker, "AlwaysOpenAdvPane", false, 3, "" } },
          Prefs::AlwaysOpenAdvPane,
          0,
          &kProduct,
          "AlwaysOpenAdvPane",
          "dword:0" },
        { "AlwaysOpenAdvPane maker value left alone",
          { { &kMaker, "AlwaysOpenAdvPane", false, 3, "" } },
          Prefs::AlwaysOpenAdvPane,
          0,
          &kMaker,
          "AlwaysOpenAdvPane",
          "dword:3" },
        { "AlwaysOpenAdvPane own value first",
          { { &kMaker, "AlwaysOpenAdvPane", false, 1, "" }, { &kProduct, "AlwaysOpenAdvPane", false, 0, "" } },
          Prefs::AlwaysOpenAdvPane,
          0,
          &kProduct,
          "AlwaysOpenAdvPane",
          "dword:0" },
        { "AlwaysOpenAdvPane nowhere", {}, Prefs::AlwaysOpenAdvPane, 0, &kProduct, "AlwaysOpenAdvPane", "dword:0" },
        { "Metering out of range",
          { { &kMaker, "Metering", false, 2, "" } },
          Prefs::Metering,
          1,
          &kMaker,
          "Metering",
          "dword:1" },
    };

    for (const auto& c : cases)
    {
        // The object built for the previous row wrote its defaults to the store, so the folder is
        // emptied to leave just this row's values.
        mFolder.deleteRecursively();
        ASSERT_TRUE (mFolder.createDirectory().wasOk());
        for (const auto& s : c.before)
            s.isText ? putString (*s.key, s.name, s.text) : putInt (*s.key, s.name, s.number);

        TKVUserPrefs prefs (false);
        // Matches no expected value, so a preference that was not read cannot pass by chance.
        int value = -1000;
        switch (c.id)
        {
            case Prefs::DarkMode: value = static_cast<int> (prefs.darkMode.value); break;
            case Prefs::Granularity: value = static_cast<int> (prefs.granularity.value); break;
            case Prefs::UIScale: value = prefs.uiScale.value; break;
            case Prefs::Language: value = static_cast<int> (prefs.language.value); break;
            case Prefs::AlwaysOpenAdvPane: value = static_cast<int> (prefs.alwaysOpenAdvPane.value); break;
            case Prefs::Metering: value = static_cast<int> (prefs.metering.value); break;
            // FAIL returns from the test, so a row for a preference this switch does not handle
            // stops here instead of comparing the marker.
            default: FAIL() << c.what;
        }
        EXPECT_EQ (value, c.expectedValue) << c.what;
        // Read while the object is still alive: repairs are written during construction, not on
        // destruction.
        EXPECT_EQ (stored (*c.checkKey, c.checkName), c.expectedStored) << c.what;
    }
}

TEST_F (UserPrefsTest, NamesAndValueNames)
{
    const TKVUserPrefs prefs (false);
    // The numbers in valueNames are passed in directly and need not be the current or even a valid
    // value.
    struct Case
    {
        Prefs id;
        const char* key;
        const char* displayName;
        std::vector<std::pair<int, const char*>> valueNames;
    };
    // The UIScale steps have names of their own; other percentages read "Custom" with the factor
    // rounded to one decimal. Halves go up: 125 is 1.25 and shows 1.3x, 135 shows 1.4x. So 140 and
    // 137 share the factor 1.4x but not the name. For AlwaysOpenAdvPane an out-of-range 5 reads as
    // Enabled.
    const Case cases[] = {
        { Prefs::AlwaysOpenAdvPane,
          "AlwaysOpenAdvPane",
          "Always Open Advanced Pane",
          { { 0, "Disabled" }, { 1, "Enabled" }, { 5, "Enabled" } } },
        { Prefs::DarkMode, "DarkMode", "Dark Mode", { { 0, "Off" }, { 1, "On" }, { 2, "Auto" } } },
        { Prefs::Metering, "Metering", "Enable Metering", { { 0, "Disabled" }, { 1, "Enabled" } } },
        { Prefs::DoubleClickKeyEntry,
          "DoubleClickKeyEntry",
          "Keyboard Focus",
          { { 0, "Single-Click" }, { 1, "Double-Click" } } },
        { Prefs::Scrolling, "Scrolling", "Enable Scroll Input", { { 0, "Disabled" }, { 1, "Enabled" } } },
        { Prefs::Tooltips, "Tooltips", "Enable Tooltips", { { 0, "Disabled" }, { 1, "Enabled" } } },
        { Prefs::UIScale,
          "UIScale",
          "Window Size",
          { { 80, "Small (0.8x)" },
            { 100, "Standard (1.0x)" },
            { 120, "Large (1.2x)" },
            { 140, "Extra Large (1.4x)" },
            { 200, "XXL (2.0x)" },
            { 135, "Custom (1.4x)" },
            { 137, "Custom (1.4x)" },
            { 125, "Custom (1.3x)" },
            { 150, "Custom (1.5x)" } } },
        { Prefs::Language, "Language", "Language", { { 0, "English" }, { 8, "ChineseSimplified" }, { 12, "None" } } },
        { Prefs::HoverMarkers, "HoverMarkers", "Enable Hover Markers", { { 0, "Disabled" }, { 1, "Enabled" } } },
        { Prefs::Granularity, "Granularity", "Control Granularity", { { 0, "Standard" }, { 1, "Coarse" } } },
        { Prefs::GPUAcceleration, "GPUAcceleration", "GPU Acceleration", { { 0, "Reduced" }, { 1, "Enabled" } } },
    };
    for (const auto& c : cases)
    {
        // Stops the test before the lookup below, which would throw for an id that is not in the
        // map.
        ASSERT_EQ (prefs.prefMap.count (c.id), 1u);
        EXPECT_EQ (prefs.prefMap.at (c.id)->getKey(), c.key);
        EXPECT_EQ (prefs.getPrefDisplayName (c.id), c.displayName);
        for (const auto& [v, name] : c.valueNames)
            EXPECT_EQ (prefs.getPrefValueName (c.id, v), name) << c.key << " " << v;
    }
    // Nothing was stored beforehand, so the current values are the defaults 100 and 2.
    EXPECT_EQ (prefs.getPrefCurrentValueName (Prefs::UIScale), "Standard (1.0x)");
    EXPECT_EQ (prefs.getPrefCurrentValueName (Prefs::DarkMode), "Auto");
    // Ids outside the map give an empty text in all three name functions, negative ones included.
    EXPECT_EQ (prefs.getPrefDisplayName (static_cast<Prefs> (11)), "");
    EXPECT_EQ (prefs.getPrefValueName (static_cast<Prefs> (-1), 0), "");
    EXPECT_EQ (prefs.getPrefCurrentValueName (static_cast<Prefs> (42)), "");
}

TEST_F (UserPrefsTest, SetWritesAtOnceAndValuesSurviveARestart)
{
    {
        TKVUserPrefs prefs (false);
        prefs.darkMode.set (TKVUserPrefs::DarkMode::On);
        prefs.uiScale.set (140);
        prefs.language.set (juce::TKVLanguage::Hebrew);
        // Checked before the object goes out of scope, so the values cannot come from a write at
        // destruction. The language is stored by name, not by its number.
        EXPECT_EQ (stored (kMaker, "DarkMode"), "dword:1");
        EXPECT_EQ (stored (kProduct, "UIScale"), "dword:140");
        EXPECT_EQ (stored (kMaker, "Language"), "sz:Hebrew");

        // set writes even when nothing changed: a value removed meanwhile comes back.
        keyFile (kProduct).deleteFile();
        // The value in memory is already 140. Skipping the write for an unchanged value would
        // leave the deleted key file missing.
        prefs.uiScale.set (140);
        EXPECT_EQ (stored (kProduct, "UIScale"), "dword:140");
    }
    // A second object on the same folder stands for the next start of the program and has to load
    // what the first one wrote.
    const TKVUserPrefs again (false);
    EXPECT_EQ (again.darkMode.value, TKVUserPrefs::DarkMode::On);
    EXPECT_EQ (again.uiScale.value, 140);
    EXPECT_EQ (again.language.value, juce::TKVLanguage::Hebrew);
}

TEST_F (UserPrefsTest, AnotherProductSharesOnlyTheMakerValues)
{
    // A sibling of kProduct under the same maker key, so a lookup that strayed into another
    // product's key would find 200 and 1 here instead of the defaults.
    const std::string otherProduct = juce::getRegistryKeyPath ("0654");
    putInt (otherProduct, "UIScale", 200);
    putInt (otherProduct, "AlwaysOpenAdvPane", 1);
    putInt (kMaker, "Tooltips", 0);

    const TKVUserPrefs prefs (false);
    EXPECT_EQ (prefs.uiScale.value, 100);
    EXPECT_EQ (prefs.alwaysOpenAdvPane.value, TKVUserPrefs::AlwaysOpenAdvPane::Disabled);
    EXPECT_EQ (prefs.tooltips.value, TKVUserPrefs::Tooltips::Disabled);
    // Loading, with its writing of defaults, must not touch the other product's value.
    EXPECT_EQ (stored (otherProduct, "UIScale"), "dword:200");
}

TEST_F (UserPrefsTest, DamagedFilesGiveDefaultsAndLeaveOtherKeysAlone)
{
    const std::string otherKey = juce::getRegistryKeyPath ("0654");
    putInt (otherKey, "UIScale", 120);
    // The file's full text is kept, so even a rewrite with the same values but a different layout
    // would be noticed.
    const auto otherBefore = keyFile (otherKey).loadFileAsString();

    // An empty file, JSON cut off inside a string, bytes that are not JSON, and valid JSON of the
    // wrong shape at the top level or under "values". In the third text the escape \x02 ends
    // before the g, which is not a hex digit.
    for (const char* damage :
         { "", "{\"values\":{\"DarkMode\":{\"type\":\"dw", "\x01\x02garbage", "[1,2,3]", "{\"values\":7}" })
    {
        // Both files are damaged again in each round, because the object built in the round before
        // replaced them with valid ones.
        writeRawKey (kMaker, damage);
        writeRawKey (kProduct, damage);

        const TKVUserPrefs prefs (false);
        EXPECT_EQ (prefs.darkMode.value, TKVUserPrefs::DarkMode::Auto);
        EXPECT_EQ (prefs.uiScale.value, 100);
        // Reading the values back through the store shows that the damaged file was replaced by a
        // readable one, not merely ignored.
        EXPECT_EQ (stored (kMaker, "DarkMode"), "dword:2");
        EXPECT_EQ (stored (kMaker, "Language"), "sz:None");
        EXPECT_EQ (stored (kProduct, "UIScale"), "dword:100");
        EXPECT_EQ (keyFile (otherKey).loadFileAsString(), otherBefore);
    }
}

TEST_F (UserPrefsTest, AStoreThatCannotBeWrittenKeepsValuesInMemory)
{
    // The store's root is a plain file: no key folder can be made below it.
    const auto blocked = mFolder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    // From here on writes fail. TearDown still restores the saved root and removes the temporary
    // folder with this file in it.
    QMRRegistryStore::getInstance().setRootFolder (blocked);

    TKVUserPrefs prefs (false);
    EXPECT_EQ (prefs.darkMode.value, TKVUserPrefs::DarkMode::Auto);
    // The value in memory changes although the write behind set fails, so the choice holds for as
    // long as this object lives.
    prefs.darkMode.set (TKVUserPrefs::DarkMode::Off);
    EXPECT_EQ (prefs.darkMode.value, TKVUserPrefs::DarkMode::Off);

    // Direct access to the same entry shows that the failure is reported through success, and that
    // the values above did come from memory.
    PrefType e (kMaker, "DarkMode");
    e.writeInt (1);
    EXPECT_FALSE (e.success);
    e.readInt();
    EXPECT_FALSE (e.success);
}

TEST_F (UserPrefsTest, TwoProcessesSettingAtOnceKeepBothValues)
{
    // The first run's writes happen here, so the children only set.
    {
        // Otherwise both children would find an empty store and write defaults, and one child's
        // default could land on top of the other's choice.
        const TKVUserPrefs first (false);
    }
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p)
    {
        // The child gets a copy of the store singleton with its root already set to mFolder, so
        // both processes work on the same files.
        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // Each child loads its own preferences, then the first sets a maker value and the
            // second a product value. The child leaves through _exit, which skips destructors, the
            // fixture's TearDown and the rest of the test run; a normal return would delete the
            // folder under the other process.
            TKVUserPrefs prefs (false);
            // The second child walks through the five scale steps four times. Its last index is
            // 19, and 19 % 5 is 4, so it finishes on the last step, which is the 200 expected at
            // the end.
            for (int i = 0; i < 20; ++i)
            {
                if (p == 0)
                    prefs.darkMode.set (TKVUserPrefs::DarkMode::On);
                else
                    prefs.uiScale.set (TKVUserPrefs::UIScalePref::steps[i % 5]);
            }
            ::_exit (0);
        }
        // Reached by the parent alone, since the child has exited by now.
        children.push_back (pid);
    }
    for (const auto pid : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // WIFEXITED is false for a child ended by a signal, so a crash counts as a failure as well
        // as a non-zero exit code.
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }
    // Built after both children have been waited for, so it loads the final state of the store;
    // the parent made no changes of its own in between.
    const TKVUserPrefs prefs (false);
    EXPECT_EQ (prefs.darkMode.value, TKVUserPrefs::DarkMode::On);
    EXPECT_EQ (prefs.uiScale.value, 200);
}
