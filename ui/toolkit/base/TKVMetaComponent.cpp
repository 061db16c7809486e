/*
 * Keeps two child lists in step: the owned list, whose shared pointers keep children alive, and
 * JUCE's own list. Adding and removing go through both, and a child leaves JUCE's list before its
 * ownership is dropped. resized walks the JUCE list, while updateFrame and repaintAll walk the
 * owned one.
 */
#include "ui/toolkit/base/TKVMetaComponent.h"

#include "ui/toolkit/base/TKVShowing.h"

#include <algorithm>
#include <stdexcept>

namespace juce
{

TKVMetaComponent::TKVMetaComponent()
{
    setInterceptsMouseClicks (false, true);
}

TKVMetaComponent::~TKVMetaComponent()
{
    // The owned children go before the JUCE child list is torn down.
    for (const auto& child : mChildren)
        removeChildComponent (child.get());
    mChildren.clear();
}

void TKVMetaComponent::addChild (std::shared_ptr<Component> child, bool makeVisible)
{
    if (child == nullptr)
        throw std::invalid_argument ("TKVMetaComponent: null child");
    mChildren.push_back (child);
    if (makeVisible)
        child->setVisible (true);
    addChildComponent (child.get(), -1);
}

void TKVMetaComponent::removeChild (Component* child)
{
    const auto owned = std::find_if (mChildren.begin(), mChildren.end(),
                                     [child] (const auto& c) { return c.get() == child; });
    if (owned == mChildren.end())
        return;
    // Must come before the erase, which may destroy the child and leave this pointer dangling.
    removeChildComponent (child);
    mChildren.erase (owned);
}

void TKVMetaComponent::resized()
{
    // Called directly because setBounds runs resized only when the size changes.
    for (auto* child : getChildren())
        child->resized();
}

bool TKVMetaComponent::updateFrame (bool force)
{
    if (! force && ! TKVShowing::isShowing (*this))
        return false;
    bool any = false;
    // Force is not passed on, so a nested meta component that is not showing still skips its
    // children. The call stands left of the ||, so an earlier true cannot skip it.
    for (const auto& child : mChildren)
        if (auto* component = dynamic_cast<TKVComponent*> (child.get()))
            any = component->updateFrame (false) || any;
    return any;
}

void TKVMetaComponent::removeAllOwnedChildren()
{
    // Going backwards keeps the remaining indices valid after each removal.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    mChildren.clear();
}

void TKVMetaComponent::repaintAll()
{
    for (const auto& child : mChildren)
    {
        // The meta test must come first: a meta component is a TKVSkiaComponent too, and the
        // second branch would mark it without its children.
        if (auto* meta = dynamic_cast<TKVMetaComponent*> (child.get()))
            meta->repaintAll();
        else if (auto* skia = dynamic_cast<TKVSkiaComponent*> (child.get()))
            skia->markDirty();
    }
    markDirty();
}

} // namespace juce
