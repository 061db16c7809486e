/*
 * Adds the channel count from the parameter record; reset does nothing here either.
 */
#include "dsp/blocks/base/QMRAudioBaseM.h"

QMRAudioBaseM::QMRAudioBaseM (const QMRAudioParams& params) : QMRAudioBase (params), numChannels (params.numChannels)
{
}

QMRAudioBaseM::~QMRAudioBaseM() = default;

void QMRAudioBaseM::reset()
{
}
