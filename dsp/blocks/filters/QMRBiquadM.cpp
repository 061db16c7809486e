/*
 * Keeps one filter per channel and treats channel 0 as the master copy of the design. Designs are
 * computed once, on channel 0, and their sections are then copied to the rest, while clearing,
 * smoothing time and reset go to each filter directly. process takes the channels two at a time
 * and falls back to single filters where a pair can't be handled together.
 */
#include "dsp/blocks/filters/QMRBiquadM.h"

#include <algorithm>

template <typename T>
QMRBiquadM<T>::QMRBiquadM (unsigned channelCount, unsigned maxSections, unsigned blockSize, double sampleRate,
                           bool smooth, std::shared_ptr<QMRResetter> resetterIn)
    : QMRResettable (nullptr),
      numChannels (channelCount)
{
    // The base class gets a null resetter; resetterIn goes to the individual filters instead.
    filters.reserve (channelCount);
    for (unsigned c = 0; c < channelCount; ++c)
        filters.push_back (std::make_unique<QMRBiquad<T>> (maxSections, blockSize, sampleRate, smooth, resetterIn));
}

template <typename T>
QMRBiquadM<T>::QMRBiquadM (const QMRAudioParams& params, unsigned maxSections, bool smooth)
    : QMRBiquadM (params.numChannels, maxSections, params.blockSize, params.sampleRate, smooth, params.resetter)
{
}

template <typename T>
QMRBiquadM<T>::QMRBiquadM (unsigned channelCount, unsigned blockSize, double sampleRate)
    : QMRBiquadM (channelCount, 1, blockSize, sampleRate, false, nullptr)
{
}

template <typename T>
QMRBiquadM<T>::~QMRBiquadM() = default;

template <typename T>
void QMRBiquadM<T>::copyChannelZero()
{
    for (uint32_t c = 1; c < numChannels; ++c)
        filters[c]->copySectionsFrom (*filters[0]);
}

template <typename T>
void QMRBiquadM<T>::setFilters (const std::vector<QMRFilterSpec>& specs)
{
    if (numChannels == 0)
        return;
    // Clearing first makes this a replacement, whereas addFilter extends what is there. An empty
    // list therefore leaves every channel without sections.
    filters[0]->clearSections();
    for (const auto& s : specs)
        filters[0]->appendDesign (s.freq, s.gainDb, s.Q, s.order, s.type, s.invert);
    copyChannelZero();
}

template <typename T>
void QMRBiquadM<T>::addFilter (double freq, double gainDb, double Q, double order, int type)
{
    if (numChannels == 0)
        return;
    filters[0]->appendDesign (freq, gainDb, Q, order, type, false);
    copyChannelZero();
}

template <typename T>
void QMRBiquadM<T>::clearSections()
{
    for (auto& f : filters)
        f->clearSections();
}

template <typename T>
void QMRBiquadM<T>::setSmoothingTime (double ms)
{
    for (auto& f : filters)
        f->setSmoothingTime (ms);
}

template <typename T>
void QMRBiquadM<T>::process (QMRAudioBuffer<T>& buffer, unsigned n)
{
    // A buffer with fewer channels than filters is allowed, and surplus channels on either side
    // are left alone. With 5 channels the pairs are 0-1 and 2-3, and channel 4 goes through the
    // loop below.
    const auto count = std::min (numChannels, buffer.numChannels);
    uint32_t c = 0;
    // The fallback runs both channels from the start, so it relies on processPair leaving the
    // audio and the filter states unchanged when it returns false.
    for (; c + 1 < count; c += 2)
        if (! QMRBiquad<T>::processPair (*filters[c], buffer.channels[c], *filters[c + 1], buffer.channels[c + 1], n))
        {
            filters[c]->process (buffer.channels[c], n);
            filters[c + 1]->process (buffer.channels[c + 1], n);
        }
    for (; c < count; ++c)
        filters[c]->process (buffer.channels[c], n);
}

template <typename T>
void QMRBiquadM<T>::reset()
{
    for (auto& f : filters)
        f->reset();
}

template class QMRBiquadM<float>;
template class QMRBiquadM<double>;
