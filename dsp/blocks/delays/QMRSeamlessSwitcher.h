#pragma once

#include "dsp/blocks/base/QMRAudioBase.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"

#include <functional>
#include <vector>

// Switches between alternative processing functions: fades out, switches
// at the end of the block in which the gain reaches 0, and fades in. The
// gain (as sin(g pi/2)) is applied before and after the active function.
template <typename T>
class QMRSeamlessSwitcher : public QMRAudioBase
{
public:
    using Alternative = std::function<void (QMRAudioBuffer<T>&, unsigned)>;

    explicit QMRSeamlessSwitcher (const QMRAudioParams& params);
    ~QMRSeamlessSwitcher() override;

    void reset() override;
    void selectAlternative (uint32_t index);
    void process (QMRAudioBuffer<T>& buffer, unsigned n);

    double fadeOutTime = 125.0;
    double fadeInTime = 250.0;
    bool processedSinceReset = false;
    bool switching = false;
    bool justSwitched = false;
    QMREasingFloat<T> gain;
    QMRArray<T> sineGain;
    std::vector<Alternative> alternatives;
    uint32_t activeIndex = 0;
    uint32_t pendingIndex = 0;

private:
    void setGainRate (double ms);
    void applyGain (QMRAudioBuffer<T>& buffer, unsigned n);
};

extern template class QMRSeamlessSwitcher<double>;
extern template class QMRSeamlessSwitcher<float>;
