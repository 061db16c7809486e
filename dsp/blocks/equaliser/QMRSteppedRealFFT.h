#pragma once

#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_FFT.h"

#include <cstdint>
#include <memory>

// A real FFT of n points in the split Perm layout of vQMR_FFT (re[0] DC,
// im[0] Nyquist), done in steps of bounded cost so that a long transform can
// be spread over audio blocks. Up to 2 x maxSubLength points it is one step
// of the library transform; above, the n / 2 complex points are split into
// Q = n / 2 / maxSubLength transforms of maxSubLength points, joined by
// Q-point DFTs, with the real pre- or post-processing pass, each pass in
// chunks. Everything is allocated at construction.
class QMRSteppedRealFFT
{
public:
    // n a power of two, at least 4; maxSubLength a power of two, at least 2.
    explicit QMRSteppedRealFFT (uint32_t n, uint32_t maxSubLength = 4096);

    // Unscaled forward: in (n values) to re, im (n / 2 values each).
    void beginForward (const double* in, double* re, double* im) noexcept;
    // Inverse of the forward, scaled by 1 / n: re, im to out (n values).
    // re and im are only read.
    void beginInverse (const double* re, const double* im, double* out) noexcept;
    // One step; true once the transform begun last is complete. The arrays
    // given to begin must stay untouched until then.
    bool step() noexcept;
    // The whole transform begun last at once, through the library's one-shot
    // transform (faster than the steps when nothing needs spreading).
    void run() noexcept;
    uint32_t getNumSteps() const noexcept { return numSteps; }
    uint32_t getLength() const noexcept { return length; }

private:
    enum class Phase : uint8_t
    {
        done,
        direct,
        subTransforms,
        join,
        finish
    };

    void subTransformForward (uint32_t r) noexcept;
    void subTransformInverse (uint32_t r) noexcept;
    void joinForward (uint32_t first, uint32_t end) noexcept;
    void joinInverse (uint32_t first, uint32_t end) noexcept;
    void realPostProcess (uint32_t first, uint32_t end) noexcept;
    void realPreProcess (uint32_t first, uint32_t end) noexcept;
    // W_n^j for any j >= 0, from the table of the first n / 2 powers.
    void twiddle (uint64_t j, double& c, double& s) const noexcept;

    uint32_t length;
    uint32_t half; // M = n / 2 complex points
    uint32_t subLen; // S
    uint32_t subCount; // Q = M / S
    uint32_t chunk; // indices per chunked step
    uint32_t numSteps;
    QMRArray<double> twRe, twIm;
    QMRArray<double> zRe, zIm;
    QMRArray<double> subRe, subIm, subOutRe, subOutIm;
    // One Q-point DFT's inputs, and W_Q^j.
    QMRArray<double> pointRe, pointIm, qRe, qIm;
    std::unique_ptr<vQMR_FFT::FFTData<0, double>> direct;
    std::unique_ptr<vQMR_FFT::FFTData<1, double>> sub;

    bool forward = true;
    Phase phase = Phase::done;
    uint32_t index = 0;
    const double* input = nullptr;
    const double* inRe = nullptr;
    const double* inIm = nullptr;
    double* outRe = nullptr;
    double* outIm = nullptr;
    double* output = nullptr;
};
