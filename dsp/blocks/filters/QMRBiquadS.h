#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_biquad.h"
#include "dsp/vector/vQMR_biquadVectorized.h"

#include <memory>
#include <vector>

// A multichannel biquad cascade whose frequency, gain, Q and order glide:
// while any of them moves, coefficients are recomputed at audio rate (or
// once per update interval, interpolated in between) and samples run
// through per-sample filters; when all are still, block filters take over
// with the same state. Order-dependent types realise fractional orders by
// crossfading cascades of the two neighbouring integer orders.
template <typename T>
class QMRBiquadS : public QMRAudioBaseM
{
public:
    // One design applied to every channel.
    struct SectionBank
    {
        SectionBank (unsigned maxSections, unsigned numChannels);

        std::vector<vQMR_biquad::Vectorized<T>> blockFilters;
        std::vector<vQMR_biquad::Scalar<double>> sampleFilters;
        QMRArray<double> staged;
        int32_t activeSections = 1;
        QMRArray<double> previous;
        int32_t previousSections;
        QMRArray<double> interpolated;
        int32_t interpolatedSections;
        double cachedFreq = 0.0, cachedGainDb = 0.0, cachedQ = 0.0, cachedOrder = 0.0;
        int32_t cachedType = 13;
        uint32_t numChannels;
        uint32_t maxSections;
    };

    QMRBiquadS (unsigned maxSections, unsigned numChannels, unsigned blockSize, double sampleRate,
                std::shared_ptr<QMRResetter> resetter);
    ~QMRBiquadS() override;

    void setFilter (double freq, double gainDb, double Q, double order, int type);
    void setUpdateInterval (int samples) noexcept { updateInterval = samples; }
    // In place, channel i by channel i of the banks.
    void process (QMRAudioBuffer<T>& buffer, unsigned n);
    void reset() override;
    bool isModulating() const noexcept { return modulating; }

    bool modulating = true;
    bool dualOrder = true;
    int32_t updateInterval = 0;
    uint32_t maxSections;
    QMRArray<double> orders;
    QMRArray<double> weights;
    double weight = 1.0;
    QMRAudioBuffer<T> secondInput;
    QMREasingFloat<double> frequencyEasing;
    QMREasingFloat<double> gainEasing;
    QMREasingFloat<double> qEasing;
    QMREasingFloat<double> orderEasing;
    double freq = 0.0, gainDb = 0.0, Q = 0.0, order = 0.0;
    int32_t type = 13;
    SectionBank firstBank;
    SectionBank secondBank;
    std::vector<QMRBiquadCoefficients> design;

private:
    void designBank (SectionBank& bank, double f, double g, double q, double o);
    void designFractional (double f, double g, double q, double o);
    void endModulation();
    // The steps of process: settled coefficients, or per-sample designs while
    // the controls move (both orders blended, coefficients interpolated between
    // designs every updateInterval samples, or a design every sample).
    void processSettled (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n);
    void processModulatedOrders (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n, const double* fb,
                                 const double* gb, const double* qb);
    void processModulatedInterpolated (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n, const double* fb,
                                       const double* gb, const double* qb);
    void processModulatedEverySample (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n, const double* fb,
                                      const double* gb, const double* qb);
};

extern template class QMRBiquadS<double>;
