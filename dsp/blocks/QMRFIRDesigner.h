#pragma once

#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_FFT.h"

#include <cstdint>
#include <memory>

// Turns a magnitude response in dB on an FFT bin grid into a minimum-phase
// impulse response (real cepstrum, folded). All work space is allocated at
// construction; a design allocates nothing.
class QMRFIRDesigner
{
public:
    // The length is raised to the next power of two (at least 2).
    QMRFIRDesigner (unsigned requestedLength, bool linearPhase = false);

    // dB values for bins 0 .. getNumBins() - 1 (bin k at k / N of the sample
    // rate) go into getInput() before each design; the whole array is work
    // space afterwards.
    double* getInput() noexcept { return input.data(); }
    unsigned getFFTLength() const noexcept { return fftLength; }
    unsigned getNumBins() const noexcept { return numBins; }

    // Writes N taps.
    void design (double* out);

    // The same design in steps of bounded cost, for callers that spread it
    // over several audio blocks: beginDesign() once the input is written,
    // then designStep (out) until it returns true (out then holds the taps).
    // Nothing else may touch the input while the steps run.
    void beginDesign() noexcept { nextStep = 0; }
    bool designStep (double* out);
    // Steps of one design.
    uint32_t getNumSteps() const noexcept;

    // Bins turned back into a spectrum per step.
    static constexpr uint32_t binsPerStep = 2048;

private:
    void designLinearPhase (double* out);
    void cepstrum();
    void foldAndTransform();
    void spectrumChunk (uint32_t first, uint32_t end);

    bool linearPhase;
    uint32_t fftLength;
    uint32_t numBins;
    QMRArray<double> input;
    QMRArray<double> imaginary;
    QMRArray<double> foldedRe;
    QMRArray<double> foldedIm;
    // The spectra are real and even, so real transforms do the work of
    // complex ones at half the cost.
    std::unique_ptr<vQMR_FFT::FFTData<0, double>> forwardReal;
    std::unique_ptr<vQMR_FFT::FFTData<0, double>> inverseReal;
    uint32_t nextStep = 0;
};
