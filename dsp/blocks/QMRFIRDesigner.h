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

private:
    void designLinearPhase (double* out);

    bool linearPhase;
    uint32_t fftLength;
    uint32_t numBins;
    QMRArray<double> input;
    QMRArray<double> imaginary;
    QMRArray<double> foldedRe;
    QMRArray<double> foldedIm;
    std::unique_ptr<vQMR_FFT::FFTData<1, double>> forwardComplex;
    std::unique_ptr<vQMR_FFT::FFTData<1, double>> inverseComplex;
    std::unique_ptr<vQMR_FFT::FFTData<0, double>> inverseReal;
};
