/*
 * Builds both buttons in the constructor and keeps them in shared pointers; getButton() lends a
 * raw pointer.
 */
#include "ui/toolkit/widgets/TKVTextButtonRow.h"

namespace juce
{
TKVTextButtonRow::TKVTextButtonRow (int width, int height, int gap, int margin)
{
    for (unsigned i = 0; i < 2; ++i)
    {
        auto button = std::make_shared<TKVTextButton> (i, 2);
        // With width 80 and gap 10, button 1 starts at 90 and the row is 170 wide.
        button->setBounds (int (i) * (gap + width), margin, width, height);
        addChild (button, true);
        mButtons.push_back (std::move (button));
    }
    setSize (2 * width + gap, height + 2 * margin);
}

TKVTextButtonRow::~TKVTextButtonRow() = default;

TKVTextButton* TKVTextButtonRow::getButton (size_t index) const
{
    return index < mButtons.size() ? mButtons[index].get() : nullptr;
}
} // namespace juce
