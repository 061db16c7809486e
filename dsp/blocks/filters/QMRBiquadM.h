#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/base/QMRResettable.h"

#include <cstdint>
#include <memory>
#include <vector>

// One QMRBiquad per channel, all with the design of channel 0.
template <typename T>
class QMRBiquadM : public QMRResettable
{
public:
    QMRBiquadM (const QMRAudioParams& params, unsigned maxSections, bool smooth);
    QMRBiquadM (unsigned numChannels, unsigned maxSections, unsigned blockSize, double sampleRate, bool smooth,
                std::shared_ptr<QMRResetter> resetter = nullptr);
    // One section per channel, no smoothing, no resetter.
    QMRBiquadM (unsigned numChannels, unsigned blockSize, double sampleRate);
    ~QMRBiquadM() override;

    // Designs every request in order on channel 0 and copies it to the others.
    void setFilters (const std::vector<QMRFilterSpec>& specs);
    // Appends a design to channel 0 and copies it to the others.
    void addFilter (double freq, double gainDb, double Q, double order, int type);
    void clearSections();
    void setSmoothingTime (double ms);

    // Channel i of the buffer through filter i, in place.
    void process (QMRAudioBuffer<T>& buffer, unsigned n);

    void reset() override;

    QMRBiquad<T>& operator[] (unsigned channel) noexcept { return *filters[channel]; }
    const QMRBiquad<T>& operator[] (unsigned channel) const noexcept { return *filters[channel]; }
    unsigned getNumChannels() const noexcept { return numChannels; }

private:
    void copyChannelZero();

    std::vector<std::unique_ptr<QMRBiquad<T>>> filters;
    uint32_t numChannels = 0;
};

extern template class QMRBiquadM<float>;
extern template class QMRBiquadM<double>;
