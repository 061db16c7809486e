/*
 * Builds small component trees under an editor, has TKVSkiaComponent collect them into render
 * nodes, and checks the result as text or field by field. Each table case fills a fresh Tree,
 * whose collect() gathers the nodes and whose describe() prints them for comparison with the
 * expected string. The scaffold tests pass collected nodes on to update() and watch
 * structureChanged, or change a component and watch dirty. Both flags stay readable between steps,
 * so the tests clear them before the next change and the order of the steps matters. The last test
 * lets a scaffold die on another thread and checks that its GPU objects are flagged, not released.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

using juce::TKVSkiaComponent;
using Node = TKVSkiaComponent::RenderNode;

namespace
{
// Owns a tree of components under an editor and names their scaffolds.
struct Tree
{
    // The editor is constructed from the processor, so the processor comes first here and is
    // destroyed last.
    toolkittest::Processor processor;
    toolkittest::Editor editor { processor };
    std::vector<std::unique_ptr<juce::Component>> owned;
    // Filled by add() and read by describe(). The key is a raw address, so an entry means
    // something only while that scaffold is alive.
    std::map<const TKVSkiaComponent::Scaffold*, std::string> names;

    Tree() { editor.setSize (400, 300); }
    // add() needs an existing parent, so children stand later in the vector than their parents.
    // Walking it backwards deletes each child before its parent.
    ~Tree()
    {
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            it->reset();
    }

    // Registers the name, attaches the child and takes ownership. The returned reference stays
    // good when the vector grows, because only the pointers move, not the components.
    template <typename C>
    C& add (juce::Component& parent, std::unique_ptr<C> child)
    {
        C& ref = *child;
        // A plain component fails the cast and gets no name. It has to be asked before the move
        // below, which leaves child empty.
        if (auto* s = dynamic_cast<TKVSkiaComponent*> (child.get()))
            names[s->getScaffold().get()] = s->getName().toStdString();
        parent.addAndMakeVisible (ref);
        owned.push_back (std::move (child));
        return ref;
    }

    std::vector<Node> collect()
    {
        std::vector<Node> nodes;
        TKVSkiaComponent::collectRenderNodes (nodes, editor, {});
        return nodes;
    }

    // Prints depth first, children in braces. Each node is followed by a space, so the expected
    // strings end in one, also before a closing brace.
    std::string describe (const std::vector<Node>& nodes)
    {
        std::ostringstream s;
        for (const auto& n : nodes)
        {
            const auto& g = n.geometry;
            // The stream prints whole floats without decimals, so a clip width of 100.0f reads
            // "100". A scaffold that add() never saw would print with an empty name.
            s << names[n.scaffold.get()] << "(" << g.bounds.getX() << "," << g.bounds.getY() << ","
              << g.bounds.getWidth() << "," << g.bounds.getHeight() << "|" << g.position.x << "," << g.position.y << "|"
              << g.clip.getX() << "," << g.clip.getY() << "," << g.clip.getWidth() << "," << g.clip.getHeight() << ")";
            if (! n.children.empty())
                s << "{" << describe (n.children) << "}";
            s << " ";
        }
        return s.str();
    }
};

struct TreeCase
{
    // Also becomes part of the test's name, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    std::function<void (Tree&)> build;
    const char* expected; // name(bounds|position|clip){children}
};

std::vector<TreeCase> treeCases()
{
    using namespace toolkittest;
    return {
        { "SkiaUnderPlainUnderSkia",
          [] (Tree& t) {
              // The plain p makes no node of its own, so B hangs directly under A. B's bounds stay
              // relative to p, while its position adds up the whole chain: 10 + 5 + 2 = 17.
              auto& a = t.add (t.editor, skia ("A", { 10, 10, 100, 100 }));
              auto& p = t.add (a, plain ("p", { 5, 5, 50, 50 }));
              t.add (p, skia ("B", { 2, 2, 10, 10 }));
          },
          "A(10,10,100,100|10,10|0,0,100,100){B(2,2,10,10|17,17|0,0,10,10) } " },
        { "ClippedByTheParentAndScrolledOut",
          [] (Tree& t) {
              // C starts at y 150, below the 100 high parent, so it is dropped and takes D with
              // it. E starts at 80 and keeps 100 - 80 = 20 of its 50 rows; its clip is in its own
              // coordinates.
              auto& p = t.add (t.editor, plain ("viewport", { 0, 0, 100, 100 }));
              auto& out = t.add (p, skia ("C", { 0, 150, 50, 50 }));
              t.add (out, skia ("D", { 0, 0, 10, 10 }));
              t.add (p, skia ("E", { 0, 80, 50, 50 }));
          },
          "E(0,80,50,50|0,80|0,0,50,20) " },
        { "ZeroWidthClip",
          [] (Tree& t) {
              // F begins exactly on the parent's right edge, which leaves a clip of width 0 and no
              // node. G begins one pixel earlier and stays with a clip one pixel wide.
              auto& p = t.add (t.editor, plain ("p", { 0, 0, 100, 100 }));
              t.add (p, skia ("F", { 100, 0, 20, 50 }));
              t.add (p, skia ("G", { 99, 0, 20, 50 }));
          },
          "G(99,0,20,50|99,0|0,0,1,50) " },
        { "AncestorScaledByTwo",
          [] (Tree& t) {
              // The expected position leaves the transform out: 10 + 90 = 100 on both axes. The
              // clip is unscaled too, 100 - 90 = 10 of H's 20 pixels.
              auto& p = t.add (t.editor, plain ("zoom", { 10, 10, 100, 100 }));
              p.setTransform (juce::AffineTransform::scale (2.0f));
              t.add (p, skia ("H", { 90, 90, 20, 20 }));
          },
          "H(90,90,20,20|100,100|0,0,10,10) " },
        { "HiddenSubtrees",
          [] (Tree& t) {
              // Hiding a parent removes the children below it, whether the parent is a Skia
              // component (I) or a plain one (q). M is hidden itself, so L prints without braces.
              auto& hidden = t.add (t.editor, skia ("I", { 0, 0, 50, 50 }));
              hidden.setVisible (false);
              t.add (hidden, skia ("J", { 0, 0, 10, 10 }));
              auto& hiddenPlain = t.add (t.editor, plain ("q", { 0, 0, 50, 50 }));
              hiddenPlain.setVisible (false);
              t.add (hiddenPlain, skia ("K", { 0, 0, 10, 10 }));
              auto& visible = t.add (t.editor, skia ("L", { 60, 0, 50, 50 }));
              t.add (visible, skia ("M", { 0, 0, 10, 10 })).setVisible (false);
          },
          "L(60,0,50,50|60,0|0,0,50,50) " },
        { "TranslucentAndNestedTwoDeep",
          [] (Tree& t) {
              // The editor is 400 by 300, so N at 300, 200 shows only 100 by 100. That clip
              // carries down: O at 350, 250 keeps 50 by 50 and P at 390, 290 keeps 10 by 10. Alpha
              // 0.5 does not drop the node, and describe() does not print opacity.
              auto& a = t.add (t.editor, skia ("N", { 300, 200, 200, 200 }));
              a.setAlpha (0.5f);
              auto& b = t.add (a, skia ("O", { 50, 50, 100, 100 }));
              t.add (b, skia ("P", { 40, 40, 30, 30 }));
          },
          "N(300,200,200,200|300,200|0,0,100,100){O(50,50,100,100|350,250|0,0,50,50){P(40,40,30,30|390,290|0,0,10,10) "
          "} } " },
    };
}

class RenderNodeTree : public testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P (RenderNodeTree, CollectsTheExpectedNodes)
{
    const TreeCase c = treeCases()[GetParam()];
    Tree tree;
    c.build (tree);
    EXPECT_EQ (tree.describe (tree.collect()), c.expected);
}

// The end of the range is exclusive, so the indices run from 0 to size - 1 and a new row in the
// table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P (Table, RenderNodeTree, testing::Range (size_t (0), treeCases().size()),
                          [] (const testing::TestParamInfo<size_t>& p) {
                              return std::string (treeCases()[p.param].name);
                          });

TEST (RenderNode, CarriesOpacityVisibilityAndTheScaffold)
{
    Tree tree;
    auto& a = tree.add (tree.editor, toolkittest::skia ("A", { 0, 0, 10, 10 }));
    a.setAlpha (0.25f);
    const auto node = TKVSkiaComponent::makeRenderNode (a, { 1, 2, 3, 4 });
    // JUCE keeps alpha as a byte: 0.25 * 255 = 63.75 rounds to 64, so the opacity is about 0.251
    // and would miss 0.25 at this tolerance.
    EXPECT_NEAR (node.geometry.opacity, 64.0f / 255.0f, 1e-6) << "(255 - transparency byte) / 255";
    EXPECT_TRUE (node.geometry.visible);
    EXPECT_EQ (node.geometry.focusState, 0);
    EXPECT_EQ (node.geometry.clip, juce::Rectangle<float> (1, 2, 3, 4));
    EXPECT_EQ (node.scaffold, a.getScaffold());
}

TEST (Scaffold, UpdateCopiesTheTreeAndFlagsAChangedChildList)
{
    Tree tree;
    auto& root = tree.add (tree.editor, toolkittest::skia ("root", { 0, 0, 200, 200 }));
    tree.add (root, toolkittest::skia ("a", { 0, 0, 10, 10 }));
    tree.add (root, toolkittest::skia ("b", { 20, 0, 10, 10 }));
    const auto scaffold = root.getScaffold();

    auto frame = tree.collect();
    ASSERT_EQ (frame.size(), 1u);
    scaffold->update (frame[0]);
    // The scaffold had no children before this first update and now has two.
    EXPECT_TRUE (scaffold->structureChanged);
    EXPECT_EQ (scaffold->geometry, frame[0].geometry);
    ASSERT_EQ (scaffold->children.size(), 2u);
    // This copy is kept across the next update, so the check on the moved child shows that the
    // same scaffold object was updated.
    const auto childScaffold = scaffold->children[1].scaffold;
    EXPECT_EQ (childScaffold->geometry.bounds, juce::Rectangle<int> (20, 0, 10, 10)) << "children are updated too";

    // Cleared by hand, since a flag left over from the first update would look like a new change.
    scaffold->structureChanged = false;
    root.getChildComponent (1)->setTopLeftPosition (30, 5);
    frame = tree.collect();
    scaffold->update (frame[0]);
    EXPECT_FALSE (scaffold->structureChanged) << "a moved child is no change of structure";
    EXPECT_EQ (childScaffold->geometry.bounds.getPosition(), juce::Point<int> (30, 5));

    // The same count, another component at index 1.
    root.removeChildComponent (1);
    // The tree still owns the removed b, so c's scaffold cannot reuse b's address. With the count
    // back at two, only the identity of the child tells the lists apart.
    tree.add (root, toolkittest::skia ("c", { 20, 0, 10, 10 }));
    frame = tree.collect();
    scaffold->update (frame[0]);
    EXPECT_TRUE (scaffold->structureChanged);

    scaffold->structureChanged = false;
    root.getChildComponent (0)->setVisible (false);
    frame = tree.collect();
    scaffold->update (frame[0]);
    EXPECT_TRUE (scaffold->structureChanged) << "a child that left the frame";
    EXPECT_EQ (scaffold->children.size(), 1u);
}

TEST (Scaffold, PainterHandOffAndDirtyFlag)
{
    juce::TKVComponent component;
    const auto scaffold = component.getScaffold();
    EXPECT_TRUE (component.isOpaque());
    // exchange() reads and clears in one step, so each check below sees only what happened since
    // the one before it.
    EXPECT_TRUE (scaffold->dirty.exchange (false)) << "a new scaffold repaints";

    auto painter = std::make_shared<toolkittest::CountingPainter>();
    component.setPainter (painter);
    EXPECT_EQ (scaffold->painter.load(), painter);
    EXPECT_EQ (painter->scaffold.lock(), scaffold);
    EXPECT_TRUE (scaffold->dirty.exchange (false));

    // A JUCE component starts out invisible, so this is a real change of visibility.
    component.setVisible (true);
    EXPECT_TRUE (scaffold->dirty.exchange (false)) << "visibility change";
    component.setAlpha (0.5f);
    EXPECT_TRUE (scaffold->dirty.exchange (false)) << "alpha change";
    component.markDirty();
    EXPECT_TRUE (scaffold->dirty.exchange (false));

    std::weak_ptr<toolkittest::CountingPainter> weakPainter = painter;
    // The test's own reference has to go first. Then setPainter (nullptr) drops the scaffold's,
    // and the painter dies only if nothing else holds it.
    painter.reset();
    component.setPainter (nullptr);
    EXPECT_TRUE (weakPainter.expired()) << "no cycle between painter and scaffold";
}

namespace
{
// Stands in for a GL object and counts release() calls, so the test needs no GL context.
struct FakeTexture : juce::TKVGPUReleasable
{
    int releases = 0;
    void release() override { ++releases; }
};
} // namespace

TEST (Scaffold, DyingOnAnyThreadOnlyFlagsItsGPUObjects)
{
    auto texture = std::make_shared<FakeTexture>();
    auto target = std::make_shared<FakeTexture>();
    auto scaffold = std::make_shared<TKVSkiaComponent::Scaffold>();
    scaffold->texture = texture;
    scaffold->renderTarget = target;

    // The move makes the thread hold the last reference, so the scaffold's destructor runs there.
    // The locals texture and target keep the fakes alive for the checks that follow.
    std::thread other ([s = std::move (scaffold)]() mutable { s.reset(); });
    other.join();
    EXPECT_TRUE (texture->releaseRequested.load());
    EXPECT_TRUE (target->releaseRequested.load());
    EXPECT_EQ (texture->releases + target->releases, 0) << "GL objects are released by the render thread only";

    std::weak_ptr<juce::TKVGPUReleasable> slot;
    TKVSkiaComponent::Scaffold::releaseTexture (slot); // an empty slot is fine
    slot = texture;
    // The flag is still set from the scaffold's death, so it is cleared to make the next request
    // visible.
    texture->releaseRequested.store (false);
    TKVSkiaComponent::Scaffold::releaseTexture (slot);
    // The local texture still holds the object, so an expired slot means that releaseTexture()
    // emptied the slot itself.
    EXPECT_TRUE (slot.expired());
    EXPECT_TRUE (texture->releaseRequested.load());
}
