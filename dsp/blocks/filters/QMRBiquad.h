#pragma once

#include "dsp/blocks/base/QMRAudioBase.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_biquadVectorized.h"

#include <cstdint>
#include <memory>
#include <vector>

// A cascade of second-order sections for one channel. Designs are staged
// and taken over at the next process call: at once with a cleared state, or
// (smoothing on) by running the old and the new cascade side by side and
// crossfading from one to the other. Nothing here allocates after
// construction.
template <typename T>
class QMRBiquad : public QMRAudioBase
{
public:
    QMRBiquad (unsigned maxSections, unsigned blockSize, double sampleRate, bool smooth,
               std::shared_ptr<QMRResetter> resetter);
    QMRBiquad (const QMRAudioParams& params, unsigned maxSections, bool smooth);
    // One section, no smoothing.
    explicit QMRBiquad (const QMRAudioParams& params);
    ~QMRBiquad() override;

    // Clears the staged sections and stages the design.
    void setFilter (double freq, double gainDb, double Q, double order, int type);
    // Designs and appends to the staged sections without clearing them.
    void appendDesign (double freq, double gainDb, double Q, double order, int type, bool invert);
    // Normalises the first count sections by den0 and appends them.
    void appendSections (const std::vector<QMRBiquadCoefficients>& sections, unsigned count);
    void clearSections();
    void copySectionsFrom (const QMRBiquad& other);

    // n <= blockSize samples in place.
    void process (T* data, unsigned n);
    // a.process (da, n) and b.process (db, n) at once, to the same bits,
    // when both run a settled design (nothing staged, no crossfade) of the
    // same length; false, with nothing done, otherwise.
    static bool processPair (QMRBiquad& a, T* da, QMRBiquad& b, T* db, unsigned n);

    // Clears the filter state; the next design change is taken at once.
    void reset() override;

    // Crossfade time of design changes; 0 takes every change at once. Only
    // for a smoothing filter.
    void setSmoothingTime (double ms);

    bool isSmoothing() const noexcept { return smooth; }
    bool isCrossfading() const noexcept
    {
        return weight != nullptr && weight->ramping && weight->rampPosition < weight->rampLength;
    }
    int getActiveSections() const noexcept { return activeSections; }
    unsigned getMaxSections() const noexcept { return maxSections; }
    // 5 values per section: num0, num1, num2, den1, den2, divided by den0.
    const double* getStagedCoefficients() const noexcept { return staged.data(); }
    bool hasChanges() const noexcept { return changed; }
    QMREasingFloat<T>* getCrossfadeWeight() noexcept { return weight.get(); }

private:
    void processSmoothed (T* data, unsigned n);
    bool isSettled() const noexcept;
    void loadStaged (vQMR_biquad::Vectorized<T>& cascade);
    using Cascade = vQMR_biquad::Vectorized<T>;
    static void healIfNonFinite (Cascade& cascade, const T* out, unsigned n) noexcept;

    uint32_t maxSections;
    bool smooth;
    int32_t activeSections = 0;
    QMRArray<double> staged;
    QMRArray<T> scratch;
    std::vector<QMRBiquadCoefficients> designVector;
    vQMR_biquad::Vectorized<T> mainCascade;
    vQMR_biquad::Vectorized<T> secondCascade;
    std::unique_ptr<QMREasingFloat<T>> weight;
    bool changed = true;
};

extern template class QMRBiquad<float>;
extern template class QMRBiquad<double>;
