/*
 * Carries one of two choices: a filter with a mipmap mode, or a cubic with its B and C values.
 * useCubic tells which one applies.
 */
#pragma once
// Image sampling: nearest, linear or cubic. Cubic maps to Cairo's "good" filter (an approximation).
enum class SkFilterMode
{
    kNearest,
    kLinear
};
enum class SkMipmapMode
{
    kNone,
    kNearest,
    kLinear
};

struct SkCubicResampler
{
    float B = 1.0f / 3, C = 1.0f / 3;
    static constexpr SkCubicResampler Mitchell() { return { 1.0f / 3, 1.0f / 3 }; }
};

struct SkSamplingOptions
{
    bool useCubic = false;
    SkCubicResampler cubic;
    SkFilterMode filter = SkFilterMode::kNearest;
    SkMipmapMode mipmap = SkMipmapMode::kNone;

    constexpr SkSamplingOptions() = default;
    constexpr explicit SkSamplingOptions (SkFilterMode f, SkMipmapMode m = SkMipmapMode::kNone) : filter (f), mipmap (m)
    {
    }
    // filter keeps its kNearest default here, so test useCubic before reading it.
    constexpr explicit SkSamplingOptions (const SkCubicResampler& c) : useCubic (true), cubic (c) {}
};
