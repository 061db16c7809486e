#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// Estimates per sample how much a stage distorts: the ratio of its output B
// to its input A is split by a 20 Hz high-pass into a slow part (the gain)
// and a fast part (the distortion), and the 1 ms RMS of the distortion
// component is divided by that of the linear component.
template <typename T>
class QMRAnalogTHD : public QMRAudioBaseM
{
public:
    explicit QMRAnalogTHD (const QMRAudioParams& params);
    ~QMRAnalogTHD() override;

    void reset() override;

    // Reads inputA and inputB (filled by the owner), writes result; n <= blockSize.
    void measure (unsigned n);

    uint32_t window;
    QMRAudioBuffer<float> inputA;
    QMRAudioBuffer<float> inputB;
    QMRAudioBuffer<float> ratio;
    QMRAudioBuffer<float> work;
    QMRAudioBuffer<float> result;

private:
    void restart();

    std::unique_ptr<QMRAudioBuffer<double>> ratioDouble;
    QMRBiquadM<double> dcBlock;
    QMRCircularBuffer<float> linearEnergy;
    QMRCircularBuffer<float> distortionEnergy;
    std::vector<float> lastRatio;
};

extern template class QMRAnalogTHD<float>;
