#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/equaliser/QMRTiltEQ.h"
#include "dsp/chain/softclip/QMR0654EvenkeelClipper.h"
#include "dsp/chain/softclip/QMR0654Parameters.h"
#include "dsp/chain/softclip/QMR0654Sidechain.h"
#include "dsp/chain/softclip/QMR0654XformerOversampling.h"
#include "dsp/vector/QMRArray.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The drive and soft-clip processor: a detector built from the input (or
// an external sidechain), shaped by emphasis, trims, mode filters and the
// drive, becomes a transformer saturation gain; that gain is smoothed and
// filtered, the Evenkeel clipper multiplies its clipping gain into it, and
// the delayed input is multiplied by the result.
class QMR0654DSP : public QMRAbstractDSP
{
public:
    using XFadeData = QMR0654XFadeData;
    using XformerOversampling = QMR0654XformerOversampling;

    struct ModeRecord
    {
        double tilt = 0.0;
        std::vector<QMRFilterSpec> detectorFilters;
        std::vector<QMRFilterSpec> gainFilters;
        XFadeData transformer;
    };

    // Parts an owner leaves out for good: the detector emphasis (its switch,
    // tilt, filters and trim held at their defaults, where it passes the
    // detector unchanged to the bit). Its tilt is built flat, without design
    // or convolution memory, the emphasis is not run, and setParameter
    // ignores held parameters.
    struct Held
    {
        bool emphasis = false;
    };

    // Message thread, like reset; process and setParameter run on the audio thread.
    QMR0654DSP (const HostConfig& config, unsigned oversamplingFactor, Held held);
    QMR0654DSP (const HostConfig& config, unsigned oversamplingFactor);
    ~QMR0654DSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool reserved) override;
    void process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                    const QMRAudioBuffer<double>* sidechain, unsigned n, bool reserved) override;
    void processOutput (QMRAudioBuffer<double>& out, unsigned n) override;
    void processOutput (QMRAudioBuffer<float>& out, unsigned n) override;
    void reset() override;
    void setParameter (unsigned index, float value, bool snap) override;

    // Mode 1, 2 or 3; anything else is mode 0.
    static const ModeRecord& modeRecord (int mode);

    const QMRAudioBuffer<double>& getTotalGain() const noexcept { return totalGain; }
    uint32_t getTotalLatency() const noexcept { return totalLatency; }

    uint32_t numOut;
    QMRAudioParams outParams;
    QMRAudioBuffer<double> inputCopy;
    QMRAudioBuffer<double> sidechainCopy;
    std::vector<int> lfeChannels;
    std::vector<int> centreChannels;
    QMRArray<double> scratchA;
    QMRArray<double> scratchB;
    QMRAudioBuffer<double> totalGain;
    QMRAudioBuffer<double> detector;
    QMRAudioBuffer<double> preGained;
    QMRBiquadM<double> detectorShelf;
    QMRBiquadM<double> modeFilters1;
    QMRBiquadM<double> modeFilters2;
    QMRTiltEQ<double> gainTilt;
    Held held;
    QMR0654Sidechain sidechain;
    std::vector<double> smootherState;
    double smoothingAmount = 0.0;
    double smoothingFrequency = 20.0;
    QMRDelay<double> audioDelay;
    // A view into audioDelay's ring.
    QMRAudioBuffer<double> delayedAudio;
    int mode = 0;
    QMREasingFloat<double> drive;
    QMREasingFloat<double> mixWeight;
    QMREasingFloat<double> saturationExponent;
    QMREasingFloat<double> inputGain;
    QMREasingFloat<double> outputGain;
    QMREasingFloat<double> wetExponent;
    QMREasingFloat<double> compensationExponent;
    std::unique_ptr<QMREasingFloat<double>> sideTrim;
    std::unique_ptr<QMREasingFloat<double>> centreTrim;
    std::unique_ptr<QMREasingFloat<double>> lfeTrim;
    XformerOversampling transformer;
    QMR0654EvenkeelClipper clipper;
    QMRAudioBuffer<double> safetyClipped;
    QMRAudioBuffer<double> safetyDry;
    QMREasingFloat<double> safetyWeight;
    uint32_t totalLatency;

private:
    void applyParameters();
    void processBlock (QMRAudioBuffer<double>& block, const QMRAudioBuffer<double>* external, unsigned n);
    void applyChannelTrims (unsigned n);
    void smoothGain (unsigned n);
    void safetyClip (QMRAudioBuffer<double>& block, unsigned n);
    bool changed (unsigned index) const noexcept { return slots[index].changed; }
    float value (unsigned index) const noexcept { return slots[index].value; }

    std::vector<QMRBiquadCoefficients> shelfDesign;
    std::vector<QMRBiquadCoefficients> shelfSections;
    QMRAudioBuffer<double> midSide;
};
