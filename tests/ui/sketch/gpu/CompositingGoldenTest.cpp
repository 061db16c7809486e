// Golden pictures of a small composited tree: opaque, translucent, transformed and clipped
// components, light and dark, at scale 1 and 2. QMR_UPDATE_GOLDENS=1 rewrites them.
#include "support/CompositingTestWindow.h"
#include "tests/ui/sketch/CompositingTestSupport.h"
#include <gtest/gtest.h>

using namespace juce;
using comptest::Box;

namespace
{
struct Tree
{
    explicit Tree (const comptest::Scheme* s)
        : panel (0, 0, 120, 80, s[0]),
          card (6, 6, 50, 30, s[1]),
          translucent (62, 6, 52, 30, s[2]),
          inner (8, 8, 20, 12, s[1]),
          moved (0, 0, 40, 30, s[2]),
          clipper (62, 42, 52, 32, s[1]),
          sticking (30, 16, 40, 30, s[2])
    {
        panel.addAndMakeVisible (card);
        translucent.addAndMakeVisible (inner);
        // The alpha applies to the card and its inner box as one group, so the inner box hides the
        // card behind it before both fade.
        translucent.setAlpha (0.6f);
        panel.addAndMakeVisible (translucent);
        holder.setBounds (6, 42, 50, 34);
        // Puts the moved box on a fraction of a pixel: its corner is at (6.5, 42.25) at scale 1
        // and (13, 84.5) at scale 2.
        holder.setTransform (AffineTransform::translation (0.5f, 0.25f));
        holder.addAndMakeVisible (moved);
        panel.addAndMakeVisible (holder);
        // The child reaches to 70 x 46 in a 52 x 32 parent, so only its top left 22 x 16 may show.
        clipper.addAndMakeVisible (sticking);
        panel.addAndMakeVisible (clipper);
    }
    Box panel, card, translucent, inner;
    Component holder;
    Box moved, clipper, sticking;
};

struct GoldenCase
{
    // Serves as both the golden's file name and the test's name, so it must be unique and use only
    // letters, digits and underscores.
    const char* name;
    bool dark;
    float scale;
};
} // namespace

class CompositedTree : public testing::TestWithParam<GoldenCase>
{
};

TEST_P (CompositedTree, MatchesGolden)
{
    const GoldenCase c = GetParam();
    qmrtest::CompositingTestWindow w (120, 80, c.scale, qmrtest::CompositingTestWindow::stepped);
    // Declared after the window, so the tree is destroyed first and leaves the root while that
    // still exists.
    Tree tree (c.dark ? comptest::dark : comptest::light);
    w.root().addAndMakeVisible (tree.panel);
    // The first step already paints the boxes; the picture is taken from the step after it.
    w.step();
    const qmrtest::Pixels p = w.stepAndCapture();
    // Stops before the comparison if the size is wrong; at scale 2 it must be 240 x 160.
    ASSERT_EQ (p.width, int (120 * c.scale));
    ASSERT_EQ (p.height, int (80 * c.scale));
    EXPECT_TRUE (qmrtest::matchesGolden (p, std::string ("tests/ui/sketch/golden/") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P (Trees, CompositedTree,
                          testing::Values (GoldenCase { "tree_light_1x", false, 1.0f },
                                           GoldenCase { "tree_dark_1x", true, 1.0f },
                                           GoldenCase { "tree_light_2x", false, 2.0f },
                                           GoldenCase { "tree_dark_2x", true, 2.0f }),
                          [] (const testing::TestParamInfo<GoldenCase>& i) { return std::string (i.param.name); });
