// The text editor without a window: editing, caret and selection, the key map, the clipboard,
// the text shown, scrolling, geometry and the text-input and accessibility answers.
#include "tests/ui/toolkit/TKVTextEditorTestSupport.h"
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace editortest;

namespace
{
class EditorFixture : public testing::Test
{
protected:
    // No window is opened. The pixel positions in the tests below follow from this size of 200 x
    // 24 unless a test sets its own.
    void SetUp() override { editor.setSize (200, 24); }

    // Text, then caret (empty selection) or a selection with the caret at its end.
    void start (const char* text, int from, int to)
    {
        // setText keeps the old caret, so the first move places it without a selection and the
        // second extends from there. With from 3 and to 1 the selection is 1 to 3 and the caret
        // sits at its left end.
        editor.setText (String::fromUTF8 (text));
        editor.moveCaret (from, false);
        if (to != from)
            editor.moveCaret (to, true);
    }

    // Members are built in this order and destroyed in reverse, so JUCE is running and the
    // clipboard is replaced for the editor's whole life.
    ScopedJuceInitialiser_GUI gui;
    FakeClipboard clipboard;
    TKVTextEditor editor;
};

// One key press on a prepared editor. The expected caret is kept apart from the expected selection
// because it can sit at either end: shift+Home from 3 leaves the caret at 0 and the selection at 0
// to 3.
struct EditCase
{
    const char* name;
    const char* text;
    int from, to; // the selection before (caret at to)
    KeyPress press;
    const char* expectText;
    int expectCaret, expectStart, expectEnd;
    // What keyPressed must return. It is true for a key the editor handles even if nothing
    // changes, such as Backspace at the start; false lets JUCE offer the key elsewhere.
    bool consumed;
};

void PrintTo (const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

// Positions are code points: the emoji is four bytes, yet the caret after it is 2 and one
// Backspace removes it whole. Word moves skip the spaces in their way: Ctrl+Left from 9 in "one
// two  " passes two spaces and stops at 4, and Ctrl+Shift+Right from 3 in "one two" passes one and
// stops at 7. A plain arrow on a selection collapses it to that side without a further step.
// Ctrl+A is the odd one out, since it selects everything and leaves the caret at 0.
const EditCase editCases[] = {
    { "TypingReplacesTheSelection", "hello", 1, 4, typed ('X'), "hXo", 2, 2, 2, true },
    { "TypingAtTheEnd", "ab", 2, 2, typed ('c'), "abc", 3, 3, 3, true },
    { "BackspaceAtTheStartChangesNothing", "abc", 0, 0, key (KeyPress::backspaceKey), "abc", 0, 0, 0, true },
    { "BackspaceAtTheEnd", "abc", 3, 3, key (KeyPress::backspaceKey), "ab", 2, 2, 2, true },
    { "BackspaceDeletesOnlyTheSelection", "abcd", 1, 3, key (KeyPress::backspaceKey), "ad", 1, 1, 1, true },
    { "DeleteAtTheEndChangesNothing", "abc", 3, 3, key (KeyPress::deleteKey), "abc", 3, 3, 3, true },
    { "DeleteAtTheStart", "abc", 0, 0, key (KeyPress::deleteKey), "bc", 0, 0, 0, true },
    { "DeleteTheSelection", "abcd", 3, 1, key (KeyPress::deleteKey), "ad", 1, 1, 1, true },
    { "BackspaceTakesAWholeCodePoint", "a\xf0\x9f\x98\x80", 2, 2, key (KeyPress::backspaceKey), "a", 1, 1, 1, true },
    { "LeftCollapsesToTheSelectionStart", "abcd", 1, 3, key (KeyPress::leftKey), "abcd", 1, 1, 1, true },
    { "RightCollapsesToTheSelectionEnd", "abcd", 3, 1, key (KeyPress::rightKey), "abcd", 3, 3, 3, true },
    { "LeftStopsAtZero", "ab", 0, 0, key (KeyPress::leftKey), "ab", 0, 0, 0, true },
    { "RightStopsAtTheEnd", "ab", 2, 2, key (KeyPress::rightKey), "ab", 2, 2, 2, true },
    { "ShiftHomeSelectsToTheStart", "abcd", 3, 3, key (KeyPress::homeKey, shift), "abcd", 0, 0, 3, true },
    { "ShiftEndSelectsToTheEnd", "abcd", 1, 1, key (KeyPress::endKey, shift), "abcd", 4, 1, 4, true },
    { "UpGoesToTheStart", "abcd", 2, 2, key (KeyPress::upKey), "abcd", 0, 0, 0, true },
    { "PageDownGoesToTheEnd", "abcd", 2, 2, key (KeyPress::pageDownKey), "abcd", 4, 4, 4, true },
    { "CtrlUpIsNotMapped", "abcd", 2, 2, key (KeyPress::upKey, ctrl), "abcd", 2, 2, 2, false },
    { "CtrlLeftGoesToTheWordStart", "one two three", 13, 13, key (KeyPress::leftKey, ctrl), "one two three", 8, 8, 8,
      true },
    { "CtrlLeftSkipsSpacesBeforeTheWord", "one two  ", 9, 9, key (KeyPress::leftKey, ctrl), "one two  ", 4, 4, 4,
      true },
    { "AltRightGoesToTheWordEnd", "one two", 0, 0, key (KeyPress::rightKey, alt), "one two", 3, 3, 3, true },
    { "CtrlShiftRightSelectsAWord", "one two", 3, 3, key (KeyPress::rightKey, ctrl | shift), "one two", 7, 3, 7, true },
    { "CtrlAltLeftIsNotNavigation", "abc", 2, 2, key (KeyPress::leftKey, ctrl | alt), "abc", 2, 2, 2, false },
    { "CtrlAltBackspaceIsNotMapped", "abc", 2, 2, key (KeyPress::backspaceKey, ctrl | alt), "abc", 2, 2, 2, false },
    { "CtrlASelectsAllWithTheCaretAtZero", "abc", 1, 1, key ('a', ctrl), "abc", 0, 0, 3, true },
    { "CtrlXCuts", "abcd", 1, 3, key ('x', ctrl), "ad", 1, 1, 1, true },
    { "ShiftDeleteCuts", "abcd", 1, 3, key (KeyPress::deleteKey, shift), "ad", 1, 1, 1, true },
    { "ControlCharactersAreNotTyped", "ab", 2, 2, key (KeyPress::tabKey, 0, '\t'), "ab", 2, 2, 2, false },
};

// The fixture is built anew for each row of the table, so no text, caret or clipboard content
// carries over from one case to the next.
class EditKeys : public EditorFixture, public testing::WithParamInterface<EditCase>
{
};
} // namespace

TEST_P (EditKeys, ChangeTextCaretAndSelection)
{
    const EditCase& c = GetParam();
    start (c.text, c.from, c.to);
    // This line presses the key as well as checking the answer, so it must stay between the setup
    // and the checks on the text, caret and selection.
    EXPECT_EQ (editor.keyPressed (c.press), c.consumed);
    EXPECT_EQ (editor.getText().toStdString(), c.expectText);
    EXPECT_EQ (editor.getCaretPosition(), c.expectCaret);
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (c.expectStart, c.expectEnd));
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P (Table, EditKeys, testing::ValuesIn (editCases),
                          [] (const testing::TestParamInfo<EditCase>& i) { return std::string (i.param.name); });

namespace
{
// A run of shift+arrow presses on one editor. The three vectors run in parallel and the loop takes
// its length from the keys, so the other two need an entry for each key.
struct Walk
{
    const char* name;
    int from, to; // initial selection, caret at to
    std::vector<int> keys; // KeyPress codes, all with shift
    std::vector<Range<int>> selections; // after each key
    // The end of the selection that moves: 1 for its start, 2 for its end. An empty selection
    // reports 2, from whichever side it was reached.
    std::vector<int> dragSides;
};

void PrintTo (const Walk& w, std::ostream* os)
{
    *os << w.name;
}

const int L = KeyPress::leftKey, R = KeyPress::rightKey;
// In the first walk the anchor is 2. Two steps right reach 2 to 4, two steps left empty the
// selection at 2, and the next one makes it 1 to 2 with side 1, so the anchor has turned from the
// start into the end. In the last walk the caret is at 4, so the left arrow shrinks the selection
// to 1 to 3 and does not move its start.
const Walk walks[] = {
    { "RightwardsThenBackPastTheAnchor",
      2,
      2,
      { R, R, L, L, L, L },
      { { 2, 3 }, { 2, 4 }, { 2, 3 }, { 2, 2 }, { 1, 2 }, { 0, 2 } },
      { 2, 2, 2, 2, 1, 1 } },
    { "LeftwardsThenForwardPastTheAnchor",
      4,
      4,
      { L, L, R, R, R },
      { { 3, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 }, { 4, 5 } },
      { 1, 1, 1, 2, 2 } },
    { "AnExistingSelectionGrowsFromItsNearerEnd", 1, 4, { L, R, R }, { { 1, 3 }, { 1, 4 }, { 1, 5 } }, { 2, 2, 2 } },
};

class AnchorWalks : public EditorFixture, public testing::WithParamInterface<Walk>
{
};
} // namespace

TEST_P (AnchorWalks, ShiftArrowsMoveTheAnchoredEnd)
{
    const Walk& w = GetParam();
    start ("abcdef", w.from, w.to);
    for (size_t i = 0; i < w.keys.size(); ++i)
    {
        // Each step starts from the state the last one left, so a key that is not consumed ends
        // the walk at once.
        ASSERT_TRUE (editor.keyPressed (key (w.keys[i], shift)));
        EXPECT_EQ (editor.getHighlightedRegion(), w.selections[i]) << "after key " << i;
        EXPECT_EQ (editor.getDragSide(), w.dragSides[i]) << "after key " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, AnchorWalks, testing::ValuesIn (walks),
                          [] (const testing::TestParamInfo<Walk>& i) { return std::string (i.param.name); });

TEST_F (EditorFixture, CodePointsCountCharacters)
{
    // The counts differ from the bytes and, for the emoji, from UTF-16 units as well: "a", the
    // emoji and "z" are 6 bytes and 4 units but 3 characters.
    const struct
    {
        const char* utf8;
        int count;
    } cases[] = { { "", 0 },
                  { "a\xc3\xa9\xe2\x82\xac", 3 },
                  { "a\xf0\x9f\x98\x80z", 3 },
                  { "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", 5 },
                  { "\xe6\x97\xa5\xe6\x9c\xac", 2 } };
    for (const auto& c : cases)
    {
        editor.setText (String::fromUTF8 (c.utf8));
        EXPECT_EQ (editor.getTotalNumChars(), c.count) << c.utf8;
        // Selecting from 0 to the count and reading it back shows that ranges use the same unit as
        // the count. The empty text goes through the same steps with the range 0 to 0.
        editor.setHighlightedRegion ({ 0, c.count });
        EXPECT_EQ (editor.getTextInRange (editor.getHighlightedRegion()).toStdString(), c.utf8);
    }
}

TEST_F (EditorFixture, TextInputAnswers)
{
    editor.setText ("hello world");
    editor.setHighlightedRegion ({ 2, 5 });
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (2, 5));
    EXPECT_EQ (editor.getCaretPosition(), 5);
    EXPECT_EQ (editor.getTextInRange ({ 6, 11 }), "world");
    // A range that reaches past the text is cut to it, here to 0 to 11.
    EXPECT_EQ (editor.getTextInRange ({ -3, 100 }), "hello world");
    // juce::Range raises an end below its start to the start, so the editor is asked for the empty
    // range 9 to 9.
    EXPECT_EQ (editor.getTextInRange ({ 9, 4 }), "");
    EXPECT_TRUE (editor.getTextBounds ({ 3, 3 }).isEmpty());
    const auto bounds = editor.getTextBounds ({ 0, 5 });
    ASSERT_EQ (bounds.getNumRectangles(), 1);
    EXPECT_EQ (bounds.getRectangle (0).getX(), 7);
    EXPECT_GT (bounds.getRectangle (0).getWidth(), 10);

    // The caret box: 2 pixels wide, from y 5 to height - 5, at the right edge of "hello".
    const Rectangle<int> caret = editor.getCaretRectangle();
    EXPECT_EQ (caret.getX(), bounds.getRectangle (0).getRight());
    EXPECT_EQ (caret.getWidth(), 2);
    EXPECT_EQ (caret.getY(), 5);
    EXPECT_EQ (caret.getBottom(), 24 - 5);
    EXPECT_EQ (editor.getCaretRectangleForCharIndex (0), caret) << "always the current caret";

    // Points beside the text give its nearest end: left of the first letter is 0, and far right of
    // the last is 11, the length.
    EXPECT_EQ (editor.getCharIndexForPoint ({ 0, 12 }), 0);
    EXPECT_EQ (editor.getCharIndexForPoint ({ 199, 12 }), 11);
    editor.setTemporaryUnderlining ({ Range<int> (0, 5), Range<int> (6, 8) });
    EXPECT_FALSE (editor.getPainter()->data.read().underlines.isEmpty());
    EXPECT_TRUE (editor.isTextInputActive());
}

TEST_F (EditorFixture, InactiveWhenReadOnlyOrInsideADisabledParent)
{
    // The parent is a local and the editor a fixture member, so the parent is destroyed first. A
    // JUCE component lets go of its children then and does not delete them.
    Component parent;
    parent.addAndMakeVisible (editor);
    EXPECT_TRUE (editor.isTextInputActive());
    // Only the parent is disabled. JUCE counts a component as enabled when its parents are too, so
    // the editor turns inactive with its own flag untouched.
    parent.setEnabled (false);
    EXPECT_FALSE (editor.isTextInputActive());
    parent.setEnabled (true);
    // Read-only stops the user and not the program: setText below still works, and so do select
    // all and copy. Typing, Backspace and paste are not consumed.
    editor.setReadOnly();
    EXPECT_FALSE (editor.isTextInputActive());
    editor.setText ("abc");
    EXPECT_FALSE (editor.getPainter()->data.read().showCaret);
    EXPECT_FALSE (editor.keyPressed (typed ('x')));
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::backspaceKey)));
    EXPECT_TRUE (editor.keyPressed (key ('a', ctrl)));
    EXPECT_TRUE (editor.keyPressed (key ('c', ctrl)));
    EXPECT_EQ (clipboard.text, "abc");
    EXPECT_FALSE (editor.keyPressed (key ('v', ctrl)));
    EXPECT_EQ (editor.getText(), "abc");
}

TEST_F (EditorFixture, WithoutALaidOutTextEveryPointIsIndexZero)
{
    // No text has been set yet. The answers must still be valid, index 0 even for points outside
    // the editor and the caret at the left inset of 7.
    EXPECT_EQ (editor.getCharIndexForPoint ({ 50, 10 }), 0);
    EXPECT_EQ (editor.getCharIndexForPoint ({ -50, 100 }), 0);
    EXPECT_TRUE (editor.getTextBounds ({ 0, 1 }).isEmpty());
    EXPECT_EQ (editor.getCaretRectangle().getX(), 7);
}

// setText keeps caret and selection where they were, so a shorter text would leave them past its
// end; they are clamped.
TEST_F (EditorFixture, SetTextClampsCaretAndSelectionToTheNewText)
{
    int changes = 0;
    struct Counter : TKVSignals::Trackable
    {
        int* n;
        void bump() { ++*n; }
    } counter;
    counter.n = &changes;
    editor.textChanged.connect (&counter, &Counter::bump);

    editor.setText ("hello world");
    editor.setHighlightedRegion ({ 6, 11 });
    // Both caret and selection lay past the new end: caret 11 becomes 2 and the selection 6 to 11
    // becomes 2 to 2. The insertion below then lands after "hi", and as an edit it does emit the
    // signal that setText does not.
    editor.setText ("hi");
    EXPECT_EQ (changes, 0) << "setText emits nothing";
    EXPECT_EQ (editor.getCaretPosition(), 2);
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (2, 2));
    EXPECT_LE (editor.getCaretPosition(), editor.getTotalNumChars());
    EXPECT_EQ (editor.getTextInRange (editor.getHighlightedRegion()), "");
    editor.insertTextAtCaret ("!");
    EXPECT_EQ (editor.getText(), "hi!");
    EXPECT_EQ (changes, 1);

    // A longer text keeps them.
    editor.setHighlightedRegion ({ 1, 2 });
    editor.setText ("a longer text");
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (1, 2));
    EXPECT_EQ (editor.getCaretPosition(), 2);
}

// The character before the caret can have no box (a line break); the caret then sits at x 0.
TEST_F (EditorFixture, CaretAfterACharacterWithoutABoxSitsAtTheTextStart)
{
    // The break is the third character, so caret 3 comes right after it. The position is checked
    // twice, in the whole pixels given to JUCE and in the float the painter draws with.
    editor.setText ("ab\n");
    editor.moveCaret (3, false);
    EXPECT_EQ (editor.getCaretRectangle().getX(), roundToInt (editor.getTextX()));
    EXPECT_EQ (editor.getPainter()->data.read().caret.fLeft, editor.getTextX());
}

// In right-to-left text the caret follows the character before it in reading order, on its left.
TEST_F (EditorFixture, CaretInRightToLeftTextSitsOnTheLeftOfTheCharacterBeforeIt)
{
    editor.setText (String::fromUTF8 ("\xd8\xb4\xd8\xb1\xd9\x8a\xd8\xb7"));
    // The reference is held while the caret moves, which relies on moveCaret leaving the laid out
    // paragraph in place.
    auto& paragraph = *editor.getParagraph()->getParagraph();
    // The walk starts at 1 because caret 0 has no character before it whose box could be looked
    // up.
    for (int caret = 1; caret <= 4; ++caret)
    {
        editor.moveCaret (caret, false);
        // Skia counts this range in UTF-16 units. They match the editor's positions here because
        // each of these letters takes one unit.
        const auto boxes = paragraph.getRectsForRange (unsigned (caret - 1), unsigned (caret),
                                                       skia::textlayout::RectHeightStyle::kTight,
                                                       skia::textlayout::RectWidthStyle::kTight);
        ASSERT_EQ (boxes.size(), 1u);
        ASSERT_EQ (boxes[0].direction, skia::textlayout::TextDirection::kRtl);
        // In left-to-right text the caret would take the right edge of this box. Here reading goes
        // on to the left, so it takes the left edge.
        EXPECT_FLOAT_EQ (editor.getPainter()->data.read().caret.fLeft, editor.getTextX() + boxes[0].rect.fLeft);
    }
}

// A click lands on the character drawn under it: the hit test uses the origin the text is drawn at.
TEST_F (EditorFixture, APointLeftOfAGlyphsMiddleIsBeforeItAndRightOfItAfter)
{
    // Narrow and wide letters are mixed so that a hit test working from an average width would
    // miss.
    editor.setText ("iWiilW");
    const auto& paragraph = *editor.getParagraph()->getParagraph();
    for (int k = 0; k < editor.getTotalNumChars(); ++k)
    {
        const auto boxes = const_cast<skia::textlayout::Paragraph&> (paragraph).getRectsForRange (
            unsigned (k), unsigned (k + 1), skia::textlayout::RectHeightStyle::kTight,
            skia::textlayout::RectWidthStyle::kTight);
        ASSERT_EQ (boxes.size(), 1u);
        const SkRect drawn = boxes[0].rect.makeOffset (editor.getTextX(), editor.getTextY());
        const float y = drawn.centerY();
        // The points at 0.3 and 0.7 of the width keep clear of the middle, where rounding could
        // tip the answer either way. For the first letter they give 0 and 1.
        EXPECT_EQ (editor.charIndexAt (drawn.fLeft + drawn.width() * 0.3f, y), k) << "glyph " << k;
        EXPECT_EQ (editor.charIndexAt (drawn.fLeft + drawn.width() * 0.7f, y), k + 1) << "glyph " << k;
    }
}

TEST_F (EditorFixture, ALongTextScrollsToKeepTheCaretInView)
{
    editor.setSize (100, 24);
    // The right limit mirrors the left: the width less 2 pixels on both sides and the text inset
    // of 7, so 100 - 4 - 7 = 89.
    const float right = 100 - 2 * 2 - 7;
    editor.setText (String::repeatedString ("W", 40));
    editor.moveCaret (40, false);
    const SkRect atEnd = editor.getPainter()->data.read().caret;
    // Forty wide letters do not fit, so the start of the text is pushed out past the left edge to
    // bring the caret back to the limit.
    EXPECT_LT (editor.getTextX(), 0.0f);
    EXPECT_NEAR (atEnd.fLeft, right, 0.01f) << "the caret stops at the right limit";

    editor.keyPressed (key (KeyPress::homeKey));
    EXPECT_NEAR (editor.getPainter()->data.read().caret.fLeft, 7.0f, 0.01f) << "and at 7 on the left";

    editor.keyPressed (key (KeyPress::endKey));
    // 38 of the 40 letters go, which leaves two that fit. The scroll offset must then be given up,
    // or the short text would stay shifted to the left.
    for (int i = 0; i < 38; ++i)
        editor.keyPressed (key (KeyPress::backspaceKey));
    EXPECT_EQ (editor.getText(), "WW");
    EXPECT_FLOAT_EQ (editor.getTextX(), 7.0f) << "a short text goes back to the left inset";
}

TEST_F (EditorFixture, PasswordModeShowsBulletsAndOffersNoCopy)
{
    editor.setPasswordMode (true);
    // The literal is split because a hex escape takes in as many hex digits as follow it: unsplit,
    // the "c" of "cret" would become part of \xa9.
    editor.setText (String::fromUTF8 ("s\xc3\xa9"
                                      "cret"));
    // Six bullets of three bytes each, one for each character: the accented letter takes two bytes
    // in the text and still shows one bullet.
    EXPECT_EQ (shown (editor), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    editor.selectAll();
    // Both keys count as handled although nothing reaches the clipboard. The cut also empties the
    // editor, so the menu below is built for an empty password field.
    EXPECT_TRUE (editor.keyPressed (key ('c', ctrl)));
    EXPECT_TRUE (editor.keyPressed (key ('x', ctrl)));
    EXPECT_EQ (clipboard.copies, 0);
    EXPECT_EQ (editor.getText(), "") << "cut still deletes";

    std::vector<int> ids;
    const PopupMenu menu = editor.createContextMenu();
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        ids.push_back (it.getItem().itemID);
    // Paste, Delete, the separator and Select All. Cut and Copy are left out of a password field's
    // menu altogether, not greyed.
    EXPECT_EQ (ids, (std::vector<int> { 4101, 4098, 0, 4102 }));
}

TEST_F (EditorFixture, MenuItemsAndWhatTheyDo)
{
    start ("one two", 0, 3);
    struct Item
    {
        int id;
        std::string text;
        bool enabled;
    };
    std::vector<Item> items;
    const PopupMenu menu = editor.createContextMenu();
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text.toStdString(), it.getItem().isEnabled });
    // The loop below indexes the expected list by the number of items found, so another count must
    // stop the test here. The iterator reports the separator as an item with id 0 and no text.
    ASSERT_EQ (items.size(), 6u);
    const Item want[] = { { 4099, "Cut", true },    { 4100, "Copy", true }, { 4101, "Paste", true },
                          { 4098, "Delete", true }, { 0, "", true },        { 4102, "Select All", true } };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, want[i].id);
        EXPECT_EQ (items[i].text, want[i].text);
    }

    // The commands form one chain, each working on what the last one left. The cut leaves " two"
    // with the caret at 0, the trimmed paste goes in front of it, and the resulting 10 characters
    // are what Select All covers.
    editor.performMenuItem (TKVTextEditor::cutItem);
    EXPECT_EQ (editor.getText(), " two");
    EXPECT_EQ (clipboard.text, "one");
    clipboard.text = "  pasted \t";
    editor.performMenuItem (TKVTextEditor::pasteItem);
    EXPECT_EQ (editor.getText(), "pasted two") << "the pasted text is trimmed";
    editor.performMenuItem (TKVTextEditor::selectAllItem);
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 10));
    editor.performMenuItem (TKVTextEditor::copyItem);
    EXPECT_EQ (clipboard.text, "pasted two");
    editor.performMenuItem (TKVTextEditor::deleteItem);
    EXPECT_EQ (editor.getText(), "");

    // Nothing selected: Copy is greyed.
    const PopupMenu after = editor.createContextMenu();
    for (PopupMenu::MenuItemIterator it (after); it.next();)
        if (it.getItem().itemID == TKVTextEditor::copyItem)
        {
            EXPECT_FALSE (it.getItem().isEnabled);
        }
}

TEST_F (EditorFixture, AnUnfocusedEmptyEditorShowsItsPlaceholder)
{
    editor.setTextToShowWhenEmpty ("Preset name", 0x80ffffff);
    EXPECT_EQ (shown (editor), "Preset name");
    // The placeholder is only drawn. It does not count as text, so the length stays 0 and the
    // caret does not move to its end.
    EXPECT_EQ (editor.getTotalNumChars(), 0);
    EXPECT_EQ (editor.getCaretRectangle().getX(), 7) << "the caret stays at the start";
    editor.insertTextAtCaret ("x");
    EXPECT_EQ (shown (editor), "x");
    editor.keyPressed (key (KeyPress::backspaceKey));
    EXPECT_EQ (shown (editor), "Preset name");
}

TEST_F (EditorFixture, ReturnAndEscapeSignalAndAnswerTheConsumeFlag)
{
    struct Counter : TKVSignals::Trackable
    {
        int returns = 0, escapes = 0;
        void onReturn() { ++returns; }
        void onEscape() { ++escapes; }
    } counter;
    editor.returnPressed.connect (&counter, &Counter::onReturn);
    editor.escapePressed.connect (&counter, &Counter::onEscape);
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::returnKey)));
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::escapeKey)));
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::returnKey, shift))) << "shift+Return is no Return";
    // The flag changes only what keyPressed returns. The signals still fire, which is why both
    // counters end at 2: one press before this line and one after it, with shift+Return not
    // counted.
    editor.setConsumeReturnAndEscape (false);
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::returnKey)));
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::escapeKey)));
    EXPECT_EQ (counter.returns, 2);
    EXPECT_EQ (counter.escapes, 2);
    EXPECT_EQ (editor.getText(), "");
}

TEST_F (EditorFixture, AccessibilityReadsTheEditor)
{
    editor.setText ("abc def");
    editor.setHighlightedRegion ({ 1, 3 });
    // JUCE hands out handlers only for components on the desktop; ask the editor directly.
    const auto owned = editor.createAccessibilityHandler();
    auto* handler = owned.get();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), AccessibilityRole::editableText);
    // The interface belongs to the handler, so the handler must be kept while it is used. It
    // answers from the editor's present state: the new text and the password mode set further down
    // show through this same pointer.
    auto* text = handler->getTextInterface();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getTotalNumCharacters(), 7);
    EXPECT_EQ (text->getSelection(), Range<int> (1, 3));
    EXPECT_EQ (text->getTextInsertionOffset(), 3);
    EXPECT_EQ (text->getText ({ 4, 7 }), "def");
    EXPECT_FALSE (text->isReadOnly());
    text->setSelection ({ 0, 3 });
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 3));
    text->setText ("new");
    EXPECT_EQ (editor.getText(), "new");
    editor.setPasswordMode (true);
    EXPECT_TRUE (text->isDisplayingProtectedText());
    // A screen reader gets one bullet for each character of "new", as the eye does, and not the
    // text itself.
    EXPECT_EQ (text->getText ({ 0, 3 }), String::fromUTF8 ("\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"));
}

TEST_F (EditorFixture, ResetCaretAndRemoveInset)
{
    start ("abcdef", 2, 5);
    // Resetting drops the selection along with the caret; a selection kept from 2 to 5 would no
    // longer touch the caret at 0.
    editor.resetCaret();
    EXPECT_EQ (editor.getCaretPosition(), 0);
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (0, 0));
    const SkRect field = editor.getPainter()->data.read().field;
    // The field is the 200 x 24 editor less an inset of 2 on each side.
    EXPECT_EQ (field, SkRect::MakeLTRB (2, 2, 198, 22));
    editor.removeInset();
    EXPECT_EQ (editor.getInset(), 0);
    EXPECT_EQ (editor.getPainter()->data.read().field, SkRect::MakeLTRB (0, 0, 200, 24));
    // The caret's top lies 3 pixels inside the field, so it moves with the inset: 2 + 3 = 5
    // before, 0 + 3 = 3 now.
    EXPECT_EQ (editor.getCaretRectangle().getY(), 3);
}

TEST (LabelledEditor, WrapsItsOwnEditorWithTheRegularFaceAt18)
{
    // This test has no fixture, so it starts JUCE itself, ahead of the component, which is then
    // destroyed first.
    ScopedJuceInitialiser_GUI gui;
    TKVTextEditorWithLabel labelled ({ 150, 24 }, "Name", 60, { 4, 3 }, true);
    // The editor's size is given and the whole grows around it: label 60, gap 4 and editor 150
    // make 214 across, and the vertical gap of 3 is added above and below to make 30.
    EXPECT_EQ (labelled.getWidth(), 60 + 4 + 150);
    EXPECT_EQ (labelled.getHeight(), 24 + 2 * 3);
    EXPECT_EQ (labelled.getEditor().getBounds(), Rectangle<int> (64, 3, 150, 24));
    EXPECT_EQ (labelled.getEditor().getFont().fontId, kTextRegular);
    EXPECT_EQ (labelled.getEditor().getFont().size, 18.0f);
    EXPECT_EQ (&labelled.getChild(), &labelled.getEditor());
    // The label's area ends where the gap begins, at 60, and has the editor's top and height, so
    // both stand on one line.
    EXPECT_EQ (labelled.getPainter()->labelArea, Rectangle<int> (0, 3, 60, 24));
    EXPECT_TRUE (labelled.getPainter()->optional);
    EXPECT_EQ (labelled.getEditor().getParentComponent(), &labelled);
}
