#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadS.h"

#include <map>
#include <memory>
#include <utility>

// Matched filters around a nonlinear stage: the emphasis (a peak and a
// shelf) before it, the exact inverse after it. A neutral setting bypasses
// the pair once the de-emphasis has glided to neutral.
class QMREmphasisFilters
{
public:
    using Filter = QMRBiquadS<double>;
    using Pair = std::pair<std::unique_ptr<Filter>, std::unique_ptr<Filter>>;

    QMREmphasisFilters (unsigned blockSize, double sampleRate, unsigned numChannels, bool downwards,
                        std::shared_ptr<QMRResetter> resetter);

    void setParameters (double freq, double gainDb, double amount);
    void processEmphasis (QMRAudioBuffer<double>& buffer, unsigned n);
    void processDeEmphasis (QMRAudioBuffer<double>& buffer, unsigned n);
    void reset();

    bool isBypassed() const noexcept { return bypassed; }

    bool downwards;
    std::map<int, Pair> pairs; // 0 peak, 1 shelf
    bool flat = false;
    bool bypassed = false;
};
