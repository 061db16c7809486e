#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/chain/softclip/QMR0654EvenkeelClipper.h"

#include <cstdint>

// The product's output clipper: the block is delayed by the clipper core's
// latency and multiplied by the gain the core computes from the undelayed
// block, at full amount and without the final brickwall knee.
class QMR0712Clipper : public QMRAudioBaseM
{
public:
    QMR0712Clipper (const QMRAudioParams& params, unsigned oversamplingFactor);
    ~QMR0712Clipper() override;

    // Clears the delay only; the core is a resettable of its own.
    void reset() override;

    // q in 0.5 .. 1 moves the core's drive and release.
    void setSpeed (double q);
    void process (QMRAudioBuffer<double>& block, unsigned n);

    uint32_t getLatency() const noexcept { return core.getTotalLatency(); }
    const QMRAudioBuffer<double>& getGainBlock() const noexcept { return gainBlock; }

    QMR0654EvenkeelClipper core;
    QMRDelay<double> delay;
    QMRAudioBuffer<double> gainBlock;

private:
    // The delayed block as a view into the delay's ring (process reads it
    // in place of a copy).
    QMRAudioBuffer<double> delayedView;
};
