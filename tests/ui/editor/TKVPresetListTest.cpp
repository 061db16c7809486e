// The preset list against a controller on temporary preset files: layout with cached text,
// open and close, the drop index, and mouse and keys through a desktop window's peer.
#include "PresetBrowserTestSupport.h"
#include "ui/editor/TKVPresetComponent.h"

#include <gtest/gtest.h>

using namespace juce;
using presetbrowsertest::AlertRecorder;
using presetbrowsertest::PresetSetup;

namespace
{
// Goes through the controller's sections by each header's index, since the name is held there and
// not in the header. The first match wins if two sections share a name. A missing name throws, so
// the test fails there and callers get a plain reference.
TKVHeaderElement& sectionNamed (TKVPresetComponent& list, const String& name, const TKVPresetController& c)
{
    for (const auto& header : list.getHeaders())
        if (c.getSections()[header->getSectionIndex()].name == name)
            return *header;
    throw std::runtime_error ("no such section");
}

// Finds only rows that exist at the moment of the call: in a long section, a preset scrolled out
// of reach has no row and this throws. Rows are reused for other presets as the list moves, so
// look a row up again after a scroll instead of keeping the reference.
TKVPresetElement& rowOf (TKVPresetComponent& list, const std::string& uuid)
{
    for (const auto& header : list.getHeaders())
        for (const auto& row : header->getRows())
            if (row->getPreset().uuid.toStdString() == uuid)
                return *row;
    throw std::runtime_error ("no such row");
}

// JUCE's desktop comes up with the window-manager atoms already made.
class PresetListLayout : public qmrtest::DesktopFixture
{
};
using PresetListDrag = PresetListLayout;

// Keeps every request in order, duplicates included, so a test can tell one request from two for
// the same preset.
struct MenuRequests : TKVSignals::Trackable
{
    void asked (std::string uuid) { uuids.push_back (uuid); }
    std::vector<std::string> uuids;
};
} // namespace

TEST_F (PresetListLayout, SectionsAreBarRowsAndRulesStackedFromTheTop)
{
    PresetSetup s;
    TKVPresetComponent list (s.controller);
    list.layoutRows (300);

    ASSERT_EQ (list.getHeaders().size(), 3u);
    // Running sum of the header heights: each header must start where the one before it ended,
    // with no gap.
    int y = 0;
    for (const auto& header : list.getHeaders())
    {
        const auto& section = s.controller->getSections()[header->getSectionIndex()];
        EXPECT_EQ (header->isOpen(), section.isOpen);
        EXPECT_EQ (header->getY(), y);
        EXPECT_EQ (header->getWidth(), 300);
        int rows = 0;
        // Rows start under the 21-pixel bar, and an open section adds one pixel for the rule below
        // them. Two rows of 20 would lie at 21 and 41, and the header would be 22 + 40 = 62 high.
        // A closed section is the bar alone, 21.
        int rowY = 21;
        for (const auto& row : header->getRows())
        {
            // For a closed section this holds with no rows at all as well as with hidden ones.
            EXPECT_EQ (row->isVisible(), section.isOpen);
            if (section.isOpen)
            {
                EXPECT_EQ (row->getY(), rowY) << row->getPreset().name;
                // Rows of almost no height would still stack correctly, so the stacking checks
                // alone would not notice text that was never laid out.
                EXPECT_GT (row->getHeight(), 3);
                rowY += row->getHeight();
                rows += row->getHeight();
            }
        }
        EXPECT_EQ (header->getHeight(), section.isOpen ? 22 + rows : 21) << section.name;
        y += header->getHeight();
    }
    EXPECT_EQ (list.getHeight(), y);
    EXPECT_TRUE (sectionNamed (list, "Mix Bus", *s.controller).isOpen()) << "the default preset's section";
    EXPECT_FALSE (sectionNamed (list, "User", *s.controller).isOpen());
}

TEST_F (PresetListLayout, RowTextIsKeptUntilTheWidthOrTheSizeChanges)
{
    PresetSetup s;
    TKVPresetComponent list (s.controller);
    list.layoutRows (300);
    auto& row = rowOf (list, "f1");
    EXPECT_EQ (row.getTextBuilds(), 1) << "laid out with its section";
    // layoutText returns the height and also gives it to the row, so the row's bounds can be
    // compared with the result.
    const int h = row.layoutText (300);
    EXPECT_EQ (row.getTextBuilds(), 1);
    EXPECT_EQ (row.getBounds().getHeight(), h);
    EXPECT_EQ (row.layoutText (300), h);
    EXPECT_EQ (row.getTextBuilds(), 1) << "same width, same size: the paragraph is kept";
    // 300 less 8 and 32 leaves 260 for the text.
    EXPECT_EQ (row.getPainter()->text.load()->getLayoutWidth().get(), 300.0f - 8.0f - 32.0f)
        << "room for the mark and the 8-pixel scroll bar";
    list.layoutRows (300);
    EXPECT_EQ (row.getTextBuilds(), 1);

    row.layoutText (200);
    EXPECT_EQ (row.getTextBuilds(), 2);
    // The extra 40 pixels make this a real change of size; JUCE does not call resized() when the
    // size stays the same. The width is still 200, so the rebuild that follows comes from the
    // resize and not from a new width.
    row.setSize (200, h + 40);
    EXPECT_EQ (row.layoutText (200), h);
    EXPECT_EQ (row.getTextBuilds(), 3) << "a resize drops the cached layout";
    // layoutText puts the text's own height back over the one set by hand.
    EXPECT_EQ (row.getHeight(), h);

    // A long name wraps to more lines in a narrow row.
    const int wide = rowOf (list, "f1").layoutText (1000);
    // With the same 40 pixels taken off, a width of 60 leaves 20 for the text and 1000 leaves 960.
    EXPECT_GT (rowOf (list, "f1").layoutText (60), wide);
}

TEST_F (PresetListLayout, OpenCloseWritesTheSectionFlagAndLoadingOpensAClosedSection)
{
    PresetSetup s;
    TKVPresetComponent list (s.controller);
    list.layoutRows (300);
    // The reference is used across both toggles, so toggling must keep the header object and
    // change only its rows and height.
    auto& user = sectionNamed (list, "User", *s.controller);
    const int closedHeight = list.getHeight();

    // The test does not call layoutRows after this: the toggle itself has to write the flag to the
    // controller, set the button and lay out the whole list.
    user.toggleOpen();
    EXPECT_TRUE (s.controller->getSections()[user.getSectionIndex()].isOpen);
    EXPECT_TRUE (user.isOpen());
    EXPECT_EQ (user.getButton().getState(), 1u);
    EXPECT_GT (list.getHeight(), closedHeight) << "the list is laid out again";
    int rows = 0;
    for (const auto& r : user.getRows())
        rows += r->getHeight();
    EXPECT_EQ (user.getHeight(), 22 + rows);

    user.toggleOpen();
    EXPECT_FALSE (s.controller->getSections()[user.getSectionIndex()].isOpen);
    EXPECT_EQ (user.getHeight(), 21);
    EXPECT_EQ (list.getHeight(), closedHeight);

    auto& drums = sectionNamed (list, "Drums", *s.controller);
    ASSERT_FALSE (drums.isOpen());
    // No message loop runs between the load and the checks, so the section must open and the list
    // be laid out before loadPreset returns.
    s.controller->loadPreset (s.controller->findPresetIndex ("f4").get(), 1, true);
    EXPECT_TRUE (drums.isOpen());
    EXPECT_TRUE (rowOf (list, "f4").isVisible());
    EXPECT_EQ (rowOf (list, "f4").getPainter()->currentIndex.load(), int (s.current()));
    EXPECT_EQ (list.getHeight(), list.getHeaders().back()->getBottom()) << "laid out again";
}

// Fixed geometry stands in for a real section, so the table's numbers do not depend on fonts or
// names.
TEST_F (PresetListDrag, DropIndexTable)
{
    // Four rows of 20 pixels from y = 21, as a section lays them out.
    struct Rows : TKVPresetRowGeometry
    {
        explicit Rows (unsigned n) : count (n) {}
        unsigned getRowCount() const override { return count; }
        Range<int> getRowSpan (unsigned i) const override
        {
            // Row 0 covers 21 to 41 and row 3 covers 81 to 101, with middles at 31, 51, 71 and 91.
            return Range<int>::withStartAndLength (21 + 20 * int (i), 20);
        }
        unsigned count;
    };
    const Rows rows (4);
    TKVHeaderElement::DraggableElement overlay (rows);
    // The overlay starts at y = 20 in the section, and its line is given in its own coordinates:
    // the boundary at 61 becomes 41.
    overlay.setBounds (0, 20, 300, 90);

    // The index is a gap between rows, counted before the dragged row is taken out: 0 is above the
    // first row and 4 below the last. The gaps on either side of the source row are no move, so
    // they are not valid. For an invalid case the index and the line are not checked.
    struct Case
    {
        unsigned src;
        int dy;
        unsigned index;
        bool valid;
        int line;
    };
    // The dragged row's top decides. Row 0 moved by 31 has its top at 52, past row 1's middle at
    // 51, so row 2 is the target. Moving down drops after the target: index 3, with the line at
    // row 2's bottom, 81 - 20 = 61. Moving up drops before it: row 2 moved by -11 has its top at
    // 50, row 1 is the target, and the line is at its top, 41 - 20 = 21.
    const Case cases[] = {
        { 0, 5, 1, false, 0 }, // less than half a row down: no move
        { 0, 10, 1, false, 0 }, // exactly at the middle of the row itself
        { 0, 11, 2, true, 41 }, // past the middle: under the next row
        { 0, 30, 2, true, 41 }, // top at the next row's middle
        { 0, 31, 3, true, 61 },  { 0, 60, 4, true, 90 }, // after the last row: the overlay's height
        { 0, 71, 0, false, 0 }, // below the middle of every row
        { 2, -11, 1, true, 21 }, { 2, -5, 2, false, 0 }, // up but not past the row above's middle
        { 3, -70, 0, true, 1 },  { 3, 0, 4, false, 0 },
    };
    for (const auto& c : cases)
    {
        overlay.startDrag (c.src);
        ASSERT_TRUE (overlay.isDragging());
        overlay.setDragOffset ({ 0, c.dy });
        const auto drop = overlay.findDropIndex();
        EXPECT_EQ (drop.valid, c.valid) << c.src << " " << c.dy;
        if (c.valid)
        {
            EXPECT_EQ (drop.index, c.index) << c.src << " " << c.dy;
        }
        // findDropIndex only computes; this call passes the result to the painter, so it has to
        // follow the new offset.
        overlay.updateIndicator();
        EXPECT_EQ (overlay.getPainter()->lineVisible.load() != 0, c.valid);
        if (c.valid)
        {
            EXPECT_EQ (overlay.getPainter()->lineY.load(), c.line) << c.src << " " << c.dy;
        }
        // Ends the drag so that the next case starts from no offset and no source row.
        overlay.endDrag();
        EXPECT_FALSE (overlay.isDragging());
    }

    // Four rows have the indices 0 to 3, so 4 is the first one out of range.
    overlay.startDrag (4);
    EXPECT_FALSE (overlay.isDragging()) << "past the rows";
    const Rows one (1);
    TKVHeaderElement::DraggableElement single (one);
    single.startDrag (0);
    EXPECT_FALSE (single.isDragging()) << "one row cannot be dragged";
}

namespace
{
// Puts the list into a real window, so that presses, drags and keys take the same way through JUCE
// as a user's do.
class PresetListMouse : public presetbrowsertest::WindowTest
{
protected:
    void SetUp() override
    {
        openWindow ({ 100, 100, 320, 400 });
        list = std::make_unique<TKVPresetComponent> (s.controller);
        // Without this the list could not take the keyboard focus that the arrow key test asks
        // for.
        list->setWantsKeyboardFocus (true);
        window.addAndMakeVisible (*list);
        list->layoutRows (300);
        // Connects the headers that exist now; a header made later would not report to the
        // recorder.
        for (const auto& header : list->getHeaders())
            header->menuRequested.connect (&menus, &MenuRequests::asked);
    }
    void TearDown() override
    {
        // The window goes first, while the list it shows still exists; addAndMakeVisible does not
        // take ownership, so the fixture frees the list itself.
        closeWindow();
        list.reset();
    }

    TKVHeaderElement& section (const String& name) { return sectionNamed (*list, name, *s.controller); }
    TKVPresetElement& row (const std::string& uuid) { return rowOf (*list, uuid); }
    // Worked out from the row's present bounds, so the point is out of date once the list is laid
    // out again.
    Point<float> centre (const std::string& uuid)
    {
        auto& r = row (uuid);
        return at (r, { 40, r.getHeight() / 2 });
    }
    void openUser()
    {
        // A click on the bar toggles, so an open section must not be clicked. The y of 10 lies
        // within the 21-pixel bar.
        if (! section ("User").isOpen())
            click (at (section ("User"), { 100, 10 }));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE (section ("User").isOpen());
    }

    // Declared before the list, which is built on its controller, and so destroyed after it.
    PresetSetup s;
    std::unique_ptr<TKVPresetComponent> list;
    MenuRequests menus;
};
} // namespace

TEST_F (PresetListMouse, APressLoadsForUndoAndARightPressAsksForTheMenuOnce)
{
    click (centre ("f1"));
    EXPECT_EQ (s.currentUuid(), "f1");
    // The entry carries f2 although f1 was loaded: it records the preset that was left, which undo
    // has to bring back.
    EXPECT_EQ (s.count ("before:f2"), 1) << "recorded for undo";
    EXPECT_EQ (row ("f1").getPainter()->currentIndex.load(), int (s.current()));
    // f3 was not pressed, yet its painter must get the new index too, as a row can only tell from
    // it whether it is the current one.
    EXPECT_EQ (row ("f3").getPainter()->currentIndex.load(), int (s.current()));

    const auto p = centre ("f3");
    press (p, ModifierKeys::rightButtonModifier);
    // The two moves would add further entries if the menu were also asked for while the button is
    // held.
    dragTo (p + Point<float> (0, 8), ModifierKeys::rightButtonModifier);
    dragTo (p + Point<float> (0, 16), ModifierKeys::rightButtonModifier);
    release (p + Point<float> (0, 16));
    EXPECT_EQ (menus.uuids, std::vector<std::string> { "f3" }) << "once, on the press";
    EXPECT_EQ (s.currentUuid(), "f1") << "a right press does not load";

    openUser();
    click (centre ("u2"), ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.uuids.back(), "u2");
}

TEST_F (PresetListMouse, DraggingAUserRowMovesItOnDiskFactoryRowsNeverDrag)
{
    openUser();
    auto& user = section ("User");
    auto* overlay = user.getOverlay();
    const int h = row ("u1").getHeight();
    // Taken once before the press, so the later offsets are all measured from the same point.
    const auto start = centre ("u1");

    press (start);
    // Half a row and 2 pixels more is past the middle: for a row of 20 that is 12, where 10 would
    // still be no move.
    dragTo (start + Point<float> (0, float (h / 2 + 2)));
    EXPECT_TRUE (overlay->isDragging());
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getPainter()->lineVisible.load(), 1);
    // The row's y is in the section and the line's is in the overlay, so the overlay's own
    // position is taken off.
    EXPECT_EQ (overlay->getPainter()->lineY.load(), row ("u3").getY() - overlay->getY()) << "under the next row";
    EXPECT_EQ (s.currentUuid(), "u1") << "the press loaded the row";
    release (start + Point<float> (0, float (h / 2 + 2)));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (s.userUuidsOnDisk(), (std::vector<std::string> { "u2", "u1", "u3" }));
    EXPECT_EQ (s.controller->getPresets()[1].uuid, "u1") << "the controller reloaded";

    // A short drag shows no line and moves nothing (the rows are those of the old list).
    press (centre ("u3"));
    dragTo (centre ("u3") + Point<float> (0, -4));
    // With rows of 20 this is 8 pixels up, short of the 10 that bring the row's top to the middle
    // of the row above.
    dragTo (centre ("u3") + Point<float> (0, -float (h / 2 - 2)));
    EXPECT_EQ (overlay->getPainter()->lineVisible.load(), 0);
    release (centre ("u3"));
    EXPECT_EQ (s.userUuidsOnDisk(), (std::vector<std::string> { "u2", "u1", "u3" }));

    const auto f = centre ("f1");
    press (f);
    dragTo (f + Point<float> (0, 40));
    EXPECT_EQ (section ("Mix Bus").getOverlay()->isDragging(), false);
    // The overlay object exists for a factory section too, but it is not added to any parent, so
    // it cannot show.
    EXPECT_EQ (section ("Mix Bus").getOverlay()->getParentComponent(), nullptr) << "factory sections have none";
    release (f + Point<float> (0, 40));
}

TEST_F (PresetListMouse, ARowNoLongerListedNeitherLoadsNorDrags)
{
    openUser();
    // The list keeps its row for u2 after this, and centre ("u2") below still finds it. That
    // leaves a row whose preset the controller no longer knows.
    s.controller->deletePreset (s.controller->findPresetIndex ("u2").get());
    // Read after the deletion, which may itself change the current index.
    const auto before = s.current();
    const auto p = centre ("u2");
    EXPECT_NO_THROW ({
        press (p);
        dragTo (p + Point<float> (0, 30));
        release (p + Point<float> (0, 30));
    });
    EXPECT_EQ (s.current(), before);
    EXPECT_FALSE (section ("User").getOverlay()->isDragging());
    EXPECT_EQ (s.userUuidsOnDisk(), (std::vector<std::string> { "u1", "u3" }));
}

TEST_F (PresetListMouse, ABrokenUserFileOnReleaseGivesAMessageAndKeepsEverything)
{
    // Made before anything can raise a message, so that the one from the release is recorded.
    AlertRecorder alerts;
    openUser();
    const std::string broken = "{ \"MXK7\": [ this is not json";
    s.folders.writeUser (broken);
    // The file is already broken here, but the controller has not read it again, so this is the
    // size of the good list.
    const auto listed = s.controller->getPresets().size();

    const auto start = centre ("u1");
    const int h = row ("u1").getHeight();
    press (start);
    EXPECT_NO_THROW ({
        dragTo (start + Point<float> (0, float (h / 2 + 2)));
        release (start + Point<float> (0, float (h / 2 + 2)));
    });
    ASSERT_EQ (alerts.messages.size(), 1u);
    // The message has to name the file by its full path, so that the user can find it.
    EXPECT_NE (alerts.messages[0].find (s.folders.userFile().getFullPathName().toStdString()), std::string::npos)
        << alerts.messages[0];
    EXPECT_EQ (s.folders.readUser(), broken) << "the file is untouched";
    EXPECT_EQ (s.controller->getPresets().size(), listed) << "the list stays as it was";
    // The overlay must go away on release even when the move fails, or it would stay over the
    // rows.
    EXPECT_FALSE (section ("User").getOverlay()->isVisible());
}

TEST_F (PresetListMouse, ArrowKeysStepThroughThePresetsForUndo)
{
    // Keys sent to the peer go to the focused component, so without focus the test would say
    // nothing about the list.
    if (! focus (*list))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    const auto first = s.current();
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::downKey)));
    EXPECT_EQ (s.current(), first + 1);
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::rightKey)));
    EXPECT_EQ (s.current(), first + 2);
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::upKey)));
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::leftKey)));
    EXPECT_EQ (s.current(), first);
    // rfind with position 0 matches only at the start of the entry. Two steps forward and two back
    // make four entries, although the current preset ends where it began.
    const auto undoSteps = std::count_if (s.log->log.begin(), s.log->log.end(),
                                          [] (const std::string& e) { return e.rfind ("before:", 0) == 0; });
    EXPECT_EQ (undoSteps, 4) << "every step recorded for undo";

    s.controller->loadPreset (0, 1, true);
    // Asked of the list directly, since its own return value matters: false tells JUCE that the
    // key was not used and may go to another component.
    EXPECT_FALSE (list->keyPressed (KeyPress (KeyPress::upKey))) << "Up at the first preset";
    const auto last = unsigned (s.controller->getPresets().size() - 1);
    s.controller->loadPreset (last, 1, true);
    EXPECT_FALSE (list->keyPressed (KeyPress (KeyPress::downKey))) << "Down at the last preset";
    EXPECT_TRUE (section ("Drums").isOpen()) << "stepping into a closed section opens it";
    EXPECT_FALSE (list->keyPressed (KeyPress ('a')));
}

namespace
{
// Two user sections: the second one's presets come after the first one's in the list.
const char* const twoUserSections = R"({"MXK7": {"sections": [
    {"section": "User", "presets": [{"name": "One", "uuid": "a1"}, {"name": "Two", "uuid": "a2"}]},
    {"section": "Live", "presets": [{"name": "Three", "uuid": "b1"}, {"name": "Four", "uuid": "b2"},
                                    {"name": "Five", "uuid": "b3"}]}]}})";

// Same window and list as the base fixture, but over a user file with two sections.
class SecondUserSection : public PresetListMouse
{
protected:
    void SetUp() override
    {
        // The order matters: the file is written, the controller reads it again, and only then
        // does the base SetUp build the list from the controller's sections.
        s.folders.writeUser (twoUserSections);
        s.controller->loadPresetFiles();
        PresetListMouse::SetUp();
    }
};
} // namespace

TEST_F (SecondUserSection, ADragMovesThePresetOfThatSectionWithinIt)
{
    auto& live = section ("Live");
    if (! live.isOpen())
        click (at (live, { 100, 10 }));
    ASSERT_TRUE (live.isOpen());
    // User holds a1 and a2, so Live begins at 2. Its row 0 is preset 2 of the whole list, and
    // mixing up the two counts would move a1 instead of b1.
    ASSERT_EQ (live.getFirstPresetIndex(), 2);

    const auto start = centre ("b1");
    const int h = row ("b1").getHeight();
    press (start);
    dragTo (start + Point<float> (0, float (h / 2 + 2)));
    release (start + Point<float> (0, float (h / 2 + 2)));

    // Reads the file itself and not the controller, so the check covers what was really saved,
    // section by section.
    const auto doc = JSON::parse (s.folders.userFile());
    std::vector<std::string> first, second;
    for (const auto& p : *doc["MXK7"]["sections"][0]["presets"].getArray())
        first.push_back (p["uuid"].toString().toStdString());
    for (const auto& p : *doc["MXK7"]["sections"][1]["presets"].getArray())
        second.push_back (p["uuid"].toString().toStdString());
    EXPECT_EQ (first, (std::vector<std::string> { "a1", "a2" })) << "the first user section is untouched";
    EXPECT_EQ (second, (std::vector<std::string> { "b2", "b1", "b3" }));
}

TEST_F (PresetListLayout, ALongSectionMakesRowsOnlyWhereTheListShows)
{
    constexpr int count = 20000, shownHeight = 400;
    const std::string text = presetbrowsertest::userSection (count);
    PresetSetup s (nullptr, text.c_str());
    s.controller->loadPreset (0, 0, false);
    // The part of the list that shows is decided by its parent, so the holder gives it a 400-pixel
    // window. It is declared first and so outlives the list.
    Component holder;
    holder.setSize (300, shownHeight);
    TKVPresetComponent list (s.controller);
    holder.addAndMakeVisible (list);
    auto& header = *list.getHeaders()[0];
    ASSERT_TRUE (header.isOpen());
    EXPECT_TRUE (header.getRows().empty()) << "no row before the list is laid out";

    // Rows cover the part that shows and a margin; the rest count one line each.
    const int line = TKVPresetElement::oneLineHeight();
    const int most = (shownHeight + 2 * TKVPresetComponent::layoutMargin) / line + 2;
    list.layoutRows (300);
    EXPECT_GE (header.getRows().front()->getBottom(), 0);
    EXPECT_LE (int (header.getRows().size()), most);
    // Rows that were never made count with one line each, so the height, and with it the scroll
    // range, is right from the start.
    EXPECT_EQ (header.getHeight(), 22 + count * line);
    EXPECT_EQ (list.getHeight(), header.getHeight());
    const auto contiguous = [&] {
        const auto& rows = header.getRows();
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // getRowSpan takes the index in the section and not the position in getRows(), which
            // starts at whichever row is the first one made.
            const auto span = header.getRowSpan (unsigned (rows[i]->getListIndex()));
            EXPECT_EQ (rows[i]->getY(), span.getStart());
            EXPECT_EQ (rows[i]->getHeight(), span.getLength());
            if (i > 0)
            {
                EXPECT_EQ (rows[i]->getListIndex(), rows[i - 1]->getListIndex() + 1);
            }
        }
    };
    contiguous();

    // Moved to its end, the list makes the rows there from the ones it no longer shows.
    const int children = header.getNumChildComponents();
    // Puts the list's bottom at the holder's bottom. Moving the list is enough to change its rows;
    // no layoutRows call follows.
    list.setTopLeftPosition (0, shownHeight - list.getHeight());
    ASSERT_FALSE (header.getRows().empty());
    EXPECT_EQ (header.getRows().back()->getListIndex(), count - 1);
    EXPECT_EQ (header.getRows().back()->getPreset().uuid, "u" + String (count - 1));
    EXPECT_LE (int (header.getRows().size()), most);
    // Compared with the count at the top, so new rows for the end of the list would show as
    // growth. The 2 leaves room for a slightly different number of rows there.
    EXPECT_LE (header.getNumChildComponents(), children + 2) << "rows are reused";
    contiguous();

    // Closed, the section keeps no row on show.
    header.toggleOpen();
    EXPECT_TRUE (header.getRows().empty());
    EXPECT_EQ (list.getHeight(), 21);
}
