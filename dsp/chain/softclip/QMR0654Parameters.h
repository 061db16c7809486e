#pragma once

#include "product/range/TKVParameterRange.h"

#include <array>
#include <cstdint>

// Range table and value functions of the drive and soft-clip processor.
struct QMR0654Parameters
{
    static constexpr uint32_t numParameters = 40;

    enum Index : uint32_t
    {
        power = 0,
        vumm = 1,
        vumrl = 2,
        scsoo = 3,
        scmo = 4,
        scss = 5,
        scr = 6,
        scloo = 7,
        sclbw = 8,
        scls = 9,
        sciol = 10,
        sci = 11,
        scd = 12,
        scgc = 13,
        scmx = 14,
        sco = 15,
        emfoo = 16,
        emtl = 17,
        emfl = 18,
        emrl = 19,
        emsl = 20,
        emfh = 21,
        emrh = 22,
        emsh = 23,
        emsc = 24,
        emtr = 25,
        ems = 26,
        eml = 27,
        emb = 28,
        scll = 29,
        sclsg = 30,
        lfela = 31,
        lfelt = 32,
        ctrla = 33,
        ctrlt = 34,
        ap = 35,
        hq = 36,
        rstm = 37,
        ppig = 38,
        ppog = 39
    };

    static const std::array<TKVParameterRange, numParameters> ranges;

    // The value on the parameter's 0 .. 1 scale (in float); 0 for an index above 39.
    static float convertTo0to1 (unsigned index, float x) noexcept;
    // Rounded to the grid step, then clamped to the bounds; 0 above 39.
    static float snapToLegalValue (unsigned index, float x) noexcept;
};
