#include "dsp/blocks/equaliser/QMRFIRDesigner.h"
#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_constants.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDbToLog = vQMR_constants::dbToLn;

uint32_t nextPowerOfTwo (unsigned n)
{
    uint32_t p = 2;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

QMRFIRDesigner::QMRFIRDesigner (unsigned requestedLength, bool linearPhaseIn, bool keepsShapes)
    : linearPhase (linearPhaseIn),
      fftLength (nextPowerOfTwo (requestedLength)),
      numBins (fftLength / 2),
      input (numBins),
      imaginary (numBins),
      foldedRe (fftLength),
      foldedIm (numBins),
      transform (std::make_unique<QMRSteppedRealFFT> (std::max (4u, fftLength)))
{
    if (keepsShapes && ! linearPhase)
    {
        shapeA = QMRArray<double> (numBins);
        shapeB = QMRArray<double> (numBins);
        shapeCepstrum = QMRArray<double> (std::min (numBins, maxEarlyTaps));
        earlyWeights = QMRArray<double> (shapeCepstrum.size());
        earlyReversed = QMRArray<double> (shapeCepstrum.size());
    }
}

uint32_t QMRFIRDesigner::getNumSteps() const noexcept
{
    if (linearPhase)
        return 1;
    return 3 * transform->getNumSteps() + (numBins + binsPerStep - 1) / binsPerStep;
}

uint32_t QMRFIRDesigner::getNumWholeSteps() const noexcept
{
    if (linearPhase)
        return 1;
    return 3 + (numBins + binsPerStep - 1) / binsPerStep;
}

void QMRFIRDesigner::beginDesign (bool keep)
{
    stage = Stage::cepstrum;
    chunkIndex = 0;
    scaledRatio = 0.0;
    keepShape = keep && shapeA.size() == numBins;
    if (keepShape)
        shapeKept = false;
    if (! linearPhase)
        beginCepstrum();
}

bool QMRFIRDesigner::beginScaledDesign (double ratio)
{
    if (! shapeKept)
        return false;
    keepShape = false;
    scaledRatio = ratio;
    stage = Stage::spectrum;
    chunkIndex = 0;
    return true;
}

void QMRFIRDesigner::design (double* out)
{
    beginDesign();
    finishDesign (out);
}

bool QMRFIRDesigner::advance (double* out, bool atOnce)
{
    const auto transformDone = [this, atOnce] {
        if (! atOnce)
            return transform->step();
        transform->run();
        return true;
    };
    if (linearPhase)
    {
        if (stage != Stage::done)
            designLinearPhase (out);
        stage = Stage::done;
        return true;
    }
    switch (stage)
    {
        case Stage::cepstrum:
            if (transformDone())
            {
                beginFold();
                stage = Stage::fold;
            }
            return false;

        case Stage::fold:
            if (transformDone())
            {
                if (keepShape)
                {
                    std::copy (input.begin(), input.begin() + numBins, shapeA.begin());
                    std::copy (imaginary.begin(), imaginary.begin() + numBins, shapeB.begin());
                    shapeKept = true;
                }
                stage = Stage::spectrum;
                chunkIndex = 0;
            }
            return false;

        case Stage::spectrum:
        {
            const uint32_t first = chunkIndex * binsPerStep;
            spectrumChunk (first, std::min (numBins, first + binsPerStep));
            if (++chunkIndex * binsPerStep >= numBins)
            {
                transform->beginInverse (foldedRe.data(), foldedIm.data(), out);
                stage = Stage::impulse;
            }
            return false;
        }

        case Stage::impulse:
            if (! transformDone())
                return false;
            stage = Stage::done;
            return true;

        case Stage::done: return true;
    }
    return true;
}

// The log magnitude as a real even spectrum (the Nyquist bin repeats the last
// bin), in packed form, back to time: the real cepstrum in foldedRe.
void QMRFIRDesigner::beginCepstrum()
{
    const uint32_t n = numBins;
    double* x = input.data();
    double* im = imaginary.data();
    for (uint32_t k = 0; k < n; ++k)
        x[k] = x[k] * kDbToLog;
    im[0] = x[n - 1];
    std::fill (im + 1, im + n, 0.0);
    transform->beginInverse (x, im, foldedRe.data());
}

// Fold onto the causal side, then forward: A in input, B in imaginary
// (packed: A at Nyquist in imaginary[0]).
void QMRFIRDesigner::beginFold()
{
    const uint32_t N = fftLength;
    const uint32_t n = numBins;
    double* c = foldedRe.data();
    for (uint32_t k = 1; k < n; ++k)
        c[k] = 2.0 * c[k];
    std::fill (c + n, c + N, 0.0);
    if (keepShape)
        std::copy (c, c + shapeCepstrum.size(), shapeCepstrum.begin());
    transform->beginForward (c, input.data(), imaginary.data());
}

bool QMRFIRDesigner::earlyTaps (double ratio, double* out, uint32_t count) noexcept
{
    if (! shapeKept || count > shapeCepstrum.size())
        return false;
    tapsFromCepstrum (shapeCepstrum.data(), ratio, ratio, out, count);
    return true;
}

bool QMRFIRDesigner::earlyTapsOfDesign (double* out, uint32_t count) noexcept
{
    if (linearPhase || stage != Stage::cepstrum || count > earlyWeights.size())
        return false;
    transform->run();
    // The real cepstrum, before the fold (the next step) doubles its causal half.
    tapsFromCepstrum (foldedRe.data(), 1.0, 2.0, out, count);
    return true;
}

void QMRFIRDesigner::tapsFromCepstrum (const double* c, double first, double ratio, double* out,
                                       uint32_t count) noexcept
{
    if (count == 0)
        return;
    // exp (C (z)) with C the folded cepstrum's transform: n h[n] is the sum
    // over k of k c[k] h[n - k], a dot product of the weights k c[k] with the
    // taps so far, kept reversed so that both run forwards.
    double* w = earlyWeights.data();
    double* r = earlyReversed.data();
    for (uint32_t k = 1; k < count; ++k)
        w[k] = static_cast<double> (k) * (ratio * c[k]);
    out[0] = std::exp (first * c[0]);
    r[count - 1] = out[0];
    for (uint32_t n = 1; n < count; ++n)
    {
        double sum = 0.0;
        vQMR_simd->dotProductDouble (w + 1, r + (count - n), &sum, n);
        out[n] = sum / static_cast<double> (n);
        r[count - 1 - n] = out[n];
    }
}

// exp (A) (cos B + j sin B) for bins [first, end), packed into foldedRe and
// foldedIm.
void QMRFIRDesigner::spectrumChunk (uint32_t first, uint32_t end)
{
    if (scaledRatio != 0.0)
        for (uint32_t k = first; k < end; ++k)
        {
            input[k] = scaledRatio * shapeA[k];
            imaginary[k] = scaledRatio * shapeB[k];
        }
    const double* a = input.data();
    const double* b = imaginary.data();
    double* re = foldedRe.data();
    double* im = foldedIm.data();
    uint32_t k = first;
    if (k == 0)
    {
        re[0] = std::exp (a[0]);
        im[0] = std::exp (b[0]);
        k = 1;
    }
    if (k >= end)
        return;
    // m = exp (A) into re and cos B over B (neither is read again), sin B
    // into im; then the products.
    const int len = static_cast<int> (end - k);
    double* bk = imaginary.data() + k;
    ippsExp_64f (a + k, re + k, len);
    ippsSinCos_64f_A53 (bk, im + k, bk, len);
    for (uint32_t i = k; i < end; ++i)
    {
        im[i] = re[i] * im[i];
        re[i] = re[i] * b[i];
    }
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
    transform->beginInverse (re, im, out);
    transform->run();
}
