#include "PresetTestSupport.h"
#include "support/TreePaths.h"

#include "core/TKVPresetController.h"
#include "core/TKVPresetFileIO.h"
#include "product/range/TKVParameterRange.h"
#include "product/TKVProductStrings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using juce::String;
using juce::TKVPresetController;
using presettest::SignalLog;

namespace
{
// A preset object with a uuid and some real values ("index": value pairs).
std::string preset (const std::string& name, const std::string& uuid, const std::string& values = "")
{
    // The arguments are spliced in unescaped, so a quote or backslash in a name would break the
    // JSON. An empty uuid leaves the key out altogether, while empty values still give an empty
    // object.
    std::string text = "{\"name\": \"" + name + "\"";
    if (! uuid.empty())
        text += ", \"uuid\": \"" + uuid + "\"";
    text += ", \"values\": {" + values + "}}";
    return text;
}

// Wraps finished preset objects in named sections. An empty favourite leaves the key out, so "no
// favourite" in these tests means an absent key and not an empty string. Section and preset order
// in the vectors is the order in the file, which the index checks rely on.
std::string file (const std::string& favourite,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& sections)
{
    std::string text = "{\"MXK7\": {";
    if (! favourite.empty())
        text += "\"favorite\": \"" + favourite + "\", ";
    text += "\"sections\": [";
    for (size_t s = 0; s < sections.size(); ++s)
    {
        text += (s ? ", " : "") + std::string ("{\"section\": \"") + sections[s].first + "\", \"presets\": [";
        for (size_t p = 0; p < sections[s].second.size(); ++p)
            text += (p ? ", " : "") + sections[s].second[p];
        text += "]}";
    }
    return text + "]}}";
}

// The members are destroyed in reverse order: the log goes first, then this reference to the
// controller, and the processor and folders that the controller uses go last. Keep the
// declarations in this order.
class PresetControllerTest : public ::testing::Test
{
protected:
    // The order matters. The folders must be attached before anything is read, or the default
    // locations would be used. Both listeners must be connected before the files are loaded,
    // because loading already selects a preset: the processor has to record that uuid, and the log
    // has to hold those first signals.
    void start()
    {
        controller = std::make_shared<TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->mUuidChanged.connect (&processor, &presettest::Processor::recordUuid);
        log = std::make_unique<SignalLog> (*controller);
        controller->initialisePresetFiles();
    }

    // Tests the index before using it, because get() throws when nothing is selected; "-" then
    // stands for no selection.
    std::string selectedUuid() const
    {
        const auto index = controller->getCurrentIndex();
        return index.isValid() ? controller->getPresets()[index.get()].uuid.toStdString() : std::string ("-");
    }

    presettest::Folders folders;
    presettest::Processor processor;
    std::shared_ptr<TKVPresetController> controller;
    std::unique_ptr<SignalLog> log;
};

// Without a user file the list is flat across sections: f1 is index 0 and f2 index 1, both in
// section 0, and f3 is index 2 in section 1. Tests below use these numbers directly.
const std::string factoryFile = file (
    "",
    { { "Bus", { preset ("Glue", "f1", "\"2\": 120"), preset ("Smash", "f2", "\"3\": 180") } },
      { "Vocal", { preset ("Level", "f3", "\"1\": 3.5") } } });
} // namespace

TEST_F (PresetControllerTest, FilesAreReadUserFirstFromTheirFolders)
{
    folders.writeUser (file ("", { { "Mine", { preset ("Own", "u1") } } }));
    folders.writeFactory (factoryFile);
    start();

    ASSERT_EQ (controller->getPresetFiles().size(), 2u);
    EXPECT_EQ (controller->getPresetFiles()[0].kind, 1);
    EXPECT_EQ (controller->getPresetFiles()[0].path, folders.userFile().getFullPathName());
    EXPECT_EQ (controller->getPresetFiles()[1].kind, 0);
    EXPECT_EQ (controller->getPresetFiles()[1].path, folders.factoryFile().getFullPathName());

    const auto& presets = controller->getPresets();
    ASSERT_EQ (presets.size(), 4u);
    EXPECT_EQ (presets[0].uuid, "u1");
    EXPECT_EQ (presets[0].isUser, 1);
    EXPECT_EQ (presets[1].uuid, "f1");
    EXPECT_EQ (presets[1].isUser, 0);
    ASSERT_EQ (controller->getSections().size(), 3u);
    // Section numbers run on across both files: "Mine" is 0, "Bus" 1 and "Vocal" 2, so the last
    // factory preset sits in section 2.
    EXPECT_EQ (presets[3].section, 2u);
    EXPECT_EQ (log->log.back(), "reloaded");
}

TEST_F (PresetControllerTest, DefaultFoldersAreTheDocumentsAndTheInstalledDataFolders)
{
    // This controller gets no folder providers and is never initialised, so the test just asks for
    // paths and loads nothing from the real folders.
    TKVPresetController plain (&processor);
    EXPECT_TRUE (plain.getUserFilePath().endsWith ("/Quillmoor/QmrUserPresets.json"));
    EXPECT_TRUE (juce::File::isAbsolutePath (plain.getUserFilePath()));
    EXPECT_EQ (plain.getFactoryFilePath(),
               juce::File (String (factoryPresetFolder())).getChildFile ("TKPresets.json").getFullPathName());
    EXPECT_TRUE (plain.getFactoryFilePath().endsWith ("/Quillmoor/MXK7/TKPresets.json"));
}

TEST_F (PresetControllerTest, WithoutADocumentsFolderThereIsNoUserFile)
{
    folders.writeFactory (factoryFile);
    // Built by hand instead of through start(), so that the documents provider can return an empty
    // string while the factory folder stays usable.
    controller = std::make_shared<TKVPresetController> (&processor);
    const auto data = folders.data().getFullPathName();
    controller->setFolderProviders ([] { return String(); }, [data] { return data; });
    controller->initialisePresetFiles();

    EXPECT_EQ (controller->getUserFilePath(), "");
    EXPECT_EQ (controller->getPresets().size(), 3u);
    TKVPresetController::Values values {};
    // Saving and choosing a default need a user file to write to, so they throw. Deleting and
    // moving are accepted without an error.
    EXPECT_THROW (controller->saveNewPreset ("A", "", "", values), std::runtime_error);
    EXPECT_THROW (controller->setDefaultPreset (1), std::runtime_error);
    EXPECT_NO_THROW (controller->deletePreset (0));
    EXPECT_NO_THROW (controller->movePreset (0, 1));
    // Joining an empty folder name with the product's subfolder would give a path at the root of
    // the disk; this checks that none of the calls created one.
    EXPECT_FALSE (juce::File ("/Quillmoor").exists());

    // A relative folder name counts as none.
    controller->setFolderProviders ([] { return String ("Documents"); }, [data] { return data; });
    EXPECT_EQ (controller->getUserFilePath(), "");
}

TEST_F (PresetControllerTest, ABadUserFileLeavesTheFactoryPresetsAndTheFile)
{
    // The JSON breaks off inside an array. Reading the same text back afterwards shows that
    // loading did not replace the damaged file with an empty or repaired one, so the user's data
    // can still be rescued.
    folders.writeUser ("{\"MXK7\": {\"sections\": [");
    folders.writeFactory (factoryFile);
    start();
    EXPECT_EQ (controller->getPresets().size(), 3u);
    EXPECT_EQ (folders.readUser(), "{\"MXK7\": {\"sections\": [");
    EXPECT_EQ (selectedUuid(), "f1");
}

TEST_F (PresetControllerTest, APresetFileThatIsNotAPlainFileIsPassedOverWithoutWaiting)
{
    enum class Kind
    {
        pipe,
        zeroLink,
        randomLink,
        folder,
        oversized
    };
    // A pipe with no writer would block on opening, and the two device links never reach an end,
    // so reading any of these three naively would not return. The folder and the oversized file
    // cover failures that do return.
    const Kind kinds[] = { Kind::pipe, Kind::zeroLink, Kind::randomLink, Kind::folder, Kind::oversized };
    const auto place = [] (const juce::File& f, Kind kind) {
        const std::string path = f.getFullPathName().toStdString();
        // The path has to be free before each kind is made, since mkfifo and symlink fail on an
        // existing name. The recursive delete also clears the case where a folder stands there.
        f.getParentDirectory().createDirectory();
        f.deleteRecursively();
        switch (kind)
        {
            case Kind::pipe: ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); break;
            case Kind::zeroLink: ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0); break;
            case Kind::randomLink: ASSERT_EQ (::symlink ("/dev/urandom", path.c_str()), 0); break;
            case Kind::folder: ASSERT_TRUE (f.createDirectory().wasOk()); break;
            case Kind::oversized:
                // A real document, extended (sparse) past the limit.
                ASSERT_TRUE (f.replaceWithText (String (factoryFile)));
                // One byte over the limit is enough. The start of the file is a valid document, so
                // the size alone is the reason for passing it over.
                ASSERT_EQ (::truncate (path.c_str(), (off_t) juce::TKVPresetFileIO::maxFileBytes + 1), 0);
                break;
        }
    };
    // Uses lstat so that a link is reported as a link and not as the device it points to. The
    // result is 0 when nothing exists at the path, so a deleted target also shows up as a change.
    const auto kindOf = [] (const juce::File& f) {
        struct stat st
        {
        };
        return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
    };

    // A read that blocks ends the test process instead of hanging the run.
    ::alarm (60);
    // Each round spoils one file and leaves the other sound, so the presets that remain show that
    // one bad file does not stop the other from loading: three from the factory file, or one from
    // the user file.
    for (const bool user : { true, false })
    {
        for (const auto kind : kinds)
        {
            SCOPED_TRACE ((user ? "user file, kind " : "factory file, kind ") + std::to_string ((int) kind));
            const auto target = user ? folders.userFile() : folders.factoryFile();
            if (user)
                folders.writeFactory (factoryFile);
            else
                folders.writeUser (file ("", { { "Mine", { preset ("Own", "u1") } } }));
            place (target, kind);
            const auto before = kindOf (target);

            start();
            ASSERT_EQ (controller->getPresets().size(), user ? 3u : 1u);
            EXPECT_EQ (controller->getPresets()[0].uuid, user ? "f1" : "u1");

            if (user)
            {
                // Writers take it as damaged: an error, and nothing replaced.
                TKVPresetController::Values values {};
                EXPECT_THROW (controller->saveNewPreset ("N", "", "", values), std::runtime_error);
                EXPECT_THROW (controller->setDefaultPreset (1), std::runtime_error);
            }
            // Comparing the file type before and after shows that neither loading nor the failed
            // writes swapped the pipe, link or folder for a regular file.
            EXPECT_EQ (kindOf (target), before);
            // Clears the path for the next round; in the second half the user path must take an
            // ordinary file again.
            target.deleteRecursively();
        }
    }
    ::alarm (0);
}

TEST_F (PresetControllerTest, DefaultFromTheFavourites)
{
    struct Case
    {
        const char* userFavourite;
        const char* factoryFavourite;
        bool withFactory;
        const char* expected;
    };
    const Case cases[] = {
        { "u2", "f3", true, "u2" }, // a user favourite naming a user preset wins
        { "f2", "f3", true, "f3" }, // a user favourite naming a factory preset gives way
        { "f2", "", true, "f2" }, // ... unless the factory file names none
        { "f2", "zz", true, "f2" }, // ... or names no listed one
        { "zz", "f3", true, "f3" }, { "", "f2", true, "f2" },
        { "zz", "yy", true, "f1" }, // none found: the first factory preset
        { "", "", true, "f1" },     { "zz", "", false, "u1" }, // no factory preset: index 0
        { "u2", "", false, "u2" },
    };
    // The order of precedence is: a user favourite found among the user presets, a listed factory
    // favourite, a user favourite found among the factory presets, the first factory preset, and
    // last index 0.
    for (const auto& c : cases)
    {
        folders.writeUser (file (c.userFavourite, { { "Mine", { preset ("One", "u1"), preset ("Two", "u2") } } }));
        if (c.withFactory)
            folders.writeFactory (file (c.factoryFavourite,
                                        { { "Bus", { preset ("Glue", "f1"), preset ("Smash", "f2") } },
                                          { "Vocal", { preset ("Level", "f3") } } }));
        else
            folders.factoryFile().deleteFile();
        // The previous round left its selection on the processor. Without this reset that uuid
        // would be taken as a recorded choice and the default would not decide the selection.
        processor.mLastPresetRecorded = "";
        start();
        const auto defaultIndex = controller->getDefaultIndex();
        ASSERT_LT (defaultIndex, controller->getPresets().size());
        EXPECT_EQ (controller->getPresets()[defaultIndex].uuid, c.expected)
            << c.userFavourite << "/" << c.factoryFavourite;
        EXPECT_EQ (selectedUuid(), c.expected);
    }
}

TEST_F (PresetControllerTest, RecordedPresetIsSelectedWithoutTouchingTheModifiedFlag)
{
    folders.writeFactory (factoryFile);
    processor.mLastPresetRecorded = "f3";
    start();
    EXPECT_EQ (selectedUuid(), "f3");
    EXPECT_FALSE (controller->isModified());
    // The parameters do not match f3, but a recorded choice keeps the flag.
    controller->setModified (true);
    log->log.clear();
    controller->loadPresetFiles();
    EXPECT_TRUE (controller->isModified());
    // No section entry appears because start() had already opened the one that holds f3, and no
    // modified entry because the flag is left alone.
    EXPECT_EQ (log->log, (std::vector<std::string> { "name:Level:1", "uuid:f3", "loaded:2", "reloaded" }));
    EXPECT_TRUE (controller->getSections()[1].isOpen);
}

TEST_F (PresetControllerTest, UnlistedRecordedPresetFallsBackToTheDefault)
{
    folders.writeFactory (factoryFile);
    processor.mLastPresetRecorded = "gone";
    // Set before start() so that the fallback finds a difference. Unlike a recorded choice,
    // falling back to the default compares the parameters with the preset.
    processor.param (2).setReal (150.0f);
    start();
    EXPECT_EQ (selectedUuid(), "f1");
    // The fallback reaches the processor through the uuid signal, so the missing uuid is not
    // looked up again on the next start.
    EXPECT_EQ (processor.mLastPresetRecorded, "f1");
    // Comp 150 differs from f1's 120.
    EXPECT_TRUE (controller->isModified());
    EXPECT_EQ (
        log->log,
        (std::vector<std::string> { "section:0", "name:Glue:1", "uuid:f1", "loaded:0", "modified:1", "reloaded" }));
}

TEST_F (PresetControllerTest, FramedLoadSignalsInOrder)
{
    folders.writeFactory (factoryFile);
    start();
    log->log.clear();
    // The second argument applies the values and the third adds the before and after signals. The
    // section opens ahead of that frame; "before" carries the old uuid and "after" the new one.
    // The modified flag is reported as cleared before the new name goes out.
    ASSERT_TRUE (controller->loadPreset (2, 1, true));
    EXPECT_EQ (log->log,
               (std::vector<std::string> { "section:1", "before:f1", "modified:0", "name:Level:1", "uuid:f3",
                                           "loaded:2", "after:f3" }));
    EXPECT_FLOAT_EQ (processor.param (1).mReal, 3.5f);

    // The same preset again: nothing while unmodified.
    log->log.clear();
    EXPECT_FALSE (controller->loadPreset (2, 1, true));
    EXPECT_TRUE (log->log.empty());

    // ... and a fresh apply while modified.
    processor.param (1).setReal (0.0f);
    // The index and the normalised value are passed in so that the controller compares this
    // parameter with the preset: 0 against 3.5 raises the flag.
    controller->updateModifiedState (1u, processor.param (1).getValue());
    EXPECT_TRUE (controller->isModified());
    log->log.clear();
    EXPECT_TRUE (controller->loadPreset (2, 1, true));
    EXPECT_EQ (
        log->log,
        (std::vector<std::string> { "before:f3", "modified:0", "name:Level:1", "uuid:f3", "loaded:2", "after:f3" }));
    EXPECT_FLOAT_EQ (processor.param (1).mReal, 3.5f);

    // Unframed, without values.
    log->log.clear();
    EXPECT_TRUE (controller->loadPreset (1, 0, false));
    // With no values applied there is no modified entry, since the parameters were not made to
    // match the preset.
    EXPECT_EQ (log->log, (std::vector<std::string> { "name:Smash:1", "uuid:f2", "loaded:1" }));
    EXPECT_FALSE (controller->loadPreset (99, 1, true));
}

TEST_F (PresetControllerTest, LockedParametersKeepTheirValues)
{
    folders.writeFactory (file ("", { { "S", { preset ("A", "a", "\"1\": 5, \"2\": 150, \"0\": 0") } } }));
    start();
    processor.mLocks[2] = true;
    processor.param (2).setReal (80.0f);
    processor.param (1).setReal (-4.0f);
    controller->setModified (true);
    // Applies values by index without a selection call. The lock on parameter 2 holds back the
    // preset's 150, so 80 stays.
    controller->applyPresetValues (0);
    EXPECT_FLOAT_EQ (processor.param (1).mReal, 5.0f);
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 80.0f);
    EXPECT_FLOAT_EQ (processor.param (0).mReal, 0.0f); // the power parameter is applied too
    EXPECT_FLOAT_EQ (processor.param (6).mReal, 0.0f); // not in the preset: unchanged
    // Applying clears the flag even though the locked parameter still differs from the preset. The
    // full comparison below, asked for with two empty arguments, finds 80 against 150 and sets it
    // again.
    EXPECT_FALSE (controller->isModified());
    controller->updateModifiedState ({}, {});
    EXPECT_TRUE (controller->isModified());
}

TEST_F (PresetControllerTest, AppliedValuesAreLimitedToTheRange)
{
    folders.writeFactory (file ("", { { "S", { preset ("A", "a", "\"1\": 500, \"8\": -1e9") } } }));
    start();
    controller->setModified (true);
    controller->applyPresetValues (0);
    // Both ends are covered: 500 is cut to the upper limit of 30, and -1e9 is raised to the lower
    // limit of 25. A file can hold numbers far outside what a parameter accepts.
    EXPECT_FLOAT_EQ (processor.param (1).mReal, 30.0f);
    EXPECT_FLOAT_EQ (processor.param (8).mReal, 25.0f);
}

TEST_F (PresetControllerTest, ModifiedRules)
{
    folders.writeFactory (file ("", { { "S", { preset ("A", "a", "\"0\": 1, \"1\": 2.5, \"2\": 100") } } }));
    // Set ahead of start() to match the preset, so that the test begins unmodified.
    processor.param (1).setReal (2.5f);
    start();
    EXPECT_FALSE (controller->isModified());
    struct Case
    {
        unsigned index;
        float real;
        bool modified;
    };
    // Values are compared after snapping to the parameter's step: 2.504 becomes 2.5 and 100.4
    // becomes 100, so neither counts, while 2.6 and 101 do. Index 12 is past the last parameter
    // and yields false without throwing.
    const Case cases[] = {
        { 0, 0.0f, false }, // power never counts
        { 1, 2.5f, false },  { 1, 2.504f, false }, // snaps to the same legal value
        { 1, 2.6f, true },   { 2, 100.4f, false }, { 2, 101.0f, true }, { 3, 200.0f, false }, // not in the preset
        { 12, 1.0f, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (controller->isParameterModified (c.index, convertTo0to1 (c.index, c.real)), c.modified)
            << c.index << " " << c.real;

    log->log.clear();
    controller->updateModifiedState (1u, convertTo0to1 (1, 2.5f));
    EXPECT_TRUE (log->log.empty()); // unchanged flag: nothing emitted
    controller->updateModifiedState (2u, convertTo0to1 (2, 101.0f));
    EXPECT_EQ (log->log, std::vector<std::string> { "modified:1" });
}

TEST_F (PresetControllerTest, AnEmptyListSelectsNothing)
{
    start();
    EXPECT_TRUE (controller->getPresets().empty());
    EXPECT_FALSE (controller->getCurrentIndex().isValid());
    // An empty index throws when read, so callers must check isValid() first.
    EXPECT_THROW (controller->getCurrentIndex().get(), std::runtime_error);
    EXPECT_FALSE (controller->loadPreset (0, 1, true));
    controller->updateModifiedState ({}, {});
    EXPECT_FALSE (controller->isModified());
    EXPECT_EQ (log->log, std::vector<std::string> { "reloaded" });
}

TEST_F (PresetControllerTest, OpenSectionsStayOpenOverReloads)
{
    folders.writeFactory (factoryFile);
    start();
    ASSERT_TRUE (controller->getSections()[0].isOpen);
    EXPECT_FALSE (controller->getSections()[1].isOpen);
    // Loading a preset opens its section even when its values are not applied.
    controller->loadPreset (2, 0, false);
    EXPECT_TRUE (controller->getSections()[1].isOpen);
    controller->loadPresetFiles();
    // The selected preset is now in section 1, so section 0 can be open here just because its
    // state was carried over the reload.
    EXPECT_TRUE (controller->getSections()[0].isOpen);
    EXPECT_TRUE (controller->getSections()[1].isOpen);
}

TEST_F (PresetControllerTest, Queries)
{
    folders.writeFactory (
        file ("", { { "S", { preset ("A", "a"), "{\"name\": \"\", \"uuid\": \"e\", \"note\": \"hello\"}" } } }));
    start();
    EXPECT_EQ (controller->getPresetName ("a").get(), "A");
    // A listed preset with an empty name gives the same "None" as an unknown uuid, so the name
    // cannot tell whether a preset exists. Asking for the note or loading by uuid throws for an
    // unknown one.
    EXPECT_EQ (controller->getPresetName ("e").get(), "None");
    EXPECT_EQ (controller->getPresetName ("x").get(), "None");
    EXPECT_EQ (controller->getPresetNote ("e").get(), "hello");
    EXPECT_THROW (controller->getPresetNote ("x"), std::runtime_error);
    EXPECT_THROW (controller->loadPresetByUuid ("x"), std::runtime_error);
    // The search goes by uuid and not by name: "A" is a name here, while "a" is its uuid.
    EXPECT_FALSE (controller->findPresetIndex ("A").isValid());
    EXPECT_EQ (controller->findPresetIndex ("e").get(), 1u);
    EXPECT_TRUE (controller->getPreset (1).isValid());
    EXPECT_FALSE (controller->getPreset (2).isValid());
    EXPECT_TRUE (controller->loadPresetByUuid ("e"));

    processor.mLastPresetRecorded = "";
    // An empty record is replaced by the default preset's uuid, so callers do not receive an empty
    // string.
    EXPECT_EQ (controller->getLastPresetRecorded(), String (defaultPresetUuid));
    processor.mLastPresetRecorded = "a";
    EXPECT_EQ (controller->getLastPresetRecorded(), "a");
}

TEST_F (PresetControllerTest, RestorePresetSelection)
{
    folders.writeFactory (factoryFile);
    start();
    log->log.clear();
    controller->restorePresetSelection ("f2", true);
    EXPECT_EQ (selectedUuid(), "f2");
    EXPECT_TRUE (controller->isModified());
    // The preset is selected without its values, so the parameters stay as they are. The flag is
    // set afterwards, and the name and uuid are then sent a second time.
    EXPECT_EQ (
        log->log,
        (std::vector<std::string> { "name:Smash:1", "uuid:f2", "loaded:1", "modified:1", "name:Smash:0", "uuid:f2" }));
    log->log.clear();
    controller->restorePresetSelection ("unknown", false);
    // An unknown uuid sends nothing at all.
    EXPECT_TRUE (log->log.empty());
}

TEST_F (PresetControllerTest, ParameterLockStates)
{
    struct Case
    {
        const char* text;
        std::vector<int> locked;
    };
    // Keys are taken in order from "0", and the first one that is missing or not a boolean ends
    // the reading: with "1" set to the number 1, the true at "2" is lost, and {"1": true} locks
    // nothing. Text that is not a JSON object gives no locks, and key "12" lies past the last
    // parameter.
    const Case cases[] = {
        { "", {} },
        { "not json", {} },
        { "[true]", {} },
        { R"({"0": true, "1": false, "2": true})", { 0, 2 } },
        { R"({"0": true, "1": 1, "2": true})", { 0 } },
        { R"({"1": true})", {} },
        { R"({"0":true,"1":true,"2":true,"3":true,"4":true,"5":true,"6":true,"7":true,"8":true,"9":true,"10":true,"11":true,"12":true})",
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };
    for (const auto& c : cases)
    {
        const auto locks = TKVPresetController::parseParameterLockStates (c.text);
        for (int i = 0; i < 12; ++i)
        {
            const bool expected = std::find (c.locked.begin(), c.locked.end(), i) != c.locked.end();
            EXPECT_EQ (locks[(size_t) i], expected) << c.text << " " << i;
        }
    }
}

TEST_F (PresetControllerTest, TheInstalledFactoryFileIsSound)
{
    const juce::File source = juce::File (qmrtest::sourceDir()).getChildFile ("resources/presets/TKPresets.json");
    ASSERT_TRUE (source.existsAsFile());
    ASSERT_TRUE (source.copyFileTo (folders.factoryFile()));
    processor.param (2).setReal (100.0f);
    start();

    const auto& presets = controller->getPresets();
    // Lower bounds instead of exact counts let presets and sections be added without changing this
    // test.
    ASSERT_GE (presets.size(), 8u);
    ASSERT_GE (controller->getSections().size(), 3u);
    EXPECT_EQ (presets[controller->getDefaultIndex()].uuid, String (defaultPresetUuid));
    EXPECT_EQ (selectedUuid(), defaultPresetUuid);
    EXPECT_FALSE (controller->isModified()); // the default preset holds the parameters' defaults

    std::set<std::string> uuids;
    for (const auto& p : presets)
    {
        // insert() reports false for a uuid already in the set. Selection and favourites go by
        // uuid, so a duplicate would be ambiguous.
        EXPECT_TRUE (uuids.insert (p.uuid.toStdString()).second) << p.name;
        EXPECT_FALSE (p.note.isEmpty()) << p.name;
        for (uint32_t i = 0; i < 12; ++i)
        {
            ASSERT_TRUE (p.values[i].isValid()) << p.name << " " << i;
            // The loaded value is held in the 0 to 1 form, so it is converted back before the
            // check. Snapping must leave it unchanged, which proves that the stored number lies in
            // range and on the parameter's step.
            const float real = convertFrom0to1 (i, p.values[i].get());
            EXPECT_FLOAT_EQ (snapToLegalValue (i, real), real) << p.name << " " << i;
        }
    }
}
