/*
 * Converts parameter values between real units and 0 to 1, and rounds them to a step grid.
 * getParameterStep picks a fraction from the range row, the size of the value and the granularity;
 * the rounding functions count how many such steps the value holds and multiply back.
 * snapToLegalValue also clamps to the bounds. Overloads that take an index check it before reading
 * the range table.
 */
#include "product/range/TKVParameterRange.h"

#include <cmath>
#include <limits>

namespace
{
// The stages run from 50 to 200, a ratio of 4, so ln(value / 50) / ln 4 covers 0 to 1 and puts 100
// at 0.5.
constexpr float kLn4 = 1.3862944f; // ln 4
// Together the three skew constants place 25 at 0, 65 at 0.5 and 99 at 1. For 65: (368.33 -
// 141.67) / (518.33 - 65) = 226.67 / 453.33.
constexpr float kSkewA = 5.6666665f; // 17 / 3
constexpr float kSkewB = 141.66667f; // 425 / 3
constexpr float kSkewC = 518.3333f; // 1555 / 3

// Multiplies in 64 bits and caps the result. b must itself be of int32 size, as it is in the calls
// here, or the 64-bit product could overflow before the check.
int32_t saturatingMultiply (int32_t a, int64_t b) noexcept
{
    const int64_t product = static_cast<int64_t> (a) * b;
    if (product > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (product < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (product);
}

StepFraction selectStep (const TKVParameterRange& row, StepGranularity granularity) noexcept
{
    switch (granularity)
    {
        case StepGranularity::Small: return row.smallStep;
        case StepGranularity::Large: return row.largeStep;
        case StepGranularity::Grid: break;
    }
    return row.gridStep;
}

// A step that fails this test means no grid: rounding returns the value as it is and snapping only
// clamps it. The test also keeps zero out of the divisions.
bool isUsableStep (StepFraction step) noexcept
{
    return step.numerator > 0 && step.denominator > 0;
}

// The bounds a value is clamped to.
void getBounds (const TKVParameterRange& row, float& lo, float& hi) noexcept
{
    lo = row.minimum;
    hi = row.maximum;
    if (row.divisor > 0.0f)
    {
        // -30 to 30 with divisor 2 becomes -15 to 15. The bounds can cross: 100 to 150 with
        // divisor 2 gives lo 100 and hi 75, which snapToLegalValue puts in order.
        lo = std::fmax (row.minimum, row.minimum / row.divisor);
        hi = std::fmin (row.maximum, row.maximum / row.divisor);
    }
}

// q = round((d * value) / n) in single precision. False when q does not fit
// an int32 (NaN included).
bool computeStepCount (StepFraction step, float value, int32_t& count, float& scaled) noexcept
{
    // Set even when the function fails, because the callers read its sign to pick a substitute.
    scaled = (static_cast<float> (step.denominator) * value) / static_cast<float> (step.numerator);
    if (std::isnan (scaled))
        return false;
    const float rounded = std::round (scaled);
    // Casting a float outside this range to int32 is undefined. The upper test is strict because
    // 2147483648 is the first float above the largest int32.
    if (! (rounded >= -2147483648.0f && rounded < 2147483648.0f))
        return false;
    count = static_cast<int32_t> (rounded);
    return true;
}

// Multiplies as integers and divides once: 31 steps of 1/10 give 31 / 10, without the error of
// multiplying by an already rounded 0.1.
float stepMultiple (StepFraction step, int32_t count) noexcept
{
    const int64_t product = static_cast<int64_t> (step.numerator) * count;
    return static_cast<float> (product) / static_cast<float> (step.denominator);
}

bool isProductIndex (uint32_t index) noexcept
{
    return index < numProductParameters;
}
} // namespace

// Halves round away from zero, so -2.5 gives -3. NaN gives 0, and the limits are tested before the
// cast because an out-of-range cast is undefined.
int32_t saturatingRoundToInt32 (double value) noexcept
{
    if (std::isnan (value))
        return 0;
    const double rounded = std::round (value);
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (rounded);
}

// For 1/20, -log10(0.05) is 1.3, rounded up to 2 decimals. Steps of 1 or more give 0 through the
// fmax.
int32_t getStepDecimals (StepFraction step) noexcept
{
    if (! isUsableStep (step))
        return 0;
    const double decimals = std::ceil (std::fmax (-std::log10 (step.ratio()), 0.0));
    return saturatingRoundToInt32 (decimals);
}

// Does not clamp: a value outside the range gives a result outside 0 to 1, and in the logarithmic
// cases a negative value gives NaN.
float convertTo0to1 (uint32_t index, float value) noexcept
{
    switch (index)
    {
        case 0: return value;
        case 1:
        case 6:
        case 10:
        case 11: return (value + 30.0f) / 60.0f;
        case 2:
        case 3:
        case 4: return std::log (value / 50.0f) / kLn4;
        case 5: return value / 200.0f;
        case 7: return value * 0.5f;
        case 8: return (kSkewA * value - kSkewB) / (kSkewC - value);
        case 9: return value / 5.0f;
        default: return 0.0f;
    }
}

float convertFrom0to1 (uint32_t index, float normalised) noexcept
{
    const float t = normalised;
    switch (index)
    {
        case 0: return t;
        case 1:
        case 6:
        case 10:
        case 11: return t * 60.0f - 30.0f;
        case 2:
        case 3:
        case 4: return std::exp (t * kLn4) * 50.0f;
        case 5: return t * 200.0f;
        case 7: return t + t;
        // The formula of convertTo0to1 solved for the value: 0.5 gives 400.83 / 6.1667 = 65.
        case 8: return (kSkewC * t + kSkewB) / (t + kSkewA);
        case 9: return t * 5.0f;
        default: return 0.0f;
    }
}

// Starts from the row's step for the granularity and adjusts it to the size of the value. The two
// digit flags take precedence over the other flags. NaN fails the size tests and keeps the row's
// step.
StepFraction getParameterStep (const TKVParameterRange& row, float value, StepGranularity granularity) noexcept
{
    StepFraction step = selectStep (row, granularity);
    const float magnitude = std::fabs (value);

    if (row.significantDigits || row.noDigitScaling)
    {
        if (granularity == StepGranularity::Large && magnitude < static_cast<float> (row.largeStep.ratio()))
        {
            // Below one large step, a step ten times finer applies unless it would undercut the
            // grid: a large step of 10/1 at value 4 becomes 10/10.
            const StepFraction finer { step.numerator, saturatingMultiply (step.denominator, 10) };
            if (isUsableStep (finer) && finer.ratio() >= row.gridStep.ratio())
                step = finer;
        }
        else if (! (row.noDigitScaling && granularity == StepGranularity::Grid))
        {
            // Three significant digits: the factor grows with the decade of the value.
            int64_t factor = 1;
            if (value > 0.0f && std::isfinite (value))
            {
                // For 2500 the floor is 3 and the exponent 1, so the factor is 10 and a step of 1
                // becomes 10. Below 1000 the factor stays 1.
                const double exponent = std::fmax (std::floor (std::log10 (static_cast<double> (value))) - 2.0, 0.0);
                factor = saturatingRoundToInt32 (std::pow (10.0, exponent));
            }
            step.numerator = saturatingMultiply (step.numerator, factor);
        }

        // The digit factor is 1 for values this small, so the two adjustments do not combine.
        if (row.finerBelowTen && row.noDigitScaling && granularity != StepGranularity::Large && magnitude < 10.0f)
            step.denominator = saturatingMultiply (step.denominator, 10);
    }
    else if (row.finerBelowTen && granularity == StepGranularity::Grid)
    {
        if (magnitude < 10.0f)
            step.denominator = saturatingMultiply (step.denominator, 10);
    }
    else if (granularity != StepGranularity::Grid)
    {
        if ((row.finerBelowOne || row.finerBelowOneToo) && magnitude < 1.0f)
        {
            const StepFraction finer { step.numerator, saturatingMultiply (step.denominator, 10) };
            if (isUsableStep (finer) && finer.ratio() >= row.gridStep.ratio())
                step = finer;
        }
        else if (row.powerOfTwoSteps && step.numerator == step.denominator && value > 0.0f && std::isfinite (value))
        {
            // Powers of two of the value; the exponent is kept within int32 fractions.
            int32_t exponent = saturatingRoundToInt32 (std::log2 (static_cast<double> (value)));
            // For 440, log2 is 8.78 and rounds to 9, a step of 512; for 0.3 it rounds to -2, a
            // step of 1/4. The limit of 30 keeps the shift within a positive int32.
            exponent = exponent > 30 ? 30 : (exponent < -30 ? -30 : exponent);
            if (exponent >= 0)
                step = { static_cast<int32_t> (1) << exponent, 1 };
            else
                step = { 1, static_cast<int32_t> (1) << -exponent };
        }
    }

    return step;
}

// Rounds without clamping, so the result can lie outside the row's bounds.
float roundToParameterStep (const TKVParameterRange& row, float value, StepGranularity granularity) noexcept
{
    const StepFraction step = getParameterStep (row, value, granularity);
    if (! isUsableStep (step))
        return value;

    int32_t count = 0;
    float scaled = 0.0f;
    if (! computeStepCount (step, value, count, scaled))
    {
        if (std::isnan (scaled))
            return scaled;
        count = scaled > 0.0f ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    return stepMultiple (step, count);
}

// Rounds first and clamps afterwards, so a bound wins over the grid: with maximum 99 and a step of
// 10, 98 rounds to 100 and comes back as 99.
float snapToLegalValue (const TKVParameterRange& row, float value, StepGranularity granularity) noexcept
{
    float lo = 0.0f;
    float hi = 0.0f;
    getBounds (row, lo, hi);
    const float lower = lo <= hi ? lo : hi;
    const float upper = lo <= hi ? hi : lo;

    if (std::isnan (value))
        return lo;

    const StepFraction step = getParameterStep (row, value, granularity);
    float rounded = value;
    if (isUsableStep (step))
    {
        int32_t count = 0;
        float scaled = 0.0f;
        // The value is not NaN here, so failure means the count is too large, and the result is
        // the bound on that side.
        if (! computeStepCount (step, value, count, scaled))
            return scaled > 0.0f ? upper : lower;
        rounded = stepMultiple (step, count);
    }

    // max(r, lo) capped at hi; with lo > hi the roles swap.
    return std::fmin (std::fmax (rounded, lower), upper);
}

StepFraction getParameterStep (uint32_t index, float value, StepGranularity granularity) noexcept
{
    if (! isProductIndex (index))
        return {};
    return getParameterStep (parameterRanges[index], value, granularity);
}

float roundToParameterStep (uint32_t index, float value, StepGranularity granularity) noexcept
{
    if (! isProductIndex (index))
        return 0.0f;
    return roundToParameterStep (parameterRanges[index], value, granularity);
}

float snapToLegalValue (uint32_t index, float value, StepGranularity granularity) noexcept
{
    if (! isProductIndex (index))
        return 0.0f;
    return snapToLegalValue (parameterRanges[index], value, granularity);
}

// A converted value rarely falls on the grid. For index 1, 0.5034 becomes 0.204, which a grid step
// of 1/10 turns into 0.2.
float convertFrom0to1AndSnap (uint32_t index, float normalised) noexcept
{
    if (! isProductIndex (index))
        return 0.0f;
    return snapToLegalValue (index, convertFrom0to1 (index, normalised), StepGranularity::Grid);
}
