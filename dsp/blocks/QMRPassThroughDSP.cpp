/*
 * Copies the input to the output and leaves the rest of the block handling to the base class,
 * which it supplies with the product's defaults, snapping and normalising functions.
 */
#include "dsp/blocks/QMRPassThroughDSP.h"

#include "product/TKVParameterDescription.h"
#include "product/TKVParameterRange.h"

namespace
{
// Pushed in index order, so slot i of the base class belongs to product parameter i.
std::vector<float> productDefaults()
{
    std::vector<float> defaults;
    for (uint32_t i = 0; i < numProductParameters; ++i)
        defaults.push_back (getParameterDefault (i));
    return defaults;
}
} // namespace

QMRPassThroughDSP::QMRPassThroughDSP (const HostConfig& config, unsigned factor)
    : QMRAbstractDSP (config, factor, productDefaults(), static_cast<unsigned> (aaxMeterList.size()), 7,
                      [] (unsigned i, float v) { return snapToLegalValue (i, v); },
                      [] (unsigned i, float v) { return convertTo0to1 (i, v); })
{
}

QMRPassThroughDSP::~QMRPassThroughDSP() = default;

void QMRPassThroughDSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out,
                                 const QMRAudioBuffer<float>*, unsigned n, bool)
{
    out.copyFrom (in, n);
}
