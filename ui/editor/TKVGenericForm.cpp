/*
 * Stacks item components in one centred column and moves the keyboard focus among them. The items'
 * own bounds are the input of the layout and transforms its output, so resized can run again and
 * again without shifts adding up. setItems replaces the shared list that both the layout's
 * children and the focus traverser come from; a traverser made earlier keeps its own copy.
 */
#include "ui/editor/TKVGenericForm.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
// The integer nearest to the single-precision value, halves away from zero.
int nearest (float v)
{
    return static_cast<int> (std::lround (v));
}

bool canTakeFocus (const Component& c)
{
    return c.getWantsKeyboardFocus() && c.isEnabled();
}
} // namespace

TKVGenericForm::GenericFormFocusTraverser::GenericFormFocusTraverser (std::vector<std::shared_ptr<Component>> items)
    : mItems (std::move (items))
{
}

TKVGenericForm::GenericFormFocusTraverser::~GenericFormFocusTraverser() = default;

Component* TKVGenericForm::GenericFormFocusTraverser::getDefaultComponent (Component*)
{
    return nullptr;
}

Component* TKVGenericForm::GenericFormFocusTraverser::getNextComponent (Component* current)
{
    return search (current, 1);
}

Component* TKVGenericForm::GenericFormFocusTraverser::getPreviousComponent (Component* current)
{
    return search (current, -1);
}

Component* TKVGenericForm::GenericFormFocusTraverser::search (Component* current, int direction) const
{
    const auto count = static_cast<int> (mItems.size());
    if (count == 0)
        return nullptr;

    const auto found = std::find_if (mItems.begin(), mItems.end(),
                                     [current] (const auto& c) { return c.get() == current; });
    // Not in the list: as if it stood just outside the end the search starts from.
    int position = found != mItems.end() ? static_cast<int> (found - mItems.begin()) : (direction > 0 ? -1 : count);
    // Tries each item once, ending with the current one if it is listed, so a sole focusable item
    // yields itself. Adding count keeps the remainder from going negative: with three items, going
    // back from 0 gives (0 - 1 + 3) % 3 = 2.
    for (int tried = 0; tried < count; ++tried)
    {
        position = (position + direction + count) % count;
        if (mItems[static_cast<size_t> (position)] != nullptr && canTakeFocus (*mItems[static_cast<size_t> (position)]))
            return mItems[static_cast<size_t> (position)].get();
    }
    return nullptr;
}

TKVGenericForm::TKVGenericForm() = default;

TKVGenericForm::~TKVGenericForm()
{
    // Detaches the children while mItems still keeps them alive; the members are destroyed after
    // this body.
    removeAllChildren();
}

void TKVGenericForm::setItems (std::vector<std::shared_ptr<Component>> items)
{
    removeAllOwnedChildren();
    mItems.clear();
    for (auto& item : items)
    {
        if (item == nullptr)
            continue;
        // A plain JUCE child is not owned by its parent, so mItems must keep it alive. The pointer
        // is moved into mItems last because both branches still use it.
        if (dynamic_cast<TKVComponent*> (item.get()) != nullptr)
            addChild (item, true);
        else
            addAndMakeVisible (item.get());
        mItems.push_back (std::move (item));
    }
    repaintAll();
}

std::unique_ptr<ComponentTraverser> TKVGenericForm::createKeyboardFocusTraverser()
{
    return std::make_unique<GenericFormFocusTraverser> (mItems);
}

bool TKVGenericForm::isFloating (const Component& item)
{
    return static_cast<bool> (item.getProperties()["floating"]);
}

void TKVGenericForm::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return;

    int columnWidth = 0;
    for (const Component* child : getChildren())
        if (! isFloating (*child))
            columnWidth = std::max (columnWidth, child->getRight());

    int columnHeight = 0;
    for (Component* child : getChildren())
    {
        const Rectangle<int> b = child->getBounds();
        // Centres the span from 0 to the item's right edge: x 10 and width 100 in a column of 200
        // shift by 45. The vertical shift is the height used so far, and the item's own y adds to
        // it.
        child->setTransform (AffineTransform::translation (
            static_cast<float> (nearest (static_cast<float> (columnWidth - b.getX() - b.getWidth()) * 0.5f)),
            static_cast<float> (columnHeight)));
        if (! isFloating (*child))
            columnHeight += b.getY() + b.getHeight();
    }

    // The totals are known only now, hence a second pass. A height of 500 with a column of 300
    // gives dy = 76. A column larger than the form gives negative shifts and extends past both
    // edges.
    const int dx = nearest (static_cast<float> (width - columnWidth) * 0.5f);
    const int dy = mCentreVertically ? nearest (static_cast<float> (height - columnHeight) * goldenSection) : 0;
    for (Component* child : getChildren())
        child->setTransform (child->getTransform().translated (static_cast<float> (dx), static_cast<float> (dy)));
}
} // namespace juce
