// Presses on a link as real mouse events through a desktop window's peer, reaching a test
// launcher in place of the browser.
#include "support/DesktopFixture.h"
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/system/TKVBrowserLauncher.h"
#include "ui/toolkit/widgets/TKVClickableLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace juce;

// Places the link at x 50 to 250 and y 40 to 80 of a 300 by 200 window. A press at (150, 60)
// therefore hits its centre, and one at (20, 20) lands on the bare window.
class LinkFixture : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        // The launcher is global state and the lambda captures this fixture, so the previous one
        // is kept and must be put back before the fixture goes away.
        previous = TKVBrowserLauncher::setLauncher (
            [this] (const URL& url) { opened.push_back (url.toString (false).toStdString()); });
        window.addAndMakeVisible (link);
        link.setBounds (50, 40, 200, 40);
        peer = showOnDesktop (window, { 100, 100, 300, 200 });
        ASSERT_NE (peer, nullptr);
    }

    void TearDown() override
    {
        // Taking the window off the desktop destroys its peer, so the peer pointer must not be
        // used after this.
        window.removeFromDesktop();
        TKVBrowserLauncher::setLauncher (std::move (previous));
    }

    // Sends a move, a button down and a release, 1 ms apart. The peer works out down and up from
    // the change in modifier flags. Time first jumps by 1000 ms, so successive presses, such as
    // those at 2001 and 3001, are not grouped into a double click.
    void press (Point<float> p, ModifierKeys::Flags button)
    {
        const ModifierKeys none;
        time += 1000;
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, none.withFlags (button), 0.5f, 0.0f,
                                time + 1);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time + 2);
    }

    // Declared before the link, so the link is destroyed first and can still detach from a live
    // parent.
    Component window;
    TKVClickableLink link;
    ComponentPeer* peer = nullptr;
    int64 time = 1000;
    std::vector<std::string> opened;
    TKVBrowserLauncher::Launcher previous;
};

TEST_F (LinkFixture, WithoutAnAddressPressesOpenNothing)
{
    // The first press comes before any setLink; the later ones cover a link that has text but an
    // empty address.
    press ({ 150, 60 }, ModifierKeys::leftButtonModifier);
    link.setLink ("Manual", "");
    press ({ 150, 60 }, ModifierKeys::leftButtonModifier);
    press ({ 150, 60 }, ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (opened.empty());
}

TEST_F (LinkFixture, EveryButtonOpensTheAddressOnEveryPress)
{
    link.setLink ("Product page", "https://www.quillmoor.com/mx-704");
    // The left button comes round again at the end to show that opening is not limited to the
    // first press.
    for (auto button : { ModifierKeys::leftButtonModifier, ModifierKeys::rightButtonModifier,
                         ModifierKeys::middleButtonModifier, ModifierKeys::leftButtonModifier })
        press ({ 150, 60 }, button);
    ASSERT_EQ (opened.size(), 4u);
    for (const auto& u : opened)
        EXPECT_EQ (u, "https://www.quillmoor.com/mx-704");
    press ({ 20, 20 }, ModifierKeys::leftButtonModifier); // on the window, beside the link
    EXPECT_EQ (opened.size(), 4u);
}

TEST_F (LinkFixture, HoverShowsThePointingHand)
{
    link.setLink ("Manual", "https://www.quillmoor.com/mx-704/manual/3.14");
    peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, { 140, 55 }, ModifierKeys(), 0.0f, 0.0f,
                            time += 1000);
    peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, { 150, 60 }, ModifierKeys(), 0.0f, 0.0f,
                            time += 10);
    EXPECT_EQ (link.getMouseCursor(), MouseCursor (MouseCursor::PointingHandCursor));
}

// The painter reshapes on the next paint after every setLink, the same text included.
TEST_F (LinkFixture, PainterReshapesAfterEverySetLink)
{
    auto painter = link.getPainter();
    sktest::Raster r (200, 40);
    painter->paint (r.canvas());
    EXPECT_EQ (r.countAlpha (1), 0) << "nothing before the first link";
    link.setLink ("Manual", "https://www.quillmoor.com");
    // setLink only raises the flag; the shaping waits for the next paint, which also clears it.
    EXPECT_TRUE (painter->textChanged.load());
    painter->paint (r.canvas());
    EXPECT_FALSE (painter->textChanged.load());
    // Holding a reference keeps the first blob alive, so a later blob cannot reuse its address and
    // the pointer comparisons below stay meaningful.
    const sk_sp<SkTextBlob> first = painter->shaped.getBlob();
    ASSERT_TRUE (first);
    painter->paint (r.canvas());
    EXPECT_EQ (painter->shaped.getBlob(), first) << "no reshaping without a change";
    link.setLink ("Manual", "https://www.quillmoor.com");
    painter->paint (r.canvas());
    EXPECT_NE (painter->shaped.getBlob(), first);
}
