#pragma once

#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_FFT.h"

#include <cstdint>
#include <memory>

// out[k] = sum over j < K of s[k + j] taps[j] for a block of outputs:
// directly for short blocks, by FFT overlap-add from `crossover` outputs on.
class QMRFastCorrelator
{
public:
    QMRFastCorrelator (const float* taps, uint32_t length);

    // s holds n + K - 1 samples.
    void process (const float* s, float* out, uint32_t n);
    // The two paths, for tests.
    void processDirect (const float* s, float* out, uint32_t n) const;
    void processFft (const float* s, float* out, uint32_t n);

    uint32_t fftLength = 0;
    uint32_t hop = 0;
    uint32_t length = 0;
    QMRArray<float> taps;
    QMRArray<float> kernelRe, kernelIm;
    float dcGain = 0.0f;
    float nyquistGain = 0.0f;
    int32_t crossover = 0;

private:
    std::unique_ptr<vQMR_FFT::FFTData<0, float>> forward;
    std::unique_ptr<vQMR_FFT::FFTData<0, float>> inverse;
    QMRArray<float> signal;
    QMRArray<float> specRe, specIm;
    QMRArray<float> output; // two halves of F samples
};
