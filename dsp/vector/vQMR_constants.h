#pragma once

// Constants the DSP shares, written once.
namespace vQMR_constants
{
// ln 10 / 20: a level in dB times this is the natural log of its gain.
constexpr double dbToLn = 0.11512925464970228;
// 20 / ln 10: the natural log of a gain times this is its level in dB.
constexpr double lnToDb = 8.685889638065037;
// 1 / sqrt 2: the Butterworth Q, and the 3 dB point.
constexpr double rootHalf = 0.7071067811865476;
} // namespace vQMR_constants
