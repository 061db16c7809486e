#pragma once

#include "ui/toolkit/base/TKVComponent.h"

#include <memory>
#include <vector>

namespace juce
{

// A component that owns child components and forwards the per-frame update
// to them. It takes no clicks itself but lets its children take them.
// Message thread.
class TKVMetaComponent : public TKVComponent
{
public:
    TKVMetaComponent();
    ~TKVMetaComponent() override;

    // Appends the child (not null) to the owned list, shows it first when
    // asked, and adds it as the last JUCE child.
    void addChild (std::shared_ptr<Component> child, bool makeVisible);

    // Takes an owned child out of the JUCE children and the owned list (a child nothing else
    // holds is destroyed); a component it does not own is ignored.
    void removeChild (Component* child);

    // Re-runs every JUCE child's layout.
    void resized() override;

    // Not showing and not forced: false at once. Otherwise updates every
    // owned child (no short cut); true when any of them returned true.
    bool updateFrame (bool force) override;

    // Marks the layers of all owned children, recursively, then its own.
    void repaintAll();

    // Removes every JUCE child, last first, and empties the owned list (a child nothing else
    // holds is destroyed).
    void removeAllOwnedChildren();

    const std::vector<std::shared_ptr<Component>>& getOwnedChildren() const noexcept { return mChildren; }

private:
    std::vector<std::shared_ptr<Component>> mChildren;
};

} // namespace juce
