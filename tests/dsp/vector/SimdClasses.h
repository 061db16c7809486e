/*
 * Supplies the table of kernel classes and the fixture that runs a test once per row. SetUp skips
 * a row the processor cannot run, and otherwise creates the object that the test body uses through
 * simd.
 */
#pragma once

#include "dsp/vector/QMRSIMD.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The five kernel classes, how to create each and what it fuses.
struct SimdClass
{
    const char* name;
    int level;
    bool fma;
    bool fuseF1;
    bool fuseF2;
    unsigned alignment;
    unsigned lanesFloat;
    unsigned lanesDouble;

    // Both conditions count: a row with fma set needs the FMA3 answer as well as the level.
    bool supported() const { return vQMR_getCpuLevel() >= level && (! fma || vQMR_cpuHasFma3()); }
    std::unique_ptr<QMRSIMD> create() const { return vQMR_createSimd (level, fma); }
};

inline void PrintTo (const SimdClass& c, std::ostream* os)
{
    *os << c.name;
}

inline const std::vector<SimdClass>& allSimdClasses()
{
    // Built on first call, so a suite instantiated during static initialization in any source file
    // finds it complete.
    static const std::vector<SimdClass> classes = {
        { "QMRSSE41", 5, false, false, false, 16, 4, 2 }, { "QMRAVX", 7, false, false, false, 32, 8, 4 },
        { "QMRAVXFMA", 7, true, true, false, 32, 8, 4 },  { "QMRAVX2FMA", 8, true, true, true, 32, 8, 4 },
        { "QMRAVX512F", 9, true, true, true, 64, 16, 8 },
    };
    return classes;
}

inline std::string simdClassName (const testing::TestParamInfo<SimdClass>& info)
{
    return info.param.name;
}

// A test fixture over one kernel class; classes above this processor skip.
class SimdClassTest : public testing::TestWithParam<SimdClass>
{
protected:
    void SetUp() override
    {
        // Skipping or failing here keeps the test body from running, so bodies may use simd
        // without a null check.
        if (! GetParam().supported())
            GTEST_SKIP() << GetParam().name << " is above this processor";
        simd = GetParam().create();
        ASSERT_NE (simd, nullptr);
    }

    std::unique_ptr<QMRSIMD> simd;
};
