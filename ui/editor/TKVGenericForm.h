#pragma once

#include "ui/toolkit/TKVComponent.h"

#include <memory>
#include <vector>

namespace juce
{
// A column of item components (titles, labelled fields, check boxes, text blocks, button rows),
// centred horizontally and placed vertically at the golden section of the free height. The layout
// moves items only through their transforms; their bounds stay as the items set them: an item's
// x and width centre it in the column, its y is the space above it. An item whose component
// property "floating" is true keeps its bounds relative to the running column position and takes
// no height. Takes no clicks itself but lets the items take them. Message thread only.
class TKVGenericForm : public TKVComponent
{
public:
    // Moves the keyboard focus through a copy of the items taken at creation, wrapping around and
    // skipping items that do not want the focus or are disabled; null when none can take it.
    class GenericFormFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        explicit GenericFormFocusTraverser (std::vector<std::shared_ptr<Component>> items);
        ~GenericFormFocusTraverser() override;

        Component* getDefaultComponent (Component* parentComponent) override; // null
        Component* getNextComponent (Component* current) override;
        Component* getPreviousComponent (Component* current) override;

    private:
        Component* search (Component* current, int direction) const;

        std::vector<std::shared_ptr<Component>> mItems;
    };

    static constexpr float goldenSection = 0.38196602f;

    TKVGenericForm();
    ~TKVGenericForm() override;

    // Replaces every child by the items (owned and shown), in display order. The next resized
    // lays them out.
    void setItems (std::vector<std::shared_ptr<Component>> items);
    const std::vector<std::shared_ptr<Component>>& getItems() const noexcept { return mItems; }

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    // The column layout; nothing when the form has no area.
    void resized() override;
    // Not showing and not forced: false at once; else every item's update, true when any needs a
    // redraw.
    bool updateFrame (bool force) override;
    // Marks the layers of the items and of the form dirty.
    void repaintAll();

    static bool isFloating (const Component& item);

    // True: the column stands at the golden section of the free height; false: at the top.
    bool mCentreVertically = true;

protected:
    std::vector<std::shared_ptr<Component>> mItems;
};
} // namespace juce
