// Control input without a window: typed entry per kind, list digits, the
// step search with and without coarse stops and wrap, and stepping past
// values that are not allowed.
#include "product/range/TKVParameterRange.h"
#include "tests/ui/toolkit/ControlTestSupport.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>

using namespace juce;
using controltest::ControlFixture;
using controltest::Recorder;

namespace
{
TKVControlDescription row (uint32_t index)
{
    return TKVControlDescription::forIndex (index);
}

// Types the text one character at a time, as the keys would.
void type (TKVControl& control, const std::string& text)
{
    // The result is ignored on purpose: some tests feed in characters that must be refused.
    for (const char c : text)
        control.parseTypedText (static_cast<juce_wchar> (c));
}

// NaN is unequal even to itself, so the cases test for it with std::isnan.
constexpr float none = std::numeric_limits<float>::quiet_NaN(); // no value
} // namespace

TEST_F (ControlFixture, TypedEntryCommitsPerKind)
{
    struct Case
    {
        // In these cases 1 takes numbers, 3 also note names and 4 ratios of whole numbers.
        int kind;
        int unitCode, displayKind;
        double tempo; // 0: no tempo from the host
        std::string text;
        float expected; // none: no value
        float tolerance;
    } cases[] = {
        // numbers and the "k" suffix
        { 1, 0, 0, 0, "12.3", 12.3f, 1e-4f },
        { 1, 0, 0, 0, "-5", -5.0f, 0 },
        { 1, 0, 0, 0, "2.5k", 2500.0f, 0 },
        { 1, 0, 0, 0, "2.5K", 2500.0f, 0 },
        { 1, 0, 0, 0, ".", none, 0 },
        { 1, 0, 0, 0, "-", none, 0 },
        // note names: sharps, flats, no octave, negative octaves, the ends of the range
        { 3, 5, 1, 0, "C4", 261.6256f, 1e-3f },
        { 3, 5, 1, 0, "C#4", 277.1826f, 1e-3f },
        { 3, 5, 1, 0, "Db4", 277.1826f, 1e-3f },
        { 3, 5, 1, 0, "A", 440.0f, 1e-3f },
        { 3, 5, 1, 0, "c-1", 8.1758f, 1e-4f },
        { 3, 5, 1, 0, "B10", 31608.53f, 0.05f },
        { 3, 5, 1, 0, "C11", none, 0 },
        { 3, 5, 1, 0, "G-2", none, 0 },
        { 3, 5, 1, 0, "C99999999", none, 0 },
        { 3, 5, 1, 0, "7.5k", 7500.0f, 0 },
        // fractions of the host tempo: triplets, dotted, hertz and milliseconds
        { 1, 5, 0, 120, "1/4T", 3.0f, 1e-5f },
        { 1, 5, 0, 120, "1/4", 2.0f, 1e-5f },
        { 1, 5, 0, 120, "1/4D", 1.0f / 0.75f, 1e-5f },
        { 1, 8, 0, 120, "1/4", 500.0f, 1e-3f },
        { 1, 8, 0, 90, "1/8t", 1000.0f / 3.0f * 4.0f / 3.0f * 0.5f, 1e-2f },
        { 1, 5, 0, 0, "1/8", 0.125f, 0 }, // no tempo: a plain ratio
        { 1, 5, 0, 120, "4", 4.0f, 0 },
        // the non-finite cases are no value
        { 1, 5, 0, 120, "0/0", none, 0 },
        { 1, 5, 0, 120, "1/0", none, 0 },
        { 1, 5, 0, 120, "0/4", none, 0 }, // a period of 0 on a hertz row
        { 1, 8, 0, 120, "1/0T", none, 0 },
        { 1, 5, 0, 0, "1/0", none, 0 },
        // ratios
        { 4, 10, 0, 0, "3/2", 1.5f, 0 },
        { 4, 10, 0, 0, "1/8", 0.125f, 0 },
        { 4, 10, 0, 0, "7", 7.0f, 0 },
        { 4, 10, 0, 0, "1/0", none, 0 },
        { 4, 10, 0, 0, "0/0", none, 0 },
    };
    for (const auto& c : cases)
    {
        // Row 1 serves for each case, with only its unit and display changed. Its range of -30..30
        // does not limit the parsed value: "2.5k" still gives 2500, and the limit matters only at
        // the commit.
        auto r = row (1);
        r.unitCode = TKVUnitCode (c.unitCode);
        r.displayKind = TKVDisplayKind (c.displayKind);
        TKVControl::Options options;
        options.typedEntryKind = c.kind;
        auto control = make (r, options);
        // At 120 beats a minute a quarter lasts 0.5 s, which is 2 on a hertz row and 500 on a
        // milliseconds row. A triplet lasts two thirds of that, hence 3 Hz. At 90 a triplet eighth
        // is 333.3 * 2 / 3 = 222.2 ms. Without a valid tempo "1/8" stays the plain ratio 0.125.
        control->tempo = c.tempo;
        control->tempoValid = c.tempo > 0.0;
        type (*control, c.text);
        // Typing and evaluation are checked apart: "1/0" may be typed in full and is refused only
        // when its value is asked for.
        ASSERT_EQ (control->typedText.get().toStdString(), c.text) << "every character is accepted";

        // Parsed before the commit, because the commit clears the text.
        const auto found = control->parseEntryValue (control->typedText.get());
        if (std::isnan (c.expected))
            EXPECT_FALSE (found.has_value()) << c.text << " gives " << found.value_or (0.0f);
        else if (! found.has_value())
            ADD_FAILURE() << c.text << " gives no value";
        else
            EXPECT_NEAR (*found, c.expected, c.tolerance) << c.text;

        // The commit clears the text and, without a value, keeps the parameter's.
        Recorder recorder;
        // Added after the typing, so that the counts below belong to the commit alone.
        parameter->addListener (&recorder);
        const float before = parameter->getValue();
        // True even when the text has no value: the entry is closed and the key counts as used.
        EXPECT_TRUE (control->commitTypedEntry());
        EXPECT_TRUE (control->typedText.isEmpty());
        // The commit brings the number to a legal value of row 1 before it maps it to 0..1.
        const float expectedValue = found ? convertTo0to1 (1, snapToLegalValue (1, *found)) : before;
        EXPECT_FLOAT_EQ (parameter->getValue(), expectedValue) << c.text;
        // Text without a value must not open an empty gesture for the host.
        EXPECT_EQ (recorder.begins, found ? 1 : 0) << c.text;
        EXPECT_EQ (recorder.ends, recorder.begins);
        for (const float v : recorder.values)
            EXPECT_TRUE (std::isfinite (v));
        // The recorder lives for one pass of the loop only, so it must not stay registered.
        parameter->removeListener (&recorder);
    }
}

TEST_F (ControlFixture, CharactersThatLeaveThePatternAreNotAppended)
{
    struct Case
    {
        int kind;
        int unitCode;
        // Each character is judged against the text kept so far, and typing goes on after a
        // refusal. For "1.2.3" the second point is dropped and the 3 is still added, which leaves
        // "1.23".
        std::string typed, kept;
    } cases[] = {
        { 1, 0, "1x2", "12" },    { 1, 0, "1/2", "12" }, // no fractions without tempo entry
        { 1, 5, "1/2T", "1/2T" }, { 1, 5, "1/2/", "1/2" }, { 1, 0, "1.2.3", "1.23" },
        { 1, 0, "--1", "-1" },    { 1, 0, "2kk", "2k" },   { 3, 0, "C#b4", "C#4" },
        { 3, 0, "H4", "4" },      { 3, 0, "C4.5", "C45" }, { 4, 0, "-1/2", "1/2" },
        { 4, 0, "1.5", "15" },    { 0, 0, "12", "" },      { 1, 0, " 1", "1" }, // leading space ignored
    };
    for (const auto& c : cases)
    {
        auto r = row (1);
        // The unit decides whether a slash is allowed for plain numbers: "1/2" becomes "12" with
        // code 0, while code 5 accepts the fraction and its T.
        r.unitCode = TKVUnitCode (c.unitCode);
        r.displayKind = TKVDisplayKind::plain;
        TKVControl::Options options;
        options.typedEntryKind = c.kind;
        auto control = make (r, options);
        type (*control, c.typed);
        EXPECT_EQ (control->typedText.get().toStdString(), c.kept) << c.typed;
    }

    // A rejected character is still handled while text is being typed.
    TKVControl::Options options;
    options.typedEntryKind = 1;
    auto control = make (row (1), options);
    // The result tells the caller whether the key was used. An unsuitable character is declined
    // while the text is empty and swallowed once an entry has begun.
    EXPECT_FALSE (control->parseTypedText ('x')) << "no typed text: the key is not the control's";
    EXPECT_FALSE (control->parseTypedText (' '));
    EXPECT_TRUE (control->parseTypedText ('1'));
    EXPECT_TRUE (control->parseTypedText ('x'));
}

TEST_F (ControlFixture, EntryPatternsAndEntryValuesChooseAListIndex)
{
    auto r = row (9); // 0..5
    // The position of the matching pattern is the value: "0" gives index 0, and either case of E
    // gives index 1.
    r.entryPatterns = { std::regex ("0"), std::regex ("[Ee]") };
    TKVControl::Options options;
    options.typedEntryKind = 3;
    auto control = make (r, options);
    EXPECT_EQ (control->parseEntryValue ("0"), 0.0f);
    EXPECT_EQ (control->parseEntryValue ("e"), 1.0f) << "a pattern wins over the note name";
    // The second pattern matches only the E, so the text falls through to the note name and gives
    // a frequency, not an index.
    EXPECT_NEAR (control->parseEntryValue ("E4").value_or (0.0f), 329.6276f, 1e-3f) << "patterns match the whole text";

    r.entryPatterns.clear();
    r.entryValues = { 1, 2, 4, 8, 16, 32 };
    // The control is built again so that it works from the changed row.
    control = make (r, options);
    struct Case
    {
        std::string text;
        // The index of the entry nearest to the typed number. 3.1 is 0.9 from 4 and 1.1 from 2, so
        // it gives index 2; 20 is nearer to 16 than to 32. Numbers beyond either end take the end
        // entry.
        float index;
    } cases[] = {
        { "0.5", 0 }, { "1", 0 }, { "3", 1 }, // a tie goes to the lower entry
        { "3.1", 2 }, { "8", 3 }, { "20", 4 }, { "32", 5 }, { "40", 5 }, { "1k", 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (control->parseEntryValue (c.text), c.index) << c.text;
}

TEST_F (ControlFixture, ListDigitsCommitAtOnceOrWaitForASecondDigit)
{
    TKVControl::Options options;
    options.typedEntryKind = 2;

    // Three entries: a digit commits at once, counting from 1.
    auto control = make (row (7), options);
    Recorder recorder;
    parameter->addListener (&recorder);
    struct Case
    {
        char digit;
        // The digit less one, held within 0..2: '0' would be -1 and gives 0, '9' would be 8 and
        // gives 2.
        float index;
    } cases[] = { { '2', 1 }, { '1', 0 }, { '0', 0 }, { '9', 2 } };
    for (const auto& c : cases)
    {
        // The value is set within this call, so no digit is left waiting and no text remains.
        EXPECT_TRUE (control->parseTypedText (c.digit));
        EXPECT_FALSE (control->digitPending);
        EXPECT_TRUE (control->typedText.isEmpty());
        EXPECT_FLOAT_EQ (parameter->getValue(), convertTo0to1 (7, c.index)) << c.digit;
    }
    // One gesture per digit, including the '0', which sets the value that the '1' before it had
    // already set.
    EXPECT_EQ (recorder.begins, 4);
    EXPECT_EQ (recorder.ends, 4);
    EXPECT_FALSE (control->parseTypedText ('x')) << "only digits for lists";

    // An index that is not allowed goes to the nearer allowed one, the upper on a tie.
    parameter->mExcludedValues = { 1.0f };
    // The digit means index 1, which lies as far from 0 as from 2.
    control->parseTypedText ('2');
    EXPECT_FLOAT_EQ (parameter->getValue(), convertTo0to1 (7, 2));
    parameter->mExcludedValues = { 0.0f, 1.0f, 2.0f };
    const float kept = parameter->getValue();
    control->parseTypedText ('1');
    EXPECT_FLOAT_EQ (parameter->getValue(), kept) << "nothing allowed: no value";
    // Removed before a control for another row is made and while the recorder still exists.
    parameter->removeListener (&recorder);

    // More than nine entries: the first digit waits 250 ms for a second one.
    control = make (row (5), options); // 0..200
    control->parseTypedText ('1');
    // The two digits together mean entry 12, which is index 11 as the count starts at 1.
    control->parseTypedText ('2');
    EXPECT_TRUE (control->digitPending);
    const float before = parameter->getValue();
    // The frame update is what commits waiting digits. It does so only once enough time has passed
    // since digitTime, and here the digits have only just come.
    control->updateFrame (true);
    EXPECT_FLOAT_EQ (parameter->getValue(), before) << "still waiting";
    // The time of the digit is moved back 300 ms, past the limit of 250, so that the test need not
    // sleep.
    control->digitTime = std::chrono::steady_clock::now() - std::chrono::milliseconds (300);
    control->updateFrame (true);
    EXPECT_FALSE (control->digitPending);
    EXPECT_FLOAT_EQ (parameter->getValue(), convertTo0to1 (5, 11));
}

TEST_F (ControlFixture, StepSearchWithAndWithoutCoarseStopsAndWrap)
{
    struct Case
    {
        const char* what;
        // The row sets the range and the grid, and the grid may change within a row: the fine step
        // of row 1 is 0.01 from 0 but 0.1 from 10.
        uint32_t index;
        bool stops, wrap, up;
        float from;
        // 0 is fine, 1 standard and 2 coarse. The steps lead to points of a fixed grid and do not
        // add a distance: a standard step up from 0.2 gives 0.5, not 0.7.
        int granularity;
        float expected;
    } cases[] = {
        // grid steps of row 1: fine 0.1, standard 0.5, coarse 3
        { "fine up", 10, false, false, true, 0.0f, 0, 0.1f },
        { "fine down", 10, false, false, false, 0.0f, 0, -0.1f },
        { "fine below ten on row 1", 1, false, false, true, 0.0f, 0, 0.01f },
        { "fine at ten on row 1", 1, false, false, true, 10.0f, 0, 10.1f },
        { "standard up", 1, false, false, true, 0.0f, 1, 0.5f },
        { "standard up from off the grid", 1, false, false, true, 0.2f, 1, 0.5f },
        { "standard down from off the grid", 1, false, false, false, 0.7f, 1, 0.5f },
        { "standard down", 1, false, false, false, 0.5f, 1, 0.0f },
        { "standard down through zero", 10, false, false, false, 0.0f, 1, -0.5f },
        { "standard down below zero", 10, false, false, false, -0.5f, 1, -1.0f },
        { "coarse up", 1, false, false, true, 0.0f, 2, 3.0f },
        { "coarse up near the top", 1, false, false, true, 29.9f, 2, 30.0f },
        { "at the top", 1, false, false, true, 30.0f, 2, 30.0f },
        { "at the bottom", 1, false, false, false, -30.0f, 1, -30.0f },
        // coarse stops -12, 0, 6 (granularity 2 only)
        { "below the stops", 1, true, false, true, -20.0f, 2, -12.0f },
        { "on a stop", 1, true, false, true, -12.0f, 2, 0.0f },
        { "between stops", 1, true, false, true, 2.0f, 2, 6.0f },
        { "on the last stop", 1, true, false, true, 6.0f, 2, 6.0f },
        { "above the stops", 1, true, false, true, 10.0f, 2, 6.0f },
        { "down between stops", 1, true, false, false, 3.0f, 2, 0.0f },
        { "down on a stop", 1, true, false, false, 0.0f, 2, -12.0f },
        { "down on the first stop", 1, true, false, false, -12.0f, 2, -12.0f },
        { "down below the stops", 1, true, false, false, -20.0f, 2, -12.0f },
        { "down from above every stop: the first stop", 1, true, false, false, 10.0f, 2, -12.0f },
        { "stops need granularity 2", 1, true, false, true, 0.0f, 1, 0.5f },
        // wrap on row 9 (0..5)
        { "wrap up", 9, false, true, true, 5.0f, 1, 0.0f },
        { "wrap down", 9, false, true, false, 0.0f, 1, 5.0f },
        { "no wrap up", 9, false, false, true, 5.0f, 1, 5.0f },
        { "no wrap down", 9, false, false, false, 0.0f, 1, 0.0f },
        { "wrap only at the end", 9, false, true, true, 4.0f, 1, 5.0f },
    };
    for (const auto& c : cases)
    {
        auto r = row (c.index);
        // The stops replace the coarse grid only. Beyond them the search still answers with a
        // stop: up from 10 gives 6, the last one, and down from 10 gives -12, the first one.
        if (c.stops)
            r.coarseStops = { -12.0f, 0.0f, 6.0f };
        TKVControl::Options options;
        // Wrapping applies only when the start is already at the end: 4 goes up to 5, and only 5
        // goes on to 0.
        options.wrapAround = c.wrap;
        auto control = make (r, options);
        // These calls only search. The start is an argument in real units, so neither the
        // parameter nor the control's value has to be set.
        const float got = c.up ? control->nextStepAbove (c.from, c.granularity)
                               : control->nextStepBelow (c.from, c.granularity);
        EXPECT_NEAR (got, c.expected, 1e-5f) << c.what;
    }
}

namespace
{
// A control that vetoes steps onto one value.
struct VetoControl : TKVBlankControl
{
    using TKVBlankControl::TKVBlankControl;
    // Only the target counts; the start and the granularity are ignored. The exact comparison
    // works because the row's values are whole numbers.
    bool isStepAllowed (float, float to, int) override { return to != vetoed; }
    // -1 lies outside 0..5, so nothing is vetoed until a test sets it.
    float vetoed = -1.0f;
};
} // namespace

TEST_F (ControlFixture, StepsSkipValuesThatAreNotAllowed)
{
    parameter = controltest::makeParameter (9); // 0..5, discrete
    auto r = row (9);
    r.discrete = true;
    TKVControl::Options options;
    // Built directly and not with make, because the test needs the class with the veto.
    VetoControl control (*parameter, r, options);
    // Sets the parameter and the control's own value together, as no listener carries one over to
    // the other here.
    const auto at = [&] (float real) {
        parameter->setValue (convertTo0to1 (9, real));
        control.value.store (parameter->getValue());
    };
    const auto real = [&] { return convertFrom0to1AndSnap (9, parameter->getValue()); };

    parameter->mExcludedValues = { 2.0f };
    at (1);
    control.stepUp (0);
    EXPECT_EQ (real(), 3.0f) << "2 is not allowed";
    // The parameter's excluded values and the control's veto both apply: from 3 the step up passes
    // 4 and lands on 5, and the step down passes the excluded 2 and lands on 1.
    control.vetoed = 4.0f;
    at (3);
    control.stepUp (0);
    EXPECT_EQ (real(), 5.0f) << "the control vetoes 4";
    at (3);
    control.stepDown (0);
    EXPECT_EQ (real(), 1.0f);

    // 0 is the only value below 1, so the search runs out at the end of the range and the step has
    // no effect.
    parameter->mExcludedValues = { 0.0f };
    at (1);
    control.stepDown (0);
    EXPECT_EQ (real(), 1.0f) << "no allowed value below and no wrap: unchanged";

    // With wrap and nothing allowed, the search ends instead of turning for ever.
    options.wrapAround = true;
    VetoControl wrapping (*parameter, r, options);
    parameter->mExcludedValues = { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };
    // The start is itself an excluded value. Each of the six values is refused, so with wrap the
    // search has to stop by itself and leave the 2 in place.
    parameter->setValue (convertTo0to1 (9, 2));
    wrapping.value.store (parameter->getValue());
    wrapping.stepUp (0);
    wrapping.stepDown (0);
    EXPECT_EQ (real(), 2.0f);
}

TEST_F (ControlFixture, StepsCancelTypedEntryAndUseTheModifiers)
{
    TKVControl::Options options;
    options.typedEntryKind = 1;
    auto control = make (row (10), options);
    control->value.store (convertTo0to1 (10, 0.0f));
    type (*control, "12");
    // Raw flags may carry mouse buttons as well. Only the keys choose the step, so this is a
    // coarse step from 0 to 3, and it drops the typed 12.
    control->stepUp (ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (control->typedText.isEmpty());
    EXPECT_FLOAT_EQ (convertFrom0to1AndSnap (10, parameter->getValue()), 3.0f) << "shift: coarse, buttons ignored";
    // Nothing has pushed the 3 back into the control, whose value is still 0. The fine step
    // therefore gives -0.1 and not 2.9.
    control->stepDown (ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (convertFrom0to1AndSnap (10, parameter->getValue()), -0.1f) << "from the pushed value, fine";
}

TEST_F (ControlFixture, ATypedValueOnAMomentaryRowHoldsItsGestureUntilFocusGoes)
{
    auto r = row (1);
    // On a momentary row a commit leaves its gesture open, unlike the commits in the tests above.
    r.momentary = 1;
    TKVControl::Options options;
    options.typedEntryKind = 1;
    auto control = make (r, options);
    Recorder recorder;
    parameter->addListener (&recorder);
    type (*control, "5");
    control->commitTypedEntry();
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 0) << "held for the key release";
    type (*control, "6");
    control->commitTypedEntry();
    // The open gesture is closed before the new one begins, so at most one is open at a time.
    EXPECT_EQ (recorder.ends, 1) << "a second commit ends the first one's gesture";
    EXPECT_EQ (recorder.begins, 2);
    // Called directly, since there is no window to move the focus in. It closes the gesture that
    // is still open from the second commit.
    control->focusLost (Component::focusChangedDirectly);
    EXPECT_EQ (recorder.ends, 2);
    EXPECT_FALSE (parameter->isInGesture());
    parameter->removeListener (&recorder);
}
