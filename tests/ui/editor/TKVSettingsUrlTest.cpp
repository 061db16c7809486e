/*
 * Tests the web address that carries the plug-in's twelve parameters, from values to text and
 * back. Values that differ from their defaults are written as a query; pasting such a text sets
 * all parameters, with defaults for those not named. The fixture works in plain values, while a
 * listener in the host's place records the normalised ones. The cases cover both pair syntaxes,
 * input out of range, refused texts, undo, and a copy from one instance to another through a
 * clipboard that replaces the system's for that test.
 */
#include "core/ProcessorTestSupport.h"

#include "core/TKVUndoManager.h"
#include "product/TKVProductStrings.h"
#include "product/range/TKVParameterRange.h"
#include "ui/editor/TKVSettingsUrl.h"
#include "ui/toolkit/system/TKVClipboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace url = juce::TKVSettingsUrl;
using Values = std::array<float, 12>;

// All expected addresses start with this. On its own, without a query, it stands for the defaults.
const std::string base = productPageUrl + "/3.14.0";

Values defaults()
{
    Values v {};
    for (uint32_t i = 0; i < 12; ++i)
        v[i] = getParameterDefault (i);
    return v;
}

// Gives the defaults with some values replaced, keyed by parameter index in plain units. An index
// must be 0 to 11, as it isn't checked.
Values with (std::map<int, float> changes)
{
    Values v = defaults();
    for (const auto& [i, value] : changes)
        v[size_t (i)] = value;
    return v;
}

// Hears what the host would: every notified value per parameter.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        notified.push_back ({ index, value });
    }
    // The listener interface requires this method too; the tests have no use for it.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> notified;
};

// A clipboard of the test's own.
struct ScopedClipboard
{
    // setBackend hands back the backend it replaces, which is kept for the destructor. The two
    // functions refer to this object, so it must stay where it is until the old backend is back.
    ScopedClipboard()
    {
        previous = juce::TKVClipboard::setBackend (
            { [this] (const juce::String& t) { text = t; }, [this] { return text; } });
    }
    ~ScopedClipboard() { juce::TKVClipboard::setBackend (std::move (previous)); }
    juce::String text;
    juce::TKVClipboard::Backend previous;
};

class SettingsUrlTest : public proctest::ProcessorSuite
{
protected:
    // The host's side takes values from 0 to 1, so the plain value is converted first. These calls
    // notify listeners, so a test adds its HostLog afterwards.
    void set (proctest::ProductProcessor& p, const Values& v)
    {
        for (uint32_t i = 0; i < 12; ++i)
            p.mParameters[i]->setValueNotifyingHost (convertTo0to1 (i, v[i]));
    }

    static Values real (const proctest::ProductProcessor& p)
    {
        Values v {};
        for (uint32_t i = 0; i < 12; ++i)
            v[i] = p.mParameters[i]->getRealValue();
        return v;
    }

    proctest::ProductProcessor processor;
};
} // namespace

TEST (SettingsUrl, MakesTheAddressOfTheValuesThatDifferFromTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Pairs follow the order of the parameters: the indices 1, 2, 6, 9 and 11 give in, c, out,
    // order and ppog. The values needn't be legal ones, as writing doesn't limit them: sl is
    // written as 1e+06 here, though a paste ends at 99.
    const struct
    {
        Values values;
        std::string query;
    } cases[] = {
        { defaults(), "" },
        { with ({ { 0, 0.0f } }), "" }, // Master On/Off is never written
        { with ({ { 1, 1.5f } }), "?in=1.5" },
        { with ({ { 1, 1.5f }, { 2, 120.0f }, { 6, -2.25f }, { 9, 3.0f }, { 11, 0.5f } }),
          "?in=1.5&c=120&out=-2.25&order=3&ppog=0.5" },
        { with ({ { 5, 12.345678f } }), "?t=12.3457" }, // six significant digits
        { with ({ { 8, 1.0e6f } }), "?sl=1e+06" },
        { with ({ { 10, 0.1f } }), "?ppig=0.1" }, // the float widened to double, then six digits
        { with ({ { 4, 100.00001f } }), "?tp=100" }, // differs as double, prints as the default
        { with ({ { 3, nan } }), "?cl=nan" }, // NaN differs from every default
        { with ({ { 7, 2.0f }, { 8, 25.0f } }), "?vumm=2&sl=25" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (url::makeSettingsUrl (c.values.data()).toStdString(), base + c.query);
}

TEST_F (SettingsUrlTest, PastesEitherPairSyntaxAndGivesTheOthersTheirDefaults)
{
    const struct
    {
        std::string text;
        std::map<int, float> expected; // the rest at their defaults
    } cases[] = {
        { base, {} },
        { base + "?in=1.5", { { 1, 1.5f } } },
        { base + "?in:1.5/c:120", { { 1, 1.5f }, { 2, 120.0f } } },
        { base + "?in=1.5&c=120", { { 1, 1.5f }, { 2, 120.0f } } },
        { base + "?in=2&c=150/out:3", { { 1, 2.0f }, { 2, 150.0f }, { 6, 3.0f } } }, // both in one query
        { base + "?in=1&in=2", { { 1, 2.0f } } }, // the later pair wins
        { base + "?in:3/x&in=1", { { 1, 3.0f } } }, // the ":" pairs come after the "=" pairs
        { base + "?zz=5&IN=7&in=-1", { { 1, -1.0f } } }, // unknown and differently cased keys are ignored
        { base + "?power=0&vumm=1&order=5&sl=30", { { 0, 0.0f }, { 7, 1.0f }, { 9, 5.0f }, { 8, 30.0f } } },
        { base + "\"?x\"?in=4", { { 1, 4.0f } } }, // a "?" between quotes does not split
        { "Look: " + base + "?ppig=-6.5 ", { { 10, -6.5f } } },
        { base + "?in=1.23456&t=12.6", { { 1, 1.23f }, { 5, 13.0f } } }, // onto the legal grid
        // Keys without a value and values that are not numbers read as 0, then onto the grid.
        { base + "?c&t=abc&in=x1", { { 2, 50.0f }, { 5, 0.0f }, { 1, 0.0f } } },
        // Outside input never reaches the host outside the range.
        { base + "?in=inf&out=-inf&c=-5&cl=0&tp=1e999&sl=518.3333&ppig=1e30&order=-2&vumm=nan",
          { { 1, 30.0f },
            { 6, -30.0f },
            { 2, 50.0f },
            { 3, 50.0f },
            { 4, 200.0f },
            { 8, 99.0f },
            { 10, 30.0f },
            { 9, 0.0f },
            { 7, 0.0f } } },
        { base + "?in=nan", { { 1, -30.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Four parameters start away from their defaults, so that a paste which left unnamed
        // parameters alone would fail. The bare address must reset all four.
        set (processor, with ({ { 0, 0.0f }, { 2, 180.0f }, { 5, 40.0f }, { 11, 9.0f } }));
        HostLog host;
        // Added after the starting values are set, so that the log holds the paste's notifications
        // alone, and removed below because it lives for one case only.
        processor.addListener (&host);
        const url::PasteResult result = url::pasteSettings (processor, c.text);
        processor.removeListener (&host);

        EXPECT_TRUE (result.applied);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (real (processor), with (c.expected));
        // One notification per parameter is expected, for unnamed ones as well.
        ASSERT_EQ (host.notified.size(), 12u);
        for (const auto& [index, value] : host.notified)
        {
            // Written as two comparisons joined by "and", so that NaN fails too: it is neither >=
            // 0 nor <= 1.
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << index << " " << value;
            // The notified value must be the final one, so no value before limiting or rounding
            // may get out to the host.
            EXPECT_EQ (value, processor.mParameters[size_t (index)]->getValue()) << index;
        }
    }
}

TEST_F (SettingsUrlTest, RefusesTextsThatAreNoSettingsAddressAndChangesNothing)
{
    // The filler alone has the full permitted length, so with the address before it the text is
    // too long, although it begins like a valid one.
    const std::string longQuery (size_t (url::maxPastedLength), 'x');
    const std::string cases[] = {
        "",
        "https://example.com/other-product/3.14.0?in=5",
        "in=5&c=120",
        base + "?in=5&" + longQuery,
    };
    // These values differ from the defaults, so a refused text that reset the parameters would be
    // noticed.
    const Values before = with ({ { 0, 0.0f }, { 1, 4.0f }, { 8, 40.0f } });
    set (processor, before);
    // Setting the values may have made undo steps of its own, so the count is compared with this
    // one and not with 0.
    const size_t steps = processor.mUndoManager.getHistorySize();
    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substr (0, 80));
        HostLog host;
        processor.addListener (&host);
        const url::PasteResult result = url::pasteSettings (processor, text);
        processor.removeListener (&host);
        EXPECT_FALSE (result.applied);
        EXPECT_TRUE (result.error.contains ("MX-704")) << result.error;
        EXPECT_EQ (real (processor), before);
        EXPECT_TRUE (host.notified.empty());
        EXPECT_EQ (processor.mUndoManager.getHistorySize(), steps);
    }
}

TEST_F (SettingsUrlTest, APasteIsOneUndoStep)
{
    const Values before = with ({ { 0, 0.0f }, { 1, 4.0f }, { 2, 150.0f }, { 9, 2.0f }, { 11, -6.0f } });
    set (processor, before);
    auto& undo = processor.mUndoManager;
    // Drops whatever set() left in the history, so that the size of 1 below is the paste's step.
    undo.clear();

    ASSERT_TRUE (url::pasteSettings (processor, base + "?in=-3&tp=75").applied);
    EXPECT_EQ (real (processor), with ({ { 1, -3.0f }, { 4, 75.0f } }));
    EXPECT_EQ (undo.getHistorySize(), 1u);

    ASSERT_TRUE (undo.undo());
    // One undo must also bring back the parameters that the address didn't name and the paste
    // reset, such as c from its default to 150.
    EXPECT_EQ (real (processor), before);
    EXPECT_FALSE (undo.canUndo());
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (real (processor), with ({ { 1, -3.0f }, { 4, 75.0f } }));
}

TEST_F (SettingsUrlTest, CopiedOnOneInstanceAndPastedOnAnotherGivesTheSameSettings)
{
    // Comes before any copy, so that the test neither reads nor overwrites the user's clipboard.
    const ScopedClipboard clipboard;
    const Values values = with ({ { 0, 0.0f },
                                  { 1, 7.3f },
                                  { 2, 133.0f },
                                  { 3, 61.5f },
                                  { 4, 190.0f },
                                  { 5, 12.3f },
                                  { 6, -29.9f },
                                  { 7, 2.0f },
                                  { 8, 98.0f },
                                  { 9, 4.0f },
                                  { 10, 0.1f },
                                  { 11, -0.1f } });
    set (processor, values);
    url::copyToClipboard (processor);
    EXPECT_TRUE (clipboard.text.startsWith (base + "?in=7.3&"));

    proctest::ProductProcessor second;
    ASSERT_TRUE (url::pasteFromClipboard (second).applied);
    // Compared with what the first instance reads back, not with the numbers above, because values
    // are put onto a grid: t turns 12.6 into 13 in the paste test, so 12.3 can't be expected to
    // stay.
    Values expected = real (processor);
    expected[0] = 1.0f; // never written, so back to its default
    EXPECT_EQ (real (second), expected);
}
