#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCrossfaded.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The one object through which the processor reaches the signal processing:
// built per host configuration, it owns the chain, an input buffer the
// processor fills per segment and an output buffer whose channel pointers
// the processor sets to its own output before process(). Around the chain
// it applies the input and output trims, crossfades to the latency-aligned
// dry signal when the power parameter is off and flushes denormals.
class QMRPublicDSP
{
public:
    using ChainFactory = std::function<std::shared_ptr<QMRAbstractDSP> (const QMRAbstractDSP::HostConfig&)>;

    // The host transport as the processor last handed it on.
    struct Transport
    {
        bool playing = false;
        bool previous = false;
        bool changed = false;
        bool force = false;
        bool started = false;
        bool stopped = false;
    };

    // The processed/dry switch and the dry path delayed by the chain latency.
    struct BypassMixer
    {
        BypassMixer (uint32_t numChannels, uint32_t blockSize, uint32_t maxLatency, double sampleRate);

        uint32_t numChannels;
        uint32_t dryDelaySamples;
        QMRAudioBuffer<float> dry;
        QMRCrossfaded<float, bool> crossfade; // true: processed sound
        std::unique_ptr<QMRDelay<float>> dryDelay;
    };

    static constexpr float bypassFadeMs = 50.0f;
    static constexpr unsigned powerSlot = 0;
    static constexpr unsigned inputTrimSlot = 10;
    static constexpr unsigned outputTrimSlot = 11;

    // Throws std::runtime_error "QMRVec: ipp init error" or "QMRVec: ipp
    // version mismatch"; any exception leaves no object. makeChain builds
    // the effect chain this facade runs.
    QMRPublicDSP (const QMRAbstractDSP::HostConfig& config, const ChainFactory& makeChain);
    ~QMRPublicDSP();

    QMRPublicDSP (const QMRPublicDSP&) = delete;
    QMRPublicDSP& operator= (const QMRPublicDSP&) = delete;

    // Audio thread: n samples (at most the block size) from inputBuffer into
    // the channels outputBuffer points at. Non-finite input samples are taken
    // as silence; a chain whose output goes non-finite is reset.
    void process (unsigned n);

    // Returns everything to its initial state (equal re-preparation, host
    // reset); the next changes are taken at once.
    void resetState();

    uint64_t getResetCount() const noexcept { return mResetCount; }
    // Times the chain was reset because its output went non-finite.
    uint64_t getChainRecoveryCount() const noexcept { return mChainRecoveries; }

    QMRAbstractDSP::HostConfig hostConfig;
    std::atomic<int32_t> latencySamples { 0 };
    std::shared_ptr<QMRAbstractDSP> dsp;
    QMRAudioBuffer<float> inputBuffer;
    QMRAudioBuffer<float> inputView;
    std::unique_ptr<QMRAudioBuffer<float>> sidechainView;
    QMRAudioBuffer<float> outputBuffer;
    std::unique_ptr<BypassMixer> bypassMixer;
    QMREasingFloat<float> preGain;
    QMREasingFloat<float> postGain;
    Transport transport;

private:
    uint64_t mResetCount = 0;
    uint64_t mChainRecoveries = 0;
};
