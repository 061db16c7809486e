/*
 * Limits a block in place by multiplying a delayed copy of it with a gain computed ahead of time.
 * The delay's allocation and the view's offset both use the core's latency, which is what keeps
 * signal and gain aligned.
 */
#include "dsp/chain/product/QMR0712Clipper.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>

QMR0712Clipper::QMR0712Clipper (const QMRAudioParams& params, unsigned oversamplingFactor)
    : QMRAudioBaseM (params),
      core (params, oversamplingFactor),
      gainBlock (numChannels),
      delayedView (numChannels)
{
    const uint32_t bs = std::max (blockSize, 1u);
    delay.allocate (numChannels, bs, core.getTotalLatency());
    if (numChannels > 0)
        gainBlock.setSize (bs);
    core.amount = 1.0;
    core.brickwall = true;
    core.updateState();
    core.setDrive (0.55, false);
    core.setReleaseCurve (0.58);
    core.enabled = true;
    core.unityGainIn = true;
    core.updateState();
}

QMR0712Clipper::~QMR0712Clipper() = default;

void QMR0712Clipper::reset()
{
    delay.clear();
}

// q = 0.5 gives a drive of 0.775 and a release curve of 0.29; q = 1 gives 0.55 and 0.
void QMR0712Clipper::setSpeed (double q)
{
    core.setDrive (1.0 - q * 0.44999999999999996, false);
    core.setReleaseCurve (0.58 - 0.58 * q);
}

void QMR0712Clipper::process (QMRAudioBuffer<double>& block, unsigned n)
{
    n = std::min (n, std::max (blockSize, 1u));
    if (n == 0 || numChannels == 0)
        return;
    // The write has to come first: the view points into the ring and reaches into this block
    // whenever the latency is shorter than n.
    delay.write (block, n);
    delay.view (core.getTotalLatency(), delayedView);
    core.process (block, delayedView, gainBlock, n);
    const uint32_t channels = std::min (numChannels, block.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        vQMR_simd->multiplyDouble (gainBlock.channels[c], delayedView.channels[c], block.channels[c], n);
}
