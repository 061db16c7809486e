#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/base/QMRAudioParams.h"
#include "dsp/blocks/base/QMRResetter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TKVParameterRange;

// Base of every effect-chain DSP object: the host configuration and the
// rates derived from it, one change-tracked slot per parameter, the reset
// registry and the audio parameter records its blocks are built from, the
// meter hub, the host's transport state, the object's own latency, the
// values for the host's meters and the child objects that receive host
// state, resets and the begin and end of every block from their parent.
class QMRAbstractDSP
{
public:
    // The DSP's view of the host set-up; two configurations are equal when
    // every field is (the rate exactly, the channel types element by element).
    struct HostConfig
    {
        int32_t blockSize = 0;
        double sampleRate = 0.0;
        int32_t numInputs = 0;
        int32_t numOutputs = 0;
        int32_t numSidechain = 0;
        int32_t inputLayout = -1;
        int32_t outputLayout = -1;
        int32_t reservedCode = -1;
        std::vector<int32_t> channelTypes;
        uint8_t wrapperType = 0;

        bool operator== (const HostConfig& other) const noexcept;
        bool operator!= (const HostConfig& other) const noexcept { return ! (*this == other); }
    };

    enum ChannelType
    {
        unknownChannel = 0,
        left = 1,
        right = 2,
        centre = 3,
        lfe = 4,
        leftSurround = 5,
        rightSurround = 6,
        leftCentre = 7,
        rightCentre = 8,
        centreSurround = 9,
        leftSurroundSide = 10,
        rightSurroundSide = 11,
        topMiddle = 12,
        topFrontLeft = 13,
        topFrontCentre = 14,
        topFrontRight = 15,
        topRearLeft = 16,
        topRearCentre = 17,
        topRearRight = 18,
        lfe2 = 19,
        leftSurroundRear = 20,
        rightSurroundRear = 21,
        wideLeft = 22,
        wideRight = 23,
        topSideLeft = 24,
        topSideRight = 25,
        ambisonicW = 26,
        ambisonicX = 27,
        ambisonicY = 28,
        ambisonicZ = 29
    };

    struct ParameterSlot
    {
        float value = 0.0f;
        float previous = 0.0f;
        bool changed = true;
        bool jump = false;
        bool wentUp = false;
        bool wentDown = false;
    };

    struct FlagSlot
    {
        bool value = false;
        bool previous = false;
        bool changed = true;
        bool jump = false;
        bool wentUp = false;
        bool wentDown = false;
    };

    // Roles: 0 centre, 1 LFE, 2 left, 3 right, 4 surround, 5 other; index
    // counts the earlier channels with the same roles.
    struct ChannelRoleGroup
    {
        std::vector<int> roles;
        int index = 0;
    };

    using ValueFunction = std::function<float (unsigned, float)>;

    static constexpr uint32_t meterRingDepth = 46;

    // Slot i starts at rows[i].defaultValue, flagged as changed.
    QMRAbstractDSP (const HostConfig& config, unsigned oversamplingFactor, const TKVParameterRange* rows,
                    unsigned numParameters, unsigned numHostMeterValues, unsigned numMeters, ValueFunction snapFunction,
                    ValueFunction toNormalisedFunction);
    // Slot i starts at defaults[i].
    QMRAbstractDSP (const HostConfig& config, unsigned oversamplingFactor, const std::vector<float>& defaults,
                    unsigned numHostMeterValues, unsigned numMeters, ValueFunction snapFunction,
                    ValueFunction toNormalisedFunction);
    virtual ~QMRAbstractDSP();

    QMRAbstractDSP (const QMRAbstractDSP&) = delete;
    QMRAbstractDSP& operator= (const QMRAbstractDSP&) = delete;

    // Audio thread: n samples from in to out (sidechain may be null).
    // reserved is always false: the facade and the chains pass false, and no
    // chain reads it.
    virtual void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out,
                          const QMRAudioBuffer<float>* sidechain, unsigned n, bool reserved) = 0;
    // Throws std::runtime_error unless overridden.
    virtual void process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                            const QMRAudioBuffer<double>* sidechain, unsigned n, bool reserved);
    virtual void processOutput (QMRAudioBuffer<double>& out, unsigned n);
    virtual void processOutput (QMRAudioBuffer<float>& out, unsigned n);
    // Every registered block, then onReset, then every child.
    virtual void reset();
    virtual int32_t getMaxLatencySamples() const;
    virtual int32_t getLatencySamples() const;
    virtual void beginBlock();
    virtual void endBlock();
    virtual void onReset();

    // Parameter and host state setters; unchanged values change nothing.
    virtual void setParameter (unsigned index, float value, bool snap);
    virtual void setTimeInSeconds (double seconds);
    virtual void setPpqPositionAndBpm (double ppq, double bpm);
    virtual void setFrameRate (int code);
    virtual void setPlaying (bool isPlaying);
    virtual void setTransportResetDisabled (bool disabled);

    void addChild (std::shared_ptr<QMRAbstractDSP> child);
    // The first call wins.
    void setOwnLatency (int32_t samples);

    // Sum (wrapping at 32 bits) of the normalised slot values scaled to
    // 32 bits, each term saturated to [0, 2^32 - 1].
    uint32_t parameterChecksum() const;
    static std::vector<ChannelRoleGroup> getChannelRoleGroups (const std::vector<int32_t>& channelTypes);

    // Meter pushes (audio thread).
    void pushBuffer (const QMRAudioBuffer<double>& block, unsigned n, int meterId) noexcept;
    void pushMinimumGain (const QMRAudioBuffer<float>& gains, unsigned n, int meterId) noexcept;

    uint32_t getProcessBlockSize() const noexcept { return processBlockSize; }
    double getProcessSampleRate() const noexcept { return processSampleRate; }

    HostConfig hostConfig;
    uint32_t processBlockSize = 0;
    double processSampleRate = 0.0;
    int32_t numInputs = 0, numOutputs = 0, numSidechain = 0;
    uint32_t oversamplingFactor = 0;
    uint32_t baseBlockSize = 0;
    double baseSampleRate = 0.0;
    uint32_t numParameters = 0;
    ValueFunction snapFunction;
    ValueFunction toNormalisedFunction;
    std::vector<ParameterSlot> slots;
    std::shared_ptr<QMRResetter> resetter;
    QMRAudioParams ioParams;
    QMRAudioParams inputParams;
    QMRAudioParams monoParams;
    QMRAudioParams stereoParams;
    QMRAudioParams baseParams;
    std::vector<float> hostMeterValues;
    std::shared_ptr<MeterMessaging> meterMessaging;
    bool isOversampled = false;
    int32_t ownLatency = 0;
    bool ownLatencySet = false;
    double ppqPosition = 0.0;
    double bpm = 0.0;
    bool tempoChanged = true;
    FlagSlot playing;
    double timeInSeconds = 0.0;
    int32_t frameRate = 0;
    FlagSlot metersActive;
    bool transportResetDisabled = false;
    std::vector<std::shared_ptr<QMRAbstractDSP>> children;

protected:
    // False only when no slot has changed since the last endBlock (every
    // changed flag is then clear).
    bool slotsMayHaveChanged() const noexcept { return slotsTouched; }

private:
    // Set whenever setParameter or construction touches a slot; endBlock
    // then clears the slots' change flags.
    bool slotsTouched = true;
};
