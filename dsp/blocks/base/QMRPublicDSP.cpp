#include "dsp/blocks/base/QMRPublicDSP.h"

#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "platform/ipp/ippcore.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
const QMRAbstractDSP::HostConfig& checkIpp (const QMRAbstractDSP::HostConfig& config)
{
    if (ippInit() < 0)
        throw std::runtime_error ("QMRVec: ipp init error");
    const IppLibraryVersion* version = ippGetLibVersion();
    if (version == nullptr || version->major != 2021 || version->minor != 7)
        throw std::runtime_error ("QMRVec: ipp version mismatch");
    return config;
}

uint32_t count (int32_t value)
{
    return static_cast<uint32_t> (std::max (value, 0));
}

double rateOf (const QMRAbstractDSP::HostConfig& config)
{
    return config.sampleRate > 0.0 ? config.sampleRate : 44100.0;
}

// Non-finite samples become silence (the test on the magnitude is false for
// NaN as well).
void silenceNonFinite (QMRAudioBuffer<float>& buffer, unsigned n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        float* x = buffer.channels[c];
        for (unsigned i = 0; i < n; ++i)
            x[i] = std::fabs (x[i]) <= std::numeric_limits<float>::max() ? x[i] : 0.0f;
    }
}

// What enters the facade (a host or an upstream plug-in can send anything):
// non-finite samples become silence, and finite ones are limited to
// +-inputLimit (+120 dBFS), far above any signal, so that no gain of the
// chain can overflow them.
constexpr float inputLimit = 1.0e6f;

void sanitiseInput (QMRAudioBuffer<float>& buffer, unsigned n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        float* x = buffer.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            const float v = std::fabs (x[i]) <= std::numeric_limits<float>::max() ? x[i] : 0.0f;
            x[i] = std::min (std::max (v, -inputLimit), inputLimit);
        }
    }
}

bool allFinite (const QMRAudioBuffer<float>& buffer, unsigned n) noexcept
{
    // x * 0 is 0 for every finite x and NaN otherwise.
    float sum = 0.0f;
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        const float* x = buffer.channels[c];
        for (unsigned i = 0; i < n; ++i)
            sum += x[i] * 0.0f;
    }
    return sum == 0.0f;
}

void setUpTrim (QMREasingFloat<float>& trim, double sampleRate)
{
    trim.range = 12.0f;
    trim.rate = static_cast<float> (240.0 / sampleRate);
    trim.addUnaryOp (QMREasingFloat<float>::dbToGain);
}
} // namespace

QMRPublicDSP::BypassMixer::BypassMixer (uint32_t channels, uint32_t blockSize, uint32_t maxLatency, double rate)
    : numChannels (channels),
      dryDelaySamples (maxLatency),
      dry (channels),
      crossfade (blockSize, rate)
{
    dry.setSize (blockSize);
    crossfade.setFadeTime (bypassFadeMs);
    crossfade.setState (true);
    if (maxLatency > 0)
    {
        dryDelay = std::make_unique<QMRDelay<float>>();
        dryDelay->allocate (channels, blockSize, maxLatency);
    }
}

QMRPublicDSP::QMRPublicDSP (const QMRAbstractDSP::HostConfig& config, const ChainFactory& makeChain)
    : hostConfig (checkIpp (config)),
      dsp (makeChain (config)),
      inputBuffer (count (config.numInputs) + count (config.numSidechain)),
      outputBuffer (count (config.numOutputs)),
      preGain (count (config.blockSize), rateOf (config)),
      postGain (count (config.blockSize), rateOf (config))
{
    if (dsp == nullptr)
        throw std::runtime_error ("QMRPublicDSP: no chain");
    dsp->reset();
    const int32_t maxLatency = std::max (dsp->getMaxLatencySamples(), 0);
    latencySamples.exchange (dsp->getLatencySamples());

    const uint32_t blockSize = count (config.blockSize);
    inputBuffer.setSize (blockSize);
    inputView = QMRAudioBuffer<float> (inputBuffer, { 0, count (config.numInputs) });
    if (config.numSidechain > 0)
        sidechainView = std::make_unique<QMRAudioBuffer<float>> (
            inputBuffer,
            std::make_pair (count (config.numInputs), count (config.numInputs) + count (config.numSidechain)));

    bypassMixer = std::make_unique<BypassMixer> (count (config.numOutputs), blockSize,
                                                 static_cast<uint32_t> (maxLatency), rateOf (config));
    setUpTrim (preGain, rateOf (config));
    setUpTrim (postGain, rateOf (config));
}

QMRPublicDSP::~QMRPublicDSP() = default;

void QMRPublicDSP::process (unsigned n)
{
    // The processor cuts segments at the prepared block size.
    assert (n <= inputBuffer.numSamples);
    n = std::min (n, inputBuffer.numSamples);
    if (n == 0)
        return;
    vQMR_FlushDenormalsGuard denormals;

    auto& mixer = *bypassMixer;
    auto& slots = dsp->slots;
    if (slots.size() > outputTrimSlot)
    {
        const auto& power = slots[powerSlot];
        if (power.changed)
            mixer.crossfade.requestState (power.value != 0.0f);
        if (slots[inputTrimSlot].changed || power.changed)
            preGain.setTarget (slots[inputTrimSlot].value * power.value);
        if (slots[outputTrimSlot].changed || power.changed)
            postGain.setTarget (slots[outputTrimSlot].value * power.value);
    }

    sanitiseInput (inputView, n);
    if (sidechainView != nullptr)
        sanitiseInput (*sidechainView, n);

    // The dry signal is taken before the input trim.
    if (mixer.dryDelay != nullptr)
    {
        if (inputView.numChannels == mixer.numChannels)
            mixer.dryDelay->write (inputView, n);
        else
        {
            mixer.dry.copyFrom (inputView, n);
            mixer.dryDelay->write (mixer.dry, n);
        }
    }
    else
        mixer.dry.copyFrom (inputView, n);

    mixer.crossfade.advance (n);
    dsp->beginBlock();
    preGain.processAndApplyGain (inputView, n);
    dsp->process (inputView, outputBuffer, sidechainView.get(), n, false);
    dsp->processOutput (outputBuffer, n);
    if (! allFinite (outputBuffer, n))
    {
        // A state of the chain went non-finite (finite input can still
        // overflow): the block's bad samples are silenced and the chain
        // starts afresh, so the fault ends here instead of lasting for good.
        silenceNonFinite (outputBuffer, n);
        dsp->reset();
        ++mChainRecoveries;
    }
    postGain.processAndApplyGain (outputBuffer, n);

    // The line holds at most dryDelaySamples of history.
    const auto delay = std::min (static_cast<uint32_t> (std::max (latencySamples.load (std::memory_order_relaxed), 0)),
                                 mixer.dryDelaySamples);
    auto& fade = mixer.crossfade;
    if (fade.switching)
    {
        if (mixer.dryDelay != nullptr)
            mixer.dryDelay->read (delay, mixer.dry, n);
        // a renders the current state, b the state the crossfade leads to.
        const auto& a = fade.current ? outputBuffer : mixer.dry;
        const auto& b = fade.fadingTo ? outputBuffer : mixer.dry;
        fade.process (a, b, outputBuffer, n);
    }
    else if (! fade.current)
    {
        if (mixer.dryDelay != nullptr)
            mixer.dryDelay->read (delay, outputBuffer, n);
        else
            outputBuffer.copyFrom (mixer.dry, n);
    }
    dsp->endBlock();
}

void QMRPublicDSP::resetState()
{
    ++mResetCount;
    bypassMixer->crossfade.fade.snapPending = true;
    if (bypassMixer->dryDelay != nullptr)
        bypassMixer->dryDelay->clear();
    preGain.snapPending = true;
    postGain.snapPending = true;
    dsp->reset();
}
