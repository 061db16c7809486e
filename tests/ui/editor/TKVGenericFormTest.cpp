/*
 * Checks a form that stacks its items in a centred column, walks the keyboard focus through them
 * and passes frame updates on. Layout cases build items from plain bounds, hand them to the form,
 * size it and read the result from each item's transform, since the bounds themselves must stay as
 * given. Focus cases ask a traverser made by the form, which works on the items present when it
 * was made. Replacing the items has to detach and release the old ones. The tests share one JUCE
 * GUI initialiser, which lives as long as the suite.
 */
#include "ui/editor/TKVGenericForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using juce::TKVGenericForm;

// An item's y is a gap below the item before it, not a position in the form. A floating item is
// placed beside the column and takes no height in it.
struct Item
{
    juce::Rectangle<int> bounds;
    bool floating = false;
};

std::vector<std::shared_ptr<juce::Component>> makeItems (const std::vector<Item>& items)
{
    std::vector<std::shared_ptr<juce::Component>> made;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Skia components and plain JUCE components alike.
        std::shared_ptr<juce::Component> c;
        // The type alternates with the index, so a list of two or more holds both kinds and the
        // form cannot rely on its items being Skia components.
        if (i % 2 == 0)
            c = std::make_shared<juce::TKVComponent>();
        else
            c = std::make_shared<juce::Component>();
        c->setBounds (items[i].bounds);
        if (items[i].floating)
            c->getProperties().set ("floating", true);
        made.push_back (c);
    }
    return made;
}

// Also checks that the transform neither scales nor shears, so the two numbers returned describe
// it completely. These checks do not stop the test.
juce::Point<float> translationOf (const juce::Component& c)
{
    const auto t = c.getTransform();
    EXPECT_EQ (t.mat00, 1.0f);
    EXPECT_EQ (t.mat11, 1.0f);
    EXPECT_EQ (t.mat01, 0.0f);
    EXPECT_EQ (t.mat10, 0.0f);
    return { t.getTranslationX(), t.getTranslationY() };
}

class GenericFormTest : public testing::Test
{
protected:
    // JUCE components need the GUI set up before they are made. It is released here and not left
    // to static destruction, when JUCE's own statics may already be gone.
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }
    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace

// Trace of the first case: the column is 100 wide and 20 + 10 + 30 = 60 high, so it starts at (200
// - 60) * 0.38196602 = 53.5, cut to 53 by its exact value of 53.475. The second item is moved by
// 53 + 20 = 73, and its own y of 10 puts it at 83 on screen. Across, each item is centred by
// itself: (300 - 60) / 2 = 120.
TEST_F (GenericFormTest, LaysTheColumnOutThroughTransformsOnly)
{
    const struct
    {
        const char* what;
        juce::Rectangle<int> form;
        bool centre;
        std::vector<Item> items;
        std::vector<juce::Point<float>> translations;
    } cases[] = {
        { "two items, golden section",
          { 300, 200 },
          true,
          { { { 0, 0, 100, 20 } }, { { 0, 10, 60, 30 } } },
          { { 100, 53 }, { 120, 73 } } },
        { "from the top",
          { 300, 200 },
          false,
          { { { 0, 0, 100, 20 } }, { { 0, 10, 60, 30 } } },
          { { 100, 0 }, { 120, 20 } } },
        // A field, a link floating beside it, and a button row that the link does not move down.
        { "floating item",
          { 400, 300 },
          true,
          { { { 0, 0, 296, 34 } }, { { 326, -28, 30, 24 }, true }, { { 0, 10, 80, 24 } } },
          { { 52, 89 }, { 22, 123 }, { 160, 123 } } },
        // Halves go away from zero: (103 - 0 - 100) / 2 = 1.5, (103 - 104 - 30) / 2 = -15.5; a form
        // narrower than the column: (91 - 103) / 2 = -6; 80 * 0.38196602 = 30.56.
        { "rounding",
          { 91, 100 },
          true,
          { { { 3, 0, 100, 10 } }, { { 0, 0, 100, 10 } }, { { 104, -8, 30, 8 }, true } },
          { { -6, 31 }, { -4, 41 }, { -22, 51 } } },
        // Only floating items: a column of no width and no height.
        { "floating only", { 100, 100 }, true, { { { 10, 0, 20, 20 }, true } }, { { 35, 38 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TKVGenericForm form;
        // Set before the bounds, because setting those runs the layout.
        form.mCentreVertically = c.centre;
        const auto items = makeItems (c.items);
        form.setItems (items);
        form.setBounds (c.form);
        form.resized(); // a second layout gives the same transforms
        ASSERT_EQ (form.getNumChildComponents(), int (items.size()));
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (form.getChildComponent (int (i)), items[i].get());
            EXPECT_EQ (translationOf (*items[i]), c.translations[i]) << "item " << i;
            // The layout reads the bounds as its input, so if it moved them a second pass would
            // shift the items again.
            EXPECT_EQ (items[i]->getBounds(), c.items[i].bounds) << "item " << i;
        }
    }
}

// A width or height of zero skips the layout, so a transform set beforehand survives both being
// added and the resize.
TEST_F (GenericFormTest, AFormWithoutAreaLeavesTheTransformsAlone)
{
    for (const auto size : { juce::Rectangle<int> (0, 200), juce::Rectangle<int> (300, 0) })
    {
        TKVGenericForm form;
        const auto items = makeItems ({ { { 0, 0, 100, 20 } } });
        items[0]->setTransform (juce::AffineTransform::translation (7, 9));
        form.setItems (items);
        form.setBounds (size);
        EXPECT_EQ (translationOf (*items[0]), juce::Point<float> (7, 9));
    }
}

// Children added behind the form's back are removed too, so the child list matches the item list
// after each call.
TEST_F (GenericFormTest, SetItemsReplacesEveryChild)
{
    TKVGenericForm form;
    juce::Component stranger;
    form.addAndMakeVisible (stranger);
    auto first = makeItems ({ { { 0, 0, 10, 10 } }, { { 0, 0, 10, 10 } } });
    form.setItems (first);
    EXPECT_EQ (stranger.getParentComponent(), nullptr);
    for (const auto& item : first)
        EXPECT_TRUE (item->isVisible());

    const auto second = makeItems ({ { { 0, 0, 10, 10 } } });
    form.setItems (second);
    EXPECT_EQ (form.getNumChildComponents(), 1);
    EXPECT_EQ (form.getItems(), second);
    EXPECT_EQ (first[0]->getParentComponent(), nullptr);
    // Weak pointers do not keep the items alive, so once the test clears its own list they expire
    // only if the form has dropped its references as well.
    const std::weak_ptr<juce::Component> skia = first[0], plain = first[1];
    first.clear();
    EXPECT_TRUE (skia.expired()) << "the form lets go of the items it no longer shows";
    EXPECT_TRUE (plain.expired());

    form.setItems ({});
    EXPECT_EQ (form.getNumChildComponents(), 0);
    EXPECT_TRUE (form.getItems().empty());
}

TEST_F (GenericFormTest, TheTraverserWrapsBothWaysAndSkipsWhatTakesNoFocus)
{
    // Items 0..4: 1 takes no focus, 3 is disabled.
    TKVGenericForm form;
    std::vector<std::shared_ptr<juce::Component>> items;
    for (int i = 0; i < 5; ++i)
    {
        auto c = std::make_shared<juce::Component> (juce::String (i));
        c->setWantsKeyboardFocus (i != 1);
        c->setEnabled (i != 3);
        items.push_back (c);
    }
    form.setItems (items);
    const auto traverser = form.createKeyboardFocusTraverser();
    juce::Component outsider;

    // No item is offered as a default, so focus enters the form only by an explicit request or a
    // traversal.
    EXPECT_EQ (traverser->getDefaultComponent (&form), nullptr);
    const struct
    {
        juce::Component* from;
        int next;
        int previous;
    } cases[] = {
        { items[0].get(), 2, 4 }, { items[1].get(), 2, 0 }, { items[2].get(), 4, 0 }, { items[3].get(), 4, 2 },
        { items[4].get(), 0, 2 }, { &outsider, 0, 4 },      { nullptr, 0, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from != nullptr ? c.from->getName() : juce::String ("none"));
        EXPECT_EQ (traverser->getNextComponent (c.from), items[size_t (c.next)].get());
        EXPECT_EQ (traverser->getPreviousComponent (c.from), items[size_t (c.previous)].get());
    }

    // The traverser keeps the items it was made with.
    form.setItems ({});
    EXPECT_EQ (traverser->getNextComponent (items[4].get()), items[0].get());
}

TEST_F (GenericFormTest, TheTraverserGivesNullWhenNothingCanTakeFocus)
{
    TKVGenericForm form;
    EXPECT_EQ (form.createKeyboardFocusTraverser()->getNextComponent (nullptr), nullptr);

    auto lonely = std::make_shared<juce::Component>();
    auto closed = std::make_shared<juce::Component>();
    closed->setWantsKeyboardFocus (true);
    closed->setEnabled (false);
    form.setItems ({ lonely, closed });
    const auto traverser = form.createKeyboardFocusTraverser();
    // One item does not want focus and the other is disabled, so the wrapping search has to end
    // after a full round instead of circling for ever.
    EXPECT_EQ (traverser->getNextComponent (lonely.get()), nullptr);
    EXPECT_EQ (traverser->getPreviousComponent (closed.get()), nullptr);

    // A single item that takes focus is its own neighbour.
    lonely->setWantsKeyboardFocus (true);
    form.setItems ({ lonely });
    EXPECT_EQ (form.createKeyboardFocusTraverser()->getNextComponent (lonely.get()), lonely.get());
    EXPECT_EQ (form.createKeyboardFocusTraverser()->getPreviousComponent (lonely.get()), lonely.get());
}

TEST_F (GenericFormTest, FrameUpdatesReachEveryItemWhenForced)
{
    struct Frames : juce::TKVComponent
    {
        explicit Frames (bool r) : redraw (r) {}
        bool updateFrame (bool) override
        {
            ++calls;
            return redraw;
        }
        bool redraw;
        int calls = 0;
    };
    TKVGenericForm form;
    auto a = std::make_shared<Frames> (true);
    auto b = std::make_shared<Frames> (false);
    // The plain component between the two has no frame update and must not stop the form from
    // reaching the last item.
    form.setItems ({ a, std::make_shared<juce::Component>(), b });
    EXPECT_FALSE (form.updateFrame (false)) << "not showing";
    EXPECT_EQ (a->calls, 0);
    // Forcing gets past the visibility check. The result is true if an item asks for a redraw, yet
    // the second is still called after the first has said so, as it may have its own state to
    // advance.
    EXPECT_TRUE (form.updateFrame (true));
    EXPECT_EQ (a->calls, 1);
    EXPECT_EQ (b->calls, 1) << "no short cut";
}
