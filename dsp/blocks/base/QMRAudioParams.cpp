/*
 * Fills the parameter record that blocks are built from. The constructor without a channel count
 * leaves numChannels at 0, and a null resetter is stored as it is.
 */
#include "dsp/blocks/base/QMRAudioParams.h"

#include "dsp/blocks/base/QMRResetter.h"

QMRAudioParams::QMRAudioParams (uint32_t channels, uint32_t block, double rate, std::shared_ptr<QMRResetter> r)
    : blockSize (block),
      sampleRate (rate),
      resetter (std::move (r)),
      numChannels (channels)
{
}

QMRAudioParams::QMRAudioParams (uint32_t block, double rate, std::shared_ptr<QMRResetter> r)
    : blockSize (block),
      sampleRate (rate),
      resetter (std::move (r))
{
}
