/*
 * Checks a single parameter object first and then the links and layout rules that tie parameters
 * together. The free function makeParameter builds a parameter from its table row, and the tests
 * compare normalised host values, real values and texts for the same state. Recorder stands in for
 * the host and counts gestures and reported values. The link tests work on a LinkedSet, whose
 * copied rows are edited before wire() connects the twelve parameters. A change is driven through
 * the source parameter and read back from the follower, the recorder or a link handler.
 */
#include "core/TKVAudioParameter.h"
#include "support/ParameterRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using juce::TKVAudioParameter;

namespace
{
// The row's own default and the effective default are passed separately, so a test can imitate a
// preset default that differs from the row. The index reaches the parameter only as the text of
// its ID.
std::unique_ptr<TKVAudioParameter> makeParameter (unsigned index, float defaultValue)
{
    const auto& row = getParameterDescription (index);
    return std::make_unique<TKVAudioParameter> (juce::String (index), row.versionHint, row.name, row.defaultValue,
                                                defaultValue);
}

// Uses the row's default for both arguments, the normal case without a preset.
std::unique_ptr<TKVAudioParameter> makeParameter (unsigned index)
{
    return makeParameter (index, getParameterDescription (index).defaultValue);
}

using paramtest::Recorder;
} // namespace

TEST (TKVAudioParameter, IdentityFromTheRow)
{
    const auto p = makeParameter (9);
    EXPECT_EQ (p->getParameterID(), "9");
    EXPECT_EQ (p->getName (100), "Ordering");
    // The index is derived from the ID text "9", since the constructor is given no number for it.
    EXPECT_EQ (p->getIndex(), 9);
    EXPECT_EQ (p->getNumSteps(), 6);
    EXPECT_TRUE (p->isDiscrete());
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isMetaParameter());
    // A large step count does not make a parameter discrete: row 1 has 601 steps and is still
    // reported as continuous.
    EXPECT_FALSE (makeParameter (1)->isDiscrete());

    // Both ends of a range count as steps: 50 to 200 in whole steps gives 151, 25 to 99 gives 75,
    // and -30 to 30 in tenths gives 601.
    const int expectedSteps[] = { 2, 601, 151, 151, 151, 201, 601, 3, 75, 6, 601, 601 };
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ (makeParameter (i)->getNumSteps(), expectedSteps[i]) << i;

    // The table ends at row 11, so "12" is the first index past it. Both bad IDs must throw from
    // the constructor, before a parameter without a row can exist.
    EXPECT_THROW (TKVAudioParameter ("12", 0, "x", 0.0f, 0.0f), std::out_of_range);
    EXPECT_THROW (TKVAudioParameter ("-1", 0, "x", 0.0f, 0.0f), std::out_of_range);
}

TEST (TKVAudioParameter, DefaultsInNormalisedForm)
{
    // The curve is logarithmic, so 100 sits in the middle of 50 and 200: ln(100/50) / ln(200/50) =
    // 0.5.
    const auto comp = makeParameter (2); // 100 % on a 50..200 % curve
    EXPECT_NEAR (comp->getDefaultValue(), 0.5f, 1e-6f);
    EXPECT_NEAR (comp->getValue(), 0.5f, 1e-6f);

    // A default from outside the row (a default preset) is clamped for the host.
    EXPECT_EQ (makeParameter (2, 10.0f)->getDefaultValue(), 0.0f);
    // 500 lies above the top of 200 and becomes 1, as 10 below the bottom of 50 becomes 0.
    EXPECT_EQ (makeParameter (2, 500.0f)->getDefaultValue(), 1.0f);
}

TEST (TKVAudioParameter, StoringAndPolling)
{
    // Starts away from the centre so that old and new values differ: -12 on the linear range -30
    // to 30 is (-12 + 30) / 60 = 0.3.
    const auto input = makeParameter (1, -12.0f);
    const float before = input->getValue();
    float newNorm = -1.0f, prevNorm = -1.0f;
    // Construction leaves no change pending. A poll that answers false must not write to its
    // output arguments, which the sentinels of -1 would reveal.
    EXPECT_FALSE (input->pollValueChange (newNorm, prevNorm));
    EXPECT_EQ (newNorm, -1.0f); // untouched

    input->setValue (0.5f);
    EXPECT_EQ (input->getRealValue(), 0.0f);
    EXPECT_TRUE (input->mUiChanged.load());
    // A successful poll hands out the new value together with the one seen by the poll before it,
    // and consumes the mark: the next poll answers false.
    EXPECT_TRUE (input->pollValueChange (newNorm, prevNorm));
    EXPECT_NEAR (newNorm, 0.5f, 1e-6f);
    EXPECT_EQ (prevNorm, before);
    EXPECT_FALSE (input->pollValueChange (newNorm, prevNorm));

    // The same value again keeps the previous value but still marks the UI.
    input->setValue (0.5f);
    // Storing an equal value must not shift the history, or the previous value would become 0 and
    // the -12 would be lost.
    EXPECT_EQ (input->getPreviousRealValue(), -12.0f);
    EXPECT_EQ (input->mPolledValue.load(), 0.0f);
    // The poll answers true although old and new are both 0.5, so it goes by the mark and not by a
    // comparison of values.
    EXPECT_TRUE (input->pollValueChange (newNorm, prevNorm));
    EXPECT_NEAR (prevNorm, 0.5f, 1e-6f);

    // Values are snapped to the legal grid and bounds.
    input->setValue (1.7f);
    EXPECT_EQ (input->getRealValue(), 30.0f);
    // NaN ends up at the bottom of the range instead of being stored, where it would spoil later
    // comparisons and arithmetic.
    input->setValue (std::nanf (""));
    EXPECT_EQ (input->getRealValue(), -30.0f);

    // A disabled parameter ignores new values.
    input->mEnabled = false;
    input->setValue (0.5f);
    EXPECT_EQ (input->getRealValue(), -30.0f);
    // Opens the first gate again so that the next refusal can come from mLinkEnabled alone. Either
    // flag being false is enough to block a change; an accepted 0.5 would show up as 0 dB instead
    // of -30.
    input->mEnabled = true;
    input->mLinkEnabled = false;
    input->setValue (0.5f);
    EXPECT_EQ (input->getRealValue(), -30.0f);
}

TEST (TKVAudioParameter, ConversionCachesAnswerEachKind)
{
    const auto input = makeParameter (1);
    struct Case
    {
        float v;
        unsigned kind;
    };
    // The order matters: a repeat that the cache can answer, then the same number under the two
    // other kinds, which must not receive the answer of the first, then a new number for a kind
    // already used, and last one beyond the range.
    const Case cases[] = { { 3.14159f, 0 }, { 3.14159f, 0 }, { 3.14159f, 1 },
                           { 3.14159f, 2 }, { -7.0f, 2 },    { 99.0f, 0 } };
    for (const auto& c : cases)
    {
        // Kind 0 is the snapped value, kind 1 the value as given and kind 2 the normalised one.
        // The uncached functions supply the expectation, so a stale cache entry shows as a
        // difference.
        const float expected = c.kind == 0 ? snapToLegalValue (1u, c.v) : c.kind == 1 ? c.v : convertTo0to1 (1u, c.v);
        EXPECT_EQ (input->convertCached (c.v, c.kind), expected) << c.v << " kind " << c.kind;
    }
}

TEST (TKVAudioParameter, GesturesCountedPerSource)
{
    const auto p = makeParameter (1);
    Recorder r;
    p->addListener (&r);

    p->beginGesture (TKVAudioParameter::mouseGesture);
    p->beginGesture (TKVAudioParameter::keyGesture);
    // The key gesture starts while the mouse gesture is open, so the host hears a single begin for
    // both.
    EXPECT_EQ (r.begins, 1);
    p->endGesture (TKVAudioParameter::mouseGesture);
    p->endGesture (TKVAudioParameter::mouseGesture); // does not end the key gesture
    EXPECT_TRUE (p->isInGesture());
    EXPECT_EQ (r.ends, 0);
    // The surplus end leaves the mouse count at 0. If it went to -1, the next mouse gesture would
    // be swallowed.
    EXPECT_EQ (p->mGestureCounts[TKVAudioParameter::mouseGesture], 0);
    p->endGesture (TKVAudioParameter::keyGesture);
    EXPECT_EQ (r.ends, 1);
    EXPECT_FALSE (p->isInGesture());

    p->endGesture (TKVAudioParameter::keyGesture); // nothing open: nothing happens
    EXPECT_EQ (r.ends, 1);

    // Nested gestures of one source: one begin, one end.
    p->beginGesture (TKVAudioParameter::mouseGesture);
    p->beginGesture (TKVAudioParameter::mouseGesture);
    p->endGesture (TKVAudioParameter::mouseGesture);
    EXPECT_EQ (r.ends, 1);
    p->endGesture (TKVAudioParameter::mouseGesture);
    EXPECT_EQ (r.begins, 2);
    EXPECT_EQ (r.ends, 2);

    // The scoped gesture ends also when left by an exception.
    try
    {
        p->beginGesture (TKVAudioParameter::keyGesture);
        // The guard ends a gesture but does not begin one: after one explicit begin, its single
        // end brings the count back to 0. If it also began one, the count would be left at 1.
        const TKVAudioParameter::ScopedGesture g (*p, TKVAudioParameter::keyGesture);
        throw std::runtime_error ("x");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE (p->isInGesture());
    EXPECT_EQ (r.ends, 3);
    // The recorder is declared after the parameter and dies before it, so it must be taken off the
    // listener list first.
    p->removeListener (&r);
}

TEST (TKVAudioParameter, Texts)
{
    EXPECT_EQ (makeParameter (0)->getText (1.0f, 100), "On");
    EXPECT_EQ (makeParameter (0)->getText (0.0f, 100), "Off");

    const auto input = makeParameter (1);
    EXPECT_EQ (input->getText (convertTo0to1 (1u, -12.0f), 100), "-12.0 dB");
    EXPECT_EQ (input->getText (0.5f, 100), "0.0 dB"); // no negative zero
    EXPECT_EQ (makeParameter (2)->getText (0.5f, 100), "100 %");

    const auto ordering = makeParameter (9);
    // getTextWithUnit takes the real value, here step 2, where getText takes a normalised one. For
    // rows 9 and 10 the text ends in the separating space with nothing after it.
    EXPECT_EQ (ordering->getTextWithUnit (2.0f), juce::String (getParameterDescription (9).valueStrings[2]) + " ");
    EXPECT_EQ (makeParameter (10)->getTextWithUnit (-0.0f), "0.0 ");

    // A disabled step is shown in parentheses and is not allowed.
    ordering->mDisabledValues[3] = true;
    EXPECT_EQ (ordering->getText (convertTo0to1 (9u, 3.0f), 100),
               "(" + juce::String (getParameterDescription (9).valueStrings[3]) + ")");
    EXPECT_FALSE (ordering->isValueAllowed (3.0f));
    // 2.6 is refused as well; its nearest step is the disabled 3.
    EXPECT_FALSE (ordering->isValueAllowed (2.6f));
    EXPECT_TRUE (ordering->isValueAllowed (2.0f));
}

TEST (TKVAudioParameter, TextsParsedIntoTheHostRange)
{
    struct Case
    {
        unsigned index;
        const char* text;
        float expected;
    };
    // Text is read as a real value and then normalised: "12" on row 1 gives (12 + 30) / 60 = 0.7,
    // and "25" is the bottom of row 8.
    const Case cases[] = {
        { 1, "12", 0.7f },   { 1, "no number", 0.5f }, { 1, "100", 1.0f }, // beyond the range: clamped
        { 1, "-100", 0.0f }, { 2, "0", 0.0f }, // the log curve gives -inf
        { 2, "-5", 0.5f }, // the log curve gives NaN: the default
        { 8, "25", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (makeParameter (c.index)->getValueForText (c.text), c.expected, 1e-6f) << c.index << " " << c.text;
}

TEST (TKVAudioParameter, AllowedValues)
{
    const auto speed = makeParameter (8);
    EXPECT_FALSE (speed->isValueAllowed (100.0f));
    EXPECT_TRUE (speed->isValueAllowed (25.0f));
    EXPECT_TRUE (speed->isValueAllowed (99.0f));
    // The bounds are tested on the value as given: 24.99 is refused although the nearest whole
    // step, 25, is allowed.
    EXPECT_FALSE (speed->isValueAllowed (24.99f));
    // An excluded value is a hole inside the range; its neighbour 31 stays allowed.
    speed->mExcludedValues.insert (30.0f);
    EXPECT_FALSE (speed->isValueAllowed (30.0f));
    EXPECT_TRUE (speed->isValueAllowed (31.0f));
}

TEST (TKVAudioParameter, RestoredValueIsReportedAsStored)
{
    const auto clip = makeParameter (3);
    Recorder r;
    clip->addListener (&r);
    clip->setValueFromState (2.0f); // would be 200 % beyond the top
    ASSERT_EQ (r.values.size(), 1u);
    // The host must hear the clamped 1 and not the requested 2, or its display and automation
    // would drift from the parameter.
    EXPECT_EQ (r.values[0], clip->getValue());
    EXPECT_EQ (r.values[0], 1.0f);

    clip->mEnabled = false; // refused: the host hears the value kept
    clip->setValueFromState (0.0f);
    EXPECT_EQ (r.values.back(), 1.0f);
    clip->removeListener (&r);
}

//==============================================================================
// Links and layout rules, which this product's table leaves empty, on rows
// changed for the test.
namespace
{
// Keeps twelve parameters alive in owned and lists them by index in params. The rows are copies,
// so a test can add links without touching the shared table, but it must do so before calling
// wire().
struct LinkedSet
{
    std::vector<std::unique_ptr<TKVAudioParameter>> owned;
    std::vector<TKVAudioParameter*> params;
    std::vector<TKVParameterDescription> rows;

    LinkedSet()
    {
        for (unsigned i = 0; i < 12; ++i)
        {
            owned.push_back (makeParameter (i));
            params.push_back (owned.back().get());
            rows.push_back (getParameterDescription (i));
        }
    }

    void wire()
    {
        // Rows and parameters go in as parallel lists in index order, because links name their
        // partners by position.
        std::vector<const TKVParameterDescription*> r;
        for (const auto& row : rows)
            r.push_back (&row);
        TKVAudioParameter::wireLinks (params, r);
    }
};

// Notes who was told about whom and changes no value, so the calls can be counted exactly.
struct RecordingHandler : TKVMetaParameter::LinkHandler
{
    void handleLinkChange (TKVMetaParameter& follower, TKVMetaParameter& source) override
    {
        calls.push_back ({ follower.mIndex, source.mIndex });
    }
    std::vector<std::pair<int, int>> calls;
};
} // namespace

TEST (TKVAudioParameterLinks, FollowerMirrorsTheLeaderWhileTheSwitchIsOn)
{
    // Input (1) leads Output (6, inverted by its row) while "VU Meter Mode" (7) is not 0.
    LinkedSet s;
    // The switch's map names each source, itself and the leader, with the followers it drives.
    // Parameter 6 appears under both, which gives it two link sources.
    s.rows[7].linkMap = { { 7, { 6 } }, { 1, { 6 } } };
    s.rows[1].linkSource = 1;
    s.rows[1].linkFollowers = { 6 };
    s.wire();

    auto& leader = *s.params[1];
    auto& follower = *s.params[6];
    auto& linkSwitch = *s.params[7];
    EXPECT_EQ (linkSwitch.mLinkType, TKVMetaParameter::switchLink);
    EXPECT_EQ (leader.mLinkType, TKVMetaParameter::leaderLink);
    EXPECT_TRUE (follower.mInvertLink);
    // To a host, a meta parameter is one that moves others. That holds for the leader and not for
    // the follower.
    EXPECT_TRUE (leader.isMetaParameter());
    EXPECT_FALSE (follower.isMetaParameter());
    EXPECT_EQ (follower.mLinkSources.size(), 2u);
    EXPECT_TRUE (follower.mLinkEnabled.load());

    leader.setValue (0.7f); // switch off: the follower stays
    EXPECT_EQ (follower.getRealValue(), 0.0f);

    Recorder r;
    follower.addListener (&r);
    // Row 7 has three steps, so 0.5 selects the middle one, which is not 0 and therefore counts as
    // on.
    linkSwitch.setValue (0.5f); // on: the follower jumps to 1 - 0.7 and refuses direct changes
    EXPECT_NEAR (follower.getValue(), 0.3f, 1e-6f);
    EXPECT_FALSE (follower.mLinkEnabled.load());
    follower.setValue (0.9f);
    EXPECT_NEAR (follower.getValue(), 0.3f, 1e-6f);

    // The follower still tracks its leader while it refuses direct changes: 1 - 0.6 = 0.4.
    leader.setValue (0.6f);
    EXPECT_NEAR (follower.getValue(), 0.4f, 1e-6f);
    EXPECT_TRUE (r.values.empty()); // silent while following

    linkSwitch.setValue (0.0f); // off: the host is told the value held, and the follower is free again
    ASSERT_EQ (r.values.size(), 1u);
    EXPECT_NEAR (r.values[0], 0.4f, 1e-6f);
    EXPECT_TRUE (follower.mLinkEnabled.load());
    follower.setValue (0.9f);
    EXPECT_NEAR (follower.getValue(), 0.9f, 1e-6f);
    follower.removeListener (&r);
}

TEST (TKVAudioParameterLinks, SwitchOnAtWiringDisablesTheFollower)
{
    LinkedSet s;
    // Turned on before the links exist, so wiring has to read the switch's present value; no later
    // change will announce it.
    s.params[7]->setValue (1.0f);
    s.rows[7].linkMap = { { 7, { 6 } }, { 1, { 6 } } };
    s.rows[1].linkSource = 1;
    s.rows[1].linkFollowers = { 6 };
    s.wire();
    EXPECT_FALSE (s.params[6]->mLinkEnabled.load());
}

TEST (TKVAudioParameterLinks, HandledLinksGoToTheOwnersHandler)
{
    LinkedSet s;
    s.rows[2].handledLinks = { 3 };
    s.wire();
    EXPECT_EQ (s.params[2]->mLinkType, TKVMetaParameter::handledLink);

    auto owner = std::make_shared<TKVMetaParameter::LinkHandlerOwner>();
    auto handler = std::make_shared<RecordingHandler>();
    owner->mLinkHandler = handler;
    // The parameter must not keep the owner alive. Resetting the owner below ends the calls,
    // although the handler itself still lives in this test.
    s.params[3]->mLinkHandlerOwner = owner;

    s.params[2]->setValue (0.8f);
    ASSERT_EQ (handler->calls.size(), 1u);
    // The pair holds the follower first and the source second.
    EXPECT_EQ (handler->calls[0], std::make_pair (3, 2));

    owner.reset(); // gone: nothing is called
    s.params[2]->setValue (0.2f);
    EXPECT_EQ (handler->calls.size(), 1u);
}

TEST (TKVAudioParameterLinks, IndexOutsideTheListThrows)
{
    LinkedSet s;
    s.rows[1].linkSource = 1;
    // Index 12 is one past the last parameter. Wiring must throw instead of reaching beyond the
    // list.
    s.rows[1].linkFollowers = { 12 };
    EXPECT_THROW (s.wire(), std::out_of_range);
}

TEST (TKVAudioParameterLinks, ValueFromLinkIsOneGesture)
{
    const auto p = makeParameter (2);
    Recorder r;
    p->addListener (&r);
    // With true as second argument the host hears begin, value and end. With false, as at the end
    // of this test, the value is not reported.
    p->setValueFromLink (0.25f, true);
    EXPECT_EQ (r.begins, 1);
    EXPECT_EQ (r.ends, 1);
    ASSERT_EQ (r.values.size(), 1u);
    EXPECT_EQ (r.values[0], p->getValue());

    p->mEnabled = false; // no gesture, but still told
    p->setValueFromLink (0.75f, true);
    EXPECT_EQ (r.begins, 1);
    EXPECT_EQ (r.values.size(), 2u);
    p->setValueFromLink (0.75f, false);
    EXPECT_EQ (r.values.size(), 2u);
    p->removeListener (&r);
}

TEST (TKVAudioParameterLayout, OverridesFixHideAndRelease)
{
    auto comp = makeParameter (2);
    auto row = getParameterDescription (2);
    // An entry pairs an input and output layout, where -1 matches any, with an action: 2 fixes and
    // hides, 0 fixes, 1 releases. Layout pair (1, 1) matches all three entries and gets the first,
    // so the specific ones stand before the general ones.
    row.layoutOverrides = {
        { { 1, 1 }, { 2, QMRChecked<float> (50.0f) } }, // hidden at 50 %
        { { 1, -1 }, { 0, QMRChecked<float> (150.0f) } }, // fixed at 150 %
        { { -1, -1 }, { 1, QMRChecked<float>() } }, // released
    };

    comp->applyLayoutRules (row, 1, 1, 2, 2);
    EXPECT_EQ (comp->getRealValue(), 50.0f);
    EXPECT_FALSE (comp->mEnabled.load());
    EXPECT_TRUE (comp->mHidden.load());
    comp->setValue (1.0f);
    EXPECT_EQ (comp->getRealValue(), 50.0f);

    // The parameter is disabled by the earlier rule, yet the new fixed value must get through. It
    // also becomes visible again.
    comp->applyLayoutRules (row, 1, 4, 2, 2); // another fixed value, while still fixed
    EXPECT_EQ (comp->getRealValue(), 150.0f);
    EXPECT_FALSE (comp->mEnabled.load());
    EXPECT_FALSE (comp->mHidden.load());

    comp->applyLayoutRules (row, 3, 3, 2, 2);
    EXPECT_TRUE (comp->mEnabled.load());
    EXPECT_FALSE (comp->mHidden.load());
    EXPECT_EQ (comp->getRealValue(), 100.0f); // back to the default

    // An entry that fixes a value but carries none cannot be applied, so it throws.
    row.layoutOverrides = { { { -1, -1 }, { 0, QMRChecked<float>() } } };
    EXPECT_THROW (comp->applyLayoutRules (row, 1, 1, 2, 2), std::runtime_error);
}

TEST (TKVAudioParameterLayout, ExcludedValuesFollowTheChannelCounts)
{
    auto order = makeParameter (9);
    auto row = getParameterDescription (9);
    // Lists the channel counts, input and output, in which a step may be used: step 4 with 2 in
    // and 2 out, step 5 also with 1 in and 1 out. Steps without an entry are not restricted.
    row.allowedInConfigurations = { { 4, { { 2, 2 } } }, { 5, { { 1, 1 }, { 2, 2 } } } };

    order->applyLayoutRules (row, 0, 0, 1, 2);
    EXPECT_FALSE (order->isValueAllowed (4.0f));
    EXPECT_FALSE (order->isValueAllowed (5.0f));
    order->applyLayoutRules (row, 0, 0, 1, 1);
    EXPECT_FALSE (order->isValueAllowed (4.0f));
    EXPECT_TRUE (order->isValueAllowed (5.0f));
    // Applying the rules again drops earlier exclusions, so step 4 comes back and does not stay
    // locked from the previous layout.
    order->applyLayoutRules (0, 0, 1, 1); // the product's own row: nothing excluded
    EXPECT_TRUE (order->isValueAllowed (4.0f));
}
