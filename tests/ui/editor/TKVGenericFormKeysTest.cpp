// Tab and shift+Tab through a desktop window's peer: JUCE asks the form's traverser.
#include "DesktopFormFixture.h"

#include "ui/editor/TKVGenericForm.h"

#include <gtest/gtest.h>

namespace
{
class GenericFormKeys : public formtest::DesktopFormFixture
{
};
} // namespace

TEST_F (GenericFormKeys, TabWrapsThroughTheItemsThatTakeFocusInItemOrder)
{
    // A title, then four fields; the third pulls itself up between the first and the second, so
    // that the item order differs from the order on screen.
    juce::TKVGenericForm form;
    std::vector<std::shared_ptr<juce::Component>> items;
    for (const int y : { 0, 4, 40, -50, 60 })
    {
        auto c = std::make_shared<juce::TKVComponent>();
        c->setName (juce::String (items.size()));
        c->setBounds (0, y, 120, 20);
        c->setWantsKeyboardFocus (! items.empty());
        items.push_back (c);
    }
    form.setItems (items);
    form.setBounds (0, 0, 300, 300);
    show (form);
    ASSERT_LT (items[3]->getBoundsInParent().getY(), items[2]->getBoundsInParent().getY());
    if (! focus (*items[1]))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";

    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    for (const int expected : { 2, 3, 4, 1 })
    {
        EXPECT_TRUE (tab());
        EXPECT_EQ (focused(), items[size_t (expected)].get()) << "Tab to " << expected;
    }
    tab (true);
    EXPECT_EQ (focused(), items[4].get()) << "back from the first to the last";

    items[3]->setEnabled (false);
    tab (true);
    EXPECT_EQ (focused(), items[2].get()) << "a disabled item is skipped";
}
