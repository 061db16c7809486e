/*
 * Instantiates the crossfading switch of a bool state for both sample types.
 */
#include "dsp/blocks/delays/QMRCrossfaded.h"

template class QMRCrossfaded<float, bool>;
template class QMRCrossfaded<double, bool>;
