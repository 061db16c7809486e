/*
 * Owns the tape, tube and opto stages with their gain buffers and resets them as one. The tape
 * stage is wrapped in a fixed pad and make-up gain, so its curve is met at a lower level while the
 * level through the chain is kept.
 */
#include "dsp/chain/tubetape/QMR0526TubeTapeChain.h"

namespace
{
void scale (QMRAudioBuffer<double>& x, double g, unsigned n) noexcept
{
    for (uint32_t c = 0; c < x.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            x.channels[c][i] *= g;
}
} // namespace

// The opto stage takes the sum of both oversampler latencies, so tape and tube must stay declared
// before opto in the class: members are built in declaration order.
QMR0526TubeTapeChain::QMR0526TubeTapeChain (uint32_t blockSize, double fs, uint32_t channels,
                                            std::shared_ptr<QMRResetter> resetter, int32_t seed, bool oversampled,
                                            std::shared_ptr<QMREasingFloat<double>> compensation, bool tubeHeldOff)
    : tape (blockSize, fs, channels, resetter, seed, oversampled, compensation),
      tube (blockSize, fs, channels, resetter, seed, oversampled, compensation, tubeHeldOff),
      opto (QMRAudioParams (channels, blockSize, fs, resetter), oversampled,
            static_cast<unsigned> (tape.getOversamplerLatency() + tube.getOversamplerLatency())),
      gainVectorA (blockSize, channels),
      gainVectorB (blockSize, channels)
{
    gainVectorB.enabled = true;
}

void QMR0526TubeTapeChain::reset()
{
    tape.reset();
    // The oversampler is optional, hence the null test before its two resamplers are cleared.
    if (tape.oversampler != nullptr)
    {
        tape.oversampler->oversampler.up.reset (0.0);
        tape.oversampler->oversampler.down.reset (0.0);
    }
    tape.levelModulator.resetFilters();
    tape.levelModulator.active = false;
    tube.reset();
    tube.responseEq.reset();
    if (tube.oversampling != nullptr)
    {
        tube.oversampling->oversampler.up.reset (0.0);
        tube.oversampling->oversampler.down.reset (0.0);
    }
    opto.reset();
}

void QMR0526TubeTapeChain::processTape (QMRAudioBuffer<double>& x, unsigned n)
{
    // The two factors multiply to 1, so only what the tape stage does depends on the pad.
    scale (x, tapePad, n);
    tape.process (x, &gainVectorA, n);
    scale (x, tapeMakeUp, n);
}
