#pragma once

#include "core/base/TKVSignals.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkRect.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVParagraph.h"

#include <atomic>
#include <memory>

namespace juce
{
// The single-line text field: caret, selection by mouse and keys, clipboard, a right-click
// menu, password bullets, a placeholder and horizontal scrolling that keeps the caret in view.
// Character indexes count code points. It answers JUCE's text-input and accessibility queries.
//
// Threads: everything on the message thread. The painter draws on the render thread from a
// geometry record (triple buffer) and its own laid-out copy of the paragraph, so the paragraph
// the editor queries never crosses threads.
class TKVTextEditor : public TKVComponent, public TextInputTarget, public TKVSignals::Trackable
{
public:
    // Menu item ids.
    enum MenuItem
    {
        deleteItem = 4098,
        cutItem = 4099,
        copyItem = 4100,
        pasteItem = 4101,
        selectAllItem = 4102
    };

    class Painter : public PainterBase
    {
    public:
        struct Data
        {
            bool showCaret = true;
            float textX = 0.0f, textY = 0.0f;
            SkRect field = SkRect::MakeEmpty();
            SkRect caret = SkRect::MakeEmpty();
            SkRect selection = SkRect::MakeEmpty();
            SkPath underlines;
        };

        // The field with its blurred edge and outline, the text, the selection, the underlines
        // and, while focused, the blinking caret (66 frames a period, visible in the first half).
        void paint (SkCanvas* canvas) override;

        QMRDataMover<Data> data;
        TKVAtomicSharedPtr<TKVParagraph> paragraph; // the painter's own copy
        std::atomic<int> blinkReset { 0 };
        float phase = 0.0f; // render thread
    };

    TKVTextEditor();
    ~TKVTextEditor() override;

    // Replaces the text without a signal; caret and selection are clamped to it.
    void setText (const String& newText);
    const String& getText() const { return mText; }
    // Used from the next rebuild on, always at size 14.5.
    void setFont (const TKVFontSpec& spec);
    const TKVFontSpec& getFont() const { return mFont; }
    void setTextToShowWhenEmpty (const String& placeholder, SkColor colour);
    void setPasswordMode (bool password);
    // There is no way back.
    void setReadOnly();
    void removeInset();
    void resetCaret();
    void setSelectAllMode (bool selectAll) { mSelectAllMode = selectAll; }
    void setConsumeReturnAndEscape (bool consume) { mConsumeReturnAndEscape = consume; }
    // Presses, drags and releases do nothing while set.
    void setIgnoreMouse (bool ignore) { mIgnoreMouse = ignore; }
    void setParagraph (std::shared_ptr<TKVParagraph> paragraph);

    bool isPasswordMode() const { return mPasswordMode; }
    bool isReadOnly() const { return mReadOnly; }
    int getInset() const { return mInset; }
    // The colour of the text as last laid out: the text colour, or the placeholder's.
    SkColor getShownColour() const { return mShownColour; }
    float getTextX() const { return mTextX; }
    float getTextY() const { return mTextY; }
    int getDragSide() const { return mDragSide; }
    const std::shared_ptr<TKVParagraph>& getParagraph() const { return mParagraph; }
    const std::shared_ptr<Painter>& getPainter() const { return mPainter; }

    // Editing.
    void setCaret (int index);
    void moveCaret (int index, bool extend);
    void deleteSelection();
    void copy();
    void paste();
    void selectAll();
    // The character index under a point in component coordinates; 0 without a laid-out text.
    int charIndexAt (float x, float y) const;
    void rebuildText();
    void publishPainterData();
    // The edit keys of the key map; true when the key was one of them.
    bool handleEditKey (const KeyPress& key);

    // juce::TextInputTarget
    bool isTextInputActive() const override;
    Range<int> getHighlightedRegion() const override;
    void setHighlightedRegion (const Range<int>& range) override;
    void setTemporaryUnderlining (const Array<Range<int>>& ranges) override;
    String getTextInRange (const Range<int>& range) const override;
    void insertTextAtCaret (const String& text) override;
    int getCaretPosition() const override { return mCaret; }
    Rectangle<int> getCaretRectangleForCharIndex (int index) const override;
    int getTotalNumChars() const override { return mText.length(); }
    int getCharIndexForPoint (Point<int> point) const override;
    RectangleList<int> getTextBounds (Range<int> range) const override;

    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void mouseDoubleClick (const MouseEvent& event) override;
    bool keyPressed (const KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    bool updateFrame (bool force) override;
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

    // The right-click menu: Cut and Copy only outside password mode.
    PopupMenu createContextMenu() const;
    // Runs a menu choice as the right-click menu does.
    void performMenuItem (int itemId);

    TKVSignals::Signal<void()> textChanged;
    TKVSignals::Signal<void()> escapePressed;
    TKVSignals::Signal<void()> returnPressed;

private:
    // The trailing edge of the character before the index inside the paragraph; 0 at 0.
    float caretOffset (int index) const;
    // The first box of the range, in component coordinates; empty when there is none.
    SkRect rangeBox (int start, int end) const;
    void collapseSelection();
    void menuClosed (int itemId);

    std::shared_ptr<Painter> mPainter;
    std::shared_ptr<TKVParagraph> mParagraph;
    bool mPasswordMode = false;
    bool mReadOnly = false;
    bool mConsumeReturnAndEscape = true;
    bool mSelectAllMode = false;
    bool mIgnoreMouse = false;
    int mInset = 2;
    float mTextX = 7.0f;
    float mTextY = 3.0f;
    int mCaret = 0;
    int mSelectionStart = 0, mSelectionEnd = 0;
    Array<Range<int>> mUnderlines;
    std::atomic<bool> mNeedsUpdate { false };
    int mDragSide = 0; // 1 the caret moves the selection start, 2 its end
    String mText;
    String mPlaceholder;
    SkColor mPlaceholderColour = 0;
    TKVFontSpec mFont { kTextItalic, 11.0f, 0xffffffff, 0, 0xff111111, 0.0f };

    // The menu's window may take the X input focus: the editor keeps caret and selection for
    // the menu's choice and catches up on the focus loss after it.
    bool mMenuOpen = false;
    bool mFocusLostToMenu = false;

    // What the current paragraph was built from, so a rebuild of the same text only scrolls.
    String mShownText;
    SkColor mShownColour = 0;
    bool mFontChanged = true;
};
} // namespace juce
