/*
 * Shows one collapsible section of the preset list: a title bar with an open/close button, and
 * below it the preset rows. Only rows that meet the visible window get a component; layoutRows
 * measures those, estimates the rest, and recycles components through mSpareRows. Opening and
 * closing pass through the controller, and layoutChanged then tells listeners that the height may
 * differ. Row mouse events arrive at onRowMouse, which loads the preset and, in a user section,
 * drives the drag overlay until onRelease asks the controller to move it. mHeights and mTops are
 * the shared geometry behind layout, hit testing and dropping.
 */
#include "ui/editor/TKVHeaderElement.h"

#include "core/TKVPresetController.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkGradientShader.h"
#include "ui/editor/TKVPresetAlert.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <algorithm>

namespace juce
{
namespace
{
const char* const closedGlyph = "\xee\x84\x94"; // U+E114 of the symbols font
const char* const openGlyph = "\xee\x84\x93"; // U+E113

std::string sectionTitle (const TKVPresetController& controller, unsigned section)
{
    const auto& sections = controller.getSections();
    return section < sections.size() ? sections[section].name.toStdString() : std::string();
}

uint32_t adjusted (const TKVSkiaComponent::Scaffold* scaffold, uint32_t colour, double amount)
{
    // A missing scaffold, or one without a look and feel, falls back to the shared one, so the
    // theme adjustment still applies.
    const auto lookAndFeel = scaffold != nullptr && scaffold->lookAndFeel ? scaffold->lookAndFeel
                                                                          : TKVLookAndFeel::getShared();
    return lookAndFeel->adjustForTheme (colour, amount);
}
} // namespace

//==============================================================================
void TKVHeaderElement::DraggableElement::Painter::paint (SkCanvas* canvas)
{
    if (lineVisible.load() == 0)
        return;
    // The scaffold is held weakly; once it is gone the width is 0 and the line has no length.
    const auto sc = scaffold.lock();
    const float w = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float y = float (lineY.load());
    SkPaint line;
    line.setAntiAlias (true);
    line.setStyle (SkPaint::kStroke_Style);
    line.setStrokeWidth (3.0f);
    line.setColor (findColour (TKVColorPalette::accentColourId));
    canvas->drawLine (0.0f, y, w, y, line);
}

TKVHeaderElement::DraggableElement::DraggableElement (const TKVPresetRowGeometry& rows)
    : mRows (rows),
      mPainter (std::make_shared<Painter>())
{
    setPainter (mPainter);
    // Lets the mouse through to the rows underneath, which deliver the drag events that steer this
    // overlay.
    setInterceptsMouseClicks (false, false);
}

TKVHeaderElement::DraggableElement::~DraggableElement() = default;

void TKVHeaderElement::DraggableElement::startDrag (unsigned position)
{
    // With fewer than two rows there is nothing to reorder, so no drag begins.
    if (position >= mRows.getRowCount() || mRows.getRowCount() < 2)
        return;
    mPosition = position;
    mDragging = true;
    setVisible (true);
}

void TKVHeaderElement::DraggableElement::endDrag()
{
    setVisible (false);
    mDragging = false;
    mPosition = 0;
    mOffset = {};
    mPainter->lineVisible.store (0);
    markDirty();
}

TKVHeaderElement::DraggableElement::DropIndex TKVHeaderElement::DraggableElement::findDropIndex() const
{
    const unsigned count = mRows.getRowCount();
    if (mPosition >= count)
        return {};
    const int dy = mOffset.y;
    // Where the dragged row's top edge would now be. The first row whose middle is not above this
    // point decides the gap.
    const int p = mRows.getRowSpan (mPosition).getStart() + dy;
    for (unsigned i = 0; i < count; ++i)
    {
        const auto span = mRows.getRowSpan (i);
        if (p <= span.getStart() + span.getLength() / 2)
        {
            // The index names a gap between rows: moving down takes the gap after the row found,
            // moving up the one before it. With rows of 40 starting at 0, dragging row 0 by 50
            // passes row 0's middle at 20, stops at row 1's at 60 and gives gap 2. The gaps on
            // either side of the dragged row would leave it in place, so they are not valid.
            const unsigned candidate = dy >= 0 ? i + 1 : i;
            return { candidate, candidate != mPosition && candidate != mPosition + 1 };
        }
    }
    return {};
}

void TKVHeaderElement::DraggableElement::updateIndicator()
{
    const auto drop = findDropIndex();
    if (drop.valid)
    {
        // Row spans are in the header's coordinates while the line is drawn in the overlay's,
        // hence the subtraction of getY. The gap after the last row has no row to ask and uses the
        // overlay's bottom edge.
        const int y = drop.index < mRows.getRowCount() ? mRows.getRowSpan (drop.index).getStart() - getY()
                                                       : getHeight();
        mPainter->lineY.store (y);
        mPainter->lineVisible.store (1);
    }
    else
        mPainter->lineVisible.store (0);
    markDirty();
}

//==============================================================================
TKVHeaderElement::Painter::Painter (const std::string& text, uint32_t titleColour, bool last)
    : lastSection (last ? 1 : 0)
{
    title.shape (text, TKVFontSpec (kTextRegular, 14.0f, titleColour, 0));
}

void TKVHeaderElement::Painter::paint (SkCanvas* canvas)
{
    const auto sc = scaffold.lock();
    const float w = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float h = sc ? float (sc->geometry.bounds.getHeight()) : 0.0f;
    const uint32_t raised = findColour (TKVColorPalette::raisedPanelColourId);

    const SkPoint points[2] = { SkPoint::Make (0.0f, 0.0f), SkPoint::Make (0.0f, float (barHeight)) };
    const SkColor colours[2] = { adjusted (sc.get(), raised, 0.1), adjusted (sc.get(), raised, 0.15) };
    SkPaint bar;
    bar.setShader (SkGradientShader::MakeLinear (points, colours, nullptr, 2, SkTileMode::kClamp));
    canvas->drawRect (SkRect::MakeWH (w, float (barHeight)), bar);

    SkPaint rule;
    rule.setColor (adjusted (sc.get(), raised, 0.25));
    // The bottom rule separates this section from the next one, so the last section goes without
    // it.
    if (lastSection == 0)
        canvas->drawRect (SkRect::MakeLTRB (0.0f, h - 1.0f, w, h), rule);
    if (open.load() != 0)
        canvas->drawRect (SkRect::MakeLTRB (0.0f, float (barHeight), w, float (barHeight + 1)), rule);

    title.draw (canvas, 0.0f, 0.0f, 20.0f, 0.0f, w, float (barHeight));
}

//==============================================================================
TKVHeaderElement::TKVHeaderElement (unsigned sectionIndex, std::shared_ptr<TKVPresetController> controller)
    : mController (std::move (controller)),
      mSectionIndex (sectionIndex),
      mButton (std::make_shared<TKVTextButton> (0, 2))
{
    const auto& sections = mController->getSections();
    const bool known = sectionIndex < sections.size();
    if (known)
    {
        mFirstIndex = sections[sectionIndex].firstIndex;
        mFactory = sections[sectionIndex].kind == 0;
        const auto listed = int (mController->getPresets().size());
        // The section may claim more presets than the list holds: first index 10, count 8 and 15
        // listed presets give 5 rows. A negative first index gives none.
        mCount = mFirstIndex >= 0 ? std::clamp (listed - mFirstIndex, 0, sections[sectionIndex].count) : 0;
    }

    mOverlay = std::make_unique<DraggableElement> (*this);

    const uint32_t textColour = findColour (TKVColorPalette::textColourId);
    mPainter = std::make_shared<Painter> (sectionTitle (*mController, sectionIndex), textColour,
                                          sectionIndex + 1 == sections.size());

    const TKVFontSpec glyphs (kSymbols, 13.0f, textColour, 1);
    mButton->setStateText (0, closedGlyph, glyphs);
    mButton->setStateText (1, openGlyph, glyphs);
    mButton->setWantsKeyboardFocus (false);
    // The button must not change its own state: applyOpen sets it, so the glyph follows the
    // section's state.
    mButton->setCyclesOnClick (false);
    mButton->setBounds (0, 0, barHeight, barHeight);
    mButton->getScaffold()->setColour (TKVTextButton::fillOn, 0);
    mButton->getScaffold()->setColour (TKVTextButton::fillOverlay, 0);
    mButton->clicked.connect (this, &TKVHeaderElement::onButtonClicked);
    addChild (mButton, true);

    // Not setOpen, which would also emit layoutChanged during construction.
    applyOpen (known && sections[sectionIndex].isOpen);

    mController->mSectionOpened.connect (this, &TKVHeaderElement::onSectionOpened);
    // The overlay becomes a child only in user sections, since factory presets cannot be
    // reordered. It is added without being shown; startDrag makes it visible.
    if (! mFactory)
        addChildComponent (*mOverlay);

    setPainter (mPainter);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
}

TKVHeaderElement::~TKVHeaderElement()
{
    if (mOverlay != nullptr)
        removeChildComponent (mOverlay.get());
}

int TKVHeaderElement::rowHeight (int position) const
{
    // A height of 0 marks a row not measured at the current width; it counts as one line until
    // layoutRows measures it.
    const int laidOut = size_t (position) < mHeights.size() ? mHeights[size_t (position)] : 0;
    return laidOut > 0 ? laidOut : TKVPresetElement::oneLineHeight();
}

int TKVHeaderElement::rowsHeight() const
{
    return mTops.empty() ? mCount * TKVPresetElement::oneLineHeight() : mTops.back();
}

void TKVHeaderElement::updateTops()
{
    // One entry more than there are rows, so that row k always ends at mTops[k + 1]. Heights 20,
    // unmeasured and 30, with a one-line height of 24, give 0, 20, 44, 74.
    mTops.resize (size_t (mCount) + 1);
    int y = 0;
    for (int k = 0; k < mCount; ++k)
    {
        mTops[size_t (k)] = y;
        y += rowHeight (k);
    }
    mTops[size_t (mCount)] = y;
}

Range<int> TKVHeaderElement::getRowSpan (unsigned position) const
{
    if (position >= unsigned (mCount))
        return {};
    if (mTops.empty())
    {
        const int h = TKVPresetElement::oneLineHeight();
        return Range<int>::withStartAndLength (rowsTop + int (position) * h, h);
    }
    return { rowsTop + mTops[position], rowsTop + mTops[position + 1] };
}

unsigned TKVHeaderElement::getRowAt (int y) const
{
    // Needed before the clamp below, whose upper bound would otherwise be -1.
    if (mCount == 0)
        return 0;
    const int from = y - rowsTop;
    int position = 0;
    if (mTops.empty())
        position = from / TKVPresetElement::oneLineHeight();
    else
        position = int (std::upper_bound (mTops.begin() + 1, mTops.end(), from) - (mTops.begin() + 1));
    return unsigned (std::clamp (position, 0, mCount - 1));
}

std::shared_ptr<TKVPresetElement> TKVHeaderElement::takeRow (int position)
{
    const int index = mFirstIndex + position;
    const auto& presets = mController->getPresets();
    // The list is rebuilt after a reload; until then a row past the new list shows nothing new.
    const auto& preset = size_t (index) < presets.size() ? presets[size_t (index)] : TKVPreset();
    if (! mSpareRows.empty())
    {
        auto row = std::move (mSpareRows.back());
        mSpareRows.pop_back();
        // A spare row is still a child and still connected to onRowMouse, so it only needs its new
        // preset and to be shown again.
        row->setPreset (index, preset);
        row->setVisible (true);
        return row;
    }
    auto row = std::make_shared<TKVPresetElement> (index, preset, mController);
    row->mouseEvent.connect (this, &TKVHeaderElement::onRowMouse);
    addChild (row, true);
    // A new child lands above the overlay and would cover the drop line, so the overlay is raised
    // again, provided it is a child here.
    if (mOverlay->getParentComponent() == this)
        mOverlay->toFront (false);
    return row;
}

int TKVHeaderElement::layoutRows (int width, Range<int> window)
{
    if (width != mLayoutWidth)
    {
        mLayoutWidth = width;
        // Row heights depend on the width the text is laid out in, so a new width discards the
        // measurements.
        mHeights.clear();
    }

    std::vector<std::shared_ptr<TKVPresetElement>> shown;
    if (mOpen && mCount > 0)
    {
        if (mHeights.size() != size_t (mCount))
            mHeights.assign (size_t (mCount), 0);
        updateTops();

        const int from = window.getStart() - rowsTop, to = window.getEnd() - rowsTop;
        // Finds the last row that starts at or above the window's top. With tops 0, 20, 44, 74 and
        // a window from 30, that is row 1; a window starting above the rows gives -1, raised to 0
        // below.
        int position = int (std::upper_bound (mTops.begin(), mTops.end() - 1, from) - mTops.begin()) - 1;
        position = std::max (0, position);
        if (mTops[size_t (position) + 1] <= from)
            position = mCount; // the window lies below the section
        std::vector<std::shared_ptr<TKVPresetElement>> old;
        old.swap (mRows);
        // Rows outside the window are free for the positions the window comes to.
        for (auto& row : old)
        {
            const int k = row->getListIndex() - mFirstIndex;
            // Overlap is judged by the tops known before this pass, partly estimates. A row that
            // only touches the window's edge is outside.
            const bool inside = k >= 0 && k < mCount && mTops[size_t (k) + 1] > from && mTops[size_t (k)] < to;
            if (! inside && ! row->isMouseButtonDown())
            {
                row->setVisible (false);
                mSpareRows.push_back (std::move (row));
            }
        }
        // Advances y by measured heights, not estimates, so the loop stops as soon as the window
        // is really filled.
        for (int y = mTops[size_t (position)]; position < mCount && y < to; ++position)
        {
            const auto existing = std::find_if (old.begin(), old.end(), [&] (const auto& row) {
                return row != nullptr && row->getListIndex() == mFirstIndex + position;
            });
            // Keeps the component already showing this preset. Moving it out leaves null in old,
            // which is how the loops below tell the rows still left over.
            auto row = existing != old.end() ? std::move (*existing) : nullptr;
            if (row == nullptr)
                row = takeRow (position);
            const int h = row->layoutText (width);
            mHeights[size_t (position)] = h;
            y += h;
            shown.push_back (std::move (row));
        }
        // A row under a pressed button stays while the press lasts, wherever it is.
        for (auto& row : old)
            if (row != nullptr && row->isMouseButtonDown())
                shown.push_back (std::move (row));
        for (auto& row : old)
            if (row != nullptr)
            {
                row->setVisible (false);
                mSpareRows.push_back (std::move (row));
            }
        // Rows kept for a pressed button were appended last and may belong further up.
        std::sort (shown.begin(), shown.end(),
                   [] (const auto& a, const auto& b) { return a->getListIndex() < b->getListIndex(); });
        // Repeated with the heights just measured; the section's height and the row positions
        // below depend on them.
        updateTops();
    }
    else
    {
        for (auto& row : mRows)
        {
            row->setVisible (false);
            mSpareRows.push_back (std::move (row));
        }
    }
    // Must come before setSize, because resized places the rows found in mRows.
    mRows = std::move (shown);

    // The two extra pixels are the rule under the bar and the one at the bottom: rows of 74 make
    // barHeight + 76. A closed section keeps only the bottom one.
    const int height = mOpen ? barHeight + 1 + rowsHeight() + 1 : barHeight + 1;
    const bool same = getWidth() == width && getHeight() == height;
    setSize (width, height);
    if (same)
        resized(); // row heights may have changed under an unchanged size
    return height;
}

void TKVHeaderElement::placeRows()
{
    for (const auto& row : mRows)
    {
        const int position = row->getListIndex() - mFirstIndex;
        row->setTopLeftPosition (0, getRowSpan (unsigned (position)).getStart());
    }
}

void TKVHeaderElement::applyOpen (bool open)
{
    mOpen = open;
    for (const auto& row : mRows)
        row->setVisible (open);
    // A provisional height from the row heights known so far; layoutRows sets the exact one.
    const int height = open && mCount > 0 ? rowsTop + rowsHeight() : barHeight;
    setSize (getWidth(), std::max (barHeight, height));
    mButton->setState (open ? 1u : 0u, false);
    mPainter->open.store (open ? 1 : 0);
    markDirty();
}

void TKVHeaderElement::setOpen (bool open)
{
    applyOpen (open);
    layoutChanged.emit();
}

void TKVHeaderElement::toggleOpen()
{
    const auto& sections = mController->getSections();
    // The section list may have become shorter since this header was made; a header without a
    // section just closes.
    if (mSectionIndex >= sections.size())
    {
        setOpen (false);
        return;
    }
    // Derived from the controller's state rather than mOpen, so the controller decides if the two
    // ever differ.
    const bool open = ! sections[mSectionIndex].isOpen;
    mController->setSectionOpen (mSectionIndex, open);
    setOpen (open);
}

void TKVHeaderElement::mouseDown (const MouseEvent&)
{
    toggleOpen();
}

void TKVHeaderElement::resized()
{
    placeRows();
    mOverlay->setBounds (0, barHeight, getWidth(), std::max (0, getHeight() - barHeight));
}

void TKVHeaderElement::onButtonClicked (unsigned, unsigned)
{
    toggleOpen();
}

void TKVHeaderElement::onSectionOpened (unsigned int section)
{
    const auto& sections = mController->getSections();
    // The signal carries the index of the section concerned, so each header picks out its own.
    if (section == mSectionIndex && section < sections.size())
        setOpen (sections[section].isOpen);
}

void TKVHeaderElement::onRelease()
{
    if (! mFactory && mOverlay->isDragging())
    {
        const auto drop = mOverlay->findDropIndex();
        if (drop.valid)
        {
            const unsigned dragged = mOverlay->getDraggedPosition();
            // Turns the gap into the position after the dragged row has been taken out. Moving row
            // 0 to gap 2 gives 1, because the rows behind it close up; moving row 2 to gap 1 stays
            // 1.
            const unsigned target = dragged < drop.index ? drop.index - 1 : drop.index;
            try
            {
                // The source is an index into the whole preset list, the target a position within
                // the section.
                mController->movePreset (unsigned (mFirstIndex) + dragged, int32_t (target));
            }
            catch (const std::exception& error)
            {
                TKVPresetAlert::showFileError (*mController, error);
            }
        }
        mOverlay->updateIndicator();
    }
    // Runs on each release, dragged or not, and hides the overlay and clears the offset for the
    // next press.
    mOverlay->endDrag();
}

void TKVHeaderElement::onRowMouse (std::string uuid, const MouseEvent& event, bool released)
{
    if (released)
    {
        onRelease();
        return;
    }

    // Rows outlive a reload until the list is rebuilt: only presets still listed count.
    const auto index = mController->findPresetIndex (String::fromUTF8 (uuid.c_str()));
    if (! index.isValid())
        return;

    if (event.mods.isRightButtonDown())
    {
        // The press asks once; the drag events that follow it do not.
        if (event.eventTime == event.mouseDownTime)
            menuRequested.emit (uuid);
        return;
    }

    mController->loadPreset (index.get(), 1, true);

    // Loading applies to both kinds of section; from here on only a real drag in a user section
    // matters.
    if (mFactory || ! event.mouseWasDraggedSinceMouseDown())
        return;
    // Many drag events follow one press, but the start position is taken once, converted from list
    // index to position within the section.
    if (! mOverlay->isDragging())
        mOverlay->startDrag (index.get() - unsigned (mFirstIndex));
    mOverlay->setDragOffset ({ 0, roundToInt (event.position.y - event.mouseDownPosition.y) });
    mOverlay->updateIndicator();
}

} // namespace juce
