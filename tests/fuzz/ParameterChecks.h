/*
 * Aborts the run when a processor's parameter holds a bad value; targets call it after applying a
 * state, preset or MIDI block.
 */
#pragma once

#include "FuzzSupport.h"

#include "core/TKVAudioParameter.h"
#include "product/range/TKVParameterRange.h"

#include <algorithm>
#include <cstdint>

namespace fuzz
{

// The 12 product parameters: finite, normalised, and in range in real units.
template <typename Parameters>
void checkProductParameters (const Parameters& parameters)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const auto* p = dynamic_cast<const juce::TKVAudioParameter*> (parameters[(int) i]);
        // The cast yields null for another parameter type, so this precedes the reads.
        QMR_FUZZ_CHECK (p != nullptr);
        QMR_FUZZ_CHECK (normalised (p->getValue()));
        // Ends given as 10 and -10 still work: finiteIn rejects everything when lo exceeds hi.
        const float lo = std::min (getParameterMinimum (i), getParameterMaximum (i));
        const float hi = std::max (getParameterMinimum (i), getParameterMaximum (i));
        QMR_FUZZ_CHECK (finiteIn (p->getRealValue(), lo, hi));
    }
}

} // namespace fuzz
