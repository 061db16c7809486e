#pragma once

#include "dsp/blocks/QMRAbstractDSP.h"
#include "dsp/blocks/QMRAudioBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The one object through which the processor reaches the signal
// processing: built per host configuration, it owns the product chain, an
// input buffer the processor fills per segment and an output buffer whose
// channel pointers the processor sets to its own output before process().
class QMRPublicDSP
{
public:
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

    explicit QMRPublicDSP (const QMRAbstractDSP::HostConfig& config);
    ~QMRPublicDSP();

    QMRPublicDSP (const QMRPublicDSP&) = delete;
    QMRPublicDSP& operator= (const QMRPublicDSP&) = delete;

    // Audio thread: n samples (at most the block size) from inputBuffer into
    // the channels outputBuffer points at.
    void process (unsigned n);

    // Returns the chain to its initial state (equal re-preparation, host reset).
    void resetState();

    uint64_t getResetCount() const noexcept { return mResetCount; }

    QMRAbstractDSP::HostConfig hostConfig;
    std::atomic<int32_t> latencySamples { 0 };
    std::shared_ptr<QMRAbstractDSP> dsp;
    QMRAudioBuffer<float> inputBuffer;
    QMRAudioBuffer<float> outputBuffer;
    Transport transport;

private:
    uint64_t mResetCount = 0;
};
