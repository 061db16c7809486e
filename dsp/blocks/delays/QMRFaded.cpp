/*
 * Instantiates the fading switch of a bool state for both precisions.
 */
#include "dsp/blocks/delays/QMRFaded.h"

template class QMRFaded<double, bool>;
template class QMRFaded<float, bool>;
