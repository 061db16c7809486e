#pragma once

#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMRInterpolator.h"

#include <cstdint>
#include <memory>

// The interpolator with the pre-emphasis that flattens the high-frequency
// droop of the factor-2 kernel.
template <typename T>
class QMRInterpolatorOS : public QMRInterpolator<T>
{
public:
    QMRInterpolatorOS();
    ~QMRInterpolatorOS() override;

    // Chooses the kernel; for type 2 with factor 2 also builds the emphasis
    // (two peaking sections per channel at sampleRate / 2 / factor).
    void setInterpolationType (int type, uint32_t numChannels, uint32_t blockSize, double sampleRate, uint32_t factor);

    QMRBiquadM<T>* getEmphasis() noexcept { return emphasis.get(); }

private:
    std::unique_ptr<QMRBiquadM<T>> emphasis;
};

extern template class QMRInterpolatorOS<double>;
