#pragma once

#include "core/base/TKVSignals.h"
#include "ui/editor/TKVPresetElement.h"
#include "ui/toolkit/base/TKVMetaComponentWithBackground.h"
#include "ui/toolkit/text/TKVShapedText.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace juce
{

class TKVPresetController;

// Where the rows of a section lie, in the section's coordinates, by position in the section.
class TKVPresetRowGeometry
{
public:
    virtual ~TKVPresetRowGeometry() = default;
    virtual unsigned getRowCount() const = 0;
    virtual Range<int> getRowSpan (unsigned position) const = 0;
};

// One section of the preset list: a 20-pixel bar with an open/close button and the title, then
// one row per preset while open. Row components exist only where the list shows them (and a
// margin around): the others count the height they were laid out with, or one line until then,
// so a section of any length costs what its visible part costs. A press or drag on a row loads
// its preset, a right press asks for the preset's menu, and rows of a user section can be
// dragged to a new place.
// Threads: message thread; the painters on the render thread read only their atomics and the
// title shaped at construction.
class TKVHeaderElement : public TKVMetaComponentWithBackground,
                         public TKVSignals::Trackable,
                         public TKVPresetRowGeometry
{
public:
    static constexpr int barHeight = 20;
    static constexpr int rowsTop = barHeight + 1;

    // The insertion line over the rows of a user section while a row is dragged.
    class DraggableElement : public TKVComponent
    {
    public:
        class Painter : public PainterBase
        {
        public:
            void paint (SkCanvas* canvas) override;

            std::atomic<int> lineY { 0 };
            std::atomic<uint8_t> lineVisible { 0 };
        };

        struct DropIndex
        {
            unsigned index = 0;
            bool valid = false;
        };

        explicit DraggableElement (const TKVPresetRowGeometry& rows);
        ~DraggableElement() override;

        // Ignored at or past the row count and in a section of fewer than two rows.
        void startDrag (unsigned position);
        // Clears the drag and hides the overlay.
        void endDrag();
        // Where the dragged row would go: the row position it would be inserted before.
        DropIndex findDropIndex() const;
        // Places or hides the line from findDropIndex.
        void updateIndicator();

        void setDragOffset (Point<int> offset) noexcept { mOffset = offset; }
        Point<int> getDragOffset() const noexcept { return mOffset; }
        bool isDragging() const noexcept { return mDragging; }
        unsigned getDraggedPosition() const noexcept { return mPosition; }
        const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }

    private:
        const TKVPresetRowGeometry& mRows;
        unsigned mPosition = 0;
        bool mDragging = false;
        Point<int> mOffset;
        std::shared_ptr<Painter> mPainter;
    };

    class Painter : public PainterBase
    {
    public:
        Painter (const std::string& title, uint32_t titleColour, bool last);
        void paint (SkCanvas* canvas) override;

        TKVShapedText title;
        std::atomic<uint8_t> open { 0 };
        const uint8_t lastSection;
    };

    TKVHeaderElement (unsigned sectionIndex, std::shared_ptr<TKVPresetController> controller);
    ~TKVHeaderElement() override;

    // Shows or hides the rows, sizes the header, sets the button and emits layoutChanged.
    void setOpen (bool open);
    // Flips the section's open flag in the controller and applies it.
    void toggleOpen();

    // Lays the section out for the width. While open, rows are made (or reused) and their text
    // laid out where they meet the window (header coordinates); the others keep the height they
    // were laid out with at this width, or one line. Sizes the header to 21 closed and 22 plus
    // the rows open, and returns that height.
    int layoutRows (int width, Range<int> window);

    // Every row of the section, laid out or not; the span is in header coordinates.
    unsigned getRowCount() const override { return unsigned (mCount); }
    Range<int> getRowSpan (unsigned position) const override;
    // The first row that ends below y (header coordinates); the last row when none does.
    unsigned getRowAt (int y) const;

    void mouseDown (const MouseEvent& event) override;
    // Stacks the rows below the bar and lays the overlay over them.
    void resized() override;

    unsigned getSectionIndex() const noexcept { return mSectionIndex; }
    bool isFactory() const noexcept { return mFactory; }
    bool isOpen() const noexcept { return mOpen; }
    int getFirstPresetIndex() const noexcept { return mFirstIndex; }
    // The rows that exist now, by position in the section.
    const std::vector<std::shared_ptr<TKVPresetElement>>& getRows() const noexcept { return mRows; }
    DraggableElement* getOverlay() const noexcept { return mOverlay.get(); }
    TKVTextButton& getButton() noexcept { return *mButton; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }

    TKVSignals::Signal<void()> layoutChanged;
    TKVSignals::Signal<void (std::string)> menuRequested; // preset uuid

private:
    void applyOpen (bool open);
    void onRowMouse (std::string uuid, const MouseEvent& event, bool released);
    void onRelease();
    void onButtonClicked (unsigned state, unsigned id);
    void onSectionOpened (unsigned int section);
    int rowHeight (int position) const;
    int rowsHeight() const;
    void updateTops();
    std::shared_ptr<TKVPresetElement> takeRow (int position);
    void placeRows();

    std::shared_ptr<TKVPresetController> mController;
    unsigned mSectionIndex;
    bool mFactory = true;
    bool mOpen = false;
    int mFirstIndex = 0;
    int mCount = 0;
    int mLayoutWidth = 0;
    std::vector<int> mHeights; // per position, laid out at mLayoutWidth; 0 not yet
    std::vector<int> mTops; // per position and one more, from the first row's top
    std::shared_ptr<TKVTextButton> mButton;
    std::vector<std::shared_ptr<TKVPresetElement>> mRows; // shown, by position
    std::vector<std::shared_ptr<TKVPresetElement>> mSpareRows; // hidden, for reuse
    std::unique_ptr<DraggableElement> mOverlay;
    std::shared_ptr<Painter> mPainter;
};

} // namespace juce
