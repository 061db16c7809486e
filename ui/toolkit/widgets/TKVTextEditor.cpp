/*
 * A single-line text field drawn with Skia, split into an editor that holds text, caret and
 * selection and a Painter that draws from published copies. Edits go through insertTextAtCaret()
 * and selections are extended by moveCaret(); both call setCaret(), which runs rebuildText() to
 * refresh the layout when the shown text changed and to scroll the caret into view.
 * publishPainterData() turns that state into rectangles for paint(). Code that changes the
 * selection after setCaret() must publish again, because setCaret() has published the old one.
 * updateFrame() repaints on request, and on each call while the field has focus.
 */
#include "ui/toolkit/widgets/TKVTextEditor.h"

#include "ui/toolkit/system/TKVClipboard.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkRRect.h"

#include <cmath>
#include <utility>

namespace juce
{
namespace tl = skia::textlayout;

namespace
{
// Text starts this far from the left edge when it is not scrolled, and rebuildText() keeps the
// caret from going left of it.
constexpr float leftInset = 7.0f;

// Rounds position and size separately, so the 2 pixel caret stays 2 wide wherever it falls: left
// 7.4 and right 9.4 give x 7, width 2.
Rectangle<int> rounded (const SkRect& r)
{
    return { roundToInt (r.fLeft), roundToInt (r.fTop), roundToInt (r.width()), roundToInt (r.height()) };
}

// The letter must be passed in upper case; the key code is raised to match, so 'c' and 'C' both
// count. Codes from 0x10000 up are turned away before the conversion.
bool isLetter (const KeyPress& key, juce_wchar letter)
{
    const int code = key.getKeyCode();
    return code < 0x10000 && CharacterFunctions::toUpperCase (juce_wchar (code)) == letter;
}

// Accessibility reads the editor through its text-input answers, in screen coordinates.
class TextInterface : public AccessibilityTextInterface
{
public:
    explicit TextInterface (TKVTextEditor& e) : editor (e) {}

    bool isDisplayingProtectedText() const override { return editor.isPasswordMode(); }
    bool isReadOnly() const override { return editor.isReadOnly(); }
    int getTotalNumCharacters() const override { return editor.getTotalNumChars(); }
    Range<int> getSelection() const override { return editor.getHighlightedRegion(); }
    void setSelection (Range<int> r) override { editor.setHighlightedRegion (r); }
    int getTextInsertionOffset() const override { return editor.getCaretPosition(); }
    String getText (Range<int> r) const override
    {
        // One bullet per character, so the length still agrees with the offsets reported elsewhere
        // while the characters stay hidden.
        if (editor.isPasswordMode())
            return String::repeatedString (String::charToString (0x2022), editor.getTextInRange (r).length());
        return editor.getTextInRange (r);
    }
    void setText (const String& text) override
    {
        if (editor.isReadOnly())
            return;
        // Selecting everything first makes the insertion a replacement, so it emits textChanged
        // just as typing does.
        editor.setHighlightedRegion ({ 0, editor.getTotalNumChars() });
        editor.insertTextAtCaret (text);
    }
    RectangleList<int> getTextBounds (Range<int> r) const override
    {
        RectangleList<int> out;
        for (const auto& box : editor.getTextBounds (r))
            out.add (editor.localAreaToGlobal (box));
        return out;
    }
    int getOffsetAtPoint (Point<int> p) const override
    {
        // The null source component means the point is in screen coordinates.
        return editor.getCharIndexForPoint (editor.getLocalPoint (nullptr, p));
    }

private:
    TKVTextEditor& editor;
};
} // namespace

TKVTextEditor::TKVTextEditor() : mPainter (std::make_shared<Painter>())
{
    setMouseCursor (MouseCursor::IBeamCursor);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setPainter (mPainter);
    // Makes the first updateFrame() publish and repaint even without focus.
    mNeedsUpdate.store (true);
}

TKVTextEditor::~TKVTextEditor() = default;

//==============================================================================
void TKVTextEditor::setText (const String& newText)
{
    // The caret and selection are clamped before rebuildText(), which measures at the caret. With
    // caret 5 in "hello", setting "hi" moves it to 2. The selection end is clamped against the new
    // start, so start <= end still holds. textChanged is not emitted here, only for edits made by
    // insertTextAtCaret().
    mText = newText;
    const int n = mText.length();
    mCaret = jlimit (0, n, mCaret);
    mSelectionStart = jlimit (0, n, mSelectionStart);
    mSelectionEnd = jlimit (mSelectionStart, n, mSelectionEnd);
    rebuildText();
    markDirty();
}

void TKVTextEditor::setFont (const TKVFontSpec& spec)
{
    mFont = spec;
    // Nothing is laid out yet; the flag makes the next rebuildText() replace the paragraph even if
    // text and colour are the same.
    mFontChanged = true;
}

void TKVTextEditor::setTextToShowWhenEmpty (const String& placeholder, SkColor colour)
{
    mPlaceholder = placeholder;
    mPlaceholderColour = colour;
    rebuildText();
    markDirty();
}

void TKVTextEditor::setPasswordMode (bool password)
{
    mPasswordMode = password;
    rebuildText();
    markDirty();
}

void TKVTextEditor::setReadOnly()
{
    mReadOnly = true;
    rebuildText();
    markDirty();
}

void TKVTextEditor::removeInset()
{
    if (mInset == 0)
        return;
    mInset = 0;
    rebuildText();
    markDirty();
}

void TKVTextEditor::resetCaret()
{
    mDragSide = 0;
    mCaret = 0;
    mPainter->blinkReset.store (1);
    collapseSelection();
    publishPainterData();
    markDirty();
}

void TKVTextEditor::setParagraph (std::shared_ptr<TKVParagraph> paragraph)
{
    mParagraph = std::move (paragraph);
    // The editor goes on measuring with mParagraph, while the painter is handed the result of
    // copyLaidOut(), or null when there is no paragraph.
    mPainter->paragraph.store (mParagraph != nullptr ? mParagraph->copyLaidOut() : nullptr);
}

void TKVTextEditor::collapseSelection()
{
    mSelectionStart = mSelectionEnd = mCaret;
}

//==============================================================================
void TKVTextEditor::rebuildText()
{
    // Masking keeps one bullet for each character, so caret and selection indices into mText also
    // fit the shown string.
    String shown = mPasswordMode ? String::repeatedString (String::charToString (0x2022), mText.length()) : mText;
    SkColor colour = findColour (TextEditor::textColourId);
    // The placeholder appears only without focus, which is why focusGained() and focusLost() both
    // rebuild.
    if (! hasKeyboardFocus (false) && mPlaceholder.isNotEmpty() && mText.isEmpty())
    {
        shown = mPlaceholder;
        colour = mPlaceholderColour;
    }

    // Caret moves come through here too, so the paragraph is replaced only when something visible
    // changed. After this block mParagraph is never null, which the code below relies on.
    if (mFontChanged || shown != mShownText || colour != mShownColour || mParagraph == nullptr)
    {
        auto paragraph = std::make_shared<TKVParagraph>();
        paragraph->reset (false);
        if (shown.isNotEmpty())
        {
            TKVFontSpec spec = mFont;
            // The size is fixed here and overrides the one given to setFont().
            spec.size = 14.5f;
            spec.font.setSize (14.5f);
            spec.textColour = colour;
            paragraph->addText (shown.toStdString(), spec);
            // A width far beyond the field keeps ordinary text on one line; what does not fit is
            // reached by scrolling mTextX.
            paragraph->layout (10000.0f);
        }
        mShownText = shown;
        mShownColour = colour;
        mFontChanged = false;
        setParagraph (std::move (paragraph));
    }

    if (mParagraph->isLaidOut())
    {
        // Scrolling changes mTextX as little as it can to keep the caret between leftInset and
        // limit. In a field 200 wide with inset 5, limit is 200 - 10 - 7 = 183. A caret at 250 in
        // the text with s = 7 would land at 257, so s becomes 183 - 250 = -67. Moving the caret
        // back to 20 puts it at -47, so s becomes 7 - 20 = -13.
        const float limit = float (getWidth() - 2 * mInset) - leftInset;
        const float x = caretOffset (mCaret);
        const float textWidth = mParagraph->getParagraph()->getLongestLine();
        float s = mTextX;
        if (limit < x + s)
            s = limit - x;
        else if (x + s < leftInset)
            s = leftInset - x;
        else if (limit > textWidth + s)
            s = limit - leftInset < textWidth ? limit - textWidth : leftInset;
        mTextX = s;
    }
    else
        mTextX = leftInset;
    mTextY = 3.0f;
    publishPainterData();
}

// Distance from the text's origin to the caret, without mTextX. It is taken from the box of the
// character before the caret: index 3 asks for the range 2 to 3. Index 0 and text without a layout
// give 0.
float TKVTextEditor::caretOffset (int index) const
{
    if (index <= 0 || mParagraph == nullptr || ! mParagraph->isLaidOut())
        return 0.0f;
    const auto boxes = mParagraph->getParagraph()->getRectsForRange (
        unsigned (index - 1), unsigned (index), tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    if (boxes.empty())
        return 0.0f;
    // The edge after the character in reading order: the left one in right-to-left text.
    const auto& box = boxes.front();
    return box.direction == tl::TextDirection::kRtl ? box.rect.fLeft : box.rect.fRight;
}

// Unlike caretOffset(), this includes the scroll offset, so the result is in the component's
// coordinates and goes stale when mTextX changes. Empty or reversed ranges give an empty
// rectangle.
SkRect TKVTextEditor::rangeBox (int start, int end) const
{
    if (mParagraph == nullptr || ! mParagraph->isLaidOut() || start < 0 || end <= start)
        return SkRect::MakeEmpty();
    const auto boxes = mParagraph->getParagraph()->getRectsForRange (
        unsigned (start), unsigned (end), tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    return boxes.empty() ? SkRect::MakeEmpty() : boxes.front().rect.makeOffset (mTextX, mTextY);
}

// Call this after any change to the caret, selection, underlines or scroll offset; paint() sees
// only what was written here. It measures with the current paragraph, so a change of text needs
// rebuildText() first.
void TKVTextEditor::publishPainterData()
{
    const float inset = float (mInset), w = float (getWidth()), h = float (getHeight());
    auto data = mPainter->data.write();
    // A caret and a highlight are never shown together.
    data->showCaret = ! mReadOnly && mSelectionStart == mSelectionEnd;
    data->textX = mTextX;
    data->textY = mTextY;
    data->field = SkRect::MakeLTRB (inset, inset, w - inset, h - inset);
    const float left = mTextX + caretOffset (mCaret);
    // At height 30 with inset 5 and mTextY 3, the caret runs from 8 to 30 - 5 - 6 + 3 = 22.
    data->caret = SkRect::MakeLTRB (left, inset + mTextY, left + 2.0f, h - inset - 6.0f + mTextY);
    data->selection = rangeBox (mSelectionStart, mSelectionEnd);
    // addRect() appends, so bars from an earlier publish have to be cleared first.
    data->underlines.reset();
    for (const auto& range : mUnderlines)
    {
        const SkRect box = rangeBox (range.getStart(), range.getEnd());
        if (! box.isEmpty())
            data->underlines.addRect (SkRect::MakeLTRB (box.fLeft, box.fBottom - 2.0f, box.fRight, box.fBottom));
    }
}

int TKVTextEditor::charIndexAt (float x, float y) const
{
    if (mParagraph == nullptr || ! mParagraph->isLaidOut())
        return 0;
    // The same origin the painter draws the text at.
    const auto hit = mParagraph->getParagraph()->getGlyphPositionAtCoordinate (x - mTextX, y - mTextY);
    // Clamped to the real text, because the paragraph may be showing the placeholder: with mText
    // empty, a click anywhere on it gives 0.
    return jlimit (0, mText.length(), int (hit.position));
}

//==============================================================================
void TKVTextEditor::setCaret (int index)
{
    mCaret = jlimit (0, mText.length(), index);
    mPainter->blinkReset.store (1);
    rebuildText();
    markDirty();
}

// With extend, one end of the selection follows the caret and the other stays put. mDragSide
// remembers which one moves: 0 not chosen yet, 1 the start, 2 the end. It has to persist between
// calls so that a drag keeps its anchor, and is reset to 0 wherever a new selection begins.
void TKVTextEditor::moveCaret (int index, bool extend)
{
    if (! extend)
    {
        mDragSide = 0;
        setCaret (index);
        collapseSelection();
    }
    else
    {
        setCaret (index);
        // The end nearer the caret is picked, the later one on a tie. With 3 to 7 selected and the
        // caret going to 4, the distances are 1 and 3, so the start moves and 4 to 7 remains.
        if (mDragSide == 0)
            mDragSide = std::abs (mSelectionStart - mCaret) < std::abs (mSelectionEnd - mCaret) ? 1 : 2;
        if (mDragSide == 1)
        {
            // The caret has reached or crossed the anchor, so the ends swap roles: moving the
            // start of 4 to 7 on to 9 gives 7 to 9, with the end now moving. This keeps start <=
            // end.
            if (mCaret >= mSelectionEnd)
            {
                mDragSide = 2;
                mSelectionStart = mSelectionEnd;
                mSelectionEnd = mCaret;
            }
            else
                mSelectionStart = mCaret;
        }
        else if (mCaret < mSelectionStart)
        {
            mDragSide = 1;
            mSelectionEnd = mSelectionStart;
            mSelectionStart = mCaret;
        }
        else
            mSelectionEnd = mCaret;
    }
    publishPainterData();
    markDirty();
}

// Replaces the selection, or inserts at it when it is empty. Replacing 1 to 3 of "hello" with "XY"
// gives "hXYlo" and the caret at 3. mReadOnly is not looked at here, so callers test it first.
void TKVTextEditor::insertTextAtCaret (const String& text)
{
    const int start = jlimit (0, mText.length(), mSelectionStart);
    const int end = jlimit (start, mText.length(), mSelectionEnd);
    mText = mText.substring (0, start) + text + mText.substring (end);
    mDragSide = 0;
    mSelectionStart = mSelectionEnd = start; // the old selection is gone
    // This lays out the new text before textChanged goes out; the rebuild after the emit takes in
    // anything changed during it.
    setCaret (start + text.length());
    collapseSelection();
    publishPainterData();
    textChanged.emit();
    rebuildText();
}

// Deleting is inserting an empty string over the selection, so it emits textChanged as well. With
// nothing selected it does nothing and emits nothing.
void TKVTextEditor::deleteSelection()
{
    if (mReadOnly || mSelectionStart == mSelectionEnd)
        return;
    setCaret (mSelectionStart);
    insertTextAtCaret ({});
}

void TKVTextEditor::copy()
{
    if (mPasswordMode)
        return;
    const String selected = getTextInRange (getHighlightedRegion());
    if (selected.isNotEmpty())
        TKVClipboard::copy (selected);
}

void TKVTextEditor::paste()
{
    if (mReadOnly)
        return;
    // Space around the pasted text is dropped. A clipboard holding only whitespace counts as empty
    // and leaves the selection in place.
    const String text = TKVClipboard::paste().trim();
    if (text.isNotEmpty())
        insertTextAtCaret (text);
}

void TKVTextEditor::selectAll()
{
    mDragSide = 0;
    // Anchors at the end and extends back to 0, so the caret finishes at the start and long text
    // is scrolled to its beginning.
    setCaret (mText.length());
    collapseSelection();
    moveCaret (0, true);
}

//==============================================================================
bool TKVTextEditor::isTextInputActive() const
{
    return ! mReadOnly && isEnabled();
}

Range<int> TKVTextEditor::getHighlightedRegion() const
{
    return { mSelectionStart, mSelectionEnd };
}

void TKVTextEditor::setHighlightedRegion (const Range<int>& range)
{
    // A fresh anchor at the range's start, then an extension to its end, where the caret stays.
    mDragSide = 0;
    setCaret (range.getStart());
    collapseSelection();
    publishPainterData();
    markDirty();
    moveCaret (range.getEnd(), true);
}

void TKVTextEditor::setTemporaryUnderlining (const Array<Range<int>>& ranges)
{
    // The ranges are kept as indices and turned into boxes at each publish, so the bars follow the
    // text when it scrolls. focusLost() discards them.
    mUnderlines = ranges;
    publishPainterData();
    markDirty();
}

String TKVTextEditor::getTextInRange (const Range<int>& range) const
{
    const int n = mText.length();
    // Out-of-range ends are cut back: 2 to 50 of "hello" gives "llo".
    const int start = jlimit (0, n, range.getStart());
    return mText.substring (start, jlimit (start, n, range.getEnd()));
}

// The index is ignored. The answer is the current caret, computed as in publishPainterData() and
// rounded to whole pixels.
Rectangle<int> TKVTextEditor::getCaretRectangleForCharIndex (int) const
{
    const float left = mTextX + caretOffset (mCaret);
    const float inset = float (mInset);
    return rounded (SkRect::MakeLTRB (left, inset + mTextY, left + 2.0f, float (getHeight()) - inset - 6.0f + mTextY));
}

int TKVTextEditor::getCharIndexForPoint (Point<int> point) const
{
    return charIndexAt (float (point.x), float (point.y));
}

RectangleList<int> TKVTextEditor::getTextBounds (Range<int> range) const
{
    RectangleList<int> out;
    const SkRect box = rangeBox (range.getStart(), range.getEnd());
    if (box.width() > 0.0f && box.height() > 0.0f)
        out.add (rounded (box));
    return out;
}

//==============================================================================
void TKVTextEditor::mouseDown (const MouseEvent& event)
{
    if (mIgnoreMouse)
        return;
    if (event.mods.isPopupMenu())
    {
        PopupMenu::dismissAllActiveMenus();
        const Point<int> at = event.getScreenPosition();
        // Set before the menu appears, so that focusLost() can tell focus taken by the menu from a
        // real loss.
        mMenuOpen = true;
        createContextMenu().showMenuAsync (PopupMenu::Options()
                                               .withTargetScreenArea ({ at.x, at.y, 0, 0 })
                                               .withMaximumNumColumns (1)
                                               .withStandardItemHeight (22),
                                           [safe = SafePointer<TKVTextEditor> (this)] (int result) {
                                               if (auto* editor = safe.getComponent())
                                                   editor->menuClosed (result);
                                           });
        return;
    }
    // In select-all mode a plain click leaves the selection made by focusGained() as it is.
    if (! mSelectAllMode)
        moveCaret (charIndexAt (event.position.x, event.position.y), event.mods.isShiftDown());
}

PopupMenu TKVTextEditor::createContextMenu() const
{
    PopupMenu menu;
    // A password offers neither Cut nor Copy, in line with copy() refusing to act.
    if (! mPasswordMode)
    {
        menu.addItem (cutItem, "Cut", ! mReadOnly);
        menu.addItem (copyItem, "Copy", mSelectionStart != mSelectionEnd);
    }
    menu.addItem (pasteItem, "Paste", ! mReadOnly);
    menu.addItem (deleteItem, "Delete", ! mReadOnly);
    menu.addSeparator();
    menu.addItem (selectAllItem, "Select All");
    return menu;
}

void TKVTextEditor::menuClosed (int itemId)
{
    // Cleared before the action and the delayed check, since focusLost() would otherwise just
    // record the loss again. A menu dismissed without a choice returns 0, for which
    // performMenuItem() has no case.
    mMenuOpen = false;
    performMenuItem (itemId);
    // The window gets its focus back shortly after the menu's; when it does not, the loss counts.
    if (mFocusLostToMenu)
        Timer::callAfterDelay (250, [safe = SafePointer<TKVTextEditor> (this)] {
            auto* editor = safe.getComponent();
            // The exchange consumes the flag, so a postponed loss is handled once at most. If
            // focusGained() has already taken it, or focus is back by now, nothing happens.
            if (editor != nullptr && std::exchange (editor->mFocusLostToMenu, false)
                && ! editor->hasKeyboardFocus (false))
                editor->focusLost (focusChangedDirectly);
        });
}

void TKVTextEditor::performMenuItem (int itemId)
{
    switch (itemId)
    {
        case cutItem:
            copy();
            deleteSelection();
            break;
        case deleteItem: deleteSelection(); break;
        case copyItem: copy(); break;
        case pasteItem: paste(); break;
        case selectAllItem: selectAll(); break;
        default: break;
    }
}

void TKVTextEditor::mouseDrag (const MouseEvent& event)
{
    if (mIgnoreMouse || event.mods.isPopupMenu())
        return;
    // mouseDown() has set the anchor, so the drag only extends from it.
    moveCaret (charIndexAt (event.position.x, event.position.y), true);
}

void TKVTextEditor::mouseUp (const MouseEvent& event)
{
    if (mIgnoreMouse || event.mods.isPopupMenu() || event.mouseWasDraggedSinceMouseDown() || mSelectAllMode)
        return;
    // Only the caret is set; a selection made by Shift-click or double-click survives the button's
    // release.
    setCaret (charIndexAt (event.position.x, event.position.y));
}

// Two clicks select a word, three or more the whole text. Without a layout the word range falls
// back to everything.
void TKVTextEditor::mouseDoubleClick (const MouseEvent& event)
{
    if (mIgnoreMouse)
        return;
    if (event.getNumberOfClicks() >= 3)
    {
        selectAll();
        return;
    }
    if (event.getNumberOfClicks() != 2)
        return;
    int start = 0, end = mText.length();
    if (mParagraph != nullptr && mParagraph->isLaidOut())
    {
        const auto word = mParagraph->getParagraph()->getWordBoundary (
            unsigned (charIndexAt (event.position.x, event.position.y)));
        start = int (word.start);
        end = int (word.end);
    }
    // Anchored at the word's end and extended to its start: in "foo bar", a double-click at index
    // 5 selects 4 to 7 and leaves the caret at 4.
    moveCaret (jmax (start, end), false);
    moveCaret (start, true);
}

//==============================================================================
bool TKVTextEditor::handleEditKey (const KeyPress& key)
{
    const ModifierKeys mods = key.getModifiers();
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();
    // Ctrl or Alt alone makes the arrows move by words. Both together turn off navigation,
    // Backspace and plain Delete.
    const bool word = ctrl || alt, navigate = ! (ctrl && alt);
    const int code = key.getKeyCode();
    const int n = mText.length();
    const bool empty = mSelectionStart == mSelectionEnd;

    if (navigate)
    {
        if (code == KeyPress::leftKey)
        {
            // Without Shift, an existing selection collapses to its near edge: with 2 to 5
            // selected, Left goes to 2 and Right to 5.
            int target = empty || shift ? mCaret - 1 : mSelectionStart;
            if (word)
            {
                target = 0;
                if (mParagraph != nullptr && mParagraph->isLaidOut())
                {
                    // Whitespace before the caret is skipped first, then the word ending there
                    // gives the target. In "foo bar " with caret 8, i drops to 7 and the word
                    // around index 6 starts at 4.
                    int i = mCaret;
                    while (i > 0 && CharacterFunctions::isWhitespace (mText[i - 1]))
                        --i;
                    if (i > 0)
                        target = int (mParagraph->getParagraph()->getWordBoundary (unsigned (i - 1)).start);
                }
            }
            moveCaret (target, shift);
            return true;
        }
        if (code == KeyPress::rightKey)
        {
            int target = empty || shift ? mCaret + 1 : mSelectionEnd;
            if (word)
            {
                target = n;
                if (mParagraph != nullptr && mParagraph->isLaidOut())
                {
                    // The mirror image: from 3 in "foo bar" the space is skipped to 4 and the
                    // target is that word's end, 7.
                    int i = mCaret;
                    while (i < n && CharacterFunctions::isWhitespace (mText[i]))
                        ++i;
                    if (i < n)
                        target = int (mParagraph->getParagraph()->getWordBoundary (unsigned (i)).end);
                }
            }
            moveCaret (target, shift);
            return true;
        }
        if (code == KeyPress::homeKey || ((code == KeyPress::upKey || code == KeyPress::pageUpKey) && ! word))
        {
            moveCaret (0, shift);
            return true;
        }
        if (code == KeyPress::endKey || ((code == KeyPress::downKey || code == KeyPress::pageDownKey) && ! word))
        {
            moveCaret (n, shift);
            return true;
        }
    }

    if ((ctrl && isLetter (key, 'C')) || (ctrl && code == KeyPress::insertKey))
    {
        copy();
        return true;
    }
    // Must come before the plain Delete test below, which ignores Shift and would delete without
    // copying.
    if ((ctrl && isLetter (key, 'X')) || (shift && code == KeyPress::deleteKey))
    {
        copy();
        deleteSelection();
        return true;
    }
    if ((ctrl && isLetter (key, 'V')) || (shift && code == KeyPress::insertKey))
    {
        paste();
        return true;
    }
    if (navigate && code == KeyPress::backspaceKey)
    {
        // With nothing selected, the neighbouring character is selected first and then deleted:
        // caret 3 removes 2 to 3. Delete does the same with the character after the caret.
        if (empty && mCaret > 0)
        {
            mSelectionStart = mCaret - 1;
            mSelectionEnd = mCaret;
        }
        deleteSelection();
        return true;
    }
    if (navigate && code == KeyPress::deleteKey)
    {
        if (empty && mCaret < n)
        {
            mSelectionStart = mCaret;
            mSelectionEnd = mCaret + 1;
        }
        deleteSelection();
        return true;
    }
    if (ctrl && isLetter (key, 'A'))
    {
        selectAll();
        return true;
    }
    return false;
}

bool TKVTextEditor::keyPressed (const KeyPress& key)
{
    // The check for a host that pastes twice never applies here: that host has no Linux build.
    const bool ctrl = key.getModifiers().isCtrlDown();
    // A read-only field still answers Ctrl+C and Ctrl+A; other keys are left for the parent
    // component.
    if (mReadOnly && ! (ctrl && (isLetter (key, 'C') || isLetter (key, 'A'))))
        return false;
    if (handleEditKey (key))
        return true;

    const ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == KeyPress::returnKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        returnPressed.emit();
        publishPainterData();
        markDirty();
        // When this is false, Return and Escape still emit their signals but also travel on to the
        // parent, which may act on them too.
        return mConsumeReturnAndEscape;
    }
    if (key.getKeyCode() == KeyPress::escapeKey)
    {
        escapePressed.emit();
        publishPainterData();
        markDirty();
        return mConsumeReturnAndEscape;
    }
    const juce_wchar c = key.getTextCharacter();
    // Control characters are below 32, so Return with a modifier is not inserted as text.
    if (c >= 32)
    {
        insertTextAtCaret (String::charToString (c));
        return true;
    }
    return false;
}

//==============================================================================
void TKVTextEditor::focusGained (FocusChangeType)
{
    // Focus coming back from the context menu must not select everything again, as that would undo
    // what the menu item did. The exchange runs only in select-all mode; otherwise the timer in
    // menuClosed() clears the flag.
    if (mSelectAllMode && ! std::exchange (mFocusLostToMenu, false))
    {
        mDragSide = 0;
        setCaret (0);
        collapseSelection();
        publishPainterData();
        markDirty();
        moveCaret (mText.length(), true);
    }
    mPainter->blinkReset.store (1);
    rebuildText();
    mNeedsUpdate.store (true);
}

void TKVTextEditor::focusLost (FocusChangeType)
{
    // Only noted while the menu is open: the menu's action still needs the selection that the code
    // below would clear. menuClosed() calls this again later if focus does not return.
    if (mMenuOpen)
    {
        mFocusLostToMenu = true;
        return;
    }
    mUnderlines.clearQuick();
    mUnderlines.minimiseStorageOverheads();
    mDragSide = 0;
    // Caret 0 also scrolls the text back to its beginning, so an unfocused field shows the start.
    setCaret (0);
    collapseSelection();
    publishPainterData();
    rebuildText();
    mNeedsUpdate.store (true);
}

bool TKVTextEditor::updateFrame (bool force)
{
    // Read and cleared before the test, so a forced or focused update also uses up the request.
    const bool needed = mNeedsUpdate.exchange (false);
    // A focused field repaints on each call, and that drives the caret's blinking, since the phase
    // advances per paint.
    if (needed || force || hasKeyboardFocus (false))
    {
        publishPainterData();
        markDirty();
        return true;
    }
    return false;
}

std::unique_ptr<AccessibilityHandler> TKVTextEditor::createAccessibilityHandler()
{
    return std::make_unique<AccessibilityHandler> (
        *this, AccessibilityRole::editableText, AccessibilityActions(),
        AccessibilityHandler::Interfaces { std::make_unique<TextInterface> (*this) });
}

//==============================================================================
void TKVTextEditor::Painter::paint (SkCanvas* canvas)
{
    const Data& d = data.read();
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    // If the scaffold is gone the field is drawn as unfocused, without a caret.
    const bool focused = sc != nullptr && sc->geometry.focusState == 1;

    // One pixel inside the field, so the 2 pixel focus outline, centred on this frame, reaches
    // exactly to the field's edge.
    const SkRRect frame = SkRRect::MakeRectXY (d.field.makeInset (1.0f, 1.0f), 2.0f, 2.0f);
    SkPaint fill;
    fill.setAntiAlias (true);
    fill.setColor (findColour (TextEditor::backgroundColourId));
    canvas->drawRRect (frame, fill);

    SkPaint shadow;
    shadow.setAntiAlias (true);
    shadow.setStyle (SkPaint::kStroke_Style);
    shadow.setStrokeWidth (1.0f);
    shadow.setColor (SkColorSetARGB (191, 0, 0, 0));
    shadow.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (2.0f)));
    // The blurred stroke comes before the outline so that the sharp line lies on top.
    canvas->drawRRect (frame, shadow);

    SkPaint outline;
    outline.setAntiAlias (true);
    outline.setStyle (SkPaint::kStroke_Style);
    outline.setStrokeWidth (focused ? 2.0f : 1.0f);
    outline.setColor (findColour (focused ? TextEditor::focusedOutlineColourId : TextEditor::outlineColourId));
    canvas->drawRRect (frame, outline);

    // The anti-aliased clip to the frame, applied once: the content goes into a layer over the
    // frame's bounds, which the frame's shape then masks.
    const SkRect bounds = frame.getBounds();
    canvas->save();
    canvas->clipRect (bounds);
    canvas->saveLayer (&bounds, nullptr);
    if (const auto p = paragraph.load(); p != nullptr && ! p->isEmpty())
        p->paint (canvas, d.textX, d.textY);

    const SkColor textColour = findColour (TextEditor::textColourId);
    if (! d.selection.isEmpty())
    {
        SkPaint highlight;
        highlight.setAntiAlias (true);
        highlight.setColor (findColour (TextEditor::highlightColourId));
        // Drawn over the text, so the highlight colour needs transparency for the selected
        // characters to show through.
        canvas->drawRect (d.selection, highlight);
    }
    if (! d.underlines.isEmpty())
    {
        SkPaint bars;
        bars.setAntiAlias (true);
        bars.setColor (textColour);
        canvas->drawPath (d.underlines, bars);
    }
    if (focused && d.showCaret)
    {
        // Moving the caret sets blinkReset, which restarts the phase so the caret is visible at
        // once. Otherwise a cycle takes 66 paints, about half of them with the caret shown.
        if (blinkReset.exchange (0) != 0)
            phase = 0.0f;
        else
            phase = std::fmod (phase + 1.0f / 66.0f, 1.0f);
        SkPaint caret;
        caret.setAntiAlias (true);
        // The hidden half keeps the colour but sets its alpha to 0.
        caret.setColor (phase <= 0.5f ? textColour : (textColour & 0x00ffffffu));
        canvas->drawRect (d.caret, caret);
    }
    SkPaint mask;
    mask.setAntiAlias (true);
    mask.setBlendMode (SkBlendMode::kDstIn);
    canvas->drawRRect (frame, mask);
    // The first restore() draws the layer onto the canvas, the second drops the clip; they pair
    // with saveLayer() and save().
    canvas->restore();
    canvas->restore();
}
} // namespace juce
