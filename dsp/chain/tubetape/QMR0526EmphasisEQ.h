/*
 * Declares a pre- and de-emphasis pair that shares one set of keyed parameters. setParameter only
 * stores a value; the filters take it up in the next processEmphasis.
 */
#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/filters/QMREmphasisFilters.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/blocks/equaliser/QMRTiltEQ.h"
#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"

#include <cstdint>
#include <memory>

// A tilt and two emphasis shelves before the saturation stages, exactly
// undone after them.
class QMR0526EmphasisEQ
{
public:
    // The numbers must stay contiguous from 0 with tiltKey last, because the constructor creates
    // the slots by counting up to it.
    enum Key
    {
        lowAmountKey = 0,
        lowFrequencyKey = 1,
        lowGainKey = 2,
        highAmountKey = 3,
        highFrequencyKey = 4,
        highGainKey = 5,
        tiltKey = 6
    };

    QMR0526EmphasisEQ (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                       std::shared_ptr<QMRResetter> resetter, bool flatTilt = false);

    void setParameter (int key, double value) noexcept { params.set (key, value); }
    void processEmphasis (QMRAudioBuffer<double>& x, unsigned n);
    // Also clears every key's change flags.
    void processDeEmphasis (QMRAudioBuffer<double>& x, unsigned n);

    // Samples between tilt redesigns, a tenth of a second rounded up.
    int controlInterval;
    QMR0526KeyedSlots<double> params;
    QMRTiltEQ<float> emphasisTilt, deEmphasisTilt;
    QMREasingFloat<double> tiltSmoother;
    // Samples left before the next redesign is allowed; it may end below zero, as whole blocks are
    // subtracted.
    int countdown = 0;
    QMREmphasisFilters low, high;
};
