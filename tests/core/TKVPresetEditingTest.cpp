/*
 * Runs the controller's save, update, edit, delete, move and default calls against real preset
 * files and checks the user file, the listing and the signals that result. A test writes the user
 * or factory text it needs, calls start() to build a controller over those files, makes its edits
 * and reads the user file back. Files have to be in place before start(), or be followed by a
 * reload, because the controller works from the listing it read. User presets come before factory
 * presets in that listing, and the indexes used below rely on it.
 */
#include "PresetTestSupport.h"

#include "core/TKVPresetController.h"
#include "core/TKVPresetFileIO.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using juce::String;
using juce::TKVPresetController;
using Json = juce::TKVPresetFileIO::Json;
using presettest::crlf;
using presettest::SignalLog;

namespace
{
class PresetEditingTest : public ::testing::Test
{
protected:
    // Folders and both listeners are attached before initialisePresetFiles(), so that what the
    // first load announces already reaches them. The log is emptied last and thus holds only the
    // signals of the test's own edits. Tests with a table of cases call this once per case, which
    // replaces the controller and the log.
    void start()
    {
        controller = std::make_shared<TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->mUuidChanged.connect (&processor, &presettest::Processor::recordUuid);
        log = std::make_unique<SignalLog> (*controller);
        controller->initialisePresetFiles();
        log->log.clear();
    }

    Json userDocument() const { return Json::parse (folders.readUser()); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& p : controller->getPresets())
            out.push_back (p.name.toStdString());
        return out;
    }

    bool contains (const std::string& entry) const
    {
        return std::find (log->log.begin(), log->log.end(), entry) != log->log.end();
    }

    // Real values, not 0 to 1: the defaults of parameters 0 to 11, with parameter 1 replaced by
    // the input so that one number identifies the saved set.
    static TKVPresetController::Values values (float input)
    {
        TKVPresetController::Values v {};
        for (uint32_t i = 0; i < 12; ++i)
            v[i] = getParameterDefault (i);
        v[1] = input;
        return v;
    }

    // The order matters on destruction: members go in reverse, so the log is released before the
    // controller, and the controller before the processor it was given a pointer to.
    presettest::Folders folders;
    presettest::Processor processor;
    std::shared_ptr<TKVPresetController> controller;
    std::unique_ptr<SignalLog> log;
};

// After the five user presets of twoSections these two take the indexes 5 and 6.
const char* const factory = R"({"MXK7": {"sections": [{"section": "Bus", "presets": [
    {"name": "Glue", "uuid": "f1", "values": {"1": 1}}, {"name": "Smash", "uuid": "f2", "values": {"1": 2}}]}]}})";

// The name "A" stands in both sections under different uuids, "D" has a note and a channel list,
// and "extra" lies outside the product's own member, so a test can tell that an edit changed its
// target and nothing beside it.
const char* const twoSections = R"({"MXK7": {"sections": [
    {"section": "First", "presets": [{"name": "A", "uuid": "a", "note": "na", "values": {"1": 1}},
                                     {"name": "B", "uuid": "b", "values": {"1": 2}},
                                     {"name": "C", "uuid": "c", "values": {"1": 3}}]},
    {"section": "Second", "presets": [{"name": "D", "uuid": "d", "note": "nd", "channels": [[2, 2]], "values": {"1": 4}},
                                      {"name": "A", "uuid": "a2"}]}]}, "extra": {"kept": [1, 2]}})";
} // namespace

TEST_F (PresetEditingTest, FirstSaveCreatesTheFileWithTheUserSection)
{
    folders.writeFactory (factory);
    start();
    ASSERT_FALSE (folders.userFile().exists());
    processor.param (1).setReal (1.5f);
    controller->savePreset ("Warm", "Tape & \"air\"", "q=1", "u-1", values (1.5f));

    // Members are sorted as text, which puts "10" and "11" between "1" and "2". The numbers are
    // the real parameter values, written with a decimal point even when whole.
    const std::string expected = R"({
    "MXK7": {
        "sections": [
            {
                "about": "User presets. Hooray!\n",
                "presets": [
                    {
                        "name": "Warm",
                        "note": "Tape & \"air\"",
                        "url": "q=1",
                        "uuid": "u-1",
                        "values": {
                            "0": 1.0,
                            "1": 1.5,
                            "10": 0.0,
                            "11": 0.0,
                            "2": 100.0,
                            "3": 100.0,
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
    }
})";
    EXPECT_EQ (folders.readUser(), crlf (expected));
    EXPECT_EQ (names(), (std::vector<std::string> { "Warm", "Glue", "Smash" }));
    EXPECT_EQ (controller->getCurrentIndex().get(), 0u);
    EXPECT_FALSE (controller->isModified());
    // Framed: the selection before the save frames the change.
    EXPECT_TRUE (contains ("before:f1"));
    EXPECT_TRUE (contains ("after:u-1"));
    EXPECT_EQ (log->log.back(), "modified:0");
}

TEST_F (PresetEditingTest, SavingAnExistingNameReplacesItInTheFirstSectionOnly)
{
    folders.writeUser (twoSections);
    start();
    controller->saveNewPreset ("A", "new", "", values (9.0f));
    const Json doc = userDocument();
    const auto& first = doc["MXK7"]["sections"][0]["presets"];
    ASSERT_EQ (first.size(), 3u);
    EXPECT_EQ (first[0]["name"], "A");
    EXPECT_EQ (first[0]["note"], "new");
    // No uuid is passed to saveNewPreset(), and the replacement does not inherit the old one: it
    // counts as a new preset.
    EXPECT_NE (first[0]["uuid"], "a");
    EXPECT_DOUBLE_EQ (first[0]["values"]["1"].get<double>(), 9.0);
    // The name is matched in the first section alone, so the other "A" keeps its uuid.
    EXPECT_EQ (doc["MXK7"]["sections"][1]["presets"][1]["uuid"], "a2");
    EXPECT_EQ (doc["extra"], Json::parse (R"({"kept": [1, 2]})"));

    controller->saveNewPreset ("Glue", "", "", values (0.0f));
    EXPECT_EQ (userDocument()["MXK7"]["sections"][0]["presets"].size(), 4u);
}

TEST_F (PresetEditingTest, EmptySectionsAreTreatedAsMissing)
{
    // An empty file and a literal null count as an empty document here, and null sections as none,
    // so the save adds the "User" section instead of failing.
    for (const char* text :
         { R"({"MXK7": {"sections": []}})", R"({"MXK7": {"sections": null, "favorite": "x"}})", "", "null" })
    {
        folders.writeUser (text);
        start();
        controller->savePreset ("N", "", "", "n", values (0.0f));
        const Json doc = userDocument();
        ASSERT_EQ (doc["MXK7"]["sections"].size(), 1u) << text;
        EXPECT_EQ (doc["MXK7"]["sections"][0]["section"], "User");
        EXPECT_EQ (names(), std::vector<std::string> { "N" }) << text;
    }
}

TEST_F (PresetEditingTest, BadUserFilesFailBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* text;
        // Text that is no JSON must give parse_error itself; the other cases are valid JSON of the
        // wrong shape and may give any Json::exception, the base class of parse_error.
        bool parseError;
    };
    const Case cases[] = {
        { "{\"MXK7\": ", true },
        { "[1]", false },
        { R"({"MXK7": 5})", false },
        { R"({"MXK7": {"sections": {"s": {"section": "S"}}}})", false },
        { R"({"MXK7": {"sections": [7]}})", false },
        { R"({"MXK7": {"sections": [{"section": "S", "presets": {"a": 1}}]}})", false },
        { R"({"MXK7": {"sections": [{"section": "S", "presets": [{"note": "no name"}]}]}})", false },
        { R"({"MXK7": {"sections": [{"section": "S", "presets": ["x"]}]}})", false },
    };
    for (const auto& c : cases)
    {
        folders.writeUser (c.text);
        // Loading passes over such a file without throwing; it is the save, which would have to
        // rewrite it, that reports it.
        start();
        if (c.parseError)
            EXPECT_THROW (controller->saveNewPreset ("N", "", "", values (0.0f)), Json::parse_error) << c.text;
        else
            EXPECT_THROW (controller->saveNewPreset ("N", "", "", values (0.0f)), Json::exception) << c.text;
        EXPECT_EQ (folders.readUser(), c.text);
        EXPECT_TRUE (log->log.empty()) << c.text;
    }
}

TEST_F (PresetEditingTest, DeeplyNestedUserFileFailsBeforeAnythingIsWritten)
{
    // The brackets balance, so the text is well formed and the nesting depth alone makes the
    // parser refuse it.
    const std::string deep = R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "A", "x": )"
        + std::string (200000, '[') + std::string (200000, ']') + "}]}]}}";
    folders.writeUser (deep);
    start();
    EXPECT_THROW (controller->saveNewPreset ("N", "", "", values (0.0f)), Json::parse_error);
    EXPECT_EQ (folders.readUser(), deep);
    EXPECT_TRUE (log->log.empty());
}

TEST_F (PresetEditingTest, FailedWritesThrowAndReportNothing)
{
    folders.writeUser (twoSections);
    start();
    // A successful save clears this flag, so finding it still set below shows that the failed
    // calls went no further than the write.
    controller->setModified (true);
    log->log.clear();
    {
        presettest::ScopedWriteFailure failure;
        EXPECT_THROW (controller->saveNewPreset ("N", "", "", values (0.0f)), std::runtime_error);
        EXPECT_THROW (controller->editPreset ("b", "B2", ""), std::runtime_error);
        EXPECT_THROW (controller->deletePreset (1), std::runtime_error);
        EXPECT_THROW (controller->movePreset (0, 2), std::runtime_error);
        // Index 2 is not the default; choosing the default itself writes nothing and so could not
        // fail.
        EXPECT_THROW (controller->setDefaultPreset (2), std::runtime_error);
    }
    EXPECT_EQ (folders.readUser(), twoSections);
    EXPECT_TRUE (controller->isModified());
    EXPECT_TRUE (log->log.empty());
    EXPECT_EQ (controller->getDefaultIndex(), 0u);

    // A folder that cannot be made.
    folders.docs().getChildFile ("Quillmoor").deleteRecursively();
    folders.docs().getChildFile ("Quillmoor").create();
    EXPECT_THROW (controller->saveNewPreset ("N", "", "", values (0.0f)), std::runtime_error);
}

TEST_F (PresetEditingTest, UpdateFindsThePresetInEverySection)
{
    folders.writeUser (twoSections);
    folders.writeFactory (factory);
    start();
    const std::string before = folders.readUser();
    controller->updatePreset ("f1", "u", values (7.0f)); // factory: nothing
    EXPECT_EQ (folders.readUser(), before);

    // The url and the values are replaced while name and note stay. The preset is found by uuid in
    // the second section, then selected, and its values reach the processor.
    controller->updatePreset ("d", "url-d", values (7.0f));
    const Json doc = userDocument();
    EXPECT_EQ (doc["MXK7"]["sections"][0]["presets"].size(), 3u); // no duplicate in the first section
    const auto& d = doc["MXK7"]["sections"][1]["presets"][0];
    EXPECT_EQ (d["uuid"], "d");
    EXPECT_EQ (d["name"], "D");
    EXPECT_EQ (d["note"], "nd");
    EXPECT_EQ (d["url"], "url-d");
    EXPECT_DOUBLE_EQ (d["values"]["1"].get<double>(), 7.0);
    int count = 0;
    for (const auto& p : controller->getPresets())
        count += p.uuid == "d" ? 1 : 0;
    EXPECT_EQ (count, 1);
    EXPECT_EQ (controller->getPresets()[controller->getCurrentIndex().get()].uuid, "d");
    EXPECT_FLOAT_EQ (processor.param (1).mReal, 7.0f);
}

TEST_F (PresetEditingTest, EditRenamesInAnySectionAndAnnouncesTheSelectedName)
{
    folders.writeUser (twoSections);
    start();
    const auto stamp = folders.userFile().getLastModificationTime();
    // twoSections is not in the writer's layout, so even a rewrite with equal content would change
    // the text; the time stamp confirms that no write took place.
    controller->editPreset ("d", "D", "nd"); // same texts: nothing written
    EXPECT_EQ (folders.readUser(), twoSections);
    EXPECT_EQ (folders.userFile().getLastModificationTime(), stamp);

    processor.mLastPresetRecorded = "d";
    controller->loadPresetByUuid ("d");
    log->log.clear();
    controller->editPreset ("d", "Deep", "new note");
    const Json doc = userDocument();
    EXPECT_EQ (doc["MXK7"]["sections"][1]["presets"][0]["name"], "Deep");
    EXPECT_EQ (doc["MXK7"]["sections"][1]["presets"][0]["note"], "new note");
    ASSERT_FALSE (log->log.empty());
    EXPECT_EQ (log->log.front(), "name:Deep:0");
    EXPECT_EQ (controller->getPresetName ("d").get(), "Deep");

    EXPECT_THROW (controller->editPreset ("unknown", "x", ""), std::runtime_error);
    folders.writeUser ("");
    // Saving accepts an empty file, but an edit needs an existing preset and reports the empty
    // text as a parse error.
    EXPECT_THROW (controller->editPreset ("a", "x", ""), Json::parse_error);
}

TEST_F (PresetEditingTest, DeleteRemovesTheUuidEverywhere)
{
    folders.writeUser (R"({"MXK7": {"favorite": "b", "sections": [
        {"section": "S", "presets": [{"name": "A", "uuid": "a"}, {"name": "B", "uuid": "b"}, {"name": "N"}]},
        {"section": "T", "presets": [{"name": "B again", "uuid": "b"}, {"name": "No uuid kept", "uuid": 5}]}]}})");
    folders.writeFactory (factory);
    start();
    controller->loadPresetByUuid ("b");
    // Index 1 is "B". The deletion goes by uuid, so "B again" in the second section goes with it;
    // the entry whose uuid is the number 5 is not listed but stays in the file.
    controller->deletePreset (1);
    EXPECT_EQ (names(), (std::vector<std::string> { "A", "N", "Glue", "Smash" }));
    EXPECT_EQ (userDocument()["MXK7"]["sections"][1]["presets"].size(), 1u);
    // The favourite is gone: the default falls back to the first factory preset and is selected.
    EXPECT_EQ (controller->getPresets()[controller->getDefaultIndex()].uuid, "f1");
    EXPECT_EQ (controller->getPresets()[controller->getCurrentIndex().get()].uuid, "f1");

    // A preset read without a uuid can be deleted too.
    controller->deletePreset (1);
    // Index 1 was "N" after the first deletion. Its uuid is derived on reading, and the deletion
    // finds the entry again by deriving the same one.
    EXPECT_EQ (names(), (std::vector<std::string> { "A", "Glue", "Smash" }));
}

TEST_F (PresetEditingTest, DeleteAndMoveOfAFactoryPresetRewriteTheUserFileUnchanged)
{
    folders.writeUser (twoSections);
    folders.writeFactory (factory);
    start();
    // The expected text is the same document in the writer's layout: the factory uuid matches
    // nothing in the user file, yet the file is written back.
    const std::string canonical = crlf (juce::TKVPresetFileIO::serialise (Json::parse (twoSections)));
    controller->deletePreset (5);
    EXPECT_EQ (folders.readUser(), canonical);
    folders.writeUser (twoSections);
    controller->movePreset (6, 0);
    EXPECT_EQ (folders.readUser(), canonical);

    // An empty file is taken as a null document and comes back as "null", while a missing one is
    // not created.
    folders.writeUser ("");
    controller->deletePreset (0);
    EXPECT_EQ (folders.readUser(), "null");
    folders.userFile().deleteFile();
    controller->movePreset (0, 1);
    EXPECT_FALSE (folders.userFile().exists());
}

TEST_F (PresetEditingTest, MoveWithinTheSection)
{
    struct Case
    {
        unsigned index;
        int position;
        std::vector<std::string> order;
    };
    // The position counts after the preset is taken out: moving 0 to 2 leaves B, C and inserts A
    // behind them. Positions outside the section are limited to its ends, so 99 means last and -3
    // first.
    const Case cases[] = {
        { 0, 2, { "B", "C", "A" } }, { 0, 0, { "A", "B", "C" } },  { 2, 0, { "C", "A", "B" } },
        { 1, 1, { "A", "B", "C" } }, { 0, 99, { "B", "C", "A" } }, { 2, -3, { "C", "A", "B" } },
    };
    for (const auto& c : cases)
    {
        folders.writeUser (twoSections);
        start();
        controller->movePreset (c.index, c.position);
        std::vector<std::string> order;
        const Json doc = userDocument();
        for (const auto& p : doc["MXK7"]["sections"][0]["presets"])
            order.push_back (p["name"].get<std::string>());
        EXPECT_EQ (order, c.order) << c.index << "->" << c.position;
        EXPECT_EQ (userDocument()["MXK7"]["sections"][1]["presets"].size(), 2u);
    }
}

TEST_F (PresetEditingTest, DefaultPreset)
{
    folders.writeUser (twoSections);
    folders.writeFactory (factory);
    start();
    ASSERT_EQ (controller->getDefaultIndex(), 5u); // the first factory preset

    const std::string before = folders.readUser();
    controller->setDefaultPreset (5);
    EXPECT_EQ (folders.readUser(), before);
    EXPECT_TRUE (log->log.empty());

    controller->setDefaultPreset (6); // a factory preset becomes the user file's favourite
    // The favourite is stored as a bare uuid, so it can name a preset that the user file does not
    // contain.
    EXPECT_EQ (userDocument()["MXK7"]["favorite"], "f2");
    EXPECT_EQ (controller->getDefaultIndex(), 6u);
    EXPECT_EQ (log->log.back(), "default");

    controller->updateDefaultPreset ("a", false); // not the default: nothing
    EXPECT_EQ (controller->getDefaultIndex(), 6u);
    controller->updateDefaultPreset ("b", true);
    EXPECT_EQ (controller->getDefaultIndex(), 1u);
    controller->updateDefaultPreset ("b", false); // the default moves to the first factory preset
    EXPECT_EQ (controller->getDefaultIndex(), 5u);
    // Withdrawing the default stores the fallback's uuid; it does not remove the member.
    EXPECT_EQ (userDocument()["MXK7"]["favorite"], "f1");

    // A factory favourite of its own wins over a user favourite naming a factory preset.
    folders.writeFactory (R"({"MXK7": {"favorite": "f1", "sections": [{"section": "Bus", "presets": [
        {"name": "Glue", "uuid": "f1"}, {"name": "Smash", "uuid": "f2"}]}]}})");
    controller->loadPresetFiles();
    controller->setDefaultPreset (6);
    EXPECT_EQ (userDocument()["MXK7"]["favorite"], "f2");
    EXPECT_EQ (controller->getDefaultIndex(), 5u);
}

TEST_F (PresetEditingTest, MissingFileIsCreatedByTheDefaultChoice)
{
    folders.writeFactory (factory);
    start();
    controller->setDefaultPreset (1);
    EXPECT_EQ (folders.readUser(), crlf ("{\n    \"MXK7\": {\n        \"favorite\": \"f2\"\n    }\n}"));
    EXPECT_EQ (controller->getDefaultIndex(), 1u);
}

TEST_F (PresetEditingTest, PresetsWithoutUuidCanBeEditedAndKeepTheirIdentity)
{
    folders.writeUser (
        R"({"MXK7": {"sections": [{"section": "S", "presets": [{"name": "Plain", "values": {"1": 1}}]}]}})");
    start();
    const String uuid = controller->getPresets()[0].uuid;
    processor.mLastPresetRecorded = uuid;
    controller->editPreset (uuid, "Renamed", "");
    // The derived uuid depends on the preset's name, so the edit writes it into the file;
    // otherwise the renamed preset would come back with another identity.
    EXPECT_EQ (userDocument()["MXK7"]["sections"][0]["presets"][0]["uuid"], uuid.toStdString());
    EXPECT_EQ (controller->getPresets()[0].uuid, uuid);
    EXPECT_EQ (controller->getPresets()[0].name, "Renamed");
    EXPECT_EQ (controller->getCurrentIndex().get(), 0u);
}
