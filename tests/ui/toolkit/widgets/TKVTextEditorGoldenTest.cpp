// Pictures of the text editor, the viewport and the labelled field composited through OpenGL as
// the editor window does: light and dark, at scale 1 and 2, with English, Arabic and Japanese
// texts. The fields sit on a dialog panel (the palette leaves their background clear and their
// text white). QMR_UPDATE_GOLDENS=1 rewrites the goldens.
#include "support/CompositingTestWindow.h"
#include "support/GLFixture.h"
#include "support/TKVTextTestSupport.h"

#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"
#include "ui/toolkit/widgets/TKVViewport.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// A filled panel, and a grid of cells for the viewport to scroll.
class Panel : public TKVComponent
{
public:
    // The colour and the grid flag sit in the painter and not in the component, because paint gets
    // nothing but the canvas. The panel fills them in before it hands the painter over.
    struct Fill : PainterBase
    {
        SkColor colour = 0;
        bool grid = false;
        void paint (SkCanvas* canvas) override
        {
            canvas->drawColor (colour);
            if (! grid)
                return;
            SkPaint cell;
            // The grid is 30 cells wide and 40 high at 10 pixels a cell, so it covers 300 x 400,
            // the size the test gives the viewport's content. A larger content would show plain
            // colour past that edge.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 30; ++x)
                    if ((x + y) % 2 == 0)
                    {
                        // The red part grows with the column and the green part with the row, so a
                        // picture shows which part of the grid is in view. The largest values, 60
                        // + 29 * 6 = 234 and 90 + 39 * 3 = 207, still fit in a uint8_t.
                        cell.setColor (SkColorSetARGB (255, uint8_t (60 + x * 6), uint8_t (90 + y * 3), 160));
                        canvas->drawRect (SkRect::MakeXYWH (float (x * 10), float (y * 10), 10, 10), cell);
                    }
        }
    };
    Panel (SkColor colour, bool grid) : fill (std::make_shared<Fill>())
    {
        fill->colour = colour;
        fill->grid = grid;
        setPainter (fill);
    }
    std::shared_ptr<Fill> fill;
};

// The real editor, deaf to keys: a key another test left held on the X server must not move
// the caret of a picture.
struct PictureEditor : TKVTextEditor
{
    bool keyPressed (const KeyPress&) override { return false; }
};

// One editor in the picture. The caret is looked at first: with a caret of 0 or more the selection
// fields are ignored, so a row shows either a focused caret or an unfocused selection.
struct Row
{
    const char* text;
    int caret; // focused with the caret here; -1 unfocused
    int selectFrom, selectTo; // unfocused with this selection when from < to
};

// One picture. The rows become editors whatever the kind; the viewport and labelled kinds leave
// them empty and get their widgets built in the test body.
struct Scene
{
    const char* name;
    std::vector<Row> rows;
    bool password = false;
    const char* placeholder = nullptr;
    enum Kind
    {
        fields,
        viewport,
        labelled
    } kind = fields;
};

// Positions count characters, not bytes. The Arabic text has 9 characters, so caret 4 is the end
// of its first word and 1 to 6 selects across the space. The Japanese text has 6, and 3 to 6
// selects its second half.
const Scene scenes[] = {
    { "placeholder", { { "", -1, 0, 0 } }, false, "Preset name" },
    { "caret_and_selection", { { "Bright tape", 6, 0, 0 }, { "Bright tape", -1, 3, 9 } } },
    { "password", { { "hunter22", 8, 0, 0 } }, true },
    { "scrolled", { { "A long note about the warm tape preset that does not fit", 57, 0, 0 } } },
    { "arabic",
      { { "\xd8\xb4\xd8\xb1\xd9\x8a\xd8\xb7 \xd8\xaf\xd8\xa7\xd9\x81\xd8\xa6", 4, 0, 0 },
        { "\xd8\xb4\xd8\xb1\xd9\x8a\xd8\xb7 \xd8\xaf\xd8\xa7\xd9\x81\xd8\xa6", -1, 1, 6 } } },
    { "japanese",
      { { "\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97", 3, 0, 0 },
        { "\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97", -1, 3, 6 } } },
    { "viewport", {}, false, nullptr, Scene::viewport },
    { "labelled", {}, false, nullptr, Scene::labelled },
};

struct GoldenCase
{
    size_t scene;
    bool dark;
    int scale;
};

// This gives both the test's name and the golden's file name, so scene names must be unique and
// keep to letters, digits and underscores. Scene 0, dark, at scale 2 gives
// editor_placeholder_dark_2x. Renaming a scene orphans its goldens.
std::string nameOf (const GoldenCase& c)
{
    return std::string ("editor_") + scenes[c.scene].name + (c.dark ? "_dark_" : "_light_") + std::to_string (c.scale)
        + "x";
}

void PrintTo (const GoldenCase& c, std::ostream* os)
{
    *os << nameOf (c);
}

// Eight scenes, two themes and two scales make 32 cases. A case holds the index of its scene, so a
// new entry in the table gets its four pictures without a change here.
std::vector<GoldenCase> cases()
{
    std::vector<GoldenCase> v;
    for (size_t s = 0; s < std::size (scenes); ++s)
        for (bool dark : { false, true })
            for (int scale : { 1, 2 })
                v.push_back ({ s, dark, scale });
    return v;
}

class EditorGolden : public qmrtest::GLFixture, public testing::WithParamInterface<GoldenCase>
{
protected:
    // The look and feel is shared, so the theme a picture sets would outlast its test and reach
    // the next one in the process.
    void TearDown() override { TKVLookAndFeel::getShared()->setTheme (2); }
};
} // namespace

TEST_P (EditorGolden, MatchesGolden)
{
    const GoldenCase c = GetParam();
    const Scene& scene = scenes[c.scene];
    const auto laf = TKVLookAndFeel::getShared();
    laf->setTheme (c.dark ? 1 : 0);

    // Rows are 30 pixels apart below a margin of 8, and there is room for at least two: one or two
    // rows give 8 + 60 = 68. The viewport gets 8 + 104 + 8 = 120.
    const int width = 240,
              height = scene.kind == Scene::viewport ? 120 : 8 + 30 * int (std::max<size_t> (scene.rows.size(), 2));
    qmrtest::CompositingTestWindow w (width, height, float (c.scale), qmrtest::CompositingTestWindow::stepped);
    Panel panel (c.dark ? 0xFF1A1A1A : 0xFF56606E, false);
    panel.setBounds (0, 0, width, height);
    w.root().addAndMakeVisible (panel);

    // The editors are declared after the panel that shows them, so they are destroyed before it.
    // The focused pointer stays good while the vector grows, since the vector moves the
    // unique_ptrs and not the editors.
    std::vector<std::unique_ptr<TKVTextEditor>> editors;
    TKVTextEditor* focused = nullptr;
    for (size_t i = 0; i < scene.rows.size(); ++i)
    {
        auto e = std::make_unique<PictureEditor>();
        e->setBounds (10, 8 + 30 * int (i), 220, 24);
        panel.addAndMakeVisible (*e);
        e->setPasswordMode (scene.password);
        if (scene.placeholder != nullptr)
            e->setTextToShowWhenEmpty (scene.placeholder, 0x80FFFFFF);
        e->setText (String::fromUTF8 (scene.rows[i].text));
        if (scene.rows[i].caret >= 0)
            focused = e.get();
        else if (scene.rows[i].selectFrom < scene.rows[i].selectTo)
            e->setHighlightedRegion ({ scene.rows[i].selectFrom, scene.rows[i].selectTo });
        editors.push_back (std::move (e));
    }

    // These live outside the branches below because the panel still shows them when the picture is
    // taken.
    TKVViewport viewport;
    auto content = std::make_shared<Panel> (0xFF2C3440, true);
    std::unique_ptr<TKVTextEditorWithLabel> labelled, plain;
    if (scene.kind == Scene::viewport)
    {
        viewport.setBounds (10, 8, 160, 104);
        panel.addAndMakeVisible (viewport);
        content->setSize (300, 400);
        viewport.setViewedComponent (content);
        // The lengths are what the view shows beside 8 pixel bars: 104 - 8 = 96 down and 160 - 8 =
        // 152 across. The starts of 60 and 40 lie away from both ends, so neither thumb rests
        // against its stop.
        viewport.getVerticalScrollBar().setCurrentRange ({ 60, 156 });
        viewport.getHorizontalScrollBar().setCurrentRange ({ 40, 192 });
        // The flag is set on the painter directly, since the real pointer is kept away from the
        // window.
        viewport.getVerticalScrollBar().getPainter()->hovered.store (true);
    }
    else if (scene.kind == Scene::labelled)
    {
        labelled = std::make_unique<TKVTextEditorWithLabel> (Point<int> (150, 24), "Author", 70, Point<int> (6, 3),
                                                             true);
        plain = std::make_unique<TKVTextEditorWithLabel> (Point<int> (150, 24), "Name", 70, Point<int> (6, 3), false);
        // Each labelled field is 24 + 2 * 3 = 30 pixels high, so tops at 5 and 35 stack the two
        // without a gap and end at 65, inside the height of 68.
        labelled->setTopLeftPosition (4, 5);
        plain->setTopLeftPosition (4, 35);
        labelled->getEditor().setText ("Ada Brook");
        plain->getEditor().setTextToShowWhenEmpty ("Untitled", 0x80FFFFFF);
        panel.addAndMakeVisible (*labelled);
        panel.addAndMakeVisible (*plain);
    }

    if (focused != nullptr)
    {
        // Focus comes before the caret: taking it may move the caret, and the position of the
        // picture must be the last one set.
        focused->grabKeyboardFocus();
        ASSERT_TRUE (focused->hasKeyboardFocus (false));
        for (size_t i = 0; i < scene.rows.size(); ++i)
            if (editors[i].get() == focused)
                focused->moveCaret (scene.rows[i].caret, false);
    }

    // Xvfb draws the pointer into the screen: keep it away from the window.
    Desktop::setMousePosition ({ 1900, 1060 });
    w.step();
    const qmrtest::Pixels p = w.stepAndCapture();
    // The capture is in device pixels, 480 wide at scale 2. A wrong size stops here, before a
    // picture of the wrong scale is compared or written as a golden.
    ASSERT_EQ (p.width, width * c.scale);
    EXPECT_TRUE (qmrtest::matchesGolden (p, "tests/ui/toolkit/golden/" + nameOf (c) + ".png"));
}

INSTANTIATE_TEST_SUITE_P (Pictures, EditorGolden, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<GoldenCase>& i) { return nameOf (i.param); });
