#pragma once

#include <array>
#include <cstdint>

// A step as an exact fraction numerator / denominator.
struct StepFraction
{
    int32_t numerator = 1;
    int32_t denominator = 1;

    constexpr double ratio() const { return static_cast<double> (numerator) / static_cast<double> (denominator); }

    friend constexpr bool operator== (StepFraction a, StepFraction b)
    {
        return a.numerator == b.numerator && a.denominator == b.denominator;
    }
    friend constexpr bool operator!= (StepFraction a, StepFraction b) { return ! (a == b); }
};

// Which step of a range row a request uses.
enum class StepGranularity : int32_t
{
    Grid = 0, // the legal-value grid, used for every stored value
    Small = 1, // small increments
    Large = 2 // large increments
};

// One row of a range table: bounds, default and steps of one parameter.
struct TKVParameterRange
{
    int32_t index;
    float minimum;
    float maximum;
    float defaultValue;
    StepFraction gridStep;
    StepFraction largeStep;
    StepFraction smallStep;
    bool significantDigits;
    bool noDigitScaling;
    bool finerBelowTen;
    float divisor; // -1: none
    const char* name;
    bool finerBelowOne;
    bool powerOfTwoSteps;
    bool finerBelowOneToo;
};

constexpr uint32_t numProductParameters = 12;

// The range table of the product, one row per parameter index.
inline constexpr std::array<TKVParameterRange, numProductParameters> parameterRanges = { {
    // index, min, max, default, grid, large, small, significantDigits, noDigitScaling, finerBelowTen,
    // divisor, name, finerBelowOne, powerOfTwoSteps, finerBelowOneToo
    { 0, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "power", false, false, false },
    { 1, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, true, -1.0f, "in", false, false, false },
    { 2, 50.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "c", false, false, false },
    { 3, 50.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "cl", false, false, false },
    { 4, 50.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tp", false, false, false },
    { 5, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "t", false, false, false },
    { 6, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, true, -1.0f, "out", false, false, false },
    { 7, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "vumm", false, false, false },
    { 8, 25.0f, 99.0f, 65.0f, { 1, 1 }, { 5, 1 }, { 1, 1 }, false, false, false, -1.0f, "sl", false, false, false },
    { 9, 0.0f, 5.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "order", false, false, false },
    { 10, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppig", false, false, false },
    { 11, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppog", false, false, false },
} };

// Bounds and default of a parameter in real units; 0 for an index above 11.
constexpr float getParameterMinimum (uint32_t index)
{
    return index < numProductParameters ? parameterRanges[index].minimum : 0.0f;
}

constexpr float getParameterMaximum (uint32_t index)
{
    return index < numProductParameters ? parameterRanges[index].maximum : 0.0f;
}

constexpr float getParameterDefault (uint32_t index)
{
    return index < numProductParameters ? parameterRanges[index].defaultValue : 0.0f;
}

// Value curves between real units and the normalised host value. Exact
// inverses on the range; neither clamps. 0 for an index above 11.
float convertTo0to1 (uint32_t index, float value) noexcept;
float convertFrom0to1 (uint32_t index, float normalised) noexcept;

// The step that applies at a value. An index above 11 gives {1, 1}.
StepFraction getParameterStep (uint32_t index, float value,
                               StepGranularity granularity = StepGranularity::Grid) noexcept;

// The value rounded (half away from zero) to the nearest multiple of the step
// at that value. A NaN stays NaN; a step count beyond the 32-bit range
// saturates. An index above 11 gives 0.
float roundToParameterStep (uint32_t index, float value, StepGranularity granularity = StepGranularity::Grid) noexcept;

// The legal value nearest to the input: rounded to the step and clamped to
// the bounds. NaN gives the lower bound; +-inf and a step count beyond the
// 32-bit range give the nearer bound. An index above 11 gives 0.
float snapToLegalValue (uint32_t index, float value, StepGranularity granularity = StepGranularity::Grid) noexcept;

// snapToLegalValue(index, convertFrom0to1(index, normalised), Grid); 0 for an index above 11.
float convertFrom0to1AndSnap (uint32_t index, float normalised) noexcept;

// The same step, round and snap rules over any row of the range layout
// (used for the range tables of embedded processing blocks too).
StepFraction getParameterStep (const TKVParameterRange& row, float value,
                               StepGranularity granularity = StepGranularity::Grid) noexcept;
float roundToParameterStep (const TKVParameterRange& row, float value,
                            StepGranularity granularity = StepGranularity::Grid) noexcept;
float snapToLegalValue (const TKVParameterRange& row, float value,
                        StepGranularity granularity = StepGranularity::Grid) noexcept;

// Number of decimals a step needs: ceil(max(-log10(n / d), 0)), computed in
// double. 0 for a step that is not positive.
int32_t getStepDecimals (StepFraction step) noexcept;

// Round half away from zero and convert to int32, saturating: NaN gives 0,
// values beyond the range give the nearer limit.
int32_t saturatingRoundToInt32 (double value) noexcept;
