/*
 * Stacks one header per controller section and keeps the rows near the visible part laid out.
 * Every trigger (a move, a section opening or closing, a loaded preset) ends in layoutRows, which
 * runs layout passes and then corrects the scroll position. Each pass hands every header the
 * visible window in that header's own coordinates.
 */
#include "ui/editor/TKVPresetComponent.h"

#include "core/TKVPresetController.h"

namespace juce
{

TKVPresetComponent::TKVPresetComponent (std::shared_ptr<TKVPresetController> controller)
    : mController (std::move (controller))
{
    const auto count = unsigned (mController->getSections().size());
    for (unsigned i = 0; i < count; ++i)
    {
        auto header = std::make_shared<TKVHeaderElement> (i, mController);
        header->layoutChanged.connect (this, &TKVPresetComponent::relayout);
        mHeaders.push_back (header);
        addChild (header, true);
    }
    mController->mPresetLoaded.connect (this, &TKVPresetComponent::onPresetLoaded);
}

TKVPresetComponent::~TKVPresetComponent() = default;

Range<int> TKVPresetComponent::shownRange() const
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return {};
    // A scrolled list has a negative y: at y -300 in a parent 400 high, the range is 300 to 700.
    return Range<int>::withStartAndLength (-getY(), parent->getHeight());
}

void TKVPresetComponent::layoutPass (int width)
{
    const auto shown = shownRange();
    // The margin is at least one visible height. For 300 to 700 it is 512, so the window runs from
    // -212 to 1212.
    const int margin = std::max (layoutMargin, shown.getLength());
    const Range<int> window (shown.getStart() - margin, shown.getEnd() + margin);
    int y = 0;
    for (const auto& header : mHeaders)
        y += header->layoutRows (width, window - y);
    setSize (width, y);
    // Stacked explicitly, since setSize calls resized only when the size changes, and headers can
    // change height while the total stays the same.
    stackHeaders();
}

void TKVPresetComponent::layoutRows (int width)
{
    // Sizing and moving the list below can call moved, which comes back here; the flag stops that
    // recursion.
    if (mLayingOut)
        return;
    const ScopedValueSetter<bool> guard (mLayingOut, true);

    // The first row that shows, and where it shows, so that it can stay there.
    const int top = shownRange().getStart();
    const TKVHeaderElement* anchorHeader = nullptr;
    unsigned anchorRow = 0;
    int anchorOffset = 0;
    for (const auto& header : mHeaders)
    {
        if (header->getBottom() <= top)
            continue;
        if (header->isOpen() && header->getRowCount() > 0)
        {
            anchorHeader = header.get();
            anchorRow = header->getRowAt (top - header->getY());
            anchorOffset = header->getY() + header->getRowSpan (anchorRow).getStart() - top;
        }
        break;
    }

    // Moving the list shifts the window, which can lay out further rows and change heights again,
    // hence up to three passes. Example: top is 300 and the anchor row starts at 290, so its
    // offset is -10. If a pass pushes the row to 304, wanted is 314 and the row again starts 10
    // pixels above the top.
    for (int pass = 0; pass < 3; ++pass)
    {
        layoutPass (width);
        if (anchorHeader == nullptr || top <= 0)
            break;
        const int wanted = anchorHeader->getY() + anchorHeader->getRowSpan (anchorRow).getStart() - anchorOffset;
        if (wanted == shownRange().getStart())
            break;
        setTopLeftPosition (getX(), -wanted); // the viewport keeps it inside the view
    }
}

void TKVPresetComponent::resized()
{
    stackHeaders();
}

void TKVPresetComponent::moved()
{
    if (getWidth() > 0)
        layoutRows (getWidth());
}

void TKVPresetComponent::stackHeaders()
{
    int y = 0;
    for (const auto& header : mHeaders)
    {
        header->setTopLeftPosition (0, y);
        y += header->getHeight();
    }
}

void TKVPresetComponent::relayout()
{
    layoutRows (getWidth());
}

void TKVPresetComponent::onPresetLoaded (unsigned int)
{
    layoutRows (getWidth());
    repaintAll();
}

bool TKVPresetComponent::keyPressed (const KeyPress& key)
{
    const auto current = mController->getCurrentIndex();
    if (! current.isValid())
        return false;
    const unsigned index = current.get();
    const int code = key.getKeyCode();
    // The ends do not wrap: at the first or last preset the key is reported as not handled.
    if (code == KeyPress::leftKey || code == KeyPress::upKey)
        return index > 0 && mController->loadPreset (index - 1, 1, true);
    if (code == KeyPress::rightKey || code == KeyPress::downKey)
        return index + 1 < mController->getPresets().size() && mController->loadPreset (index + 1, 1, true);
    return false;
}

} // namespace juce
