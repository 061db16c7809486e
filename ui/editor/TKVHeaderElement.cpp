#include "ui/editor/TKVHeaderElement.h"

#include "core/TKVPresetController.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkGradientShader.h"
#include "ui/editor/TKVPresetAlert.h"
#include "ui/toolkit/TKVColorPalette.h"
#include "ui/toolkit/TKVLookAndFeel.h"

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

TKVHeaderElement::DraggableElement::DraggableElement (std::vector<std::shared_ptr<TKVPresetElement>> rows)
    : mRows (std::move (rows)),
      mPainter (std::make_shared<Painter>())
{
    setPainter (mPainter);
    setInterceptsMouseClicks (false, false);
}

TKVHeaderElement::DraggableElement::~DraggableElement() = default;

void TKVHeaderElement::DraggableElement::startDrag (unsigned position)
{
    if (position >= mRows.size() || mRows.size() < 2)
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
    if (mPosition >= mRows.size())
        return {};
    const int dy = mOffset.y;
    const int p = mRows[mPosition]->getY() + dy;
    for (unsigned i = 0; i < mRows.size(); ++i)
    {
        if (p <= mRows[i]->getY() + mRows[i]->getHeight() / 2)
        {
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
        const int y = drop.index < mRows.size() ? mRows[drop.index]->getY() - getY() : getHeight();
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

        const auto& presets = mController->getPresets();
        const int count = sections[sectionIndex].count;
        for (int k = 0; k < count; ++k)
        {
            const int index = mFirstIndex + k;
            if (index < 0 || size_t (index) >= presets.size())
                break;
            auto row = std::make_shared<TKVPresetElement> (index, presets[size_t (index)], mController);
            row->mouseEvent.connect (this, &TKVHeaderElement::onRowMouse);
            mRows.push_back (row);
            addChild (row, true);
        }
    }

    mOverlay = std::make_unique<DraggableElement> (mRows);

    const uint32_t textColour = findColour (TKVColorPalette::textColourId);
    mPainter = std::make_shared<Painter> (sectionTitle (*mController, sectionIndex), textColour,
                                          sectionIndex + 1 == sections.size());

    const TKVFontSpec glyphs (kSymbols, 13.0f, textColour, 1);
    mButton->setStateText (0, closedGlyph, glyphs);
    mButton->setStateText (1, openGlyph, glyphs);
    mButton->setWantsKeyboardFocus (false);
    mButton->setCyclesOnClick (false);
    mButton->setBounds (0, 0, barHeight, barHeight);
    mButton->getScaffold()->setColour (2, 0);
    mButton->getScaffold()->setColour (4, 0);
    mButton->clicked.connect (this, &TKVHeaderElement::onButtonClicked);
    addChild (mButton, true);

    applyOpen (known && sections[sectionIndex].isOpen);

    mController->mSectionOpened.connect (this, &TKVHeaderElement::onSectionOpened);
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

void TKVHeaderElement::applyOpen (bool open)
{
    mOpen = open;
    for (const auto& row : mRows)
        row->setVisible (open);
    const int height = open && ! mRows.empty() ? mRows.back()->getBottom() : barHeight;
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
    if (mSectionIndex >= sections.size())
    {
        setOpen (false);
        return;
    }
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
    int y = barHeight + 1;
    for (const auto& row : mRows)
    {
        row->setTopLeftPosition (0, y);
        y += row->getHeight();
    }
    mOverlay->setBounds (0, barHeight, getWidth(), std::max (0, getHeight() - barHeight));
}

void TKVHeaderElement::onButtonClicked (unsigned, unsigned)
{
    toggleOpen();
}

void TKVHeaderElement::onSectionOpened (unsigned int section)
{
    const auto& sections = mController->getSections();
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
            const unsigned target = dragged < drop.index ? drop.index - 1 : drop.index;
            try
            {
                mController->movePreset (unsigned (mFirstIndex) + dragged, int32_t (target));
            }
            catch (const std::exception& error)
            {
                TKVPresetAlert::showFileError (*mController, error);
            }
        }
        mOverlay->updateIndicator();
    }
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

    if (mFactory || ! event.mouseWasDraggedSinceMouseDown())
        return;
    if (! mOverlay->isDragging())
        mOverlay->startDrag (index.get() - unsigned (mFirstIndex));
    mOverlay->setDragOffset ({ 0, roundToInt (event.position.y - event.mouseDownPosition.y) });
    mOverlay->updateIndicator();
}

} // namespace juce
