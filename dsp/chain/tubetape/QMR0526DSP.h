#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/delays/QMRFaded.h"
#include "dsp/chain/wow/QMR0381DSP.h"
#include "dsp/chain/tubetape/QMR0526FilterSection.h"
#include "dsp/chain/tubetape/QMR0526Parameters.h"
#include "dsp/chain/tubetape/QMR0526TubeTapeChain.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

// The tube-and-tape colour processor: drive, emphasis, the tube and tape
// stages in either order, an opto compressor and a filter section at
// selectable places, de-emphasis, drive compensation and output gain.
class QMR0526DSP : public QMRAbstractDSP
{
public:
    enum TubeTapeOrder : int
    {
        tubeFirst = 0,
        tapeFirst = 1
    };

    enum CompPosition : int
    {
        compBeforeStages = 0,
        compBetweenStages = 1,
        compAfterStages = 2,
        compBeforeKeepGain = 3
    };

    enum FilterPosition : int
    {
        filterFirst = 0,
        filterBetweenStages = 1,
        filterAfterStages = 2
    };

    // Order, compressor position and filter position.
    struct OrderTuple
    {
        int order = 0;
        int compPosition = 0;
        int filterPosition = 0;

        bool operator== (const OrderTuple& o) const noexcept
        {
            return order == o.order && compPosition == o.compPosition && filterPosition == o.filterPosition;
        }
    };

    // Parts an owner leaves out for good: the tilts (ftl and etl held at 0),
    // the tube (tboo held at 0), the tape noise (tpn held at 0) and the filter
    // section (every one of its parameters held at its default, where it
    // passes the signal unchanged to the bit). Their equalisers are built
    // flat, without design or convolution memory, the silent noise is not
    // drawn, the neutral filter section is not run, and setParameter ignores
    // held parameters.
    struct Held
    {
        bool tilts = false;
        bool tube = false;
        bool noise = false;
        bool filters = false;
    };

    // Message thread, like reset; process and setParameter run on the audio thread.
    QMR0526DSP (const HostConfig& config, unsigned oversamplingFactor, Held held);
    QMR0526DSP (const HostConfig& config, unsigned oversamplingFactor);
    ~QMR0526DSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool reserved) override;
    void process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                    const QMRAudioBuffer<double>* sidechain, unsigned n, bool reserved) override;
    void reset() override;
    void onReset() override;
    void setParameter (unsigned index, float value, bool snap) override;
    // Before the first block (message thread): the parameters as they stand
    // reach the stages and the tape's response is designed; the first block
    // applies the same values again, which changes nothing.
    void prepareFirstDesigns();

    // The tube mode a "tbm" value selects (6 and 7 swap; above 8 is mode 0).
    static int tubeModeFor (float v) noexcept;
    // The tape mode a "tpm" value selects (above 5 is mode 0).
    static int tapeModeFor (float v) noexcept;
    // Noise level in dB of a 0 .. 1 control; minus infinity at 0.
    static float noiseLevelDb (float x) noexcept;
    // One of the filter section's own parameters (its switch, tilt, cutoffs,
    // resonances, slopes and trim).
    static bool isFilterSectionParameter (unsigned index) noexcept;

    QMRAudioBuffer<float> floatWork;
    QMRAudioBuffer<double> work;
    QMREasingFloat<double> driveGain;
    QMREasingFloat<double> outputGain;
    QMREasingFloat<double> calibrationGain;
    std::shared_ptr<QMREasingFloat<double>> compensationGain;
    QMRFaded<double, OrderTuple> orderSwitch;
    const Held held;
    QMR0526TubeTapeChain chain;
    QMR0526FilterSection filters;
    std::shared_ptr<QMR0381DSP> wow;

private:
    void applyParameters();
    // The steps of applyParameters, in order, each taking what changed in its part.
    void updateTubeAndTape (float mix);
    void updateOrder();
    void updateOpto (float mix);
    void updateLevels();
    void updateNoise();
    void updateFilters (float mix);
    void updateEmphasis (float wet);
    void updateWow();
    void updateDriveCompensation();
    // Whether any of the slots changed, from the mask applyParameters takes.
    bool anyChanged (std::initializer_list<unsigned> indices) const noexcept
    {
        for (auto i : indices)
            if (((changedMask >> i) & 1u) != 0)
                return true;
        return false;
    }
    void processBlock (QMRAudioBuffer<double>& x, unsigned n);
    bool changed (unsigned index) const noexcept { return slots[index].changed; }
    float value (unsigned index) const noexcept { return slots[index].value; }

    // Bit i: slot i changed (every slot index is below 64), as the slots
    // stood when applyParameters ran.
    uint64_t changedMask = 0;
};
