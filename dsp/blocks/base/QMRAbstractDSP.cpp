/*
 * Carries the state shared by a tree of processing nodes: parameter slots with change flags,
 * transport, latency and meters. Setters record changes, beginBlock() acts on them before the
 * audio runs, and endBlock() clears the flags, so setters belong between endBlock() and the next
 * beginBlock(). Transport, tempo, reset and block calls pass down to the children, while
 * setParameter() touches this node's slots only. Latencies add up over the tree.
 */
#include "dsp/blocks/base/QMRAbstractDSP.h"

#include "product/range/TKVParameterRange.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// Factor 0 means no oversampling and must not zero the sizes. A block of 512 gives a process size
// of 512 at factor 0 and 2048 at factor 4; the base size is 512 in both cases.
uint32_t factorOrOne (unsigned factor)
{
    return factor == 0 ? 1u : factor;
}

// The 0 in the list keeps negative counts from wrapping to huge unsigned values.
uint32_t maxChannels (const QMRAbstractDSP::HostConfig& c)
{
    return static_cast<uint32_t> (std::max ({ c.numInputs, c.numOutputs, 0 }));
}

// A pending jump takes the value over without an edge. Otherwise the edge flags pile up until
// endFlag(): off, on, off leaves value off, previous on, and both wentUp and wentDown set.
void updateFlag (QMRAbstractDSP::FlagSlot& slot, bool value)
{
    if (slot.jump)
    {
        slot.value = slot.previous = value;
        slot.changed = true;
        slot.jump = false;
    }
    else if (value != slot.value)
    {
        slot.previous = slot.value;
        slot.value = value;
        slot.wentUp = slot.wentUp || value;
        slot.wentDown = slot.wentDown || ! value;
        slot.changed = true;
    }
}

void endFlag (QMRAbstractDSP::FlagSlot& slot)
{
    slot.previous = slot.value;
    slot.changed = slot.wentUp = slot.wentDown = false;
}

std::vector<float> defaultsOf (const TKVParameterRange* rows, unsigned count)
{
    std::vector<float> defaults (count, 0.0f);
    for (unsigned i = 0; i < count && rows != nullptr; ++i)
        defaults[i] = rows[i].defaultValue;
    return defaults;
}
} // namespace

bool QMRAbstractDSP::HostConfig::operator== (const HostConfig& other) const noexcept
{
    return blockSize == other.blockSize && sampleRate == other.sampleRate && numInputs == other.numInputs
        && numOutputs == other.numOutputs && numSidechain == other.numSidechain && inputLayout == other.inputLayout
        && outputLayout == other.outputLayout && reservedCode == other.reservedCode
        && channelTypes == other.channelTypes && wrapperType == other.wrapperType;
}

QMRAbstractDSP::QMRAbstractDSP (const HostConfig& config, unsigned factor, const TKVParameterRange* rows,
                                unsigned count, unsigned numHostMeterValues, unsigned numMeters, ValueFunction snap,
                                ValueFunction toNormalised)
    : QMRAbstractDSP (config, factor, defaultsOf (rows, count), numHostMeterValues, numMeters, std::move (snap),
                      std::move (toNormalised))
{
}

// Members are initialised in the order the class declares them, not in the order of this list, so
// processBlockSize, processSampleRate and resetter must be declared ahead of the members built
// from them. The parameter groups share one resetter, which lets reset() reach them together.
QMRAbstractDSP::QMRAbstractDSP (const HostConfig& config, unsigned factor, const std::vector<float>& defaults,
                                unsigned numHostMeterValues, unsigned numMeters, ValueFunction snap,
                                ValueFunction toNormalised)
    : hostConfig (config),
      processBlockSize (static_cast<uint32_t> (std::max (config.blockSize, 0)) * factorOrOne (factor)),
      processSampleRate (config.sampleRate * factorOrOne (factor)),
      numInputs (config.numInputs),
      numOutputs (config.numOutputs),
      numSidechain (config.numSidechain),
      oversamplingFactor (factor),
      baseBlockSize (factor == 0 ? processBlockSize : processBlockSize / factor),
      baseSampleRate (factor == 0 ? processSampleRate : processSampleRate / factor),
      numParameters (static_cast<uint32_t> (defaults.size())),
      snapFunction (std::move (snap)),
      toNormalisedFunction (std::move (toNormalised)),
      slots (defaults.size()),
      resetter (std::make_shared<QMRResetter>()),
      ioParams (maxChannels (config), processBlockSize, processSampleRate, resetter),
      inputParams (static_cast<uint32_t> (std::max (config.numInputs, 0)), processBlockSize, processSampleRate,
                   resetter),
      monoParams (1, processBlockSize, processSampleRate, resetter),
      stereoParams (2, processBlockSize, processSampleRate, resetter),
      baseParams (maxChannels (config), baseBlockSize, baseSampleRate, resetter),
      hostMeterValues (numHostMeterValues, 0.0f),
      meterMessaging (std::make_shared<MeterMessaging> (numMeters, meterRingDepth)),
      isOversampled (factor > 0)
{
    for (size_t i = 0; i < defaults.size(); ++i)
        slots[i].value = slots[i].previous = defaults[i];
}

QMRAbstractDSP::~QMRAbstractDSP() = default;

void QMRAbstractDSP::process64 (const QMRAudioBuffer<double>&, QMRAudioBuffer<double>&, const QMRAudioBuffer<double>*,
                                unsigned, bool)
{
    throw std::runtime_error ("Unimplemented 64-bit process function!");
}

void QMRAbstractDSP::processOutput (QMRAudioBuffer<double>&, unsigned)
{
}

void QMRAbstractDSP::processOutput (QMRAudioBuffer<float>&, unsigned)
{
}

void QMRAbstractDSP::reset()
{
    if (resetter != nullptr)
        resetter->resetAll();
    onReset();
    for (auto& child : children)
        child->reset();
}

int32_t QMRAbstractDSP::getMaxLatencySamples() const
{
    int32_t sum = ownLatency;
    for (const auto& child : children)
        sum += child->getMaxLatencySamples();
    return sum;
}

int32_t QMRAbstractDSP::getLatencySamples() const
{
    int32_t sum = ownLatency;
    for (const auto& child : children)
        sum += child->getLatencySamples();
    return sum;
}

void QMRAbstractDSP::beginBlock()
{
    const bool active = meterMessaging != nullptr && meterMessaging->hasListeners.load (std::memory_order_relaxed);
    updateFlag (metersActive, active);
    // Only onReset() runs when playback starts, not the full reset(). The children make the same
    // test themselves, since setPlaying() reached them too.
    if (playing.changed && playing.value && ! transportResetDisabled)
        onReset();
    for (auto& child : children)
        child->beginBlock();
}

void QMRAbstractDSP::endBlock()
{
    // setParameter() sets slotsTouched with each change, so blocks without one skip the loop over
    // the slots.
    if (slotsTouched)
    {
        for (auto& slot : slots)
        {
            slot.previous = slot.value;
            slot.changed = slot.wentUp = slot.wentDown = false;
        }
        slotsTouched = false;
    }
    endFlag (playing);
    endFlag (metersActive);
    tempoChanged = false;
    for (auto& child : children)
        child->endBlock();
}

void QMRAbstractDSP::onReset()
{
}

// Compares before and after snapping, so a value that snaps back to the current one raises no
// flag. previous holds the value before the latest change, not the one at the start of the block:
// 0.2, 0.8, 0.5 ends with previous at 0.8 and both edge flags set.
void QMRAbstractDSP::setParameter (unsigned index, float value, bool snap)
{
    if (index >= slots.size())
        return;
    auto& slot = slots[index];
    if (value == slot.value)
        return;
    if (snap)
    {
        value = snapFunction (index, value);
        if (value == slot.value)
            return;
    }
    slotsTouched = true;
    if (slot.jump)
    {
        slot.value = slot.previous = value;
        slot.changed = true;
        slot.jump = false;
        return;
    }
    const float old = slot.value;
    slot.previous = old;
    slot.value = value;
    slot.wentUp = slot.wentUp || value > old;
    slot.wentDown = slot.wentDown || value < old;
    slot.changed = true;
}

void QMRAbstractDSP::setTimeInSeconds (double seconds)
{
    timeInSeconds = seconds;
    for (auto& child : children)
        child->setTimeInSeconds (seconds);
}

void QMRAbstractDSP::setPpqPositionAndBpm (double ppq, double newBpm)
{
    ppqPosition = ppq;
    tempoChanged = newBpm != bpm;
    bpm = newBpm;
    for (auto& child : children)
        child->setPpqPositionAndBpm (ppq, newBpm);
}

void QMRAbstractDSP::setFrameRate (int code)
{
    frameRate = code;
    for (auto& child : children)
        child->setFrameRate (code);
}

void QMRAbstractDSP::setPlaying (bool isPlaying)
{
    updateFlag (playing, isPlaying);
    for (auto& child : children)
        child->setPlaying (isPlaying);
}

void QMRAbstractDSP::setTransportResetDisabled (bool disabled)
{
    transportResetDisabled = disabled;
    for (auto& child : children)
        child->setTransportResetDisabled (disabled);
}

// child must not be null, as the loops over children dereference it. Transport and tempo set
// earlier aren't handed on to it, so add children first.
void QMRAbstractDSP::addChild (std::shared_ptr<QMRAbstractDSP> child)
{
    children.push_back (std::move (child));
}

// The first call wins and later ones are ignored, even if the first set 0, which is why a separate
// flag is kept.
void QMRAbstractDSP::setOwnLatency (int32_t samples)
{
    if (ownLatencySet)
        return;
    ownLatency = samples;
    ownLatencySet = true;
}

// Sums the normalised values as 32-bit fractions, wrapping on overflow: two slots at 0.5 add
// 2147483648 each and give 0. Two slots that trade normalised values leave the sum the same.
uint32_t QMRAbstractDSP::parameterChecksum() const
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < slots.size(); ++i)
    {
        const double scaled = std::trunc (static_cast<double> (toNormalisedFunction (i, slots[i].value))
                                          * 4294967296.0);
        uint32_t term = 0;
        // Casting a double outside the target's range is undefined, so 1.0, which scales to
        // 4294967296, saturates and negative values stay 0.
        if (scaled >= 4294967295.0)
            term = 0xffffffffu;
        else if (scaled > 0.0) // also false for NaN
            term = static_cast<uint32_t> (scaled);
        sum += term;
    }
    return sum;
}

std::vector<QMRAbstractDSP::ChannelRoleGroup> QMRAbstractDSP::getChannelRoleGroups (const std::vector<int32_t>& types)
{
    auto rolesOf = [] (int32_t type) -> std::vector<int> {
        switch (type)
        {
            case 1:
            case 7:
            case 13:
            case 16:
            case 22:
            case 24: return { 2 };
            case 2:
            case 8:
            case 15:
            case 18:
            case 23:
            case 25: return { 3 };
            case 3:
            case 14:
            case 17: return { 0 };
            case 4: return { 1 };
            case 5:
            case 10:
            case 20: return { 2, 4 };
            case 6:
            case 11:
            case 21: return { 3, 4 };
            case 9: return { 4 };
            default: return { 5 };
        }
    };
    std::vector<ChannelRoleGroup> groups;
    groups.reserve (types.size());
    for (const auto type : types)
    {
        ChannelRoleGroup group;
        group.roles = rolesOf (type);
        // Counts the earlier groups with the same role list, before this one is added: types 1, 2,
        // 7 give roles 2, 3, 2 and indices 0, 0, 1. The whole list must match, so type 5 with
        // roles 2 and 4 starts its own count.
        group.index = static_cast<int> (std::count_if (
            groups.begin(), groups.end(), [&] (const ChannelRoleGroup& g) { return g.roles == group.roles; }));
        groups.push_back (std::move (group));
    }
    return groups;
}

void QMRAbstractDSP::pushBuffer (const QMRAudioBuffer<double>& block, unsigned n, int meterId) noexcept
{
    if (meterMessaging == nullptr || ! meterMessaging->hasListeners.load (std::memory_order_relaxed))
        return;
    meterMessaging->pushBlock (meterId, 0, block, n);
}

// Starts from 1, so gains above 1 and an empty block report 1, while 1.2, 0.5, 0.8 gives 0.5. Null
// channels are skipped, and unlike pushBuffer() the value is pushed without asking for listeners.
void QMRAbstractDSP::pushMinimumGain (const QMRAudioBuffer<float>& gains, unsigned n, int meterId) noexcept
{
    if (meterMessaging == nullptr)
        return;
    float m = 1.0f;
    for (uint32_t c = 0; c < gains.numChannels; ++c)
        if (gains.channels[c] != nullptr)
            for (unsigned i = 0; i < n; ++i)
                m = std::min (m, gains.channels[c][i]);
    meterMessaging->pushValue (meterId, m);
}
