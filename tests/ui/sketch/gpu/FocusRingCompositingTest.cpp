// The focus ring on a focused component, composited through OpenGL as the
// editor does: the overlay follows the focus on the message thread, takes the
// ring record on the render thread and is painted and composited above the
// controls. Light and dark, at scale 1 and 2. QMR_UPDATE_GOLDENS=1 rewrites them.
#include "support/CompositingTestWindow.h"
#include "tests/ui/sketch/CompositingTestSupport.h"
#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct RingBox : comptest::Box, TKVFocusRing
{
    RingBox (int x, int y, int w, int h, comptest::Scheme s) : comptest::Box (x, y, w, h, s), TKVFocusRing (2) {}
};

struct RingCase
{
    const char* name;
    bool dark;
    float scale;
};
} // namespace

class CompositedFocusRing : public testing::TestWithParam<RingCase>
{
};

TEST_P (CompositedFocusRing, MatchesGolden)
{
    const RingCase c = GetParam();
    const comptest::Scheme* scheme = c.dark ? comptest::dark : comptest::light;
    qmrtest::CompositingTestWindow w (120, 80, c.scale, qmrtest::CompositingTestWindow::stepped);
    comptest::Box panel (0, 0, 120, 80, scheme[0]);
    RingBox control (30, 24, 60, 30, scheme[1]);
    TKVFocusRingParent overlay;
    w.root().addAndMakeVisible (panel);
    panel.addAndMakeVisible (control);
    w.root().addAndMakeVisible (overlay);
    control.setRing ({ 0, 0, 60, 30 }, 4, scheme[2].mark);

    // The editor's tick: the focused component's ring, then the per-frame update.
    w.onTick = [&] {
        overlay.setFocusedComponent (&control);
        overlay.updateFrame (false);
    };
    w.step();
    EXPECT_EQ (overlay.getBounds(), Rectangle<int> (22, 16, 76, 46));
    // The render thread's hand-over before compositing, as the editor passes the published ring.
    w.withContext ([&] (TKVGPUContext*) { overlay.updateRingData (*overlay.getRing()); });
    const qmrtest::Pixels p = w.stepAndCapture();
    ASSERT_EQ (p.width, int (120 * c.scale));
    ASSERT_EQ (p.height, int (80 * c.scale));
    EXPECT_TRUE (qmrtest::matchesGolden (p, std::string ("tests/ui/sketch/golden/") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P (Rings, CompositedFocusRing,
                          testing::Values (RingCase { "focus_ring_light_1x", false, 1.0f },
                                           RingCase { "focus_ring_dark_1x", true, 1.0f },
                                           RingCase { "focus_ring_light_2x", false, 2.0f },
                                           RingCase { "focus_ring_dark_2x", true, 2.0f }),
                          [] (const testing::TestParamInfo<RingCase>& i) { return std::string (i.param.name); });
