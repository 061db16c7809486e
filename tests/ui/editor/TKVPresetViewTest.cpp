// The preset browser against a controller on temporary preset files: layout, the rebuild from
// the message loop, the files read again on show, scrolling, the preset menu, and the keys
// through a desktop window's peer.
#include "../toolkit/MessagePump.h"
#include "PresetBrowserTestSupport.h"
#include "ui/editor/TKVPresetView.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include <gtest/gtest.h>

using namespace juce;
using presetbrowsertest::AlertRecorder;
using presetbrowsertest::PresetSetup;

namespace
{
// Receives the three signals that makeView connects and keeps what arrived in order of arrival.
// The tests compare whole vectors, so a request too many fails as surely as a missing one.
struct Requests : TKVSignals::Trackable
{
    void closed() { ++closes; }
    // Entry 0 of the settings is kept as the kind and entry 3 as the uuid. A request without entry
    // 3 is logged as "-", so that it can't be taken for one with an empty uuid. Both vectors grow
    // together: kinds[i] belongs to uuids[i].
    void dialog (TKVModalViewer::ModalSettings s)
    {
        kinds.push_back (int (s.settings[0]));
        uuids.push_back (s.settings.count (3) != 0 ? s.settings[3].toString().toStdString() : std::string ("-"));
        EXPECT_NE (s.dismissable, 0);
    }
    void menu (bool open) { menus.push_back (open); }
    int closes = 0;
    std::vector<int> kinds;
    std::vector<std::string> uuids;
    std::vector<bool> menus;
};

// Lets the message loop run, so that posted work such as the list's rebuild is done before the
// next expectation. Leave it out where a test must see the state before that work.
void pump()
{
    messagepump::pump (20);
}

// Collects the ids of the menu's own items in their order; the iterator doesn't go into submenus
// unless asked to.
std::vector<int> itemIds (const PopupMenu& menu)
{
    std::vector<int> ids;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        ids.push_back (it.getItem().itemID);
    return ids;
}

// Builds the text of a user file with one section "User" and the uuids m0 to m(count - 1). The
// comma goes before every preset but the first, so a count of 2 gives two objects with one comma
// between them, and 0 gives an empty array.
std::string manyUserPresets (int count)
{
    std::string text = R"({"MXK7": {"sections": [{"section": "User", "presets": [)";
    for (int i = 0; i < count; ++i)
        text += std::string (i ? "," : "") + R"({"name": "Preset )" + std::to_string (i) + R"(", "uuid": "m)"
            + std::to_string (i) + R"(", "values": {"1": 1}})";
    return text + "]}]}}";
}

// Holds a preset setup, a view on its controller and the log of the view's requests. The view is
// made by makeView and not by SetUp, so that a test can first put other preset files into s;
// replacing s once the view exists would take the controller away from under it.
class PresetViewTest : public presetbrowsertest::WindowTest
{
protected:
    void SetUp() override { openWindow ({ 100, 100, 320, 460 }); }
    void TearDown() override
    {
        // The menus are dismissed and the loop runs while the view still exists, so that their
        // callbacks find it. The view then goes before the members do, as it works on the
        // controller that s owns.
        PopupMenu::dismissAllActiveMenus();
        pump();
        closeWindow();
        view.reset();
    }

    void makeView (int w = 300, int h = 430)
    {
        view = std::make_unique<TKVPresetView> (s->controller);
        // The signals are connected before the view is shown, so that no request made while it is
        // being shown is missed.
        view->closeRequested.connect (&requests, &Requests::closed);
        view->dialogRequested.connect (&requests, &Requests::dialog);
        view->menuShown.connect (&requests, &Requests::menu);
        view->setBounds (0, 0, w, h);
        window.addAndMakeVisible (*view);
        // Runs what showing the view has posted, so that a test starts from a settled list and its
        // counts of rebuilds and scrolls don't move later by themselves.
        pump();
    }

    // Needed by tests that send keys through the peer. The result is false where the window gets
    // no focus, and those tests then skip themselves.
    bool focusList() { return focus (*view->getList()); }

    // Rows exist in open sections only: the preset's section is opened first.
    TKVPresetElement* row (const std::string& uuid)
    {
        // The section number comes from the controller but the headers come from the list, and the
        // two agree only once the list has been rebuilt. After a reload, pump before calling this.
        // A section that is already open is left alone, since toggling it would close it and
        // remove its rows.
        if (const auto index = s->controller->findPresetIndex (uuid); index.isValid())
            for (const auto& header : view->getList()->getHeaders())
                if (header->getSectionIndex() == s->controller->getPresets()[index.get()].section && ! header->isOpen())
                    header->toggleOpen();
        // The search covers all headers by uuid and gives null for a preset that isn't listed. The
        // row still belongs to its header, so the pointer must not be kept across a rebuild.
        for (const auto& header : view->getList()->getHeaders())
            for (const auto& r : header->getRows())
                if (r->getPreset().uuid.toStdString() == uuid)
                    return r.get();
        return nullptr;
    }

    // Calls the view's handler directly, without peer or focus, so these tests also run where the
    // window gets no keyboard focus.
    bool key (const KeyPress& k) { return view->keyPressed (k); }

    std::unique_ptr<PresetSetup> s = std::make_unique<PresetSetup>();
    std::unique_ptr<TKVPresetView> view;
    Requests requests;
};
} // namespace

TEST_F (PresetViewTest, ButtonsToolbarAndViewportAreLaidOutForTheWidth)
{
    makeView (300, 430);
    EXPECT_EQ (view->getButton (0).getBounds(), Rectangle<int> (2, 2, 20, 20));
    EXPECT_EQ (view->getButton (1).getBounds(), Rectangle<int> (26, 2, 20, 20));
    // The last button is placed from the right edge: 300 - 20 - 2 = 278. The first two count from
    // the left, the second at 2 + 20 + 4 = 26.
    EXPECT_EQ (view->getButton (2).getBounds(), Rectangle<int> (278, 2, 20, 20));
    EXPECT_EQ (view->getToolbar().getBounds(), Rectangle<int> (0, 0, 300, 48));
    // The viewport starts at 24 and takes the rest of the height, 430 - 24 = 406. The toolbar
    // reaches down to 48, so the two overlap by 24 pixels.
    EXPECT_EQ (view->getViewport().getBounds(), Rectangle<int> (0, 24, 300, 406));
    EXPECT_EQ (view->getList()->getWidth(), 300);

    // The toolbar's shadow band lies over the list but takes no clicks.
    auto* first = view->getList()->getHeaders().front().get();
    const auto p = at (*first, { 100, 10 });
    // The point must lie within the overlap, above 48; otherwise the click would miss the band and
    // prove nothing about it.
    ASSERT_LT (p.y, 48.0f);
    const bool wasOpen = first->isOpen();
    click (p);
    EXPECT_NE (first->isOpen(), wasOpen) << "the press reached the section below the shadow";

    click (at (view->getButton (2), { 10, 10 }));
    EXPECT_EQ (requests.closes, 1);
    click (at (view->getButton (0), { 10, 10 }));
    EXPECT_EQ (requests.kinds, std::vector<int> { 0 });
    EXPECT_EQ (requests.uuids, std::vector<std::string> { "-" }) << "a new preset names none";
}

TEST_F (PresetViewTest, EachReloadRebuildsOnceFromTheMessageLoopAndEachLoadScrollsOnce)
{
    makeView();
    const int built = view->getRebuildCount();
    auto* old = view->getList();
    // Deleting makes the controller reload inside this call. The view may only post its rebuild
    // here, because the reload can come from a handler of a row that the rebuild would destroy.
    s->controller->deletePreset (s->controller->findPresetIndex ("u3").get());
    EXPECT_EQ (view->getRebuildCount(), built) << "not inside the handler that reloaded";
    EXPECT_EQ (view->getList(), old);
    pump();
    EXPECT_EQ (view->getRebuildCount(), built + 1);
    EXPECT_EQ (row ("u3"), nullptr);

    for (int i = 0; i < 20; ++i)
    {
        view->setVisible (false);
        view->setVisible (true);
        pump();
    }
    // One rebuild for the deletion and 20 for the shows make 21. The pump inside the loop keeps
    // the shows apart.
    EXPECT_EQ (view->getRebuildCount(), built + 21) << "one rebuild per show";
    // This is a ceiling and not an exact count: connections left behind by replaced lists would
    // add up over the 21 rebuilds and pass it.
    EXPECT_LE (s->controller->mPresetLoaded.getConnectionCount(), 40u) << "old lists' connections are let go";

    const int scrolls = view->getScrollCount();
    s->controller->loadPreset (s->controller->findPresetIndex ("f4").get(), 1, true);
    // There is no pump before this, so the scroll has to happen within loadPreset itself. A second
    // connection left by the repeated shows would count it twice.
    EXPECT_EQ (view->getScrollCount(), scrolls + 1) << "one scroll per load, however often it was shown";
}

TEST_F (PresetViewTest, ShowingReadsTheFilesAgain)
{
    makeView();
    view->setVisible (false);
    // The new file adds w1, keeps u1 and leaves out u2, so one reading shows both an added and a
    // removed preset. It is written while the view is hidden, and the pump that follows proves
    // that the change alone updates nothing.
    s->folders.writeUser (R"({"MXK7": {"sections": [{"section": "User", "presets": [
        {"name": "Written Meanwhile", "uuid": "w1", "values": {"1": 1}},
        {"name": "Vocal Lift", "uuid": "u1", "values": {"1": 6}}]}]}})");
    pump();
    EXPECT_EQ (row ("w1"), nullptr);
    view->setVisible (true);
    pump();
    ASSERT_NE (row ("w1"), nullptr);
    EXPECT_EQ (row ("u2"), nullptr);
    EXPECT_EQ (row ("w1")->getPreset().name, "Written Meanwhile");
}

TEST_F (PresetViewTest, ArrowsToTheLastOfALongListScrollItsBottomToTheViewportsBottom)
{
    // Without factory presets the list is one user section, and the index of a preset equals the
    // number in its uuid.
    s = std::make_unique<PresetSetup> (nullptr, manyUserPresets (60).c_str());
    makeView (300, 200);
    if (! focusList())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    s->controller->loadPreset (0, 1, true);
    // From m0, 59 presses lead to m59, the last of 60.
    for (int i = 0; i < 59; ++i)
        EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::downKey)));
    ASSERT_EQ (s->currentUuid(), "m59");
    auto* last = row ("m59");
    const auto visible = view->getViewport().getVisibleArea();
    // A row's y counts from its header, so the header's y is added to compare it with the visible
    // area, which is in the list's coordinates.
    const int bottom = last->getParentComponent()->getY() + last->getBottom();
    EXPECT_EQ (bottom, visible.getBottom());
    EXPECT_GT (visible.getY(), 0);
    // Scrolling moves the list itself: with the visible area starting at y, the list lies at -y in
    // the viewport.
    EXPECT_EQ (view->getList()->getY(), -visible.getY());

    for (int i = 0; i < 59; ++i)
        peer->handleKeyPress (KeyPress (KeyPress::upKey));
    EXPECT_EQ (view->getViewport().getVisibleArea().getY(), row ("m0")->getY() + 0)
        << "back up: the row's top at the top";
}

// The file reader passes over a section whose record cannot be read, with its presets; a preset
// loaded after the files were read again, before the list is rebuilt from the message loop, may
// lie in a section that the old list has no header for. Neither scrolls or fails.
TEST_F (PresetViewTest, APresetWithoutAHeaderInTheListLoadsWithoutAScroll)
{
    // The number 5 stands where the section's name should be a text, which makes the record
    // unreadable. The two headers found below are therefore both the factory's.
    s = std::make_unique<PresetSetup> (presetbrowsertest::factoryText,
                                       R"({"MXK7": {"sections": [{"section": 5, "presets": [
        {"name": "Lost", "uuid": "x1", "values": {"1": 1}}]}]}})");
    EXPECT_FALSE (s->controller->findPresetIndex ("x1").isValid()) << "passed over with its section";
    makeView (300, 200);
    ASSERT_EQ (view->getList()->getHeaders().size(), 2u);
    // With the sections open and laid out, the old list has rows at real positions, so a scroll to
    // a wrong header would move it and be noticed.
    for (const auto& header : view->getList()->getHeaders())
        header->setOpen (true);
    view->getList()->layoutRows (300);

    // Two user sections now: the factory's move down to 2 and 3.
    s->folders.writeUser (R"({"MXK7": {"sections": [
        {"section": "User", "presets": [{"name": "One", "uuid": "v1", "values": {"1": 1}}]},
        {"section": "More", "presets": [{"name": "Two", "uuid": "v2", "values": {"1": 2}}]}]}})");
    // The controller now knows four sections while the list still has two headers, as nothing is
    // pumped until the end. f5 has the section index 3, past the last header's.
    s->controller->initialisePresetFiles();
    auto* const old = view->getList();
    const int top = old->getY();
    const int scrolls = view->getScrollCount();
    const auto index = s->controller->findPresetIndex ("f5");
    ASSERT_TRUE (index.isValid());
    ASSERT_EQ (s->controller->getPresets()[index.get()].section, 3u);
    EXPECT_TRUE (s->controller->loadPresetByUuid ("f5"));
    // The count goes up although nothing moves: it counts the loads handled, and the list's
    // unchanged y shows that no scroll took place.
    EXPECT_EQ (view->getScrollCount(), scrolls + 1);
    EXPECT_EQ (view->getList(), old) << "the old list: two headers for four sections";
    EXPECT_EQ (old->getY(), top) << "no scroll";

    pump();
    // Two user sections and two factory sections make 4 headers once the loop has rebuilt the
    // list.
    ASSERT_EQ (view->getList()->getHeaders().size(), 4u);
    EXPECT_EQ (s->currentUuid(), "f5");
}

TEST_F (PresetViewTest, MenusHaveTwoShapesAndDismissingRequestsNothing)
{
    makeView();
    const auto factory = s->controller->findPresetIndex ("f1").get();
    const auto user = s->controller->findPresetIndex ("u1").get();
    // The title has the id -1. A factory preset offers only item 1, which makes it the default;
    // the items 2 to 4 open dialogs and are there for user presets alone.
    EXPECT_EQ (itemIds (view->makePresetMenu (factory, "f1")), (std::vector<int> { -1, 1 }));
    EXPECT_EQ (itemIds (view->makePresetMenu (user, "u1")), (std::vector<int> { -1, 1, 2, 3, 4 }));
    // The menu is kept in a variable because the iterator refers to it; a temporary would be gone
    // before next() is called.
    const PopupMenu userMenu = view->makePresetMenu (user, "u1");
    PopupMenu::MenuItemIterator it (userMenu);
    it.next();
    EXPECT_TRUE (it.getItem().isSectionHeader || it.getItem().customComponent != nullptr);

    // A right press on a row opens the real menu; dismissing it closes it without a request.
    auto* r = row ("f1");
    ASSERT_NE (r, nullptr);
    click (at (*r, { 60, r->getHeight() / 2 }), ModifierKeys::rightButtonModifier);
    // The opening is reported during the press, before the loop has run and the menu itself is up.
    EXPECT_EQ (requests.menus, std::vector<bool> { true });
    pump(); // it opens once the press is released
    EXPECT_FALSE (TKVPopupMenu::isWaitingForRelease());
    PopupMenu::dismissAllActiveMenus();
    pump();
    EXPECT_EQ (requests.menus, (std::vector<bool> { true, false }));
    EXPECT_TRUE (requests.kinds.empty());

    view->showPresetMenu (QMRChecked<std::string> (std::string ("gone")));
    EXPECT_EQ (requests.menus.size(), 2u) << "no menu for a uuid no longer listed";

    // An empty argument means the current preset, unlike a uuid that isn't found, which opens
    // nothing.
    view->showPresetMenu ({});
    EXPECT_EQ (requests.menus.size(), 3u) << "the menu button's menu of the current preset";
    // The view goes while its menu is still open, so the dismissal comes too late for it. The size
    // stays at 3, as no closing is logged.
    view.reset();
    PopupMenu::dismissAllActiveMenus();
    pump(); // the callback of a destroyed view is dropped
    EXPECT_EQ (requests.menus.size(), 3u);
}

TEST_F (PresetViewTest, MenuResultsSetTheDefaultOrRequestTheDialogs)
{
    makeView();
    struct Case
    {
        int result;
        int kind; // -1: none
    };
    // The item ids and the dialog kinds differ: item 2 asks for kind 2, item 3 for kind 1 and item
    // 4 for kind 3. A result of 0 is what a dismissed menu gives, and 7 belongs to no item;
    // neither may request anything.
    for (const Case c : { Case { 2, 2 }, Case { 3, 1 }, Case { 4, 3 }, Case { 0, -1 }, Case { 7, -1 } })
    {
        requests.kinds.clear();
        requests.uuids.clear();
        view->onMenuResult (c.result, "u2");
        if (c.kind < 0)
        {
            EXPECT_TRUE (requests.kinds.empty()) << c.result;
        }
        else
        {
            EXPECT_EQ (requests.kinds, std::vector<int> { c.kind }) << c.result;
            EXPECT_EQ (requests.uuids, std::vector<std::string> { "u2" });
        }
    }
    // Item 1 opens no dialog but acts at once: the controller's default changes and the user file
    // is written.
    view->onMenuResult (1, "u2");
    EXPECT_EQ (s->controller->getPresets()[s->controller->getDefaultIndex()].uuid, "u2");
    EXPECT_NE (s->folders.readUser().find ("\"favorite\""), std::string::npos);
    pump();
    // The painter has its own copy of the default's index, which must match the controller's once
    // the loop has run.
    EXPECT_EQ (row ("u2")->getPainter()->defaultIndex.load(), int (s->controller->getDefaultIndex()));
    view->setDefault ("gone"); // not listed: nothing
    EXPECT_EQ (s->controller->getPresets()[s->controller->getDefaultIndex()].uuid, "u2");
}

TEST_F (PresetViewTest, KeysThroughThePeer)
{
    makeView();
    if (! focusList())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    const auto press = [this] (const KeyPress& k) { return peer->handleKeyPress (k); };

    EXPECT_TRUE (press (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (requests.closes, 1);
    EXPECT_TRUE (press (KeyPress ('n', ModifierKeys(), 'n')));
    EXPECT_FALSE (press (KeyPress ('n', ModifierKeys::shiftModifier, 'N'))) << "the text character decides";
    EXPECT_EQ (requests.kinds, std::vector<int> { 0 });

    // On a factory preset e, u and the erase keys are not used.
    ASSERT_EQ (s->currentUuid(), "f2");
    for (const auto& k : { KeyPress ('e', {}, 'e'), KeyPress ('u', {}, 'u'), KeyPress (KeyPress::backspaceKey),
                           KeyPress (KeyPress::deleteKey) })
        EXPECT_FALSE (press (k));
    EXPECT_EQ (requests.kinds.size(), 1u);

    s->controller->loadPresetByUuid ("u2");
    requests.kinds.clear();
    requests.uuids.clear();
    for (const auto& k : { KeyPress ('e', {}, 'e'), KeyPress ('u', {}, 'u'), KeyPress (KeyPress::backspaceKey),
                           KeyPress (KeyPress::deleteKey) })
        EXPECT_TRUE (press (k));
    // In the order of the keys, e gives kind 2, u gives kind 1, and backspace and delete give kind
    // 3 each.
    EXPECT_EQ (requests.kinds, (std::vector<int> { 2, 1, 3, 3 }));
    EXPECT_EQ (requests.uuids, (std::vector<std::string> { "u2", "u2", "u2", "u2" }));

    EXPECT_TRUE (press (KeyPress ('f', {}, 'f')));
    EXPECT_EQ (s->controller->getPresets()[s->controller->getDefaultIndex()].uuid, "u2");
    EXPECT_FALSE (press (KeyPress ('x', {}, 'x')));

    // The arrows go to the list, for undo.
    const auto before = s->current();
    // The view itself doesn't use the arrow; the focused list moves from the current preset to the
    // next index.
    EXPECT_TRUE (press (KeyPress (KeyPress::downKey)));
    EXPECT_EQ (s->current(), before + 1);
}

TEST_F (PresetViewTest, ABrokenUserFileOnMakeDefaultGivesAMessageAndKeepsEverything)
{
    AlertRecorder alerts;
    makeView();
    // The current preset is f4, the menu call names f1 and the default is f2. With three different
    // presets, a default changed by either way would show.
    s->controller->loadPresetByUuid ("f4");
    size_t expected = 0;
    // The first text isn't JSON at all; the second is valid JSON but an array where an object is
    // needed.
    for (const std::string broken : { "{\"MXK7\": {\"sections\": [ no json", "[1, 2, 3]" })
    {
        s->folders.writeUser (broken);
        EXPECT_NO_THROW (view->onMenuResult (1, "f1"));
        EXPECT_NO_THROW (key (KeyPress ('f', {}, 'f')));
        // The menu item and the key f give one message each, so the total is 2 after the first
        // file and 4 after the second.
        expected += 2;
        ASSERT_EQ (alerts.messages.size(), expected) << broken;
        EXPECT_NE (alerts.messages.back().find (s->folders.userFile().getFullPathName().toStdString()),
                   std::string::npos);
        // The file must keep its exact text, so that a user can still repair it by hand.
        EXPECT_EQ (s->folders.readUser(), broken);
        EXPECT_EQ (s->controller->getPresets()[s->controller->getDefaultIndex()].uuid, "f2");
    }
    const std::string broken = "[1, 2, 3]";

    view->setVisible (false);
    view->setVisible (true);
    pump();
    EXPECT_NE (row ("f1"), nullptr) << "the factory presets stay listed";
    EXPECT_EQ (row ("u1"), nullptr);
    EXPECT_EQ (s->folders.readUser(), broken);
}

TEST_F (PresetViewTest, OrderAndDefaultOutliveARestart)
{
    makeView();
    // Moving u3 to index 0 gives the order u3, u1, u2, which is expected from the file after the
    // restart.
    s->controller->movePreset (s->controller->findPresetIndex ("u3").get(), 0);
    pump();
    view->setDefault ("u2");
    pump();
    // The view goes before the controller it works on. The files stay in s, and start() builds a
    // new controller from them.
    view.reset();
    s->controller.reset();

    s->start();
    makeView();
    EXPECT_EQ (s->userUuidsOnDisk(), (std::vector<std::string> { "u3", "u1", "u2" }));
    EXPECT_EQ (s->controller->getPresets()[0].uuid, "u3");
    EXPECT_EQ (s->controller->getPresets()[s->controller->getDefaultIndex()].uuid, "u2");
    EXPECT_EQ (row ("u2")->getPainter()->defaultIndex.load(), row ("u2")->getListIndex());
}

TEST_F (PresetViewTest, WithoutPresetsOnlyEscapeNAndFAreUsed)
{
    s = std::make_unique<PresetSetup> (nullptr, nullptr);
    makeView();
    ASSERT_TRUE (s->controller->getPresets().empty());
    EXPECT_TRUE (view->getList()->getHeaders().empty());
    view->showPresetMenu ({});
    EXPECT_TRUE (requests.menus.empty()) << "no current preset: no menu";
    EXPECT_TRUE (key (KeyPress (KeyPress::escapeKey)));
    EXPECT_TRUE (key (KeyPress ('n', {}, 'n')));
    // The key f counts as used even though there is no preset to make the default, whereas e and
    // delete are passed on.
    EXPECT_TRUE (key (KeyPress ('f', {}, 'f')));
    EXPECT_FALSE (key (KeyPress ('e', {}, 'e')));
    EXPECT_FALSE (key (KeyPress (KeyPress::deleteKey)));
    EXPECT_FALSE (view->getList()->keyPressed (KeyPress (KeyPress::downKey)));
}

TEST_F (PresetViewTest, RowsOfTwoLinesInALongSectionScrollIntoViewWhole)
{
    // Every note wraps, so no row is as high as the one line counted for rows not laid out yet.
    const std::string text = presetbrowsertest::userSection (3000,
                                                             "a note long enough to take a second line in the row");
    s = std::make_unique<PresetSetup> (nullptr, text.c_str());
    makeView (300, 430);
    // The reference holds as long as the list isn't rebuilt; the loop below loads presets but
    // reloads no files.
    const auto& header = *view->getList()->getHeaders()[0];

    // The jumps go to the end, back up twice and down again, so that rows are reached from both
    // sides, with unvisited rows in between.
    for (const unsigned index : { 2999u, 1500u, 10u, 2000u })
    {
        s->controller->loadPreset (index, 1, true);
        pump();
        auto* r = row ("u" + std::to_string (index));
        ASSERT_NE (r, nullptr) << index;
        EXPECT_GT (r->getHeight(), TKVPresetElement::oneLineHeight()) << index;
        // The span counts from the header's top; adding the header's y moves both of its ends into
        // the list's coordinates.
        const auto span = header.getRowSpan (index) + header.getY();
        const auto visible = view->getViewport().getVisibleArea();
        EXPECT_GE (span.getStart(), visible.getY()) << index;
        EXPECT_LE (span.getEnd(), visible.getBottom()) << index;
        if (index == 2999u)
        {
            EXPECT_EQ (span.getEnd(), visible.getBottom()) << "its bottom at the viewport's bottom";
        }
        // The row's real place must equal the computed span, or the scroll would aim at a spot
        // where the row isn't.
        EXPECT_EQ (r->getY() + header.getY(), span.getStart());
    }
}
