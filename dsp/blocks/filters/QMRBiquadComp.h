#pragma once

#include "dsp/blocks/filters/MagnitudeResponse.h"
#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/equaliser/QMRFIRDesigner.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/vector/QMRArray.h"

#include <memory>

// A short minimum-phase FIR correction that makes a filter at the host rate
// sound like the same filter designed at a reference rate: the ratio of the
// two magnitude responses, weighted towards high frequencies, becomes a
// kernel that is swapped in with a crossfade.
template <typename T>
class QMRBiquadComp : public QMRAudioBaseM
{
public:
    QMRBiquadComp (const QMRAudioParams& params, double referenceRate);
    ~QMRBiquadComp() override;

    // Both arrays hold kernelLength magnitudes on the grid.
    void design (const double* ownMagnitude, const double* referenceMagnitude);
    void process (QMRAudioBuffer<T>& buffer, unsigned n);
    void reset() override;

    MagnitudeResponse& getOwnResponse() noexcept { return *ownResponse; }
    MagnitudeResponse& getReferenceResponse() noexcept { return *referenceResponse; }
    double* getOwnMagnitude() noexcept { return ownMagnitude.data(); }
    double* getReferenceMagnitude() noexcept { return referenceMagnitude.data(); }
    QMREasingFloat<T>& getCrossfadeWeight() noexcept { return weight; }
    bool isIdentity() const noexcept { return identity; }
    bool isFading() const noexcept { return fading; }
    const QMRFIRFilter<T>& getActiveFilter() const noexcept { return *filters[active]; }

    static uint32_t kernelLengthFor (double sampleRate) noexcept;

    double referenceRate;
    uint32_t kernelLength;
    uint32_t holdIndex = 0;
    bool holdOn = false;
    QMRArray<double> grid;
    std::unique_ptr<MagnitudeResponse> ownResponse;
    std::unique_ptr<MagnitudeResponse> referenceResponse;
    QMRArray<double> ownMagnitude, referenceMagnitude;
    QMRArray<double> designerOutput;
    QMRArray<T> newKernel;
    QMRArray<double> correction;
    QMRArray<double> window;
    QMRArray<double> frequencyWeight;
    double windowSum = 0.0;
    QMRFIRDesigner designer;
    bool kernelReady = false;
    bool identity = true;
    std::unique_ptr<QMRFIRFilter<T>> filters[2];
    unsigned active = 0;
    bool fading = false;
    QMREasingFloat<T> weight;
    QMRAudioBuffer<T> activeOut, incomingOut;
};

extern template class QMRBiquadComp<double>;
