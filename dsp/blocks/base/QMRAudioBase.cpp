/*
 * Takes a block's size and rate, from a parameter record or one by one, and passes the resetter to
 * QMRResettable, which registers the block; reset does nothing at this level.
 */
#include "dsp/blocks/base/QMRAudioBase.h"

QMRAudioBase::QMRAudioBase (const QMRAudioParams& params)
    : QMRResettable (params.resetter),
      blockSize (params.blockSize),
      sampleRate (params.sampleRate)
{
}

QMRAudioBase::QMRAudioBase (uint32_t block, double rate, std::shared_ptr<QMRResetter> r)
    : QMRResettable (std::move (r)),
      blockSize (block),
      sampleRate (rate)
{
}

QMRAudioBase::~QMRAudioBase() = default;

void QMRAudioBase::reset()
{
}
