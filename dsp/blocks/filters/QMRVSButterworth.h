#pragma once

#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/base/QMRResettable.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// A Butterworth high-pass of continuous order 0 .. 4: two filters of
// adjacent integer orders, their outputs blended by the fractional part of
// the order. Order and design changes glide over 150 ms.
template <typename T>
class QMRVSButterworth : public QMRResettable
{
public:
    QMRVSButterworth (unsigned numChannels, unsigned blockSize, double sampleRate,
                      std::shared_ptr<QMRResetter> resetter);
    ~QMRVSButterworth() override;

    // gainDb raises the Q of all sections together (Butterworth resonance).
    void setFrequencyAndSlope (double freq, double order, double gainDb);

    // In place; channel 0 first in every block (it advances the weight).
    void processChannel (T* data, unsigned channel, unsigned n);
    // a.processChannel (da, channel, n), then b.processChannel (db, channel,
    // n), to the same bits, with the filters of the two run side by side.
    static void processChannelPair (QMRVSButterworth& a, T* da, QMRVSButterworth& b, T* db, unsigned channel,
                                    unsigned n);

    // Clears both filters; the weight keeps its value.
    void reset() override;

    const QMRBiquadM<T>& getEvenFilter() const noexcept { return *evenFilter; }
    const QMRBiquadM<T>& getOddFilter() const noexcept { return *oddFilter; }
    const QMREasingFloat<T>& getOrderWeight() const noexcept { return *orderWeight; }
    int getEvenOrder() const noexcept { return evenDesign.order; }
    int getOddOrder() const noexcept { return oddDesign.order; }

private:
    // The order weight's step (channel 0) and the odd path's copy of data.
    T* startChannel (T* data, unsigned channel, unsigned n);
    // The even path in data, blended with the odd one by the order weight.
    void blendChannel (T* data, const T* odd, unsigned n) const;
    struct Design
    {
        double freq = -1.0;
        double gainDb = 0.0;
        int order = -1;
    };
    void design (QMRBiquadM<T>& filter, Design& last, double freq, double gainDb, int order);

    std::unique_ptr<QMRBiquadM<T>> evenFilter;
    std::unique_ptr<QMRBiquadM<T>> oddFilter;
    QMRArray<T> weightBlock;
    QMRArray<T> scratch;
    std::unique_ptr<QMREasingFloat<T>> orderWeight;
    uint32_t maxOrder = 4;
    int32_t type = 1;
    uint32_t blockSize;
    bool perSampleWeight = false;
    Design evenDesign;
    Design oddDesign;
};

extern template class QMRVSButterworth<double>;
