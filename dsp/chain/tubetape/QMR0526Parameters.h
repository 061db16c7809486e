/*
 * Numbers the parameters of a processor and declares their range table, together with two
 * functions that convert a value for a given index. Everything is static, so no object is needed.
 */
#pragma once

#include "product/range/TKVParameterRange.h"

#include <array>
#include <cstdint>

// Range table and value functions of the tube-and-tape processor.
struct QMR0526Parameters
{
    // Sizes ranges and bounds the index in both functions, so it must stay one above the last
    // enumerator.
    static constexpr uint32_t numParameters = 59;

    // Each value is the position of the parameter's row in ranges. Inserting one in the middle
    // means moving the rows and the values after it alike.
    enum Index : uint32_t
    {
        power = 0,
        drv = 1,
        tb = 2,
        tbm = 3,
        tbbi = 4,
        tbn = 5,
        tto = 6,
        tp = 7,
        tpm = 8,
        tpbi = 9,
        tpn = 10,
        og = 11,
        om = 12,
        oa = 13,
        op = 14,
        mix = 15,
        tboo = 16,
        tpoo = 17,
        ooo = 18,
        foo = 19,
        eoo = 20,
        rwoo = 21,
        vumm = 22,
        flp = 23,
        ftl = 24,
        ffl = 25,
        frsl = 26,
        fsl = 27,
        ffh = 28,
        frsh = 29,
        fsh = 30,
        fls = 31,
        ftrm = 32,
        cal = 33,
        etl = 34,
        efl = 35,
        ersl = 36,
        esl = 37,
        efh = 38,
        ersh = 39,
        esh = 40,
        eps = 41,
        etrm = 42,
        ap = 43,
        hq = 44,
        twa = 45,
        twsa = 46,
        twsam = 47,
        twsp = 48,
        twspe = 49,
        twrnd = 50,
        twrnde = 51,
        twwd = 52,
        twwde = 53,
        trpl = 54,
        trfr = 55,
        trfl = 56,
        ppig = 57,
        ppog = 58
    };

    static const std::array<TKVParameterRange, numParameters> ranges;

    // The value on the parameter's 0 .. 1 scale; 0 for an index above 58.
    static float convertTo0to1 (unsigned index, float x) noexcept;
    // Rounded to the grid step, then clamped to the bounds; 0 above 58.
    static float snapToLegalValue (unsigned index, float x) noexcept;
};
