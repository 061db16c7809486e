/*
 * Adds to the kernel choice a filter that callers run over the signal before it is stored; kernels
 * without emphasis leave the pointer null.
 */
#include "dsp/blocks/delays/QMRInterpolatorOS.h"

template <typename T>
QMRInterpolatorOS<T>::QMRInterpolatorOS() = default;

template <typename T>
QMRInterpolatorOS<T>::~QMRInterpolatorOS() = default;

template <typename T>
void QMRInterpolatorOS<T>::setInterpolationType (int type, uint32_t numChannels, uint32_t blockSize, double sampleRate,
                                                 uint32_t factor)
{
    // Has to come first, as it clears preEmphasis, which is set again below.
    this->setKernel (type, factor);
    emphasis.reset();
    if (type == 2 && factor == 2)
    {
        // A rate of 96000 with factor 2 gives 24000.
        const double f = sampleRate / 2.0 / static_cast<double> (factor);
        emphasis = std::make_unique<QMRBiquadM<T>> (numChannels, 2, blockSize, sampleRate, false, nullptr);
        emphasis->setFilters ({ QMRFilterSpec { f, 2.34791100035342, 1.664017406337155, 2.0, peaking, false } });
        emphasis->addFilter (f, 4.060574776062683, 0.637700187985685, 2.0, peaking);
        this->preEmphasis = true;
    }
}

template class QMRInterpolatorOS<double>;
