#pragma once

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <vector>

// Writes the sections of one design into sections[0 ..] and returns how
// many it wrote. The vector is never resized: the caller sizes it for the
// largest design it asks for. Frequencies at or above 0.495 fs are designed
// at 0.495 fs. With invert, the first section's numerator is negated.
unsigned designFilter (std::vector<QMRBiquadCoefficients>& sections, double sampleRate, double freq, double gainDb,
                       double Q, double order, int type, bool invert);
