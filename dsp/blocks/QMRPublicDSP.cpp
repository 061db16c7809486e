/*
 * Owns a processing chain and runs it block by block, from an input buffer it sizes itself into
 * output channels the caller has set.
 */
#include "dsp/blocks/QMRPublicDSP.h"

#include "dsp/blocks/QMRPassThroughDSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <algorithm>

QMRPublicDSP::QMRPublicDSP (const QMRAbstractDSP::HostConfig& config)
    : hostConfig (config),
      dsp (std::make_shared<QMRPassThroughDSP> (config, 0u)),
      inputBuffer (static_cast<uint32_t> (std::max (config.numInputs + config.numSidechain, 0))),
      outputBuffer (static_cast<uint32_t> (std::max (config.numOutputs, 0)))
{
    dsp->reset();
    latencySamples.store (dsp->getLatencySamples());
    inputBuffer.setSize (static_cast<uint32_t> (std::max (config.blockSize, 0)));
}

QMRPublicDSP::~QMRPublicDSP() = default;

void QMRPublicDSP::process (unsigned n)
{
    // A longer request is cut to the buffer's size.
    n = std::min (n, inputBuffer.numSamples);
    if (n == 0)
        return;
    vQMR_FlushDenormalsGuard denormals;
    // Setters on dsp have to run before beginBlock(), because endBlock() clears the change flags
    // they leave.
    dsp->beginBlock();
    dsp->process (inputBuffer, outputBuffer, nullptr, n, false);
    dsp->processOutput (outputBuffer, n);
    dsp->endBlock();
}

void QMRPublicDSP::resetState()
{
    ++mResetCount;
    dsp->reset();
}
