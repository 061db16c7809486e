#include "support/QMRStandInDSP.h"

#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "dsp/vector/vQMR_simd.h"

#include <algorithm>

QMRStandInDSP::QMRStandInDSP (const HostConfig& config, unsigned factor, uint32_t latencySamples, float g)
    : QMRAbstractDSP (
        config, factor, parameterRanges.data(), numProductParameters, static_cast<unsigned> (aaxMeterList.size()), 7,
        [] (unsigned i, float v) { return snapToLegalValue (i, v); },
        [] (unsigned i, float v) { return convertTo0to1 (i, v); }),
      latency (latencySamples),
      gain (g)
{
    delay.allocate (static_cast<uint32_t> (std::max (numOutputs, 1)), processBlockSize, latency);
    setOwnLatency (static_cast<int32_t> (latency));
}

QMRStandInDSP::~QMRStandInDSP() = default;

void QMRStandInDSP::reset()
{
    delay.clear();
    QMRAbstractDSP::reset();
}

void QMRStandInDSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>*,
                             unsigned n, bool)
{
    if (n == 0 || in.numChannels == 0)
        return;
    delay.write (in, n);
    delay.read (latency, out, n);
    for (uint32_t c = 0; c < out.numChannels; ++c)
        if (out.channels[c] != nullptr)
            vQMR_simd->multiplyScalarFloat (out.channels[c], gain, out.channels[c], n);
}
