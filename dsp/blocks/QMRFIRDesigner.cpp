#include "dsp/blocks/QMRFIRDesigner.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDbToLog = 0.11512925464970228;

uint32_t nextPowerOfTwo (unsigned n)
{
    uint32_t p = 2;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

QMRFIRDesigner::QMRFIRDesigner (unsigned requestedLength, bool linearPhaseIn)
    : linearPhase (linearPhaseIn),
      fftLength (nextPowerOfTwo (requestedLength)),
      numBins (fftLength / 2),
      input (fftLength),
      imaginary (fftLength),
      foldedRe (fftLength),
      foldedIm (fftLength),
      forwardComplex (std::make_unique<vQMR_FFT::FFTData<1, double>> (fftLength)),
      inverseComplex (std::make_unique<vQMR_FFT::FFTData<1, double>> (fftLength)),
      inverseReal (std::make_unique<vQMR_FFT::FFTData<0, double>> (fftLength))
{
}

void QMRFIRDesigner::design (double* out)
{
    if (linearPhase)
    {
        designLinearPhase (out);
        return;
    }
    const uint32_t N = fftLength;
    const uint32_t n = numBins;
    double* x = input.data();
    double* im = imaginary.data();
    double* cRe = foldedRe.data();
    double* cIm = foldedIm.data();

    // Log magnitude as a real even spectrum; the Nyquist bin repeats the last bin.
    for (uint32_t k = 0; k < n; ++k)
        x[k] = x[k] * kDbToLog;
    x[n] = x[n - 1];
    for (uint32_t k = 1; k < n; ++k)
        x[N - k] = x[k];
    std::fill (im, im + N, 0.0);

    // Real cepstrum.
    vQMR_FFT::inverseComplexDouble (inverseComplex, x, im, cRe, cIm);

    // Fold onto the causal side.
    for (uint32_t k = 1; k < n; ++k)
        cRe[k] = 2.0 * cRe[k];
    std::fill (cRe + n, cRe + N, 0.0);
    std::fill (cIm, cIm + N, 0.0);

    // Back to the spectrum: A + jB, then exp (A) (cos B + j sin B).
    vQMR_FFT::forwardComplexDouble (forwardComplex, cRe, cIm, x, im);
    for (uint32_t k = 0; k <= n; ++k)
    {
        const double m = std::exp (x[k]);
        cRe[k] = m * std::cos (im[k]);
        cIm[k] = m * std::sin (im[k]);
    }
    // Packed split form: the Nyquist real part sits in the slot of bin 0's
    // imaginary part.
    cIm[0] = cRe[n];
    vQMR_FFT::inverseRealDouble (inverseReal, cRe, cIm, out);
}

void QMRFIRDesigner::designLinearPhase (double* out)
{
    const uint32_t n = numBins;
    double* re = foldedRe.data();
    double* im = foldedIm.data();
    const double* x = input.data();
    // Zero phase delayed by N/2 samples: bin k times (-1)^k.
    for (uint32_t k = 0; k < n; ++k)
    {
        const double m = std::exp (x[k] * kDbToLog);
        re[k] = (k & 1) != 0 ? -m : m;
        im[k] = 0.0;
    }
    im[0] = std::exp (x[n - 1] * kDbToLog) * ((n & 1) != 0 ? -1.0 : 1.0);
    vQMR_FFT::inverseRealDouble (inverseReal, re, im, out);
}
