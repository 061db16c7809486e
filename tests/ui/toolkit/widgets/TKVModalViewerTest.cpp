// The modal viewer: one content at a time, released only from the message loop, the Dismiss
// button per settings, Escape, and the dim its painter lays down.
#include "platform/skia/SkTestSupport.h"
#include "tests/ui/toolkit/MessagePump.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Calls the viewer and its painter directly, with no window: keys go to keyPressed, frames to
// updateFrame, and the dim is painted into a small raster whose pixels are read back. The contents
// record the keys they get and count their own destruction, which shows when the viewer lets go of
// them. The tests that depend on that release run the message loop themselves. Settings are given
// before a content is shown, and a direct close clears them.
struct Content : Component
{
    explicit Content (int* destroyed = nullptr) : destroyedCount (destroyed) {}
    ~Content() override
    {
        if (destroyedCount != nullptr)
            ++*destroyedCount;
    }
    bool keyPressed (const KeyPress& key) override
    {
        keys.push_back (key.getKeyCode());
        return consumes;
    }
    int* destroyedCount;
    std::vector<int> keys;
    // The answer keyPressed gives, changed by a test to see whether the viewer hands it on.
    bool consumes = true;
};

struct Dismissals : TKVSignals::Trackable
{
    int count = 0;
    void dismissed() { ++count; }
};

// Entries 0 and 3 of the map are filled besides the flag, so a test can tell settings that were
// kept from settings that were cleared.
TKVModalViewer::ModalSettings dismissable (uint8_t flag)
{
    TKVModalViewer::ModalSettings s;
    s.dismissable = flag;
    s.settings[0] = 3;
    s.settings[3] = "uuid";
    return s;
}

class ViewerTest : public testing::Test
{
protected:
    // One initialiser serves the whole suite. It is made before the first fixture with its viewer
    // and reset after the last one is gone.
    static void SetUpTestSuite() { gui = std::make_unique<ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        viewer.setBounds (0, 0, 692, 482);
        viewer.dismissRequested.connect (&dismissals, &Dismissals::dismissed);
    }

    static std::unique_ptr<ScopedJuceInitialiser_GUI> gui;
    TKVModalViewer viewer;
    Dismissals dismissals;
};
std::unique_ptr<ScopedJuceInitialiser_GUI> ViewerTest::gui;
} // namespace

TEST_F (ViewerTest, TheDismissButtonIsARoundedOneStateGlyphButton)
{
    const TKVTextButton& b = viewer.getDismissButton();
    EXPECT_EQ (b.getId(), 0u);
    EXPECT_EQ (b.getNumStates(), 1u);
    EXPECT_EQ (b.getKeptText(), "Dismiss");
    EXPECT_EQ (b.getPainter()->data.read().shape, int (TKVTextButton::roundedRectangle));
    const auto content = b.getPainter()->getContent();
    ASSERT_NE (content, nullptr);
    ASSERT_NE (content->text, nullptr);
    EXPECT_EQ (content->text->getText(), "\xee\xa4\x86");
    EXPECT_EQ (content->text->getSpec().fontId, int (kSymbols));
    EXPECT_EQ (content->text->getSpec().size, 21.0f);
    EXPECT_EQ (content->text->getSpec().textColour, viewer.findColour (TKVColorPalette::brightTextColourId));
    bool self = false, children = false;
    viewer.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
    EXPECT_TRUE (viewer.getWantsKeyboardFocus());
    // The button exists from the start but becomes a child only when a content is shown with
    // dismissable set.
    EXPECT_EQ (viewer.getNumChildComponents(), 0);
}

TEST_F (ViewerTest, ASecondContentClosesTheFirstWhichLivesUntilTheNextMessage)
{
    int destroyed = 0;
    auto first = std::make_shared<Content> (&destroyed);
    // The weak pointer watches the content without keeping it alive; after the reset below, the
    // viewer alone decides how long it lives.
    std::weak_ptr<Content> firstWeak = first;
    viewer.setModalSettings (dismissable (1));
    viewer.showContent (first);
    first.reset();
    EXPECT_EQ (viewer.getContent().get(), firstWeak.lock().get());
    EXPECT_EQ (firstWeak.lock()->getBounds(), viewer.getLocalBounds()) << "the content covers the viewer";

    viewer.showContent (std::make_shared<Content> (&destroyed));
    EXPECT_EQ (destroyed, 0) << "closed, but kept until the message loop runs";
    EXPECT_FALSE (firstWeak.expired());
    // Closing takes the content out of the viewer at once, and only its release waits.
    EXPECT_EQ (firstWeak.lock()->getParentComponent(), nullptr);
    ASSERT_EQ (viewer.getNumChildComponents(), 2);
    // Children are painted in order, so the button at index 1 lies over the content, which covers
    // the whole viewer.
    EXPECT_EQ (viewer.getChildComponent (0), viewer.getContent().get());
    EXPECT_EQ (viewer.getChildComponent (1), &viewer.getDismissButton()) << "the settings given for it stand";
    // Replacing a content keeps the settings, unlike a direct closeContent(), which empties them.
    EXPECT_EQ (viewer.getModalSettings().settings.at (3), var ("uuid"));

    EXPECT_TRUE (messagepump::pumpUntil ([&] { return destroyed == 1; }));
    EXPECT_TRUE (firstWeak.expired());
    EXPECT_NE (viewer.getContent(), nullptr);
}

TEST_F (ViewerTest, AContentMayCloseItselfFromItsOwnHandler)
{
    int destroyed = 0;
    struct SelfClosing : Content
    {
        SelfClosing (TKVModalViewer& v, int* d) : Content (d), viewer (v) {}
        bool keyPressed (const KeyPress&) override
        {
            // The viewer drops its content while this handler of that content is still running.
            // The push into keys afterwards touches a member, which works only because the release
            // is put off until the message loop runs.
            viewer.closeContent();
            keys.push_back (1); // still alive here
            return true;
        }
        TKVModalViewer& viewer;
    };
    viewer.showContent (std::make_shared<SelfClosing> (viewer, &destroyed));
    EXPECT_TRUE (viewer.keyPressed (KeyPress ('x')));
    EXPECT_EQ (viewer.getContent(), nullptr);
    EXPECT_EQ (destroyed, 0);
    EXPECT_TRUE (messagepump::pumpUntil ([&] { return destroyed == 1; }));
}

TEST_F (ViewerTest, TheDismissButtonFollowsTheSettings)
{
    struct Case
    {
        uint8_t flag;
        bool shown;
    };
    // A flag of 2 counts as on just as 1 does, and the closing 0 checks that the button goes away
    // again after it was shown.
    for (const Case c : { Case { 0, false }, Case { 1, true }, Case { 2, true }, Case { 0, false } })
    {
        viewer.closeContent();
        // The settings alone switch the button's visibility; it joins the viewer as a child when
        // the content is shown, two lines below.
        viewer.setModalSettings (dismissable (c.flag));
        EXPECT_EQ (viewer.getDismissButton().isVisible(), c.shown) << int (c.flag);
        viewer.showContent (std::make_shared<Content>());
        EXPECT_EQ (viewer.getDismissButton().getParentComponent() == &viewer, c.shown) << int (c.flag);
        EXPECT_EQ (viewer.getNumChildComponents(), c.shown ? 2 : 1);
    }
    viewer.setModalSettings (dismissable (1));
    viewer.showContent (std::make_shared<Content>());
    viewer.closeContent();
    EXPECT_EQ (viewer.getNumChildComponents(), 0) << "closing removes the Dismiss button too";
    EXPECT_EQ (viewer.getModalSettings().dismissable, 0);
    EXPECT_TRUE (viewer.getModalSettings().settings.empty());
}

TEST_F (ViewerTest, EscapeDismissesOnlyWhenDismissable)
{
    auto content = std::make_shared<Content>();
    const KeyPress escape (KeyPress::escapeKey);

    // The flag is still 0 in a fresh viewer, so Escape goes unused.
    EXPECT_FALSE (viewer.keyPressed (escape)) << "no content, not dismissable";

    viewer.setModalSettings (dismissable (0));
    viewer.showContent (content);
    EXPECT_TRUE (viewer.keyPressed (escape)) << "the content's answer";
    content->consumes = false;
    EXPECT_FALSE (viewer.keyPressed (escape));
    // The content saw both presses, the one it took and the one it refused.
    EXPECT_EQ (content->keys, (std::vector<int> { KeyPress::escapeKey, KeyPress::escapeKey }));
    EXPECT_EQ (dismissals.count, 0);

    // The test's own pointer keeps the content alive, so the same object, with its two recorded
    // keys, can be shown again.
    viewer.closeContent();
    viewer.setModalSettings (dismissable (1));
    viewer.showContent (content);
    EXPECT_TRUE (viewer.keyPressed (escape));
    EXPECT_EQ (dismissals.count, 1);
    EXPECT_EQ (content->keys.size(), 2u) << "the content does not see it";
    // The content still refuses keys since consumes was cleared above, so this false is its own
    // answer passed on.
    EXPECT_FALSE (viewer.keyPressed (KeyPress ('q'))) << "other keys still reach the content";
    EXPECT_EQ (content->keys.back(), int ('q'));
    // Escape only sends the signal; the viewer leaves its content in place.
    EXPECT_EQ (viewer.getContent(), content) << "dismissing is the editor's to do";
}

TEST_F (ViewerTest, ResizingCoversTheViewerWithTheContent)
{
    auto content = std::make_shared<Content>();
    TKVModalViewer empty;
    // The viewer has no size yet, so the content receives its bounds only from the later
    // setBounds.
    empty.showContent (content);
    EXPECT_TRUE (content->getBounds().isEmpty()) << "a viewer without a size leaves the content's";
    empty.setBounds (0, 0, 300, 200);
    EXPECT_EQ (content->getBounds(), Rectangle<int> (0, 0, 300, 200));
}

TEST_F (ViewerTest, TheDimAlphaRoundsHalvesToEvenAndClamps)
{
    struct Case
    {
        float alpha;
        uint8_t byte;
    };
    // The byte is alpha times 255, rounded: 0.5 gives 127.5 and goes up to the even 128, while 0.3
    // gives 76.5 in float and goes down to the even 76. Values outside 0..1 end at 0 or 255.
    const Case cases[] = { { 0.5f, 128 }, { 0.0f, 0 },  { -1.0f, 0 },  { 1.0f, 255 },  { 3.0f, 255 },
                           { 0.25f, 64 }, { 0.3f, 76 }, { 0.001f, 0 }, { 0.999f, 255 } };
    for (const Case& c : cases)
        EXPECT_EQ (int (TKVModalViewer::Painter::alphaByte (c.alpha)), int (c.byte)) << c.alpha;
    // Not a number fails every ordered comparison, so a plain clamp could let it through to the
    // conversion; here it must come out as 0.
    EXPECT_EQ (int (TKVModalViewer::Painter::alphaByte (std::numeric_limits<float>::quiet_NaN())), 0);
}

TEST_F (ViewerTest, TheDimReplacesWhatLiesInTheLayer)
{
    sktest::Raster r (8, 8);
    // Opaque red beneath makes blending visible: a half dim laid over it would leave about 127 of
    // red, whereas replacing leaves only the accent's own share.
    r.canvas()->clear (0xFFFF0000);
    viewer.getPainter()->paint (r.canvas());
    const uint32_t accent = viewer.findColour (TKVColorPalette::accentDarkColourId);
    const uint32_t p = r.at (3, 3);
    // Nothing has set the alpha here, so 128 also shows that a fresh painter dims by half.
    EXPECT_EQ (sktest::Raster::a (p), 128u);
    EXPECT_NEAR (double (sktest::Raster::g (p)), ((accent >> 8) & 0xff) * 128.0 / 255.0, 1.0) << "premultiplied";
    EXPECT_LE (sktest::Raster::r (p), 20u) << "the red beneath is gone";

    viewer.getPainter()->alpha.store (0.0f);
    viewer.getPainter()->paint (r.canvas());
    // Even a fully transparent dim writes its pixels, so the old ones become zero rather than
    // staying as they were.
    EXPECT_EQ (r.at (3, 3), 0u);
}

// With a size factor the content's panel is drawn opaque and centred, the dim left around it; the
// Dismiss button stands on a square of the panel's colour.
TEST_F (ViewerTest, ThePanelIsOpaqueAtTheSizeFactorWithTheDimAroundIt)
{
    viewer.setBounds (0, 0, 40, 20);
    viewer.getScaffold()->update (TKVSkiaComponent::makeRenderNode (viewer, viewer.getLocalBounds().toFloat()));
    viewer.getPainter()->sizeFactor.store (0.5f);
    // Half of 40 by 20 is 20 by 10, and the rest is split evenly: (40 - 20) / 2 = 10 on the left
    // and (20 - 10) / 2 = 5 on top.
    EXPECT_EQ (TKVModalViewer::Painter::panelBounds (40, 20, 0.5f), Rectangle<float> (10, 5, 20, 10));
    EXPECT_TRUE (TKVModalViewer::Painter::panelBounds (40, 20, 0.0f).isEmpty());

    sktest::Raster r (40, 20);
    r.canvas()->clear (0xFFFF0000);
    viewer.getPainter()->paint (r.canvas());
    const uint32_t accent = viewer.findColour (TKVColorPalette::accentDarkColourId);
    const uint32_t panel = TKVModalViewer::Painter::panelColour (accent);
    EXPECT_EQ (panel >> 24, 0xFFu);
    // The point lies within the panel, which spans 10..30 by 5..15. The two points read further
    // down lie outside it, one near the corner and one straight above its top edge.
    const uint32_t inside = r.at (20, 10);
    EXPECT_EQ (sktest::Raster::a (inside), 255u);
    EXPECT_NEAR (double (sktest::Raster::g (inside)), double ((panel >> 8) & 0xff), 1.0);
    EXPECT_LT ((panel >> 8) & 0xff, (accent >> 8) & 0xff) << "darker than the dim's colour";
    EXPECT_EQ (sktest::Raster::a (r.at (3, 2)), 128u) << "the dim around the panel";
    EXPECT_EQ (sktest::Raster::a (r.at (20, 2)), 128u);

    EXPECT_EQ (viewer.getDismissButton().findColour (0), panel);
}

TEST_F (ViewerTest, TheFrameUpdateReachesTheDismissButtonWhenShowingOrForced)
{
    viewer.setModalSettings (dismissable (1));
    viewer.showContent (std::make_shared<Content>());
    TKVTextButton& b = viewer.getDismissButton();
    // Runs the button's first animation by hand until a frame update reports nothing left, so that
    // the shape change below is the only thing pending.
    while (b.updateFrame (false))
        b.getPainter()->animations[0].tick();
    b.setShape (TKVTextButton::circle);
    // The viewer is on no desktop. An unforced update stops before the button and leaves its
    // change waiting, the forced one then picks it up, and a second forced one finds nothing new.
    EXPECT_FALSE (viewer.updateFrame (false)) << "not showing";
    EXPECT_TRUE (viewer.updateFrame (true));
    EXPECT_FALSE (viewer.updateFrame (true));
}
