/*
 * Filters audio with an FIR kernel designed from a dB curve and hides kernel changes behind a
 * crossfade between two convolution engines. design() turns the stored curve into taps and marks
 * them ready; the next beginBlock() loads them into the idle engine and either switches at once or
 * starts a fade, after which processBlock() swaps the engines' roles. prepare() allocates
 * everything the other steps use, so it has to come before curves and audio.
 */
#include "dsp/blocks/QMRFAMEQ.h"

#include "dsp/blocks/QMRKaiserWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

template <typename T, typename U>
QMRFAMEQ<T, U>::QMRFAMEQ() = default;

template <typename T, typename U>
QMRFAMEQ<T, U>::~QMRFAMEQ() = default;

// size must be a power of two, at least 2: the designer rounds its length up to one and writes
// that many taps into timeKernel.
template <typename T, typename U>
void QMRFAMEQ<T, U>::prepare (uint32_t block, double rate, uint32_t channels, uint32_t size, bool, double windowParam)
{
    blockSize = block;
    numChannels = channels;
    fftSize = size;
    numBins = size / 2;
    newWeights = QMRArray<T> (block);
    oldWeights = QMRArray<T> (block);

    crossfade = std::make_unique<QMREasingFloat<T>> (block, rate);
    crossfade->range = (T) 1;
    // The default matches setSmoothingTime (75): 1000 / 75 is 13.333, so at 48000 Hz the rate is
    // about 0.000278.
    crossfade->rate = (T) (13.333333333333334 / rate);
    crossfade->lowerLimit = (T) 0;
    crossfade->upperLimit = (T) 1;

    engineA = std::make_unique<QMRPartitionedConvolver<T>> (channels, size);
    engineB = std::make_unique<QMRPartitionedConvolver<T>> (channels, size);
    kernel = std::make_unique<typename QMRFIRFilter<T>::Kernel> (size);
    kernel->setIdentity();

    scratch = std::make_unique<QMRAudioBuffer<T>> (channels);
    scratch->setSize (block);
    conversionBuffer = QMRAudioBuffer<T> (channels);
    conversionBuffer.setSize (block);
    timeKernel = QMRArray<double> (size);
    window = QMRArray<double> (size);
    taps = QMRArray<T> (size);
    curve = QMRArray<double> (numBins);

    kaiserWindow (window.data(), size, windowParam * 61440.0 / size, true);
    designer = std::make_unique<QMRFIRDesigner> (size);

    sampleRate = rate;
    kernelReady = true;
    engineAActive = true;
    firstBlock = true;
    designPending = false;
    fading = false;
    kernelIsIdentity = true;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::setSmoothingTime (double ms)
{
    if (crossfade == nullptr)
        return;
    crossfade->range = (T) 1;
    if (ms == 0.0)
        crossfade->rate = std::numeric_limits<T>::infinity();
    else
        crossfade->rate = (T) (1000.0 / ((double) (T) ms * sampleRate));
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::getBinFrequencies (U* out) const
{
    for (uint32_t k = 0; k < numBins; ++k)
        out[k] = (U) (k * sampleRate / fftSize);
}

// dB must hold numBins values. A curve that arrives during a fade is only stored; several of them
// collapse into one design, made by the first beginBlock() after the fade.
template <typename T, typename U>
void QMRFAMEQ<T, U>::setMagnitudes (const U* dB)
{
    std::copy (dB, dB + numBins, curve.begin());
    if (! fading)
        design();
    else
        designPending = true;
}

// freqs must ascend and is clamped in place, so the caller's array changes. Outside its range the
// end values hold.
template <typename T, typename U>
void QMRFAMEQ<T, U>::setMagnitudesFromCurve (U* freqs, const U* dB, uint32_t n)
{
    if (n == 0 || numBins == 0)
        return;
    for (uint32_t i = 0; i < n; ++i)
        freqs[i] = std::clamp (freqs[i], (U) 1, (U) (sampleRate / 2.0));

    // The resampled curve goes through timeKernel (free between designs).
    double* values = timeKernel.data();
    uint32_t search = 1;
    for (uint32_t j = 0; j < numBins; ++j)
    {
        const double denominator = numBins > 1 ? (double) (numBins - 1) : 1.0;
        const double f = std::max (1.0, j / denominator * sampleRate / 2.0);
        if (f <= freqs[0])
            values[j] = dB[0];
        else if (f > freqs[n - 1])
            values[j] = dB[n - 1];
        else
        {
            // f never falls as j grows, so the search resumes just below the last hit. It ends
            // with freqs[i - 1] < f <= freqs[i], so a duplicated frequency never becomes both ends
            // of the interval.
            uint32_t i = search > 1 ? search - 1 : 1;
            while (i < n && freqs[i] < f)
                ++i;
            search = i;
            // Linear in dB over log frequency: with 0 dB at 100 Hz and 6 dB at 10000 Hz, 1000 Hz
            // gives t = 0.5 and 3 dB.
            const double t = (std::log (f) - std::log (freqs[i - 1])) / (std::log (freqs[i]) - std::log (freqs[i - 1]));
            values[j] = (1.0 - t) * dB[i - 1] + t * dB[i];
        }
    }
    std::copy (values, values + numBins, curve.begin());
    if (! fading)
        design();
    else
        designPending = true;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::design()
{
    double largest = 0.0;
    for (uint32_t k = 0; k < numBins; ++k)
        largest = std::max (largest, std::fabs (curve[k]));

    if (largest < 1e-6)
    {
        kernel->setIdentity();
    }
    else
    {
        double* in = designer->getInput();
        for (uint32_t k = 0; k < numBins; ++k)
            in[k] = std::clamp (curve[k], -300.0, 300.0);
        designer->design (timeKernel.data());
        for (uint32_t k = 0; k < fftSize; ++k)
            taps[k] = (T) (timeKernel[k] * window[k]);
        kernel->setTaps (taps.data());
    }
    designPending = false;
    kernelReady = true;
}

// Loads a ready kernel, but not during a fade, when both engines are still in use. Without fadeIn
// the roles swap here; with it, they swap when the ramp ends.
template <typename T, typename U>
void QMRFAMEQ<T, U>::beginBlock (bool fadeIn)
{
    firstBlock = false;
    if (designPending && ! fading)
        design();
    if (! kernelReady || fading)
        return;

    kernelIsIdentity = kernel->identity;
    auto& idle = idleEngine();
    idle.reset();
    if (kernelIsIdentity)
        idle.setPassThrough();
    else
        idle.setKernel (kernel->taps.data());

    if (fadeIn)
    {
        crossfade->jumpTo ((T) 0);
        crossfade->setTarget ((T) 1);
        fading = true;
    }
    else
    {
        crossfade->jumpTo ((T) 1);
        fading = false;
        engineAActive = ! engineAActive;
    }
    kernelReady = false;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::reset()
{
    if (engineA == nullptr)
        return;
    beginBlock (false);
    engineA->reset();
    engineB->reset();
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::processBlock (QMRAudioBuffer<T>& x, uint32_t n)
{
    // The argument is read before beginBlock() clears firstBlock, so the first block takes its
    // kernel without a fade.
    beginBlock (! firstBlock);

    if (! fading)
    {
        // False tells the caller that x is untouched. The flag describes the newest kernel, so it
        // can't be tested during a fade, when the old one may still filter.
        if (kernelIsIdentity)
            return false;
        activeEngine().process (x, x, n);
        return true;
    }

    crossfade->processBlock (n);
    const T* g = crossfade->block.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        // Each path is weighted before and after its engine, so square roots are used: at gi =
        // 0.25 the weights 0.866 and 0.5 square to 0.75 and 0.25, which add up to 1.
        const T gi = std::clamp (g[i], (T) 0, (T) 1);
        oldWeights[i] = std::sqrt ((T) 1 - gi);
        newWeights[i] = std::sqrt (gi);
    }
    auto& s = *scratch;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        T* xc = x.channels[c];
        T* sc = s.channels[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            sc[i] = xc[i] * oldWeights[i];
            xc[i] = xc[i] * newWeights[i];
        }
    }
    activeEngine().process (s, s, n);
    idleEngine().process (x, x, n);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        T* xc = x.channels[c];
        const T* sc = s.channels[c];
        for (uint32_t i = 0; i < n; ++i)
            xc[i] = xc[i] * newWeights[i] + sc[i] * oldWeights[i];
    }
    if (! crossfade->isRamping())
    {
        fading = false;
        engineAActive = ! engineAActive;
    }
    return true;
}

namespace
{
// Copies back only when the filter ran, so an identity kernel leaves the caller's samples free of
// conversion rounding.
template <typename T, typename Other>
void processOther (QMRFAMEQ<T, double>& eq, QMRAudioBuffer<T>& conversion, QMRAudioBuffer<Other>& buffer, uint32_t n)
{
    conversion.copyFrom (buffer, n);
    if (eq.processBlock (conversion, n))
        buffer.copyFrom (conversion, n);
}
} // namespace

template <typename T, typename U>
void QMRFAMEQ<T, U>::process (QMRAudioBuffer<double>& buffer, uint32_t n)
{
    if constexpr (std::is_same_v<T, double>)
        processBlock (buffer, n);
    else
        processOther (*this, conversionBuffer, buffer, n);
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::process (QMRAudioBuffer<float>& buffer, uint32_t n)
{
    if constexpr (std::is_same_v<T, float>)
        processBlock (buffer, n);
    else
        processOther (*this, conversionBuffer, buffer, n);
}

template class QMRFAMEQ<double, double>;
template class QMRFAMEQ<float, double>;
