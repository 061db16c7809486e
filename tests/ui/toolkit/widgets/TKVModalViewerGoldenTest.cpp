// Composited pictures of a panel in the modal viewer over dimmed buttons, with the Dismiss
// button, in three scripts, light and dark, at scale 1 and 2.
#include "tests/ui/toolkit/ButtonPictureSupport.h"
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVModalViewer.h"

using namespace juce;
using namespace buttonpicture;

namespace
{
// Paints one window for each test case: a row of three buttons at the bottom, a modal viewer over
// it at half dim, and a card with its own button inside the viewer. The script and text colour
// come from the case, and each picture goes to expectPicture under the name "viewer".
constexpr int kW = 240, kH = 160;

// What lies beneath: a row of buttons on the background.
struct Beneath
{
    // The buttons start at x 12, 88 and 164, and the last ends at 228, so 12 pixels stay free on
    // both sides of the 240. The states run 0, 1, 0.
    Beneath (const Script& script, uint32_t text)
    {
        panel.setBounds (0, 0, kW, kH);
        for (int i = 0; i < 3; ++i)
        {
            auto b = std::make_unique<TKVTextButton> (unsigned (i), 2);
            b->setShape (TKVTextButton::roundedRectangle);
            b->setOutlined (true);
            b->setText (script.word, TKVFontSpec (kTextRegular, 12, text));
            b->setState (unsigned (i % 2), false);
            b->setBounds (12 + i * 76, 120, 64, 24);
            panel.addAndMakeVisible (*b);
            buttons.push_back (std::move (b));
        }
    }
    Panel panel;
    std::vector<std::unique_ptr<TKVTextButton>> buttons;
};

// The panel the viewer shows: a card with one button.
struct Card : Component
{
    Card (const Script& script, uint32_t text) : card (TKVColorPalette::raisedPanelColourId), button (0, 1)
    {
        card.setBounds (30, 16, 180, 88);
        addAndMakeVisible (card);
        button.setShape (TKVTextButton::roundedRectangle);
        button.setOutlined (true);
        button.setDropShadow (true);
        button.setText (script.word, TKVFontSpec (kTextBold, 13, text));
        // These bounds count from the card, so in the window the button lies at 88, 56.
        button.setBounds (58, 40, 64, 26);
        card.addAndMakeVisible (button);
    }
    Panel card;
    TKVTextButton button;
};
} // namespace

class ViewerGolden : public PictureTest
{
};

TEST_P (ViewerGolden, MatchesGolden)
{
    const Case c = GetParam();
    Picture picture (kW, kH, c);
    Beneath beneath (scripts[c.script], picture.text);
    picture.window.root().addAndMakeVisible (beneath.panel);

    TKVModalViewer viewer;
    viewer.setBounds (0, 0, kW, kH);
    viewer.getPainter()->alpha.store (0.5f);
    TKVModalViewer::ModalSettings settings;
    settings.dismissable = 1;
    viewer.setModalSettings (settings);
    viewer.showContent (std::make_shared<Card> (scripts[c.script], picture.text));
    // The button covers 182..206 by 20..44, inside the card's top right corner, which ends at 210.
    viewer.getDismissButton().setBounds (182, 20, 24, 24);
    picture.window.root().addAndMakeVisible (viewer);
    // Running animations would make the picture depend on when it is taken, so they are ended
    // first.
    for (auto& b : beneath.buttons)
        b->finishAnimations();
    static_cast<Card&> (*viewer.getContent()).button.finishAnimations();

    expectPicture (picture.window, "viewer", c, kW);
}

INSTANTIATE_TEST_SUITE_P (Pictures, ViewerGolden, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf ("viewer", i.param); });
