// Golden pictures of the twelve product controls drawn by their painters at their editor
// positions: minimum, default and maximum values; English, Arabic and Japanese labels and value
// names (with the installed overlay); hovered, inactive and locked; light and dark; scale 1 and 2.
// Set QMR_UPDATE_GOLDENS=1 to rewrite them; a failing case writes <name>.actual.png into the
// build folder.
#include "tests/ui/toolkit/DrawingTestSupport.h"
#include "tests/ui/toolkit/ProductControls.h"
#include "support/TKVTextTestSupport.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct InstalledOverlay : testing::Environment
{
    std::unique_ptr<ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<drawingtest::TemporaryDataRoot> root;
    void SetUp() override
    {
        gui = std::make_unique<ScopedJuceInitialiser_GUI>();
        root = std::make_unique<drawingtest::TemporaryDataRoot>();
        MemoryBlock bytes;
        ASSERT_TRUE (File (QMR_ARTWORK_OVERLAY).loadFileAsData (bytes));
        root->writeOverlay (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }
    void TearDown() override
    {
        root.reset();
        gui.reset();
    }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment (new InstalledOverlay);

enum class Board
{
    minimum,
    standard,
    maximum,
    states
};

struct Param
{
    Board board;
    int language;
    int theme;
    int scale;
};

std::string nameOf (const Param& p)
{
    static const char* boards[] = { "min", "default", "max", "states" };
    return std::string ("controls_") + boards[static_cast<int> (p.board)] + "_"
        + TKVLanguage::getName (static_cast<TKVLanguage::Language> (p.language)) + "_"
        + (p.theme == 1 ? "dark" : "light") + "_x" + std::to_string (p.scale);
}

void PrintTo (const Param& p, std::ostream* os)
{
    *os << nameOf (p);
}

std::vector<Param> params()
{
    std::vector<Param> v;
    for (int theme : { 0, 1 })
        for (int scale : { 1, 2 })
        {
            for (Board b : { Board::minimum, Board::standard, Board::maximum, Board::states })
                v.push_back ({ b, TKVLanguage::English, theme, scale });
            for (int language : { TKVLanguage::Arabic, TKVLanguage::Japanese })
                v.push_back ({ Board::standard, language, theme, scale });
        }
    return v;
}
} // namespace

class ControlGolden : public testing::TestWithParam<Param>
{
};

TEST_P (ControlGolden, MatchesWithinTolerance)
{
    const Param p = GetParam();
    controltest::ProductControls product;
    const float value = p.board == Board::minimum ? 0.0f : (p.board == Board::maximum ? 1.0f : -1.0f);
    product.show (value, p.language, p.theme);
    if (p.board == Board::states)
    {
        // Master Off makes the others inactive; Input hovered, Comp and Ordering locked.
        product.parameters[0]->setValue (0.0f);
        product.controls[0]->value.store (0.0f);
        for (size_t i = 1; i < 12; ++i)
        {
            product.controls[i]->deactivatedBy[0].store (i % 2 == 0);
            product.controls[i]->updateInactiveState();
        }
        product.controls[1]->getPainter()->writeData()->hovered = true;
        product.controls[2]->setLocked (true);
        product.controls[9]->setLocked (true);
        for (auto& c : product.controls)
        {
            c->textDirty.store (true);
            c->updateFrame (true);
        }
    }

    constexpr int w = 692, h = 482;
    sktest::Raster r (w * p.scale, h * p.scale);
    SkCanvas* c = r.canvas();
    // Enough frames for every animation to settle, the editor's tick between them.
    for (int frame = 0; frame < 40; ++frame)
    {
        c->clear (p.theme == 1 ? 0xFF1A1A1A : 0xFFF7F7F7);
        c->save();
        c->scale (float (p.scale), float (p.scale));
        product.paint (c);
        c->restore();
        for (auto& control : product.controls)
            control->updateFrame (true);
    }
    const std::string name = nameOf (p);
    tktest::expectMatchesGolden (sktest::sourcePath ("tests/ui/toolkit/golden/" + name + ".png"), name, r);
}

INSTANTIATE_TEST_SUITE_P (Pictures, ControlGolden, testing::ValuesIn (params()),
                          [] (const testing::TestParamInfo<Param>& p) { return nameOf (p.param); });
