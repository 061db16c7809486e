// Composited pictures of text buttons through the GL test window: every shape off and on,
// hovered, a ticked and focused check box, drop shadows, in three scripts, light and dark, at
// scale 1 and 2. QMR_UPDATE_GOLDENS=1 rewrites them.
#include "tests/ui/toolkit/ButtonPictureSupport.h"
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVTextButton.h"

using namespace juce;
using namespace buttonpicture;

namespace
{
// The size fits the grid with an 8 pixel margin: the last column starts at 8 + 3 x 56 = 176 and
// ends 52 later at 228, and the last row starts at 104 and ends at 128. A new row or column needs
// these numbers changed too.
constexpr int kW = 236, kH = 136;

// Row r: one shape; column c: 0 off, 1 on, 2 off and hovered, 3 on and hovered (the check box:
// on and focused).
struct ButtonGrid
{
    ButtonGrid (const Script& script, uint32_t text)
    {
        const int shapes[] = { TKVTextButton::circle, TKVTextButton::roundedRectangle, TKVTextButton::rectangle,
                               TKVTextButton::checkBox };
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                // The id equals the index in the buttons vector, row by row, so the check boxes
                // are 12 to 15. The lookups by index below rest on this order.
                auto b = std::make_unique<TKVTextButton> (unsigned (r * 4 + c), 2);
                const int shape = shapes[r];
                b->setShape (shape);
                b->setOutlined (true);
                const int x = 8 + c * 56, y = 8 + r * 32;
                if (shape == TKVTextButton::circle)
                {
                    b->setBounds (x + 12, y, 26, 26);
                    b->setText (script.letter, TKVFontSpec (kTextBold, 13, text));
                }
                else if (shape == TKVTextButton::checkBox)
                {
                    b->setBounds (x, y, 52, 24);
                    b->setText (script.label, TKVFontSpec (kTextRegular, 11, text));
                    b->setContentOffset (9, 0);
                }
                else
                {
                    b->setBounds (x, y, 52, 24);
                    b->setDropShadow (shape == TKVTextButton::roundedRectangle);
                    b->setText (script.word, TKVFontSpec (kTextRegular, 12, text));
                }
                b->setState (c % 2 == 1 ? 1 : 0, false);
                panel.addAndMakeVisible (*b);
                buttons.push_back (std::move (b));
            }
        panel.setBounds (0, 0, kW, kH);
    }

    // The order matters: finishAnimations also clears the hover, so the mouse can enter only
    // afterwards. Columns 2 and 3 are hovered, except button 15, which shows the focus instead.
    void settle()
    {
        for (auto& b : buttons)
            b->finishAnimations();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (i % 4 >= 2 && i != 15)
                buttons[i]->mouseEnter (enterEvent (*buttons[i]));
    }

    // The panel does not own its children. Being declared first it is destroyed last, so each
    // button can still detach itself from it.
    Panel panel;
    std::vector<std::unique_ptr<TKVTextButton>> buttons;
};
} // namespace

class ButtonGolden : public PictureTest
{
};

TEST_P (ButtonGolden, MatchesGolden)
{
    const Case c = GetParam();
    Picture picture (kW, kH, c);
    ButtonGrid grid (scripts[c.script], picture.text);
    // The grid has to be in the window before the focus is asked for, because JUCE gives keyboard
    // focus to showing components only.
    picture.window.root().addAndMakeVisible (grid.panel);
    grid.settle();

    TKVTextButton& focused = *grid.buttons[15];
    focused.setWantsKeyboardFocus (true);
    focused.grabKeyboardFocus();
    if (! focused.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";

    expectPicture (picture.window, "button", c, kW);
}

INSTANTIATE_TEST_SUITE_P (Pictures, ButtonGolden, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf ("button", i.param); });
