// The preset dialogs driven through a desktop window's peer (typing, Tab, Return, clicks) against
// a real preset controller on temporary folders; every outcome is checked in the controller's list
// and in the user preset file.
#include "PresetDialogTestSupport.h"

#include "core/TKVPresetFileIO.h"
#include "platform/files/QMRDataFile.h"
#include "ui/editor/TKVPresetDeleteModal.h"
#include "ui/editor/TKVPresetEditModal.h"
#include "ui/editor/TKVPresetReplaceModal.h"
#include "ui/editor/TKVPresetSaveModal.h"
#include "ui/editor/TKVPresetUpdateModal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using dialogtest::DialogFixture;
using juce::TKVPresetModal;

namespace
{
using Request = juce::TKVModalViewer::ModalSettings;

// Fills in a complete replace request. The factory refuses it when the uuid names no listed preset
// or when the name or the default flag is missing. The new-preset dialog makes such a request
// after a name clash; this one opens the replace dialog directly.
Request replaceRequest (const juce::String& uuid, const juce::String& name, const juce::String& note, bool makeDefault)
{
    auto r = juce::makeDialogRequest (TKVPresetModal::replaceKind);
    r.settings[TKVPresetModal::uuidKey] = uuid;
    r.settings[TKVPresetModal::nameKey] = name;
    r.settings[TKVPresetModal::noteKey] = note;
    r.settings[TKVPresetModal::makeDefaultKey] = makeDefault;
    return r;
}

// In these tests closes holds one number for each close request: 1 takes away the top dialog, 2 a
// replace dialog and the new-preset dialog under it. Outcomes are read after settle(), and the
// helpers that go through dialog need one to be open.
class PresetDialogs : public DialogFixture
{
protected:
    // Focuses the first entry of the focus order (the first field, or the confirm button).
    bool focusFirst() { return focus (*dialog->getFocusOrder().front()); }

    // Walks the focus order for a button with two states that does not stand in a button row,
    // which leaves out buttons such as Save and Cancel. A dialog without a check box makes it
    // throw, since there is no reference to return.
    juce::TKVTextButton& checkBox() const
    {
        for (const auto& c : dialog->getFocusOrder())
            if (auto* b = dynamic_cast<juce::TKVTextButton*> (c.get()); b != nullptr && b->getNumStates() == 2
                && b->getParentComponent() != nullptr
                && dynamic_cast<juce::TKVTextButtonRow*> (b->getParentComponent()) == nullptr)
                return *b;
        throw std::logic_error ("no check box");
    }

    // Looks the index up again at each use, because saving and deleting can shift the list. The
    // uuid has to be listed; the delete test asks isValid() instead.
    unsigned indexOf (const juce::String& uuid) const { return controller->findPresetIndex (uuid).get(); }

    void selectAllAndType (const juce::String& text)
    {
        press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
        // Typing replaces the selected text, but an empty text types nothing and would leave the
        // old one standing, so backspace removes it.
        if (text.isEmpty())
            press (juce::KeyPress (juce::KeyPress::backspaceKey));
        else
            type (text);
    }
};
} // namespace

TEST_F (PresetDialogs, TheFactoryGivesADialogOnlyForACompleteRequest)
{
    const auto make = [this] (const Request& r) {
        return juce::createPresetModal (controller, dialogtest::legalValues(), dialogtest::settingsLink, r, 492);
    };
    // The numbers 0 to 3 are given raw, which pins the values of the kinds save, update, edit and
    // delete.
    EXPECT_NE (dynamic_cast<juce::TKVPresetSaveModal*> (make (juce::makeDialogRequest (0)).get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TKVPresetUpdateModal*> (make (request (1, "us-1")).get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TKVPresetEditModal*> (make (request (2, "us-1")).get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TKVPresetDeleteModal*> (make (request (3, "us-1")).get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TKVPresetReplaceModal*> (make (replaceRequest ("us-1", "n", "", false)).get()),
               nullptr);

    // Three requests that would be accepted but for what is taken out of them: the name, the
    // default flag and, by clearing the settings, the kind.
    Request noName = replaceRequest ("us-1", "n", "", false);
    noName.settings.erase (TKVPresetModal::nameKey);
    Request noDefault = replaceRequest ("us-1", "n", "", false);
    noDefault.settings.erase (TKVPresetModal::makeDefaultKey);
    Request noKind = juce::makeDialogRequest (0);
    noKind.settings.clear();
    // The kinds 5 and -1 lie outside the known range. The uuid gone is in no list, which matters
    // for the kinds that act on an existing preset.
    const Request refused[] = {
        juce::makeDialogRequest (5),
        juce::makeDialogRequest (-1),
        noKind,
        juce::makeDialogRequest (1),
        juce::makeDialogRequest (3), // no uuid
        request (1, "gone"),
        request (2, "gone"),
        request (3, "gone"),
        replaceRequest ("gone", "n", "", false),
        noName,
        noDefault,
    };
    for (const Request& r : refused)
        EXPECT_EQ (make (r), nullptr);

    EXPECT_TRUE (juce::makeDialogRequest (2).dismissable);
    EXPECT_EQ (juce::getSettingText (request (1, "us-1"), TKVPresetModal::uuidKey).get(), "us-1");
    EXPECT_FALSE (juce::getSettingText (request (1, "us-1"), TKVPresetModal::nameKey).isValid());
}

TEST_F (PresetDialogs, SavesWhatIsTypedAndReturnConfirms)
{
    open (juce::makeDialogRequest (TKVPresetModal::saveKind));
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";

    type ("Night Drive");
    tab();
    type ("Tape on the bus");
    tab();
    EXPECT_TRUE (pressReturn()); // on the check box: ticks it
    EXPECT_EQ (checkBox().getState(), 1u);
    // Back to the note field, since Return on the check box would just toggle it and not confirm.
    tab (true);
    EXPECT_TRUE (pressReturn()); // in the note field: confirms
    settle();

    EXPECT_EQ (closes, (std::vector<unsigned> { 1 }));
    EXPECT_EQ (dialog, nullptr);
    const juce::TKVPreset* saved = find ("Night Drive");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->isUser, 1);
    EXPECT_EQ (saved->note, "Tape on the bus");
    EXPECT_EQ (controller->getDefaultIndex(), indexOf (saved->uuid));
    // A preset stores its values scaled to 0 to 1, so the expected 140 at index 2 goes through the
    // same conversion before it is compared.
    EXPECT_FLOAT_EQ (saved->values[2].get(), convertTo0to1 (2, 140.0f));
    const std::string file = folders.readUser();
    EXPECT_NE (file.find ("Night Drive"), std::string::npos);
    EXPECT_NE (file.find (dialogtest::settingsLink.toStdString()), std::string::npos);

    // Starts over from what is on disk, which tells a preset that was written from one that is
    // just in the controller's list.
    restart();
    EXPECT_NE (find ("Night Drive"), nullptr);
    EXPECT_NE (find ("Warm Keys"), nullptr);
}

TEST_F (PresetDialogs, AnEmptyNameIsAnErrorAndSavesNothing)
{
    const std::string before = folders.readUser();
    const size_t listed = controller->getPresets().size();
    for (const int kind : { TKVPresetModal::saveKind, TKVPresetModal::editKind })
    {
        SCOPED_TRACE (kind);
        open (kind == TKVPresetModal::saveKind ? juce::makeDialogRequest (kind) : request (kind, "us-2"));
        if (! focusFirst())
            GTEST_SKIP() << "the X server gave the test window no keyboard focus";
        // The new-preset dialog starts with an empty name; the edit dialog starts with that of
        // us-2, which has to be cleared first.
        if (kind == TKVPresetModal::editKind)
            selectAllAndType ({});
        EXPECT_EQ (editorOf (dialog->getFocusOrder().front().get()).getText(), "");
        EXPECT_TRUE (pressReturn());
        settle();
        ASSERT_NE (dialog, nullptr) << "the dialog stays open";
        EXPECT_EQ (dialog->getErrorMessage(), "Preset name is required");
        EXPECT_TRUE (closes.empty());
        EXPECT_EQ (folders.readUser(), before);
        EXPECT_EQ (controller->getPresets().size(), listed);
        closeAll();
    }
}

TEST_F (PresetDialogs, ANameClashOffersReplaceAndCancelReturnsToTheNewPresetDialogAsItWasLeft)
{
    open (juce::makeDialogRequest (TKVPresetModal::saveKind));
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    type ("Loud Bass");
    tab();
    type ("darker");
    pressReturn();
    settle();

    ASSERT_NE (dynamic_cast<juce::TKVPresetReplaceModal*> (dialog.get()), nullptr);
    ASSERT_EQ (stack.size(), 2u) << "the new-preset request stays below";
    const auto& entries = stack.back().settings;
    // The request names the existing preset, us-2, whose place the new one would take, and carries
    // the name just typed and the box as it was left, unticked.
    EXPECT_EQ (entries.at (TKVPresetModal::uuidKey).toString(), "us-2");
    EXPECT_EQ (entries.at (TKVPresetModal::nameKey).toString(), "Loud Bass");
    EXPECT_FALSE (static_cast<bool> (entries.at (TKVPresetModal::makeDefaultKey)));

    clickButton (1); // Cancel
    settle();
    auto* save = dynamic_cast<juce::TKVPresetSaveModal*> (dialog.get());
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->getNameField().getEditor().getText(), "Loud Bass");
    EXPECT_EQ (save->getNoteField().getEditor().getText(), "darker");
    EXPECT_EQ (save->getMakeDefault().getChild().getState(), 0u);
    EXPECT_EQ (count ("Loud Bass"), 1);
}

TEST_F (PresetDialogs, ReplaceStoresUnderTheExistingUuidAndClosesBothDialogs)
{
    open (juce::makeDialogRequest (TKVPresetModal::saveKind));
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    type ("Loud Bass");
    tab();
    type ("Now with tape");
    pressReturn();
    settle();
    ASSERT_NE (dynamic_cast<juce::TKVPresetReplaceModal*> (dialog.get()), nullptr);
    clickButton (0); // Replace
    settle();

    // One request that closes two levels, the replace dialog and the new-preset dialog beneath it;
    // two separate requests would give { 1, 1 }.
    EXPECT_EQ (closes, (std::vector<unsigned> { 2 }));
    EXPECT_TRUE (stack.empty());
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (count ("Loud Bass"), 1);
    const juce::TKVPreset* replaced = find ("Loud Bass");
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (replaced->uuid, "us-2");
    EXPECT_EQ (replaced->note, "Now with tape");
    EXPECT_FLOAT_EQ (replaced->values[1].get(), convertTo0to1 (1, 3.5f));
    const std::string file = folders.readUser();
    // The first and the last place of the uuid in the file are the same, so the preset was
    // overwritten and not added a second time.
    EXPECT_EQ (file.find ("us-2"), file.rfind ("us-2")) << "one preset of that uuid";
}

// A factory preset or one of another user section never takes the new preset's place: its uuid
// would end up on a user preset.
TEST_F (PresetDialogs, OnlyTheFirstUserSectionClashes)
{
    // Glue is the factory preset fa-1, and Stage Vox is us-3 in the second user section.
    for (const char* name : { "Glue", "Stage Vox" })
    {
        SCOPED_TRACE (name);
        closes.clear();
        open (juce::makeDialogRequest (TKVPresetModal::saveKind));
        if (! focusFirst())
            GTEST_SKIP() << "the X server gave the test window no keyboard focus";
        type (name);
        pressReturn();
        settle();
        EXPECT_EQ (closes, (std::vector<unsigned> { 1 })) << "saved without a replace dialog";
        EXPECT_EQ (count (name), 2);
    }
    const juce::TKVPreset factory = controller->getPreset (indexOf ("fa-1")).get();
    EXPECT_EQ (factory.isUser, 0);
    EXPECT_EQ (factory.name, "Glue");
    EXPECT_EQ (controller->getPreset (indexOf ("us-3")).get().section, 1u);
    EXPECT_EQ (folders.readUser().find ("fa-1"), std::string::npos);
}

TEST_F (PresetDialogs, ReplacingTheDefaultWithoutMakeDefaultMakesTheFirstFactoryPresetTheDefault)
{
    controller->setDefaultPreset (indexOf ("us-2"));
    ASSERT_EQ (controller->getDefaultIndex(), indexOf ("us-2"));
    open (replaceRequest ("us-2", "Loud Bass", "", false));
    clickButton (0);
    settle();
    // The default preset us-2 was replaced with the flag off, so the default falls back to fa-1
    // and does not stay with the uuid.
    EXPECT_EQ (controller->getDefaultIndex(), indexOf ("fa-1"));

    open (replaceRequest ("us-1", "Warm Keys", "Soft top", true));
    clickButton (0);
    settle();
    EXPECT_EQ (controller->getDefaultIndex(), indexOf ("us-1"));
}

TEST_F (PresetDialogs, UpdateStoresTheValuesAndLinkAndKeepsNameAndNote)
{
    open (request (TKVPresetModal::updateKind, "us-1"));
    // The first focus entry of the update dialog is the URL field. The reference belongs to the
    // dialog and must not be used once that has closed.
    auto& url = editorOf (dialog->getFocusOrder().front().get());
    EXPECT_EQ (url.getText(), dialogtest::settingsLink);
    EXPECT_TRUE (url.isReadOnly());
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    type ("x"); // read-only
    EXPECT_EQ (url.getText(), dialogtest::settingsLink);
    pressReturn();
    settle();

    EXPECT_EQ (closes, (std::vector<unsigned> { 1 }));
    const juce::TKVPreset updated = controller->getPreset (indexOf ("us-1")).get();
    EXPECT_EQ (updated.name, "Warm Keys");
    EXPECT_EQ (updated.note, "Soft top");
    EXPECT_FLOAT_EQ (updated.values[5].get(), convertTo0to1 (5, 120.0f));
    EXPECT_NE (folders.readUser().find (dialogtest::settingsLink.toStdString()), std::string::npos);
}

TEST_F (PresetDialogs, EditChangesNameNoteAndTheDefault)
{
    controller->setDefaultPreset (indexOf ("us-1"));
    open (request (TKVPresetModal::editKind, "us-1"));
    EXPECT_EQ (editorOf (dialog->getFocusOrder()[0].get()).getText(), "Warm Keys");
    EXPECT_EQ (editorOf (dialog->getFocusOrder()[1].get()).getText(), "Soft top");
    EXPECT_EQ (checkBox().getState(), 1u) << "the default preset";
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    selectAllAndType ("Warmer Keys");
    tab();
    selectAllAndType ("Brighter");
    click (centreOf (checkBox())); // no longer the default
    EXPECT_EQ (checkBox().getState(), 0u);
    // The click can leave the focus on the check box, where Return would tick it again and confirm
    // nothing, so the focus goes back to the name field first.
    focusFirst();
    pressReturn();
    settle();

    EXPECT_EQ (closes, (std::vector<unsigned> { 1 }));
    const juce::TKVPreset edited = controller->getPreset (indexOf ("us-1")).get();
    EXPECT_EQ (edited.name, "Warmer Keys");
    EXPECT_EQ (edited.note, "Brighter");
    EXPECT_EQ (controller->getDefaultIndex(), indexOf ("fa-1"));
    restart();
    EXPECT_EQ (controller->getPresetName ("us-1").get(), "Warmer Keys");
}

TEST_F (PresetDialogs, DeleteRemovesThePresetAndAGonePresetJustCloses)
{
    open (request (TKVPresetModal::deleteKind, "us-3"));
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    pressReturn(); // on the Delete button
    settle();
    EXPECT_EQ (closes, (std::vector<unsigned> { 1 }));
    EXPECT_FALSE (controller->findPresetIndex ("us-3").isValid());
    EXPECT_EQ (folders.readUser().find ("us-3"), std::string::npos);

    // The second dialog opens for a preset that is then deleted directly in the controller, so its
    // confirm finds nothing to remove.
    open (request (TKVPresetModal::deleteKind, "us-2"));
    controller->deletePreset (indexOf ("us-2")); // behind the dialog's back
    // Read after the direct deletion, so the comparison covers just what the dialog's confirm
    // does.
    const std::string before = folders.readUser();
    clickButton (0);
    settle();
    EXPECT_EQ (closes, (std::vector<unsigned> { 1, 1 }));
    EXPECT_EQ (folders.readUser(), before);
}

TEST_F (PresetDialogs, TabWalksTheFocusOrderAndWraps)
{
    open (juce::makeDialogRequest (TKVPresetModal::saveKind));
    const auto& order = dialog->getFocusOrder();
    ASSERT_EQ (order.size(), 6u); // name, note, check box, URL, Save, Cancel
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    tab (true);
    EXPECT_EQ (focused(), order.back().get()) << "shift-Tab from the first field goes to Cancel";
    tab();
    EXPECT_EQ (focused(), order.front().get()) << "Tab from Cancel goes to the first field";
    // The focus is on entry 0 here, so five presses of Tab pass through entries 1 to 5 and end on
    // Cancel.
    for (size_t i = 1; i < order.size(); ++i)
    {
        tab();
        EXPECT_EQ (focused(), order[i].get()) << i;
    }
}

// A damaged or unwritable user preset file, or a documents folder that cannot be named: the error
// shows, the dialog stays, nothing throws, the file keeps its bytes, and after a restart every
// preset is there.
TEST_F (PresetDialogs, AFileThatCannotBeReadOrWrittenShowsAnErrorAndLosesNothing)
{
    // The requests are functions so that each is made in its own round, after restart(). The save
    // dialog has to be given a name, or it would stop at the name-required error and not reach the
    // file.
    const struct
    {
        const char* what;
        std::function<Request()> request;
        std::function<void()> edit; // what the user types before confirming
    } dialogs[] = {
        { "save", [] { return juce::makeDialogRequest (TKVPresetModal::saveKind); }, [this] { type ("Fresh"); } },
        { "update", [this] { return request (TKVPresetModal::updateKind, "us-1"); }, [] {} },
        { "edit", [this] { return request (TKVPresetModal::editKind, "us-1"); }, [this] { type (" II"); } },
        { "delete", [this] { return request (TKVPresetModal::deleteKind, "us-2"); }, [] {} },
        { "replace", [] { return replaceRequest ("us-2", "Loud Bass", "n", true); }, [] {} },
    };
    // The values index failureNames, so both keep the same order.
    enum Failure
    {
        corruptFile,
        failingWrite,
        noDocumentsFolder
    };
    const char* const failureNames[] = { " corrupt file", " failing write", " no documents folder" };
    const std::string good = folders.readUser();
    // JSON cut off in the middle: its brackets are still open, so it cannot be parsed.
    const std::string damaged = "{\"MXK7\": {\"sections\": [ {\"section\": \"User\", ";
    for (const Failure failure : { corruptFile, failingWrite, noDocumentsFolder })
    {
        // Three failures by five dialogs give fifteen rounds. Each starts from the good file, and
        // the failure is brought about only after the dialog has opened and been edited, so that
        // it is the confirm that meets it.
        for (const auto& d : dialogs)
        {
            SCOPED_TRACE (std::string (d.what) + failureNames[failure]);
            restart();
            closes.clear();
            open (d.request());
            ASSERT_NE (dialog, nullptr);
            if (! focusFirst())
                GTEST_SKIP() << "the X server gave the test window no keyboard focus";
            d.edit();
            if (failure == corruptFile)
                folders.writeUser (damaged);
            if (failure == noDocumentsFolder)
            {
                // The path is copied into the lambda because the provider is used after this block
                // has ended. Only the documents folder is lost; the factory folder stays as it
                // was.
                const auto factory = folders.data().getFullPathName();
                controller->setFolderProviders ([] { return juce::String(); }, [factory] { return factory; });
            }
            {
                // The write failure lasts to the end of this block and covers just the confirm, so
                // the writeUser() further down works again. In the other rounds the pointer is
                // null and no failure is set up.
                const std::unique_ptr<presettest::ScopedWriteFailure> failing (
                    failure == failingWrite ? new presettest::ScopedWriteFailure() : nullptr);
                EXPECT_NO_THROW (pressReturn());
            }
            settle();
            ASSERT_NE (dialog, nullptr) << "the dialog stays open";
            EXPECT_TRUE (dialog->getErrorMessage().startsWith ("The preset could not be")) << dialog->getErrorMessage();
            EXPECT_TRUE (closes.empty());
            // A damaged file has to keep its damaged bytes: writing a fresh one over it would lose
            // whatever it still holds.
            EXPECT_EQ (folders.readUser(), failure == corruptFile ? damaged : good);
            folders.writeUser (good);
            restart();
            for (const char* name : { "Warm Keys", "Loud Bass", "Stage Vox", "Glue" })
                EXPECT_EQ (count (name), 1) << name;
        }
    }
}

// Another instance holding the user file's lock past the time-out: the dialog says the file is
// busy, stays open and loses nothing; confirming again once the lock is free saves.
TEST_F (PresetDialogs, ABusyFileSaysSoAndASecondTrySaves)
{
    restart();
    open (juce::makeDialogRequest (TKVPresetModal::saveKind));
    ASSERT_NE (dialog, nullptr);
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    type ("Fresh");
    const std::string before = folders.readUser();
    {
        // Takes the lock file that belongs to the user preset file, without waiting for it. The
        // lock is released at the end of the block, which is what the second try depends on.
        const QMRFileLock held (juce::TKVPresetFileIO::getLockFile (folders.userFile()).getFullPathName().toStdString(),
                                std::chrono::milliseconds (0));
        ASSERT_TRUE (held.locked());
        EXPECT_NO_THROW (pressReturn());
        settle();
        ASSERT_NE (dialog, nullptr) << "the dialog stays open";
        EXPECT_TRUE (dialog->getErrorMessage().startsWith ("The user preset file is busy"))
            << dialog->getErrorMessage();
        EXPECT_TRUE (closes.empty());
        EXPECT_EQ (folders.readUser(), before);
    }
    // The dialog is still open with the typed name and the focus in its field, so Return alone is
    // enough to try again.
    EXPECT_NO_THROW (pressReturn());
    settle();
    EXPECT_EQ (count ("Fresh"), 1);
}

// The editor may destroy a dialog in answer to its close request, before the request returns.
TEST_F (PresetDialogs, ADialogMayBeDestroyedByTheCloseItAsksFor)
{
    // Acts as an editor that drops its dialog at once. The signal is sent while the dialog is
    // still confirming, so after close() returns the dialog must not touch its own members.
    struct Destroyer : TKVSignals::Trackable
    {
        void close (unsigned) { owner->reset(); }
        std::shared_ptr<TKVPresetModal>* owner = nullptr;
    };
    open (request (TKVPresetModal::updateKind, "us-1"));
    Destroyer destroyer;
    // The owner is set before the connection, as close() follows the pointer without a test for
    // null.
    destroyer.owner = &dialog;
    dialog->closeRequested.connect (&destroyer, &Destroyer::close);
    if (! focusFirst())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    // A SafePointer turns null when its component is deleted, so it shows that the dialog is
    // really gone and not merely released by the fixture.
    const juce::Component::SafePointer<juce::Component> watched (dialog.get());
    EXPECT_TRUE (pressReturn());
    EXPECT_EQ (watched, nullptr);
    EXPECT_EQ (controller->getPreset (indexOf ("us-1")).get().name, "Warm Keys");
}
