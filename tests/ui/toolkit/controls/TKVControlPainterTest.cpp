// The control painter: drawings rebuilt only when their inputs change, the
// layer fade, hover marks, the marker path, the value text runs and the
// cursor blink, and what a frame allocates.
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"
#include "support/AudioThreadGuard.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/controls/TKVNumberControl.h"
#include "ui/toolkit/controls/TKVSlider.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/text/TKVTypefaces.h"

#include <cmath>
#include <stdexcept>

using namespace juce;
using controltest::ControlFixture;

namespace
{
TKVControlDescription row (uint32_t index)
{
    return TKVControlDescription::forIndex (index);
}

sk_sp<SkSurface> surfaceFor (const TKVControl& control)
{
    // At least one pixel each way, so that a control that has no size yet still gets a surface to
    // paint on.
    return SkSurface::MakeRasterN32Premul (std::max (control.getWidth(), 1), std::max (control.getHeight(), 1));
}

void paint (TKVControl& control, SkSurface& surface)
{
    // Cleared to transparent first, so that any alpha read afterwards comes from this paint and
    // not from an earlier one.
    surface.getCanvas()->clear (0);
    control.getPainter()->paint (surface.getCanvas());
}

// The pixel's alpha (premultiplied BGRA words).
uint32_t alphaAt (SkSurface& surface, int x, int y)
{
    // Rows are stepped by rowBytes, which may be more than four times the width. Alpha is the last
    // of a pixel's four bytes, hence the + 3.
    const auto* row = static_cast<const uint8_t*> (surface.pixels()) + size_t (y) * surface.rowBytes();
    return row[size_t (x) * 4 + 3];
}

std::string utf8 (juce_wchar c)
{
    return String::charToString (c).toStdString();
}

// Records the save depth its hook sees.
struct DepthPainter : TKVControl::Painter
{
    using TKVControl::Painter::Painter;
    // The body's depth, and that of the texts when they are drawn apart from a faded body.
    void paintControl (SkCanvas* canvas, const Data&) override
    {
        // The body is asked about first. A call that paints body and texts together therefore sets
        // depth alone and leaves textDepth at 0; textDepth is set just when the texts get a call
        // of their own.
        if (paintsBody())
            depth = canvas->getSaveCount();
        else if (paintsText())
            textDepth = canvas->getSaveCount();
    }
    int depth = 0, textDepth = 0;
};
} // namespace

TEST_F (ControlFixture, DrawingsAreRebuiltOnlyWhenTheirInputsChange)
{
    auto control = make (row (2));
    auto surface = surfaceFor (*control);
    auto& painter = *control->getPainter();
    // The builds are running totals, not builds per step. Each step paints twice, so a rebuild on
    // the second paint would push the total past the expected one. Going back to the first
    // settings counts as a fifth build: drawings of earlier settings are not kept for reuse.
    struct Step
    {
        const char* what;
        TKVControl::DisplaySettings settings;
        int builds;
    } steps[] = {
        { "first paint", { TKVLanguage::English, 0, true }, 1 },
        { "same settings", { TKVLanguage::English, 0, true }, 1 },
        { "language", { TKVLanguage::Hebrew, 0, true }, 2 },
        { "same again", { TKVLanguage::Hebrew, 0, true }, 2 },
        { "theme", { TKVLanguage::Hebrew, 1, true }, 3 },
        { "hover markers", { TKVLanguage::Hebrew, 1, false }, 4 },
        { "all back", { TKVLanguage::English, 0, true }, 5 },
    };
    for (const auto& s : steps)
    {
        control->setDisplaySettings (s.settings);
        paint (*control, *surface);
        paint (*control, *surface);
        EXPECT_EQ (painter.getDrawingBuildCount(), s.builds) << s.what;
    }
    // The value is written straight into the painter's data and the lock set through the control.
    // Both change what is painted, yet the count must stay at the 5 reached above.
    painter.writeData()->value = 0.7f;
    control->setLocked (true);
    paint (*control, *surface);
    EXPECT_EQ (painter.getDrawingBuildCount(), 5) << "value and lock need no rebuild";
}

TEST_F (ControlFixture, TheLayerFadesOnlyControlsWithoutABackgroundLayer)
{
    // A layer is expected when the control is inactive or flashing, has no background layer (-1)
    // and its style is not 3. The "background layer" case sets both reasons to fade and still
    // expects none.
    struct Case
    {
        const char* what;
        float inactiveAmount;
        bool flash;
        int backgroundLayer;
        int styleCode;
        bool layer;
    } cases[] = {
        { "active", 0.0f, false, -1, 10, false },     { "inactive", 1.0f, false, -1, 10, true },
        { "tap flash", 0.0f, true, -1, 10, true },    { "background layer", 1.0f, true, 0, 10, false },
        { "box style 3", 1.0f, false, -1, 3, false },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (2);
        synthetic.backgroundLayers[0] = c.backgroundLayer;
        synthetic.styleCode = TKVStyleCode (c.styleCode);
        auto control = make (synthetic);
        // The recording painter has to be installed before its data and animations are touched,
        // since the control's own painter is replaced here and its state goes with it.
        auto painter = std::make_shared<DepthPainter> (*control, 7, control->description, 0.5f);
        control->setPainter (painter);
        painter->writeData()->inactiveAmount = c.inactiveAmount;
        if (c.flash)
        {
            updateAnimationsFrame (painter->animations);
            painter->animations[TKVControl::tapAnimation].setDurationMs (90.0f);
            // Triggered right before the paint, so that the flash is still under way when the
            // painter decides about the layer.
            triggerAnimation (painter->animations, TKVControl::tapAnimation);
            painter->animations[TKVControl::tapAnimation].tick();
        }
        auto surface = surfaceFor (*control);
        // Depths are compared with the count before painting. An inactive control draws its body
        // at base + 1 and its texts at base; a tap flash draws both at base + 1; without a layer
        // the texts get no call of their own and textDepth keeps its 0.
        const int base = surface->getCanvas()->getSaveCount();
        painter->paint (surface->getCanvas());
        EXPECT_EQ (painter->depth, base + (c.layer ? 1 : 0)) << c.what;
        // Outside the faded layer; only the tap flash dims the texts.
        EXPECT_EQ (painter->textDepth, c.layer ? base + (c.flash ? 1 : 0) : 0) << c.what << ": texts";
        EXPECT_EQ (surface->getCanvas()->getSaveCount(), base) << c.what << ": restored";
    }
}

TEST_F (ControlFixture, HoverMarksFollowTheHoverAndTheSetting)
{
    // The third case is hovered with the markers off: the setting must win over a hover that is
    // still stored.
    struct Case
    {
        bool markers, hovered, marks;
    } cases[] = { { true, true, true }, { true, false, false }, { false, true, false } };
    for (const auto& c : cases)
    {
        auto synthetic = row (3); // hover rectangle 6, 89, 34, 220
        synthetic.backgroundLayers[0] = 0; // the marks alone
        auto control = make (synthetic);
        control->setDisplaySettings ({ TKVLanguage::English, 0, c.markers });
        control->updateFrame (true);
        // The editor's order: a hover after the first frame, then frames.
        if (c.hovered)
            control->mouseEnter (MouseEvent (Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                             0.0f, 0.0f, control.get(), control.get(), Time(), {}, Time(), 1, false));
        if (! c.markers)
            control->getPainter()->writeData()->hovered = c.hovered; // as if set before the setting went off
        auto surface = surfaceFor (*control);
        // The hover animation starts from progress 0, so a single paint could come too early to
        // show anything. Forty paints give the marks time to appear.
        for (int frame = 0; frame < 40; ++frame)
            paint (*control, *surface);
        // The two points probed are opposite corners of the hover rectangle: 6, 89 is the top
        // left, and 6 + 34 = 40, 89 + 220 = 309 the bottom right. The third, x = 23, is halfway
        // along the top edge (6 + 17) and must stay empty, as the marks cover corners and not the
        // outline.
        EXPECT_EQ (alphaAt (*surface, 6, 89) > 0, c.marks) << c.markers << c.hovered;
        EXPECT_EQ (alphaAt (*surface, 40, 309) > 0, c.marks) << c.markers << c.hovered;
        EXPECT_EQ (alphaAt (*surface, 23, 89), 0u) << "no mark between the corners";
    }
}

TEST_F (ControlFixture, TheMarkerPathTicksTheEdgesAndBracketsTheCorners)
{
    // Ticks are counted per side and the path holds them for both sides and both edges; a bracket
    // set is four corners. For the first case that makes 2 * 4 + 2 * 12 + 4 * 1 = 36 separate
    // strokes, for the slider row 2 * 120 + 2 * 17 + 4 * 2 = 282.
    struct Case
    {
        const char* what;
        TKVControlDescription::Rectangle bounds, active;
        int sideTicks, edgeTicks, bracketSets;
        float firstBracket;
    } cases[] = {
        { "40 x 20, inset 4", { 0, 0, 40, 20 }, { 4, 4, 32, 12 }, 4, 12, 1, 3.5f },
        { "slider row", { 64, 7, 56, 315 }, { 0, 97, 46, 204 }, 120, 17, 2, 5.5f },
        { "no margin", { 0, 0, 30, 30 }, { 0, 0, 30, 30 }, 9, 9, 1, 2.5f },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (2);
        synthetic.bounds = c.bounds;
        synthetic.activeRect = c.active;
        auto control = make (synthetic);
        auto& painter = *control->getPainter();
        painter.buildMarkerPath (control->description);
        const auto& path = painter.getMarkerPath();
        int moves = 0;
        // Every tick and every bracket starts with one move, so counting the moves counts the
        // strokes.
        for (const auto v : path.verbs())
            moves += v == SkPath::kMove_Verb;
        EXPECT_EQ (moves, 2 * c.sideTicks + 2 * c.edgeTicks + 4 * c.bracketSets) << c.what;
        // The first bracket after the ticks: (s, 0) to (s, s) to (0, s).
        const int first = 2 * (2 * c.sideTicks + 2 * c.edgeTicks);
        EXPECT_FLOAT_EQ (path.getPoint (first).fX, c.firstBracket) << c.what;
        EXPECT_FLOAT_EQ (path.getPoint (first + 1).fY, c.firstBracket) << c.what;
        EXPECT_FLOAT_EQ (path.getPoint (first + 2).fX, 0.0f) << c.what;
        EXPECT_TRUE (painter.isMarkerPathBuilt());
    }

    // For a sketch the element id decides whether there is a path: element 0 yields one just when
    // the control's index is 1, and the unknown id 40 throws instead of giving an empty path.
    auto element = row (2);
    element.controlKind = TKVControlKind::sketch;
    element.elementId = 0; // the input meter, carried by parameter 1
    auto control = make (element);
    control->getPainter()->buildMarkerPath (control->description);
    EXPECT_TRUE (control->getPainter()->getMarkerPath().isEmpty());
    element.index = 1;
    control = make (element);
    control->getPainter()->buildMarkerPath (control->description);
    EXPECT_FALSE (control->getPainter()->getMarkerPath().isEmpty());
    element.elementId = 40;
    control = make (element);
    EXPECT_THROW (control->getPainter()->buildMarkerPath (control->description), std::out_of_range);
}

TEST_F (ControlFixture, LockMarkersShowOnlyForLockedControlsThatShowALock)
{
    // Row 0 is locked in the last case and still shows nothing, because it is a control that does
    // not show its lock.
    struct Case
    {
        uint32_t index;
        bool locked, marks;
    } cases[] = { { 3, true, true }, { 3, false, false }, { 0, true, false } };
    for (const auto& c : cases)
    {
        auto control = make (row (c.index));
        control->setLocked (c.locked);
        auto surface = surfaceFor (*control);
        paint (*control, *surface);
        // The path is built on demand: painting an unlocked control leaves it unbuilt. The pixel
        // check then shows that a built path was also drawn.
        EXPECT_EQ (control->getPainter()->isMarkerPathBuilt(), c.marks) << c.index << c.locked;
        EXPECT_EQ (alphaAt (*surface, 5, 2) > 0, c.marks) << "the corner bracket";
    }
}

TEST_F (ControlFixture, ValueTextRunsByForm)
{
    // The expected unit text is taken from the same helper the control uses, so the test does not
    // depend on which character stands for the unit.
    const std::string percent = TKVHelpers::unitGlyph ("%", 0).toStdString();
    struct Case
    {
        const char* what;
        int controlKind;
        int fontId;
        // On two lines the second one begins with an empty run, so gap and unit keep the places
        // they have on a single line: runs[1] is the gap and the last run the unit.
        std::vector<std::string> first, second;
    } cases[] = {
        { "value and unit", 0, kNumbers, { "100", " ", percent }, {} },
        { "two lines: text, then unit", 12, kNumbers, { "100" }, { "", " ", percent } },
        { "variable font: unit without gap, styled",
          0,
          kTextVariable,
          { "100", TKVHelpers::unitGlyph ("%", 2).toStdString() },
          {} },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (2);
        synthetic.controlKind = TKVControlKind (c.controlKind);
        synthetic.row.compactCode = 0; // the unit follows every value
        synthetic.fontSpecs = { { c.fontId, 16.0f, {} } };
        auto control = make (synthetic);
        control->rebuildValueText();
        // A rebuild hands the new text to the staging data. It can be checked here without a
        // paint.
        const auto text = control->getPainter()->stagingData().textData;
        ASSERT_NE (text, nullptr);
        const auto texts = [] (const TKVShapedLine& line) {
            std::vector<std::string> out;
            for (const auto& run : line.getRuns())
                out.push_back (run.getText());
            return out;
        };
        EXPECT_EQ (texts (text->first), c.first) << c.what;
        EXPECT_EQ (texts (text->second), c.second) << c.what;
        EXPECT_TRUE (text->first.isReady());
        // The unit ends whichever line carries it: the second if there is one, otherwise the
        // first.
        const auto& runs = c.second.empty() ? text->first.getRuns() : text->second.getRuns();
        const auto& unit = runs.back();
        // The unit is set in the number font even when the value uses the variable font, where it
        // is also one size smaller, 15 against 16.
        EXPECT_EQ (unit.getSpec().fontId, kNumbers) << c.what;
        EXPECT_FLOAT_EQ (unit.getSpec().size, c.fontId == kTextVariable ? 15.0f : 16.0f) << c.what;
        // Three runs mean that there is a gap run between value and unit; the variable font's line
        // has two and no gap to check.
        if (runs.size() == 3)
        {
            EXPECT_FLOAT_EQ (runs[1].getSpec().size, 4.0f);
        }
        // The unit has 0.6 of the value text's alpha, rounded: a text alpha of 255 would give 153.
        const uint32_t textAlpha = SkColorGetA (runs.front().getSpec().textColour);
        EXPECT_EQ (SkColorGetA (unit.getSpec().textColour), std::lround (textAlpha * 0.6)) << c.what;
    }
}

TEST_F (ControlFixture, AValueThatIsNotAllowedHasHalfTheAlpha)
{
    auto control = make (row (2));
    control->rebuildValueText();
    const auto allowed = SkColorGetA (
        control->getPainter()->stagingData().textData->first.getRuns()[0].getSpec().textColour);
    // 100 is the value the control currently shows, so excluding it turns the present value into
    // one that is not allowed.
    parameter->mExcludedValues.insert (100.0f);
    control->rebuildValueText();
    const auto refused = SkColorGetA (
        control->getPainter()->stagingData().textData->first.getRuns()[0].getSpec().textColour);
    // The halving is done in whole numbers and rounds down: 255 would become 127.
    EXPECT_EQ (refused, allowed / 2);
}

TEST_F (ControlFixture, TypedTextShowsSharpAndFlatGlyphsInUpperCase)
{
    const std::string sharp = utf8 (0x266F);
    const std::string flat = utf8 (0x266D);
    // The first character stays what it is, so a lone "#" is kept and "bb3" begins with the note
    // B. After that "#" becomes a sharp, and "b" a flat unless it follows a sharp: "c#b" ends in a
    // plain B. A digit in front does not prevent the flat, as "1b" shows.
    struct Case
    {
        const char* typed;
        std::string shown;
    } cases[] = {
        { "c#4", "C" + sharp + "4" }, { "eb", "E" + flat }, { "bb3", "B" + flat + "3" }, { "c#b", "C" + sharp + "B" },
        { "12.5k", "12.5K" },         { "#", "#" },         { "1b", "1" + flat },
    };
    TKVControl::Options options;
    options.typedEntryKind = 3;
    for (const auto& c : cases)
    {
        auto control = make (row (2), options);
        control->setTypedText (c.typed);
        control->rebuildValueText();
        const auto& runs = control->getPainter()->stagingData().textData->first.getRuns();
        // The typed text is a single run whatever glyphs it holds, and the second run is the
        // cursor.
        ASSERT_EQ (runs.size(), 2u) << c.typed;
        EXPECT_EQ (runs[0].getText(), c.shown) << c.typed;
        EXPECT_EQ (runs[1].getText(), "|");
    }
}

TEST_F (ControlFixture, TheTypingCursorBlinksEvery66Frames)
{
    TKVControl::Options options;
    options.typedEntryKind = 1;
    auto control = make (row (2), options);
    control->appendTypedText ("12");
    // Typing sets the blink back to its start, so the frames counted below begin with a visible
    // cursor.
    EXPECT_EQ (control->cursorPhase.load(), 0.0f);
    // Half of each 66-frame period, give or take the phase's rounding.
    std::vector<int> runLengths;
    bool last = true;
    int visible = 0;
    for (int frame = 0; frame < 660; ++frame)
    {
        // Each rebuild of the text moves the blink on by one frame, so the loop needs no paint.
        control->rebuildValueText();
        const auto& runs = control->getPainter()->stagingData().textData->first.getRuns();
        // A hidden cursor stays in the line as a run with alpha 0, which is why the last run can
        // be read on every frame.
        const bool shown = SkColorGetA (runs.back().getSpec().textColour) != 0;
        visible += shown;
        if (frame == 0 || shown != last)
            runLengths.push_back (0);
        ++runLengths.back();
        last = shown;
    }
    EXPECT_NEAR (visible, 330, 10);
    // 660 frames are 10 periods, so about 20 runs of 33 frames. Rounding may shift the last change
    // out of the window, hence 19 as the minimum.
    ASSERT_GE (runLengths.size(), 19u);
    // The first and last runs are left out, since the start and end of the loop may cut them
    // short.
    for (size_t i = 1; i + 1 < runLengths.size(); ++i)
        EXPECT_NEAR (runLengths[i], 33, 1) << "run " << i;
}

TEST_F (ControlFixture, EmptyTextDataClearsTheValueText)
{
    auto control = make (row (2));
    auto surface = surfaceFor (*control);
    control->rebuildValueText();
    paint (*control, *surface);
    auto& painter = *control->getPainter();
    // A paint carries the staged text over to the data the painter reads, so both checks of
    // readData follow one.
    EXPECT_NE (painter.readData().textData, nullptr);
    // A null text is a change in its own right. If the painter took it for "nothing new", the old
    // text would stay on show.
    painter.setTextData (nullptr);
    paint (*control, *surface);
    EXPECT_EQ (painter.readData().textData, nullptr);
}

TEST_F (ControlFixture, NewTextTakesTheInactiveAlpha)
{
    auto control = make (row (2));
    auto& painter = *control->getPainter();
    // The amount is set before the text exists, so the alpha cannot come from a fade applied to an
    // earlier text. Fully inactive means 0.75 for both lines.
    painter.writeData()->inactiveAmount = 1.0f;
    control->rebuildValueText();
    auto surface = surfaceFor (*control);
    paint (*control, *surface);
    EXPECT_FLOAT_EQ (painter.readData().textData->first.alpha, 0.75f);
    EXPECT_FLOAT_EQ (painter.readData().textData->second.alpha, 0.75f);
}

TEST_F (ControlFixture, AFrameAllocatesNothingBeyondItsDrawings)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    for (const uint32_t index : { 2u, 9u })
    {
        auto control = make (row (index));
        control->setDisplaySettings ({ TKVLanguage::English, 0, true });
        control->rebuildValueText();
        auto surface = surfaceFor (*control);
        for (int i = 0; i < 3; ++i)
            paint (*control, *surface); // drawings built, animations settled
        auto* canvas = surface->getCanvas();

        // The drawings alone, as the painter draws them.
        const auto description = TKDrawingJSON::get();
        const auto bg = TKVHelpers::getParameterBackgrounds (*description, int (index), 0);
        const auto labels = TKVHelpers::getParameterLabels (*description, int (index), TKVLanguage::English, 0);
        uint64_t drawings = 0;
        {
            // The scope counts for as long as it lives, so it encloses just the drawing and is
            // read before it ends. The comparison stays outside, where the test framework may
            // allocate.
            audioguard::Scope scope;
            canvas->save();
            // The drawings are placed in the coordinates of the control's bounds rectangle, so its
            // origin is shifted to 0, 0 as it is on the control's own surface.
            canvas->translate (-control->description.bounds.getX(), -control->description.bounds.getY());
            bg.draw (canvas);
            labels.draw (canvas);
            canvas->restore();
            drawings = scope.counts().allocations;
        }
        uint64_t frame = 0;
        {
            audioguard::Scope scope;
            control->getPainter()->paint (canvas);
            frame = scope.counts().allocations;
        }
        EXPECT_EQ (frame, drawings) << "row " << index;
    }
}

// The process gains' texts ("+30.0" the widest) are wider than their box at the row's size: one
// smaller size serves every value, shown or typed; the sliders' texts fit their thumbs as they are.
TEST_F (ControlFixture, AValueTextTooWideForItsRoomIsSetSmallerForEveryValue)
{
    struct Case
    {
        uint32_t index;
        bool scaled;
        const char* typed; // the widest the control takes
    };
    for (const Case c : { Case { 10, true, "-30.0" }, Case { 11, true, "-30.0" }, Case { 8, false, "99" },
                          Case { 1, false, "-30.0" }, Case { 2, false, "200" } })
    {
        parameter = controltest::makeParameter (c.index);
        std::unique_ptr<TKVControl> control;
        // Rows 8, 10 and 11 are tested as number controls, rows 1 and 2 as sliders. The scaling is
        // checked through their common base.
        if (c.index >= 8)
            control = std::make_unique<TKVNumberControl> (*parameter, c.index);
        else
            control = std::make_unique<TKVSlider> (*parameter, c.index, 0, row (c.index).thumbThickness);
        const float room = control->getValueTextRoom();
        ASSERT_GT (room, 0.0f) << c.index;
        EXPECT_EQ (control->getValueTextScale() < 1.0f, c.scaled) << c.index;
        // One size is worked out before the loop and expected for every value and typed text. A
        // scale chosen per text would fit the room too, but fail this check.
        const float size = row (c.index).fontSpecs.front().size * control->getValueTextScale();
        for (const float v : { 0.0f, 0.5f, 1.0f })
            for (const char* typed : { "", c.typed })
            {
                control->value.store (v);
                control->setTypedText (typed);
                control->rebuildValueText();
                const auto& line = control->getPainter()->stagingData().textData->first;
                EXPECT_LE (line.getBounds().width(), room + 0.01f) << c.index << " at " << v << " typed " << typed;
                EXPECT_FLOAT_EQ (line.getRuns().front().getSpec().size, size) << c.index << " at " << v;
            }
    }
}

// On a slider's thumb the value text is white or dark, whichever reads against the thumb's colour.
TEST_F (ControlFixture, ASliderValueTextTakesTheColourThatReadsOnItsThumb)
{
    struct Case
    {
        uint32_t index;
        int theme;
        uint32_t colour;
    };
    // The theme alone does not decide: with theme 1 row 3 is white while rows 1 and 5 are dark,
    // and row 1 changes from white to dark between the themes.
    for (const Case c : { Case { 1, 0, 0xFFFFFFFFu }, Case { 1, 1, 0xFF1C1C1Cu }, Case { 2, 0, 0xFF1C1C1Cu },
                          Case { 3, 1, 0xFFFFFFFFu }, Case { 5, 1, 0xFF1C1C1Cu } })
    {
        parameter = controltest::makeParameter (c.index);
        TKVSlider slider (*parameter, c.index, 0, row (c.index).thumbThickness);
        // The settings come before the rebuild, because the colour is stored in the text's runs
        // when they are made.
        slider.setDisplaySettings ({ TKVLanguage::English, c.theme, true });
        slider.rebuildValueText();
        EXPECT_EQ (slider.getPainter()->stagingData().textData->first.getRuns().front().getSpec().textColour, c.colour)
            << c.index << " theme " << c.theme;
    }
}
