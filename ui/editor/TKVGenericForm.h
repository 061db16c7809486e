#pragma once

#include "ui/toolkit/base/TKVMetaComponent.h"

#include <memory>
#include <vector>

namespace juce
{
// A column of item components (titles, labelled fields, check boxes, text blocks, button rows),
// centred horizontally and placed vertically at the golden section of the free height. The layout
// moves items only through their transforms; their bounds stay as the items set them: an item's
// x and width centre it in the column, its y is the space above it. An item whose component
// property "floating" is true keeps its bounds relative to the running column position and takes
// no height. Message thread only.
class TKVGenericForm : public TKVMetaComponent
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

    // Replaces every child by the items, in display order: Skia components become owned children,
    // others plain JUCE children; all are shown. The next resized lays them out.
    void setItems (std::vector<std::shared_ptr<Component>> items);
    const std::vector<std::shared_ptr<Component>>& getItems() const noexcept { return mItems; }

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    // The column layout; nothing when the form has no area.
    void resized() override;
    static bool isFloating (const Component& item);

    // True: the column stands at the golden section of the free height; false: at the top.
    bool mCentreVertically = true;

protected:
    std::vector<std::shared_ptr<Component>> mItems;
};
} // namespace juce
