/*
 * Checks a real FFT that is split into steps by driving it to its end and comparing the result
 * with the vQMR_FFT library's transform of the same input. A transform is set up with beginForward
 * or beginInverse, then advanced either by calling step() until it returns true or by run(). One
 * object serves all the transforms of a case, so a begin call has to work after an earlier
 * transform has finished.
 */
#include "dsp/blocks/equaliser/QMRSteppedRealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
struct Case
{
    uint32_t n;
    uint32_t maxSub;
};

class QMRSteppedRealFFTTest : public ::testing::TestWithParam<Case>
{
};

// The stepped transform against the library's one-shot real transform, both
// ways, and a round trip.
TEST_P (QMRSteppedRealFFTTest, MatchesTheLibraryTransform)
{
    const auto [n, maxSub] = GetParam();
    QMRSteppedRealFFT stepped (n, maxSub);
    auto library = std::make_unique<vQMR_FFT::FFTData<0, double>> (n);
    std::mt19937 rng (n + maxSub);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> x (n), re (n / 2), im (n / 2), wantRe (n / 2), wantIm (n / 2), back (n), wantBack (n);
    for (auto& v : x)
        v = u (rng);

    stepped.beginForward (x.data(), re.data(), im.data());
    // The call that returns true is a step too but never reaches the loop body, so counting starts
    // at 1: false, false, true gives 3.
    uint32_t steps = 1;
    while (! stepped.step())
        ++steps;
    EXPECT_EQ (steps, stepped.getNumSteps());
    EXPECT_TRUE (stepped.step()); // stays done
    vQMR_FFT::forwardRealDouble (library, x.data(), wantRe.data(), wantIm.data());
    const double tolerance = 1e-12 * n;
    for (uint32_t k = 0; k < n / 2; ++k)
    {
        // Bin 0 is compared in both parts, so re[0] and im[0] must be packed the way the library
        // packs them.
        ASSERT_NEAR (re[k], wantRe[k], tolerance) << k;
        ASSERT_NEAR (im[k], wantIm[k], tolerance) << k;
    }

    // A spectrum that is not the forward of anything in particular.
    for (uint32_t k = 0; k < n / 2; ++k)
    {
        re[k] = u (rng);
        im[k] = u (rng);
    }
    stepped.beginInverse (re.data(), im.data(), back.data());
    steps = 1;
    while (! stepped.step())
        ++steps;
    EXPECT_EQ (steps, stepped.getNumSteps());
    vQMR_FFT::inverseRealDouble (library, re.data(), im.data(), wantBack.data());
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], wantBack[i], 1e-14 * n) << i;

    // Nothing is rescaled between the two directions, so the pair itself has to have unit gain.
    stepped.beginForward (x.data(), re.data(), im.data());
    stepped.run();
    stepped.beginInverse (re.data(), im.data(), back.data());
    stepped.run();
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], x[i], 1e-13) << i;
}

INSTANTIATE_TEST_SUITE_P (Sizes, QMRSteppedRealFFTTest,
                          ::testing::Values (Case { 4, 2 }, Case { 8, 2 }, Case { 64, 2 }, Case { 64, 4 },
                                             Case { 1024, 16 }, Case { 1024, 128 }, Case { 4096, 4096 },
                                             Case { 32768, 4096 }, Case { 65536, 4096 }),
                          [] (const ::testing::TestParamInfo<Case>& p) {
                              // Test names may hold only letters, digits and underscores and must
                              // differ, so both values go in: 64_2 and 64_4.
                              return std::to_string (p.param.n) + "_" + std::to_string (p.param.maxSub);
                          });

TEST (QMRSteppedRealFFT, ShortTransformsTakeOneStepAndLongOnesSeveral)
{
    // 8192 real samples pack into 4096 complex points, which fit in a single step.
    EXPECT_EQ (QMRSteppedRealFFT (8192).getNumSteps(), 1u);
    // 16384 complex points: 4 transforms of 4096, 8 join chunks, 17 real chunks.
    EXPECT_EQ (QMRSteppedRealFFT (32768).getNumSteps(), 4u + 8u + 17u);
}
} // namespace
