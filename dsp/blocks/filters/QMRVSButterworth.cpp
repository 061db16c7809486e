/*
 * Blends two integer-order filters to get a fractional order. setFrequencyAndSlope designs one
 * filter with the even and one with the odd neighbour of the order and sets the weight of the even
 * one as a target. For each channel the input is copied, the even filter runs in data and the odd
 * one in scratch, and the two are mixed back into data. Scratch and the weight are shared by the
 * channels, so channels run one after another, starting with channel 0.
 */
#include "dsp/blocks/filters/QMRVSButterworth.h"

#include <algorithm>
#include <cstring>

template <typename T>
QMRVSButterworth<T>::QMRVSButterworth (unsigned numChannels, unsigned blockSizeIn, double sampleRate,
                                       std::shared_ptr<QMRResetter> resetterIn)
    : QMRResettable (std::move (resetterIn)),
      evenFilter (std::make_unique<QMRBiquadM<T>> (numChannels, 2, blockSizeIn, sampleRate, true, nullptr)),
      oddFilter (std::make_unique<QMRBiquadM<T>> (numChannels, 2, blockSizeIn, sampleRate, true, nullptr)),
      weightBlock (blockSizeIn),
      scratch (blockSizeIn),
      orderWeight (std::make_unique<QMREasingFloat<T>> (blockSizeIn, sampleRate)),
      blockSize (blockSizeIn)
{
    orderWeight->range = T (1);
    // A full sweep from 0 to 1 takes 0.15 s: at 48000 Hz the step is about 0.000139, so 7200
    // samples.
    orderWeight->rate = static_cast<T> (6.666666666666667 / sampleRate);
    orderWeight->snapPending = true;
}

template <typename T>
QMRVSButterworth<T>::~QMRVSButterworth() = default;

template <typename T>
void QMRVSButterworth<T>::design (QMRBiquadM<T>& filter, Design& last, double freq, double gainDb, int order)
{
    // Restaging an unchanged design would start a needless crossfade.
    if (last.order == order && last.freq == freq && last.gainDb == gainDb)
        return;
    // Remembered even without channels, so the order getters still report the requested design.
    last = Design { freq, gainDb, order };
    if (filter.getNumChannels() == 0)
        return;
    // The design is computed once, for channel 0, and its sections are copied to the others.
    filter[0].setFilter (freq, gainDb, 0.0, static_cast<double> (order), type);
    for (unsigned c = 1; c < filter.getNumChannels(); ++c)
        filter[c].copySectionsFrom (filter[0]);
}

template <typename T>
void QMRVSButterworth<T>::setFrequencyAndSlope (double freq, double order, double gainDb)
{
    // d is the lower neighbour, held to 0 .. 3 so that d + 1 stays within maxOrder. Order 4 gives
    // d = 3 and phi = 1, which is the fourth-order filter alone.
    const int d = order >= static_cast<double> (maxOrder) ? static_cast<int> (maxOrder) - 1
                                                          : std::max (0, static_cast<int> (order));
    const double phi = std::min (std::max (order - d, 0.0), 1.0);
    double weight;
    // The weight belongs to the even filter. Order 1.25 gives even 2, odd 1, weight 0.25; order
    // 2.5 gives even 2, odd 3, weight 0.5. When the order passes 2, the odd filter changes from 1
    // to 3 just where its share is zero, so the redesign makes no jump in the target blend.
    if ((d & 1) != 0)
    {
        design (*evenFilter, evenDesign, freq, gainDb, d + 1);
        design (*oddFilter, oddDesign, freq, gainDb, d);
        weight = phi;
    }
    else
    {
        design (*evenFilter, evenDesign, freq, gainDb, d);
        design (*oddFilter, oddDesign, freq, gainDb, d + 1);
        weight = 1.0 - phi;
    }
    orderWeight->setTarget (static_cast<T> (weight));
}

template <typename T>
T* QMRVSButterworth<T>::startChannel (T* data, unsigned channel, unsigned n)
{
    QMREasingFloat<T>& W = *orderWeight;
    if (channel == 0)
    {
        // Read before processBlock, because a ramp that ends inside this block still needs its
        // per-sample weights. The later channels reuse this flag and weightBlock.
        perSampleWeight = W.ramping && W.rampPosition < W.rampLength;
        W.processBlock (n);
        if (perSampleWeight)
            std::memcpy (weightBlock.data(), W.block.data(), n * sizeof (T));
    }
    T* odd = scratch.data();
    std::memcpy (odd, data, n * sizeof (T));
    return odd;
}

template <typename T>
void QMRVSButterworth<T>::blendChannel (T* data, const T* odd, unsigned n) const
{
    if (perSampleWeight)
    {
        const T* w = weightBlock.data();
        for (unsigned i = 0; i < n; ++i)
            data[i] = odd[i] + w[i] * (data[i] - odd[i]);
        return;
    }
    const T w = orderWeight->output;
    // data already holds the even output. Both filters have run even at weight 0 or 1, so the
    // unused one has current state when the weight moves again.
    if (w == T (1))
        return;
    if (w == T (0))
    {
        std::memcpy (data, odd, n * sizeof (T));
        return;
    }
    for (unsigned i = 0; i < n; ++i)
        data[i] = odd[i] + w * (data[i] - odd[i]);
}

template <typename T>
void QMRVSButterworth<T>::processChannel (T* data, unsigned channel, unsigned n)
{
    n = std::min (n, blockSize);
    if (n == 0 || channel >= evenFilter->getNumChannels())
        return;
    T* odd = startChannel (data, channel, n);
    (*evenFilter)[channel].process (data, n);
    (*oddFilter)[channel].process (odd, n);
    blendChannel (data, odd, n);
}

template <typename T>
void QMRVSButterworth<T>::processChannelPair (QMRVSButterworth& a, T* da, QMRVSButterworth& b, T* db, unsigned channel,
                                              unsigned n)
{
    // With a and b the same object the second startChannel would overwrite the scratch copy of the
    // first, so that case runs serially, as do unequal block sizes and channels that one side
    // lacks.
    if (&a == &b || a.blockSize != b.blockSize || std::min (n, a.blockSize) == 0
        || channel >= a.evenFilter->getNumChannels() || channel >= b.evenFilter->getNumChannels())
    {
        a.processChannel (da, channel, n);
        b.processChannel (db, channel, n);
        return;
    }
    n = std::min (n, a.blockSize);
    T* oddA = a.startChannel (da, channel, n);
    T* oddB = b.startChannel (db, channel, n);
    // Runs the two filters one by one when processPair declines.
    const auto pair = [n] (QMRBiquad<T>& x, T* dx, QMRBiquad<T>& y, T* dy) {
        if (! QMRBiquad<T>::processPair (x, dx, y, dy, n))
        {
            x.process (dx, n);
            y.process (dy, n);
        }
    };
    pair ((*a.evenFilter)[channel], da, (*b.evenFilter)[channel], db);
    pair ((*a.oddFilter)[channel], oddA, (*b.oddFilter)[channel], oddB);
    a.blendChannel (da, oddA, n);
    b.blendChannel (db, oddB, n);
}

template <typename T>
void QMRVSButterworth<T>::reset()
{
    evenFilter->reset();
    oddFilter->reset();
}

template class QMRVSButterworth<double>;
