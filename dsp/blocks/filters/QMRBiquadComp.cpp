/*
 * Turns two magnitude curves into a short FIR kernel and brings it into the signal by a crossfade.
 * The caller fills both magnitude arrays and passes them to design, which leaves a kernel, or just
 * the identity flag, and raises kernelReady. process checks that flag at the start of a block and
 * loads the idle one of the two filters, then weight moves the output over to it and active flips.
 * A design that arrives during a fade waits until the fade has ended.
 */
#include "dsp/blocks/filters/QMRBiquadComp.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/equaliser/QMRKaiserWindow.h"

#include <algorithm>
#include <cmath>

// Rounds 1.2 ms worth of samples up to a power of two: 48000 Hz gives 57.6, then 58, then 64 taps,
// and 96000 Hz gives 128.
template <typename T>
uint32_t QMRBiquadComp<T>::kernelLengthFor (double rate) noexcept
{
    const uint32_t wanted = (uint32_t) std::ceil (1.2 * rate / 1000.0);
    uint32_t p = 1;
    while (p < wanted)
        p <<= 1;
    return p;
}

template <typename T>
QMRBiquadComp<T>::QMRBiquadComp (const QMRAudioParams& params, double refRate)
    : QMRAudioBaseM (params),
      referenceRate (refRate),
      kernelLength (kernelLengthFor (params.sampleRate)),
      grid (kernelLength),
      ownMagnitude (kernelLength),
      referenceMagnitude (kernelLength),
      designerOutput (2 * kernelLength),
      newKernel (kernelLength),
      correction (kernelLength),
      window (kernelLength),
      frequencyWeight (kernelLength),
      designer (2 * kernelLength),
      weight (params.blockSize, params.sampleRate),
      activeOut (params.numChannels),
      incomingOut (params.numChannels)
{
    const double fs = sampleRate;
    // Bins above this frequency get no correction of their own. At 48000 Hz with 64 bins the
    // spacing is 375 Hz and the limit 21000 Hz; bin 56 sits exactly on it, so holdIndex becomes
    // 57.
    const double holdHz = std::min (0.46 * fs, 21000.0);
    bool found = false;
    for (uint32_t k = 0; k < kernelLength; ++k)
    {
        grid[k] = k * fs / (2.0 * kernelLength);
        if (! found && grid[k] > holdHz)
        {
            found = true;
            holdIndex = k;
        }
        // The weight rises like a first-order high-pass: 0 at DC, about 0.707 at 0.02 fs (960 Hz
        // at 48000 Hz), and close to 1 far above.
        const double r = grid[k] > 0.0 ? 0.02 * fs / grid[k] : 0.0;
        frequencyWeight[k] = grid[k] > 0.0 ? 1.0 / std::sqrt (1.0 + r * r) : 0.0;
    }
    holdOn = found && holdIndex >= 1 && holdIndex <= kernelLength - 1;

    ownResponse = std::make_unique<MagnitudeResponse> (grid.data(), kernelLength, fs, 8);
    referenceResponse = std::make_unique<MagnitudeResponse> (grid.data(), kernelLength, referenceRate, 8);

    kaiserWindow (window.data(), kernelLength, 10.0, true);
    const double first = window[0];
    windowSum = 0.0;
    for (auto& w : window)
    {
        w /= first;
        windowSum += w;
    }

    const double threshold = std::pow (10.0, 0.01 / 20.0) - 1.0;
    for (auto& f : filters)
    {
        f = std::make_unique<QMRFIRFilter<T>> (numChannels, blockSize, kernelLength);
        f->getKernel().trim = true;
        f->getKernel().trimThreshold = threshold;
        f->getKernel().setIdentity();
    }
    activeOut.setSize (blockSize);
    incomingOut.setSize (blockSize);
    weight.range = 1;
    weight.jumpTo (0);
}

template <typename T>
QMRBiquadComp<T>::~QMRBiquadComp() = default;

template <typename T>
void QMRBiquadComp<T>::reset()
{
    weight.jumpTo (0);
    weight.snapPending = true;
    for (auto& f : filters)
        f->clear();
}

template <typename T>
void QMRBiquadComp<T>::design (const double* own, const double* reference)
{
    double largest = 0.0;
    for (uint32_t k = 0; k < kernelLength; ++k)
    {
        // The floor on own keeps the division finite where the filter has a zero.
        const double ratio = reference[k] / std::max (own[k], 0.00010000000000000015);
        correction[k] = std::log (ratio) * vQMR_constants::lnToDb * frequencyWeight[k];
    }
    // Flattens the top of the curve to the last bin below the hold limit; holdOn guarantees that
    // this bin exists.
    if (holdOn)
        for (uint32_t k = holdIndex; k < kernelLength; ++k)
            correction[k] = correction[holdIndex - 1];
    for (uint32_t k = 0; k < kernelLength; ++k)
        largest = std::max (largest, std::fabs (correction[k]));

    // With every bin within 0.05 dB of flat no kernel is computed, and process loads an identity
    // kernel instead.
    if (largest < 0.05)
    {
        identity = true;
    }
    else
    {
        double* in = designer.getInput();
        for (uint32_t k = 0; k < kernelLength; ++k)
            in[k] = std::clamp (std::min (correction[k], 24.0), -300.0, 300.0);
        designer.design (designerOutput.data());
        double sum = 0.0;
        for (uint32_t k = 0; k < kernelLength; ++k)
            sum += designerOutput[k] * window[k];
        // Spreads the missing DC gain over the window so that the taps sum to 1. With sum 0.98 and
        // windowSum 20, add is 0.001, and 0.001 * 20 supplies the missing 0.02.
        const double add = (1.0 - sum) / windowSum;
        for (uint32_t k = 0; k < kernelLength; ++k)
            newKernel[k] = (T) ((designerOutput[k] + add) * window[k]);
        identity = false;
    }
    kernelReady = true;
}

template <typename T>
void QMRBiquadComp<T>::process (QMRAudioBuffer<T>& buffer, unsigned n)
{
    const unsigned channels = std::min (numChannels, buffer.numChannels);
    auto& incoming = *filters[1 - active];

    if (kernelReady && ! fading)
    {
        if (! weight.snapPending)
            weight.jumpTo (0);
        weight.setTarget (1);
        if (identity)
            incoming.getKernel().setIdentity();
        else
            incoming.getKernel().setTaps (newKernel.data());
        kernelReady = false;
        fading = true;
    }

    weight.processBlock (n);

    if (! fading)
    {
        // The idle filter follows the input so that both histories stay equal.
        for (unsigned c = 0; c < channels; ++c)
            incoming.pushChannel (c, buffer.channels[c], n);
        filters[active]->process (buffer, buffer, n);
        return;
    }
    // Without a ramp there is nothing to blend, so the new kernel takes over for the whole block.
    if (! weight.isRamping())
    {
        active = 1 - active;
        fading = false;
        filters[active]->process (buffer, buffer, n);
        return;
    }
    // Both filters need the untouched input, so each writes to its own buffer before the blend
    // overwrites the original.
    filters[active]->process (buffer, activeOut, n);
    incoming.process (buffer, incomingOut, n);
    const T* g = weight.block.data();
    for (unsigned c = 0; c < channels; ++c)
    {
        T* out = buffer.channels[c];
        const T* a = activeOut.channels[c];
        const T* b = incomingOut.channels[c];
        for (unsigned i = 0; i < n; ++i)
            out[i] = a[i] + g[i] * (b[i] - a[i]);
    }
    if (weight.output >= (T) 1)
    {
        active = 1 - active;
        fading = false;
    }
}

template class QMRBiquadComp<double>;
