/*
 * Checks how preset files are read into lists and written back. Tests place text in a user or
 * factory file, read it with readFile() for a given kind and channel count, and compare the
 * resulting presets, sections and favourites; the writing tests compare raw bytes on disk. Reading
 * is lenient: an unusable file adds nothing and a bad preset is skipped, whereas findPresets()
 * throws on a bad shape. Lists passed in are added to, so indexes count on from what they already
 * hold. The last test holds the single pass of readText() to the results of the document reader.
 */
#include "PresetTestSupport.h"

#include "core/TKVPresetFileIO.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using juce::File;
using juce::TKVPresetFile;
using juce::TKVPresetFileIO;
using Json = TKVPresetFileIO::Json;
using presettest::crlf;

namespace
{
// Raw bytes with their explicit length, so that line ends, byte order marks and zero bytes take
// part in comparisons instead of being decoded or cut off.
std::string bytesOf (const File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

class PresetFileIOTest : public ::testing::Test
{
protected:
    // The text lands in the user file whatever the kind, so kind 0 reads the same path as if it
    // were the factory file. Each call starts with empty lists; the defaults stand for two inputs,
    // two outputs and the user kind.
    TKVPresetFileIO::Lists read (const std::string& text, int inputs = 2, int outputs = 2, int kind = 1)
    {
        folders.writeUser (text);
        TKVPresetFileIO::Lists lists;
        TKVPresetFileIO::readFile ({ kind, folders.userFile().getFullPathName() }, inputs, outputs, lists);
        return lists;
    }

    std::vector<std::string> names (const TKVPresetFileIO::Lists& lists)
    {
        std::vector<std::string> out;
        for (const auto& p : lists.presets)
            out.push_back (p.name.toStdString());
        return out;
    }

    presettest::Folders folders;
};

// Members are sorted as text, so "0712" precedes "MXK7" and "10" precedes "2". The accented letter
// stays as UTF-8 and is not escaped, while the line break in "about" is written as \n.
const char* const goldenText = R"({
    "0712": {},
    "MXK7": {
        "favorite": "u-1",
        "sections": [
            {
                "about": "User presets. Hooray!\n",
                "presets": [
                    {
                        "name": "Glue é",
                        "note": "Bus",
                        "url": "q",
                        "uuid": "u-1",
                        "values": {
                            "0": 1.0,
                            "1": 0.10000000149011612,
                            "10": 0.0,
                            "11": -3.0,
                            "2": 50.0,
                            "3": 1.5,
                            "4": 100.0,
                            "5": 100.0,
                            "6": 0.0,
                            "7": 0.0,
                            "8": 65.0,
                            "9": 0.0
                        }
                    }
                ],
                "section": "User"
            }
        ]
    },
    "zzz": [
        1,
        null
    ]
})";

// Inserts members in an order unlike that of goldenText, so a match shows that the layout does not
// depend on the order of insertion.
Json goldenDocument()
{
    const float values[12] = { 1.0f, 0.1f, 50.0f, 1.5f, 100.0f, 100.0f, 0.0f, 0.0f, 65.0f, 0.0f, 0.0f, -3.0f };
    Json v = Json::object();
    // Widening to double keeps the float's rounding: 0.1f becomes 0.10000000149011612, the number
    // in goldenText.
    for (int i = 0; i < 12; ++i)
        v[std::to_string (i)] = static_cast<double> (values[i]);
    Json preset = { { "values", v }, { "uuid", "u-1" }, { "url", "q" }, { "note", "Bus" }, { "name", "Glue \xc3\xa9" } };
    Json section = TKVPresetFileIO::makeUserSectionTemplate();
    section["presets"].push_back (preset);
    Json doc;
    doc["zzz"] = Json::array ({ 1, nullptr });
    doc["MXK7"]["sections"] = Json::array ({ section });
    doc["MXK7"]["favorite"] = "u-1";
    doc["0712"] = Json::object();
    return doc;
}
} // namespace

TEST_F (PresetFileIOTest, WriterProducesTheExactLayout)
{
    const File file = folders.userFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (TKVPresetFileIO::writeText (file, TKVPresetFileIO::serialise (goldenDocument())));
    EXPECT_EQ (bytesOf (file), crlf (goldenText));
    // No temporary file is left behind.
    EXPECT_EQ (
        file.getParentDirectory().getNumberOfChildFiles (File::findFilesAndDirectories | File::ignoreHiddenFiles, "*"),
        1);
    // This count includes hidden files, which the one above leaves out, so a hidden temporary file
    // would show up here.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (File::findFiles, "*"), 1);
}

TEST_F (PresetFileIOTest, ReaderReadsTheGoldenFile)
{
    const auto lists = read (crlf (goldenText));
    ASSERT_EQ (lists.presets.size(), 1u);
    ASSERT_EQ (lists.sections.size(), 1u);
    ASSERT_EQ (lists.favourites.size(), 1u);
    EXPECT_EQ (lists.favourites[0], "u-1");
    const auto& p = lists.presets[0];
    EXPECT_EQ (p.name, juce::String::fromUTF8 ("Glue \xc3\xa9"));
    EXPECT_EQ (p.note, "Bus");
    EXPECT_EQ (p.uuid, "u-1");
    // isUser repeats the kind given to readFile(), and section is an index into lists.sections.
    EXPECT_EQ (p.isUser, 1);
    EXPECT_EQ (p.section, 0u);
    ASSERT_EQ (p.values.size(), 12u);
    // The file holds real values but the lists hold them scaled to 0 to 1, so 50 for parameter 2
    // is compared through convertTo0to1().
    EXPECT_FLOAT_EQ (p.values[2].get(), convertTo0to1 (2, 50.0f));
    EXPECT_FLOAT_EQ (p.values[1].get(), convertTo0to1 (1, 0.1f));
    EXPECT_FLOAT_EQ (p.values[11].get(), convertTo0to1 (11, -3.0f));
    const auto& s = lists.sections[0];
    EXPECT_EQ (s.name, "User");
    EXPECT_FALSE (s.isOpen);
    EXPECT_EQ (s.firstIndex, 0);
    EXPECT_EQ (s.count, 1);
    EXPECT_EQ (s.endIndex, 1);
    EXPECT_EQ (s.kind, 1);
}

TEST_F (PresetFileIOTest, BadFilesContributeNothingAndStayUntouched)
{
    // Some of these are valid JSON and still unusable: a numeric favourite rejects the file
    // although its preset is good, and a document without the product's member has nothing to
    // list. The byte order mark in the last one is acceptable by itself; the broken array after it
    // is not.
    const std::vector<std::string> cases = {
        "",
        "not json",
        "{\"MXK7\": {\"sections\": [ // comment\n]}}",
        "[1, 2]",
        "{\"other\": 1}",
        "{\"MXK7\": 5}",
        "{\"MXK7\": {\"favorite\": 5, \"sections\": [{\"section\": \"S\", \"presets\": [{\"name\": \"A\"}]}]}}",
        "{\"MXK7\": {\"sections\": \"text\"}}",
        "{\"MXK7\": {\"sections\": [{\"section\": \"S\", \"presets\": 7}]}}",
        "\xef\xbb\xbf{\"MXK7\": [}",
    };
    for (const auto& text : cases)
    {
        const auto lists = read (text);
        EXPECT_TRUE (lists.presets.empty()) << text;
        EXPECT_TRUE (lists.sections.empty()) << text;
        EXPECT_EQ (bytesOf (folders.userFile()), text) << text;
    }

    TKVPresetFileIO::Lists lists;
    TKVPresetFileIO::readFile ({ 1, folders.root.getChildFile ("missing.json").getFullPathName() }, 2, 2, lists);
    TKVPresetFileIO::readFile ({ 1, "" }, 2, 2, lists);
    TKVPresetFileIO::readFile ({ 1, "relative/path.json" }, 2, 2, lists);
    EXPECT_TRUE (lists.presets.empty());
    EXPECT_FALSE (folders.root.getChildFile ("missing.json").exists());
}

TEST_F (PresetFileIOTest, OtherKindsArePassedOver)
{
    folders.writeUser (R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "uuid": "a"}]}]}})");
    TKVPresetFileIO::Lists lists;
    // Kinds 2 and -1 add nothing to the shared lists, so the single preset found afterwards comes
    // from the read with kind 0.
    TKVPresetFileIO::readFile ({ 2, folders.userFile().getFullPathName() }, 2, 2, lists);
    TKVPresetFileIO::readFile ({ -1, folders.userFile().getFullPathName() }, 2, 2, lists);
    EXPECT_TRUE (lists.presets.empty());
    TKVPresetFileIO::readFile ({ 0, folders.userFile().getFullPathName() }, 2, 2, lists);
    ASSERT_EQ (lists.presets.size(), 1u);
    EXPECT_EQ (lists.presets[0].isUser, 0);
}

TEST_F (PresetFileIOTest, FavouriteRules)
{
    struct Case
    {
        const char* favourite;
        bool listed; // presets still read
        const char* kept; // favourite kept, or nullptr
    };
    // null and empty containers mean no favourite, and the presets are still read. An empty string
    // is a favourite like other strings. A number, a boolean or a filled container makes the whole
    // file unusable.
    const Case cases[] = {
        { "null", true, nullptr },  { "\"\"", true, "" },          { "\"x\"", true, "x" },
        { "{}", true, nullptr },    { "[]", true, nullptr },       { "5", false, nullptr },
        { "true", false, nullptr }, { "[\"x\"]", false, nullptr }, { "{\"a\": 1}", false, nullptr },
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string ("{\"MXK7\": {\"favorite\": ") + c.favourite
            + ", \"sections\": [{\"section\": \"S\", \"presets\": [{\"name\": \"A\"}]}]}}";
        const auto lists = read (text);
        EXPECT_EQ (lists.presets.size(), c.listed ? 1u : 0u) << c.favourite;
        if (c.kept == nullptr)
            EXPECT_TRUE (lists.favourites.empty()) << c.favourite;
        else
        {
            ASSERT_EQ (lists.favourites.size(), 1u) << c.favourite;
            EXPECT_EQ (lists.favourites[0], c.kept);
        }
    }
}

TEST_F (PresetFileIOTest, ValuesAreConvertedOrLeftInvalid)
{
    const auto lists = read (R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "values":
        {"0": 0, "1": 12, "2": 200, "3": "100", "4": true, "5": null, "6": -30, "8": 99, "9": 5, "10": 1e300,
         "11": -7.5, "12": 3, "x": 1}}]}]}})");
    ASSERT_EQ (lists.presets.size(), 1u);
    const auto& v = lists.presets[0].values;
    // Entries 3, 4 and 5 have the wrong type and 7 is absent, so they stay invalid; "12" and "x"
    // name no parameter and are ignored. Out of range numbers remain valid because they are
    // limited: 200 becomes 1.0 for parameter 2 and -30 becomes 0.0 for parameter 6.
    const bool valid[12] = { true, true, true, false, false, false, true, false, true, true, true, true };
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ (v[i].isValid(), valid[i]) << i;
    EXPECT_FLOAT_EQ (v[1].get(), convertTo0to1 (1, 12.0f));
    EXPECT_FLOAT_EQ (v[2].get(), 1.0f);
    EXPECT_FLOAT_EQ (v[6].get(), 0.0f);
    EXPECT_FLOAT_EQ (v[11].get(), convertTo0to1 (11, -7.5f));
    EXPECT_EQ (v[10].get(), convertTo0to1 (10, 30.0f));

    // "values" that is not an object sets nothing.
    const auto none = read (
        R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "values": [1, 2]}]}]}})");
    ASSERT_EQ (none.presets.size(), 1u);
    for (const auto& e : none.presets[0].values)
        EXPECT_FALSE (e.isValid());
}

TEST_F (PresetFileIOTest, NumbersBeyondTheRangeGiveTheNearerBound)
{
    struct Case
    {
        const char* number;
        bool high;
    };
    // 1e300 does not fit a float, so it has to be limited while still a double; narrowing first
    // would lose the value. 1e38 still fits, and 600 is an ordinary number that lies outside the
    // ranges.
    const Case cases[] = { { "1e12", true },    { "1e300", true }, { "600", true },  { "-1e12", false },
                           { "-1e300", false }, { "-600", false }, { "1e38", true }, { "-5e9", false } };
    for (const auto& c : cases)
    {
        std::string members;
        for (uint32_t i = 0; i < numProductParameters; ++i)
            members += (i == 0 ? "\"" : ", \"") + std::to_string (i) + "\": " + c.number;
        const auto lists = read (R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "values": {)"
                                 + members + "}}]}]}}");
        ASSERT_EQ (lists.presets.size(), 1u) << c.number;
        for (uint32_t i = 0; i < numProductParameters; ++i)
        {
            const auto& e = lists.presets[0].values[i];
            ASSERT_TRUE (e.isValid()) << i << " " << c.number;
            const float bound = c.high ? getParameterMaximum (i) : getParameterMinimum (i);
            EXPECT_FLOAT_EQ (e.get(), convertTo0to1 (i, bound)) << i << " " << c.number;
            EXPECT_EQ (snapToLegalValue (i, convertFrom0to1 (i, e.get())), bound) << i << " " << c.number;
        }
    }
}

TEST_F (PresetFileIOTest, ChannelFilter)
{
    struct Case
    {
        // Pairs of inputs and outputs; one pair matching both counts is enough to list the preset.
        const char* channels;
        int inputs;
        int outputs;
        bool listed;
    };
    // An empty or null list sets no limit, and entries that are not arrays are passed over, so
    // ["ab", 3] sets none either. Numbers are turned to integers: true gives 1, 1.9 gives 1, -0.5
    // gives 0, and 1e20 stops at 2147483647. A third number in a pair is ignored.
    const Case cases[] = {
        { "[[1, 1]]", 1, 1, true },
        { "[[1, 1]]", 2, 2, false },
        { "[]", 1, 2, true },
        { "null", 2, 2, true },
        { "[[1, 1], \"x\"]", 1, 1, true },
        { "[[1, 1], \"x\"]", 2, 2, false },
        { "[[1, 2], [2, 2]]", 1, 2, true },
        { "[[1, 2], [2, 2]]", 2, 2, true },
        { "[[1, 2], [2, 2]]", 1, 1, false },
        { "[[1, 2], [2, 2]]", 2, 1, false },
        { "[[true, 1.9]]", 1, 1, true },
        { "[[-0.5, 2]]", 0, 2, true },
        { "[[1, 2, 3]]", 2, 2, true },
        { "[\"ab\", 3]", 2, 2, true },
        { "[[1e20, 1]]", 2147483647, 1, true },
    };
    for (const auto& c : cases)
    {
        const std::string text =
            std::string (R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "channels": )")
            + c.channels + R"(}, {"name": "B"}]}]}})";
        const auto lists = read (text, c.inputs, c.outputs);
        const std::vector<std::string> expected = c.listed ? std::vector<std::string> { "A", "B" }
                                                           : std::vector<std::string> { "B" };
        EXPECT_EQ (names (lists), expected) << c.channels << " " << c.inputs << "x" << c.outputs;
    }
}

TEST_F (PresetFileIOTest, MalformedPresetIsSkippedAndTheRestIsRead)
{
    // A present member of the wrong type spoils the preset, so a null uuid is malformed while the
    // missing uuid of "A" is not. Channel entries fail if they are objects or hold text in place
    // of a number.
    const std::vector<const char*> malformed = {
        R"({"note": "no name"})",
        R"({"name": 5})",
        R"({"name": "X", "note": 5})",
        R"({"name": "X", "uuid": null})",
        R"({"name": "X", "uuid": 7})",
        R"({"name": "X", "channels": [{"a": 1, "b": 2}]})",
        R"({"name": "X", "channels": [["a", 1]]})",
        R"("text")",
        R"(null)",
    };
    for (const char* bad : malformed)
    {
        const std::string text = std::string (R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A"}, )")
            + bad + R"(, {"name": "B"}]}, {"section": "T", "presets": [{"name": "C"}]}]}})";
        const auto lists = read (text);
        EXPECT_EQ (names (lists), (std::vector<std::string> { "A", "B", "C" })) << bad;
        ASSERT_EQ (lists.sections.size(), 2u) << bad;
        // The counts leave the skipped entry out: "A" and "B" have indexes 0 and 1, so section "T"
        // starts at 2.
        EXPECT_EQ (lists.sections[0].count, 2);
        EXPECT_EQ (lists.sections[1].firstIndex, 2);
        EXPECT_EQ (lists.presets[2].section, 1u);
    }
}

TEST_F (PresetFileIOTest, SectionsWithoutListedPresetsAreNotListed)
{
    // "Mono" loses its one preset to the 2 by 2 channel filter, "Empty" has none, and the third
    // entry has no "section" name, so its preset is dropped with it. "Stereo" therefore becomes
    // section 0 with presets 0 and 1.
    const auto lists = read (R"({"MXK7": {"sections": [
        {"section": "Mono", "presets": [{"name": "M", "channels": [[1, 1]]}]},
        {"section": "Empty"},
        {"name": "no section key", "presets": [{"name": "Lost"}]},
        {"section": "Stereo", "presets": [{"name": "S1"}, {"name": "S2"}]}]}})");
    EXPECT_EQ (names (lists), (std::vector<std::string> { "S1", "S2" }));
    ASSERT_EQ (lists.sections.size(), 1u);
    EXPECT_EQ (lists.sections[0].name, "Stereo");
    EXPECT_EQ (lists.presets[0].section, 0u);
    EXPECT_EQ (lists.sections[0].endIndex, 2);
}

TEST_F (PresetFileIOTest, SectionsAsAnObjectAreWalkedInKeyOrder)
{
    // Key order is the sorted order, so "a" comes first although "b" is written first. An object
    // is accepted here for sections and for presets; saving, in contrast, refuses it.
    const auto lists = read (R"({"MXK7": {"sections": {"b": {"section": "B", "presets": [{"name": "b"}]},
                                                       "a": {"section": "A", "presets": {"x": {"name": "a"}}}}}})");
    EXPECT_EQ (names (lists), (std::vector<std::string> { "a", "b" }));
}

TEST_F (PresetFileIOTest, PresetsWithoutUuidGetAStableDistinctOne)
{
    // The two presets named "A" share section and name and must still get different uuids. An
    // empty uuid is replaced like a missing one, and "c" is kept.
    const std::string text = R"({"MXK7": {"sections": [{"section": "S", "presets":
        [{"name": "A"}, {"name": "A"}, {"name": "B", "uuid": ""}, {"name": "C", "uuid": "c"}]}]}})";
    const auto first = read (text);
    const auto again = read (text);
    ASSERT_EQ (first.presets.size(), 4u);
    std::vector<juce::String> uuids;
    for (size_t i = 0; i < 4; ++i)
    {
        // Reading the same text twice gives equal uuids, so an identity handed out earlier still
        // finds its preset after a reload.
        EXPECT_EQ (first.presets[i].uuid, again.presets[i].uuid);
        uuids.push_back (first.presets[i].uuid);
    }
    EXPECT_EQ (uuids[3], "c");
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (uuids[i].length(), 36) << i;
        EXPECT_TRUE (uuids[i].containsOnly ("0123456789abcdef-")) << i;
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE (uuids[i], uuids[j]);
    }
    // The same preset in the factory file has another identity.
    EXPECT_NE (read (text, 2, 2, 0).presets[0].uuid, uuids[0]);
}

TEST_F (PresetFileIOTest, LegacyKeyIsMigratedOnce)
{
    const std::string legacy =
        R"({"0712": {"sections": [{"section": "Old", "presets": [{"name": "L", "uuid": "l"}]}]}})";
    const auto lists = read (legacy);
    ASSERT_EQ (lists.presets.size(), 1u);
    EXPECT_EQ (lists.presets[0].uuid, "l");

    // Reading has rewritten the file: the old member was copied to "MXK7" and left in place.
    const std::string migrated = bytesOf (folders.userFile());
    const Json doc = Json::parse (migrated);
    EXPECT_TRUE (doc.contains ("0712"));
    ASSERT_TRUE (doc.contains ("MXK7"));
    EXPECT_EQ (doc["0712"], doc["MXK7"]);
    EXPECT_EQ (migrated, crlf (TKVPresetFileIO::serialise (doc)));

    // Both keys: only "MXK7" is read and the file is not rewritten.
    const std::string both = R"({"0712": {"sections": [{"section": "Old", "presets": [{"name": "L"}]}]},
                                 "MXK7": {"sections": [{"section": "New", "presets": [{"name": "N"}]}]}})";
    EXPECT_EQ (names (read (both)), (std::vector<std::string> { "N" }));
    EXPECT_EQ (bytesOf (folders.userFile()), both);
}

TEST_F (PresetFileIOTest, DeeplyNestedFilesArePassedOverAndNeverRewritten)
{
    // The legacy key is chosen because reading it normally leads to a rewrite, so an unchanged
    // file shows that the depth check came first.
    const auto deep = [] (std::size_t depth) {
        return R"({"0712": {"sections": [{"section": "Old", "presets": [{"name": "L", "x": )" + std::string (depth, '[')
            + std::string (depth, ']') + "}]}]}}";
    };
    // Six levels down to the preset object, then the member.
    EXPECT_NO_THROW (TKVPresetFileIO::parse (deep (58)));
    // The limit is 64 levels in all: 6 plus 58 passes, 6 plus 59 is refused.
    EXPECT_THROW (TKVPresetFileIO::parse (deep (59)), Json::parse_error);

    // Migrating this one would copy and write it back level by level.
    const std::string hostile = deep (200000);
    EXPECT_TRUE (read (hostile).presets.empty());
    EXPECT_EQ (bytesOf (folders.userFile()), hostile);
}

TEST_F (PresetFileIOTest, LegacyKeyMigrationKeepsThePresetsWhenTheRewriteFails)
{
    const std::string legacy =
        R"({"0712": {"favorite": "l", "sections": [{"section": "Old", "presets": [{"name": "L", "uuid": "l"}]}]}})";
    folders.writeFactory (legacy);
    TKVPresetFileIO::Lists lists;
    {
        presettest::ScopedWriteFailure failure;
        // The failed rewrite does not surface from readFile(); presets and favourite are taken
        // from the legacy content all the same.
        TKVPresetFileIO::readFile ({ 0, folders.factoryFile().getFullPathName() }, 2, 2, lists);
    }
    ASSERT_EQ (lists.presets.size(), 1u);
    EXPECT_EQ (lists.presets[0].uuid, "l");
    EXPECT_EQ (lists.favourites, std::vector<juce::String> { "l" });
    EXPECT_EQ (bytesOf (folders.factoryFile()), legacy);
}

TEST_F (PresetFileIOTest, FailedWriteLeavesTheFileAsItWas)
{
    folders.writeUser ("{\"keep\": true}");
    {
        presettest::ScopedWriteFailure failure;
        EXPECT_FALSE (TKVPresetFileIO::writeText (folders.userFile(), std::string (100, 'x')));
        EXPECT_THROW (TKVPresetFileIO::writeDocument (folders.userFile(), goldenDocument()), std::runtime_error);
    }
    EXPECT_EQ (bytesOf (folders.userFile()), "{\"keep\": true}");
    EXPECT_EQ (folders.userFile().getParentDirectory().getNumberOfChildFiles (File::findFiles, "*"), 1);

    // A folder that cannot exist.
    const File blocked = folders.userFile().getChildFile ("below-a-file.json");
    EXPECT_FALSE (TKVPresetFileIO::writeText (blocked, "{}"));
}

TEST_F (PresetFileIOTest, FindPresetsByIdentity)
{
    // Covers both kinds of match: "u" stands in two sections, and "n" has no uuid at all. The
    // number 3 and the section without presets must not disturb the search.
    Json doc = Json::parse (R"({"MXK7": {"sections": [
        {"section": "A", "presets": [{"name": "x", "uuid": "u"}, {"name": "n"}, {"name": "y", "uuid": 3}]},
        {"section": "B", "presets": [{"name": "z", "uuid": "u"}]},
        {"section": "C"}]}})");
    const auto found = TKVPresetFileIO::findPresets (doc, 1, "u");
    ASSERT_EQ (found.size(), 2u);
    // A match is the array inside doc plus a position in it, so it is valid only while that array
    // is left unchanged.
    EXPECT_EQ ((*found[0].presets)[found[0].position]["name"], "x");
    EXPECT_EQ ((*found[1].presets)[found[1].position]["name"], "z");

    // Computes what reading kind 1 would give "n" in the first section, "A"; the search derives
    // the same for entries without a uuid. The kind takes part, so kind 0 finds nothing, and an
    // empty uuid matches no entry, not even "n".
    const auto synthetic = TKVPresetFileIO::makeSyntheticUuid (1, 0, "A", "n", 0);
    const auto byName = TKVPresetFileIO::findPresets (doc, 1, synthetic);
    ASSERT_EQ (byName.size(), 1u);
    EXPECT_EQ (byName[0].position, 1u);
    EXPECT_TRUE (TKVPresetFileIO::findPresets (doc, 0, synthetic).empty());
    EXPECT_TRUE (TKVPresetFileIO::findPresets (doc, 1, "").empty());

    Json bad = Json::parse (R"({"MXK7": {"sections": [{"section": "A", "presets": {"a": {"name": "x"}}}]}})");
    // Reading accepts an object of presets, but a position in an array cannot describe it, so the
    // search refuses it, and likewise an entry that is not an object.
    EXPECT_THROW (TKVPresetFileIO::findPresets (bad, 1, "u"), Json::type_error);
    Json badEntry = Json::parse (R"({"MXK7": {"sections": [{"section": "A", "presets": [5]}]}})");
    EXPECT_THROW (TKVPresetFileIO::findPresets (badEntry, 1, "u"), Json::type_error);
}

namespace
{
// What the document reader gives for a file's bytes, as readFile would read them without the single pass.
TKVPresetFileIO::Lists readThroughDocument (const std::string& bytes, int32_t kind, TKVPresetFileIO::Lists lists)
{
    // The lists are a copy, so the caller's stay as they were. An exception just ends the read, as
    // it does for an unusable file in readFile().
    try
    {
        // JUCE decodes the bytes here and recognises UTF-8 and UTF-16 byte order marks, so marked
        // files reach the parser as plain text.
        const auto text = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
        TKVPresetFileIO::readDocument (TKVPresetFileIO::parse (text), kind, 2, 2, lists);
    }
    catch (const std::exception&)
    {
    }
    return lists;
}

void expectSameLists (const TKVPresetFileIO::Lists& a, const TKVPresetFileIO::Lists& b)
{
    ASSERT_EQ (a.favourites.size(), b.favourites.size());
    for (size_t i = 0; i < a.favourites.size(); ++i)
        EXPECT_EQ (a.favourites[i], b.favourites[i]);
    ASSERT_EQ (a.sections.size(), b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i)
    {
        const auto &x = a.sections[i], &y = b.sections[i];
        EXPECT_EQ (x.name, y.name);
        EXPECT_EQ (x.isOpen, y.isOpen);
        EXPECT_EQ (x.firstIndex, y.firstIndex);
        EXPECT_EQ (x.count, y.count);
        EXPECT_EQ (x.endIndex, y.endIndex);
        EXPECT_EQ (x.kind, y.kind);
    }
    ASSERT_EQ (a.presets.size(), b.presets.size());
    for (size_t i = 0; i < a.presets.size(); ++i)
    {
        const auto &x = a.presets[i], &y = b.presets[i];
        EXPECT_EQ (x.section, y.section);
        EXPECT_EQ (x.name, y.name);
        EXPECT_EQ (x.note, y.note);
        EXPECT_EQ (x.uuid, y.uuid);
        EXPECT_EQ (x.isUser, y.isUser);
        ASSERT_EQ (x.values.size(), y.values.size());
        for (size_t v = 0; v < x.values.size(); ++v)
        {
            ASSERT_EQ (x.values[v].isValid(), y.values[v].isValid()) << "preset " << i << " value " << v;
            if (x.values[v].isValid())
            {
                // Compares bits, not numbers: 0.0 and -0.0 are equal as floats, but differ here.
                EXPECT_EQ (std::memcmp (&x.values[v].get(), &y.values[v].get(), sizeof (float)), 0)
                    << "preset " << i << " value " << v;
            }
        }
    }
}
} // namespace

// The single pass reads the usual files exactly as the document reader does, whole or in pieces
// cut anywhere, and leaves every file it does not handle (and every malformed one) to it, the
// lists untouched.
TEST_F (PresetFileIOTest, SinglePassReadsWhatTheDocumentReaderReadsOrLeavesItToIt)
{
    const std::string p1 =
        R"({"name": "A", "note": "n", "url": "u", "uuid": "u-a", "values": {"0": 1.0, "1": 0.1, "2": 50}})";
    // Unusual but still the single pass's own business: simple escapes, a null note, unknown
    // nested members, an empty channel list, and numbers such as -0, 1e30 and an integer beyond 64
    // bits. "12" and "01" check member names that are close to an index.
    const std::string odd =
        R"({"name": "B\n\"\\\/\t", "note": null, "uuid": "u-b", "extra": [1, {"x": [true, false, null]}],
        "channels": [], "values": {"1": -0, "2": "50", "3": 1e30, "4": -1e30, "5": -0.0, "6": 2.5E-1, "7": null,
        "8": [1], "10": {"a": 1}, "11": 18446744073709551617, "12": 3, "01": 3}})";
    // Characters of two, three and four bytes, which the small pieces below cut in the middle.
    const std::string unicode =
        "{\"name\": \"Glue \xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\", \"uuid\": \"u-c\", \"values\": 4}";
    // Surrounds the presets with traps: a nested "MXK7" that is not the product, a legacy key
    // beside the real one, a section whose name follows its presets, and two sections with nothing
    // to list. The presets appear twice, so n of them give 2n listed.
    const auto file = [] (const std::string& presets, const std::string& product = {}) {
        return "{\"0712\": 1, \"other\": {\"MXK7\": 2}, \"MXK7\": {" + product + "\"sections\": [{\"about\": \"x\", "
            + "\"presets\": [" + presets + "], \"section\": \"User\"}, {\"section\": \"Empty\"}, {\"presets\": [], "
            + "\"section\": \"None\"}, {\"section\": \"Two\", \"presets\": [" + presets + "]}]}}";
    };

    struct Case
    {
        const char* what;
        std::string bytes;
        bool singlePass;
    };
    const std::vector<Case> cases {
        { "usual", file (p1 + ", " + odd + ", " + unicode, "\"favorite\": \"u-b\", "), true },
        { "written layout", crlf (goldenText), true },
        { "favourite after the sections",
          "{\"MXK7\": {\"sections\": [{\"presets\": [" + p1 + "], \"section\": \"S\"}], \"favorite\": \"u-a\"}}",
          true },
        { "null favourite", file (p1, "\"favorite\": null, "), true },
        { "UTF-8 BOM", "\xef\xbb\xbf" + file (p1), true },
        { "no product", R"({"a": [1, 2, {"b": "c"}]})", true },
        { "empty sections", R"({"MXK7": {"favorite": "x", "sections": []}})", true },
        { "UTF-16 BOM", "\xff\xfe{}", false },
        { "\\u escape", file (R"({"name": "\u00e9", "uuid": "u"})"), false },
        { "same member twice", file (R"({"name": "a", "name": "b", "uuid": "u"})"), false },
        { "same value twice", file (R"({"name": "a", "uuid": "u", "values": {"1": 1, "1": 2}})"), false },
        { "channel pairs", file (R"({"name": "a", "uuid": "u", "channels": [[2, 2]]})"), false },
        { "no uuid", file (R"({"name": "a"})"), false },
        { "empty uuid", file (R"({"name": "a", "uuid": ""})"), false },
        { "uuid of another type", file (R"({"name": "a", "uuid": 5})"), false },
        { "no name", file (R"({"uuid": "u"})"), false },
        { "preset not an object", file ("[1]"), false },
        { "legacy only", R"({"0712": {"sections": []}})", false },
        { "favourite a number", file (p1, "\"favorite\": 5, "), false },
        { "sections an object", R"({"MXK7": {"sections": {"a": {"section": "S"}}}})", false },
        { "section without name", "{\"MXK7\": {\"sections\": [{\"presets\": [" + p1 + "]}]}}", false },
        { "trailing comma", file (p1 + ","), false },
        { "trailing text", file (p1) + " {}", false },
        { "comment", "/* c */" + file (p1), false },
        { "overlong UTF-8", file ("{\"name\": \"\xc0\x80\", \"uuid\": \"u\"}"), false },
        { "surrogate in UTF-8", file ("{\"name\": \"\xed\xa0\x80\", \"uuid\": \"u\"}"), false },
        { "cut UTF-8", file ("{\"name\": \"\xe2\x82\", \"uuid\": \"u\"}"), false },
        { "control character", file ("{\"name\": \"a\tb\", \"uuid\": \"u\"}"), false },
        { "zero byte", file (std::string ("{\"name\": \"a\0b\", \"uuid\": \"u\"}", 29)), false },
        { "leading zero", file (R"({"name": "a", "uuid": "u", "values": {"1": 01}})"), false },
        { "number beyond a double", file (R"({"name": "a", "uuid": "u", "values": {"1": 1e400}})"), false },
        { "bare minus", file (R"({"name": "a", "uuid": "u", "values": {"1": -}})"), false },
        { "deep", file (p1).insert (1, "\"d\": " + std::string (70, '[') + std::string (70, ']') + ", "), false },
        { "cut short", file (p1).substr (0, 60), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // After another file's lists, so that the indexes count on from them.
        TKVPresetFileIO::Lists before;
        // file (p1) holds the preset in two sections, so these lists start with two presets of
        // kind 0.
        TKVPresetFileIO::readDocument (Json::parse (file (p1)), 0, 2, 2, before);
        ASSERT_EQ (before.presets.size(), 2u);

        // Whole, and in pieces of a few bytes, as a file is read.
        for (const size_t piece : { size_t (0), size_t (1), size_t (2), size_t (5), size_t (64) })
        {
            SCOPED_TRACE (piece);
            auto lists = before;
            const bool single = TKVPresetFileIO::readText (c.bytes, 1, 2, 2, lists, piece);
            EXPECT_EQ (single, c.singlePass);
            if (std::string (c.what) == "usual")
            {
                // Two from before, plus three presets in each of two sections: 2 + 3 * 2 = 8.
                EXPECT_EQ (lists.presets.size(), 8u);
            }
            // Declined files are compared with the starting lists, so nothing read before the
            // decline may remain in them.
            expectSameLists (lists, single ? readThroughDocument (c.bytes, 1, before) : before);
        }

        // And readFile gives the document reader's result either way.
        folders.userFile().getParentDirectory().createDirectory();
        folders.userFile().replaceWithData (c.bytes.data(), c.bytes.size());
        auto read = before;
        TKVPresetFileIO::readFile ({ 1, folders.userFile().getFullPathName() }, 2, 2, read);
        // A legacy file is left out, as readFile() also migrates it and the plain document path
        // does not. The text from file() starts with "0712" too, but with the number 1, so its
        // cases are still compared.
        if (c.bytes.rfind ("{\"0712\": {", 0) != 0)
            expectSameLists (read, readThroughDocument (c.bytes, 1, before));
    }
}
