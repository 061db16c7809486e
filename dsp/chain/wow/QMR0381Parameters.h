#pragma once

#include "product/range/TKVParameterRange.h"

#include <array>
#include <cstdint>

// Range table and value functions of the wow-and-flutter processor.
struct QMR0381Parameters
{
    static constexpr uint32_t numParameters = 29;

    enum Index : uint32_t
    {
        power = 0,
        rateMode = 1,
        freeSpeed = 2,
        noteValue = 3,
        tempo = 4,
        tempoSync = 5,
        amount = 6,
        amountMultiplier = 7,
        shape = 8,
        wet = 9,
        aoo = 10,
        aco = 11,
        asa = 12,
        amo = 13,
        inputGain = 14,
        outputGain = 15,
        stereoPhase = 16,
        phaseOffset = 17,
        flutterAmount = 18,
        ang = 19,
        hq = 20,
        randomMode = 21,
        randomSpeed = 22,
        randomAmount = 23,
        randomSmoothing = 24,
        wdly = 25,
        randomSeed = 26,
        ppig = 27,
        ppog = 28
    };

    static const std::array<TKVParameterRange, numParameters> ranges;

    // The value on the parameter's 0 .. 1 scale; 0 for an index above 28.
    static float convertTo0to1 (unsigned index, float x) noexcept;
    // Rounded to the grid step, then clamped to the bounds; 0 above 28.
    static float snapToLegalValue (unsigned index, float x) noexcept;
};
